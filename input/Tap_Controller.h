// A tappable thing in the house (physics layer 8): a door, a lamp, a bin, a drawer tab, a
// star, a staircase button... The touch controller calls OnTap when the finger that went
// down on it lifts, wherever the finger then is, and the tap controller hands the tap to
// the one behaviour that does the work, chosen in the scene by switching on one flag.
//
// The tap table (kTapTable in the .cpp) lists, per flag: the target field, the behaviour
// class looked up for it (on the object, or on the object or a parent), and the operation
// a tap calls on it, which that class reflects under that name ("nothing" rows consume the
// tap). On creation the target of the first flag that is set is looked up, in table order
// except that the staircase and elevator flags (both after a UI_SceneChange) come after
// the serving-dish flag and before the star flag. On a tap the flags are tested in table
// order and the first one set decides. So with more than one flag set, the flag that
// acts may not be the one whose target was looked up.
//
// A tap whose target is missing (never found, or destroyed since) is a scene error: it is
// logged once for that fixture and flag, and the tap is ignored.
#pragma once

#include "core/Behaviour.h"

#include <array>

namespace paw {

class Tap_Controller : public Behaviour {
    PAW_COMPONENT(Tap_Controller)
  public:
    // One flag per kind of target, in table order, all false by default.
    bool triggerAnimation = false, triggerLamp = false, triggerBin = false, triggerPanel = false,
         triggerDoor = false, triggerHob = false, triggerTab = false, triggerWindow = false,
         triggerSE = false, triggerDoubleDoor = false, triggerBathtub = false,
         triggerToiletPaper = false, triggerOpenBag = false, triggerXmasTree = false,
         triggerFireplace = false, triggerRadio = false, triggerAd = false,
         triggerXmasTreeAd = false, triggerXmasPresent = false, triggerXmasServingDish = false,
         triggerStaircaseButton = false, triggerStarCollection = false, triggerElevator = false,
         triggerATM = false, triggerComputer = false, triggerPE = false;

    // One reference per target: the object that holds the target behaviour (the staircase
    // and elevator flags share mySceneChange).
    Ref<SceneObject> myAnimation, myLamp, myBin, myPanel, myDoor, myBurners, myTab, myWindow, mySE,
        myDoubleDoor, myBathtub, myToiletRollHolder, myPropShoppingBag, myXmasTree, myFireplace,
        myRadio, myXmasTv, myXmasTreeButton, myXmasPresent, myCoveredDish, mySceneChange,
        myStarObject, myATM, myComputer, myPE;

    int tapCount = 0; // taps received, for the state dump and tests

    void awake() override;
    void OnTap();

    // How a row finds its target.
    enum class Lookup { OnObject, OnObjectOrParent };
    struct TapRow {
        bool Tap_Controller::*flag;
        Ref<SceneObject> Tap_Controller::*target;
        const char* flagName;
        const char* targetName;
        const char* type; // the target's behaviour class
        Lookup lookup;
        const char* operation; // called on a tap; null: the tap is consumed, nothing follows
    };
    static constexpr size_t kRows = 26;
    // The rows in the order OnTap tests them.
    static const std::array<TapRow, kRows>& table();
    // Row indexes in the order creation looks for the first set flag.
    static const std::array<size_t, kRows>& creationOrder();

  private:
    Behaviour* targetOf(const TapRow& row) const;
    void reportMissing(const TapRow& row, const std::string& why);
};

} // namespace paw
