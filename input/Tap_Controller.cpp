/*
 * One table ties each flag to a target field, a class name and, for most rows, an operation name,
 * and the code walks that table instead of naming fixtures. On creation the first set flag, in a
 * slightly different order, has its target looked up; a tap takes the first set flag in table
 * order, finds the behaviour by class name and calls the operation by name. Targets are stored as
 * objects, so the behaviour is found afresh at each tap. A tap whose target or call fails is
 * logged and otherwise ignored.
 */
#include "input/Tap_Controller.h"

#include "core/World.h"

#include <string_view>

namespace paw {

namespace {

using T = Tap_Controller;
constexpr T::Lookup kObject = T::Lookup::OnObject;
constexpr T::Lookup kOrParent = T::Lookup::OnObjectOrParent;

// Both names are made from the fields' own identifiers, so a reflected name cannot drift from its
// field.
#define PAW_TAP_ROW(flag, target, type, lookup, operation)                                         \
    T::TapRow {                                                                                    \
        &T::flag, &T::target, #flag, #target, type, lookup, operation                              \
    }

// flag, target field, target class, where it is looked up, what a tap calls.
const std::array<T::TapRow, T::kRows> kTapTable = {{
    PAW_TAP_ROW(triggerAnimation, myAnimation, "ENV_TriggerAnimation", kObject, "TriggerAnimation"),
    PAW_TAP_ROW(triggerLamp, myLamp, "ENV_Lamp", kObject, "FlipLampState"),
    PAW_TAP_ROW(triggerBin, myBin, "ENV_Bin", kObject, "FlipBinLid"),
    PAW_TAP_ROW(triggerPanel, myPanel, "MON_Ads", kObject, "ShowPanel"),
    PAW_TAP_ROW(triggerDoor, myDoor, "ENV_Door", kOrParent, "ActivateDoor"),
    PAW_TAP_ROW(triggerHob, myBurners, "ENV_Hob_Burners", kObject, "ActivateBurners"),
    PAW_TAP_ROW(triggerTab, myTab, "UI_CharacterDrawer_Tab", kObject, "ShowPanel"),
    PAW_TAP_ROW(triggerWindow, myWindow, "ENV_Window", kObject, "ActivateWindow"),
    PAW_TAP_ROW(triggerSE, mySE, "ENV_SE", kObject, "ActivateSE"),
    PAW_TAP_ROW(triggerDoubleDoor, myDoubleDoor, "ENV_DoubleDoor", kOrParent, "ActivateDoubleDoor"),
    PAW_TAP_ROW(triggerBathtub, myBathtub, "ENV_Bathtub", kOrParent, "ActivateBathtub"),
    PAW_TAP_ROW(triggerToiletPaper, myToiletRollHolder, "ENV_ToiletRollHolder", kOrParent, nullptr),
    PAW_TAP_ROW(triggerOpenBag, myPropShoppingBag, "Prop_ShoppingBag", kOrParent,
                "RemoveItemsFromBag"),
    PAW_TAP_ROW(triggerXmasTree, myXmasTree, "ENV_XmasTree", kObject, "SwitchOnXmasLights"),
    PAW_TAP_ROW(triggerFireplace, myFireplace, "ENV_Fireplace", kObject, "ActivateFlame"),
    PAW_TAP_ROW(triggerRadio, myRadio, "ENV_Radio", kObject, "PlayRadio"),
    PAW_TAP_ROW(triggerAd, myXmasTv, "XMAS_TV", kObject, nullptr),
    PAW_TAP_ROW(triggerXmasTreeAd, myXmasTreeButton, "XMAS_TreeButton", kObject, nullptr),
    PAW_TAP_ROW(triggerXmasPresent, myXmasPresent, "XMAS_Present", kObject, "UnWrapGift"),
    PAW_TAP_ROW(triggerXmasServingDish, myCoveredDish, "XMAS_Dinner_CoveredDish", kObject,
                "UncoverDish"),
    PAW_TAP_ROW(triggerStaircaseButton, mySceneChange, "UI_SceneChange", kObject, "ChangeScene"),
    PAW_TAP_ROW(triggerStarCollection, myStarObject, "ECON_StarObject", kObject, "SendInfo"),
    PAW_TAP_ROW(triggerElevator, mySceneChange, "UI_SceneChange", kObject,
                "ChangeSceneWithElevator"),
    PAW_TAP_ROW(triggerATM, myATM, "HOTEL_Ad_ATM", kObject, "ShowRewardAd"),
    PAW_TAP_ROW(triggerComputer, myComputer, "SCHOOL_Ad_Computer", kObject, "ShowRewardAd"),
    PAW_TAP_ROW(triggerPE, myPE, "ENV_TriggerPE", kObject, "ActivatePE"),
}};

#undef PAW_TAP_ROW

// Table order, with the two scene-change rows (20 staircase, 22 elevator) tested before
// the star row (21).
const std::array<size_t, T::kRows> kCreationOrder = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 21, 23, 24, 25};

// The first behaviour of the named class on the object.
Behaviour* behaviourOn(const SceneObject& o, std::string_view type) {
    for (const auto& c : o.components())
        if (type == c->typeName()) return c->asBehaviour();
    return nullptr;
}

} // namespace

const std::array<T::TapRow, T::kRows>& Tap_Controller::table() {
    return kTapTable;
}

// Has to hold each table index once. If kRows grows and this list does not, the unfilled last
// entry becomes 0 and awake never looks up the new row's target.
const std::array<size_t, T::kRows>& Tap_Controller::creationOrder() {
    return kCreationOrder;
}

void Tap_Controller::reflect(Reflector<Tap_Controller>& r) {
    for (const TapRow& row : kTapTable)
        r.field(row.flagName, row.flag);
    for (size_t i = 0; i < kRows; ++i) {
        const TapRow& row = kTapTable[i];
        bool shared = false; // mySceneChange serves two rows; reflect it once
        for (size_t j = 0; j < i; ++j)
            shared = shared || kTapTable[j].target == row.target;
        if (!shared) r.field(row.targetName, row.target);
    }
    r.field("tapCount", &Tap_Controller::tapCount);
    r.op("OnTap", &Tap_Controller::OnTap);
}

// Looks up the target of the first set flag, in creation order; the others keep what the
// scene gave them.
void Tap_Controller::awake() {
    for (size_t index : kCreationOrder) {
        const TapRow& row = kTapTable[index];
        if (!(this->*row.flag)) continue;
        SceneObject* holder = nullptr;
        // The nearest match wins: the object itself is tested first, then its ancestors up to the
        // root. An OnObject row leaves after the first test.
        for (SceneObject* o = &object(); o && !holder; o = o->parent()) {
            if (behaviourOn(*o, row.type)) holder = o;
            if (row.lookup == Lookup::OnObject) break;
        }
        (this->*row.target).reset(holder);
        return;
    }
}

// Null covers both an empty target field and an object that lacks the class, so the caller needs
// one test.
Behaviour* Tap_Controller::targetOf(const TapRow& row) const {
    SceneObject* holder = (this->*row.target).get();
    return holder ? behaviourOn(*holder, row.type) : nullptr;
}

void Tap_Controller::reportMissing(const TapRow& row, const std::string& why) {
    // The key holds the object and flag but not the reason, so repeated taps on one fixture do not
    // fill the log.
    world().log().writeOnce("tap-target:" + std::to_string(object().id()) + ":" + row.flagName,
                            "Tap_Controller on \"" + object().path() + "\": " + row.flagName +
                                " is set but " + why + "; the tap is ignored");
}

// The first flag that is set decides.
void Tap_Controller::OnTap() {
    ++tapCount;
    // Table order, not creation order: with triggerStarCollection and triggerElevator both set,
    // awake fills mySceneChange for row 22, while a tap stops at row 21 and uses myStarObject as
    // the scene left it.
    for (const TapRow& row : kTapTable) {
        if (!(this->*row.flag)) continue;
        Behaviour* target = targetOf(row);
        if (!target) {
            reportMissing(row, std::string(row.targetName) + " has no " + row.type);
            return;
        }
        // A row without an operation still needs its target, or the tap is reported; with the
        // target present the tap is only counted.
        if (!row.operation) return;
        // An empty string means success; other text is the reason that goes to the log.
        std::string error = world().types().call(*target, row.operation, Value{});
        if (!error.empty()) reportMissing(row, error);
        return;
    }
}

} // namespace paw
