// A doll's arm and its paw. A prop let go over the paw is taken into it (the prop side,
// Prop_Controller::ChildPropToPaw, does the taking): the prop becomes the arm's child and
// the arm bends to hold it. The arm keeps what it holds, and mirrors that in the doll's
// paw flags (holdingPropIn*Paw, unpurchasedPropIn*Paw), which survive the arm being
// switched off while the doll sleeps; switching it on again restores the pose from them.
#pragma once

#include "core/Behaviour.h"

#include <span>
#include <string>

namespace paw {

class SpriteRenderer;
class Doll_Sleeve;
class Doll_Controller;

class Doll_Arm : public Behaviour {
    PAW_COMPONENT(Doll_Arm)
  public:
    enum class side { right = 0, left = 1 };

    side thisArm = side::right;
    bool armIsBent = false;
    bool currentlyHoldingProp = false;
    bool isPropUnpurchased = false;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<Doll_Sleeve> mySleeve;
    Ref<Doll_Controller> myDollController;
    std::string straightArmFur, bentArmFur;
    int currentOutfitIndex = 0;
    Ref<SceneObject> itemBeingHeld;

    void awake() override;
    void onEnable() override;
    void onTriggerExit(Collider2D& other) override;

    // Records whether the paw holds a prop, on the arm and in the doll's flags of this side.
    void UpdateHoldingStatus(bool isHoldingProp);
    // Shows the bent (holding) or the straight pose, with the sleeve of that pose.
    void BendArm(bool hasBeenBent);
    // Puts back the bare fur of the current pose.
    void RemoveArmOutfit();

  private:
    void showFur();
};

std::span<const char* const> enumNames(Doll_Arm::side*);

} // namespace paw
