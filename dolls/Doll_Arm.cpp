#include "dolls/Doll_Arm.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Sleeve.h"
#include "world/PERSISTENCE.h"

namespace paw {

std::span<const char* const> enumNames(Doll_Arm::side*) {
    static constexpr const char* names[] = {"right", "left"};
    return names;
}

void Doll_Arm::reflect(Reflector<Doll_Arm>& r) {
    r.field("thisArm", &Doll_Arm::thisArm);
    r.field("armIsBent", &Doll_Arm::armIsBent);
    r.field("currentlyHoldingProp", &Doll_Arm::currentlyHoldingProp);
    r.field("isPropUnpurchased", &Doll_Arm::isPropUnpurchased);
    r.field("mySpriteRenderer", &Doll_Arm::mySpriteRenderer);
    r.field("mySleeve", &Doll_Arm::mySleeve);
    r.field("myDollController", &Doll_Arm::myDollController);
    r.field("straightArmFur", &Doll_Arm::straightArmFur);
    r.field("bentArmFur", &Doll_Arm::bentArmFur);
    r.field("currentOutfitIndex", &Doll_Arm::currentOutfitIndex);
    r.field("itemBeingHeld", &Doll_Arm::itemBeingHeld);
    r.op("UpdateHoldingStatus", &Doll_Arm::UpdateHoldingStatus);
    r.op("BendArm", &Doll_Arm::BendArm);
    r.op("RemoveArmOutfit", &Doll_Arm::RemoveArmOutfit);
}

void Doll_Arm::awake() {
    myDollController.reset(object().getInParent<Doll_Controller>());
}

// The pose follows the doll's paw flags, which outlive the arm being switched off.
void Doll_Arm::onEnable() {
    if (!PERSISTENCE::instance) return;
    Doll_Controller* doll = myDollController.get();
    if (!doll) return;
    BendArm(thisArm == side::left ? doll->holdingPropInLeftPaw : doll->holdingPropInRightPaw);
}

void Doll_Arm::BendArm(bool hasBeenBent) {
    armIsBent = hasBeenBent;
    if (Doll_Sleeve* sleeve = mySleeve.get()) sleeve->ChangeArmOutfit(currentOutfitIndex);
    showFur();
}

void Doll_Arm::RemoveArmOutfit() {
    showFur();
}

void Doll_Arm::showFur() {
    SpriteRenderer* fur = mySpriteRenderer.get();
    const std::string& art = armIsBent ? bentArmFur : straightArmFur;
    if (fur && !art.empty()) fur->sprite = art;
}

void Doll_Arm::UpdateHoldingStatus(bool isHoldingProp) {
    currentlyHoldingProp = isHoldingProp;
    Doll_Controller* doll = myDollController.get();
    if (!doll) return;
    bool& holding =
        thisArm == side::right ? doll->holdingPropInRightPaw : doll->holdingPropInLeftPaw;
    bool& unpurchased =
        thisArm == side::right ? doll->unpurchasedPropInRightPaw : doll->unpurchasedPropInLeftPaw;
    if (isHoldingProp) {
        holding = true;
        if (isPropUnpurchased) unpurchased = true;
    } else {
        holding = false;
        unpurchased = false;
    }
}

// The held prop leaving the paw (lifted out, eaten, binned) empties the paw. The doll's
// flags of this side are cleared with it: a prop that went away without being lifted out
// would otherwise leave the doll "holding" nothing, which keeps it out of the drawer.
void Doll_Arm::onTriggerExit(Collider2D& other) {
    const std::string& tag = other.object().tag();
    if (tag == "Costume" || tag == "Trolley") return;
    if (itemBeingHeld.get() != &other.object() && currentlyHoldingProp) return;
    BendArm(false);
    UpdateHoldingStatus(false);
    isPropUnpurchased = false;
    itemBeingHeld.reset();
}

} // namespace paw
