// An item that can lie in a pile (books, plates): the upper item's root is a child of the
// lower item's root, so the pile travels as one and draws as one (the upper item's own
// sorting group is off while it lies on the pile). Lifting the upper item takes it off.
// Piles are laid out in the scene; play itself never builds a new one.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Prop_Controller;
class SortingGroup;

class Prop_Stackable : public Behaviour {
    PAW_COMPONENT(Prop_Stackable)
  public:
    bool canBeStackedOn = false, canStackOnOtherProps = false;
    bool isStacked = false;      // this item lies on another
    bool hasStackedProp = false; // another item lies on this one
    bool overProp = false;
    Ref<SceneObject> otherPropGO; // the item below
    Ref<Prop_Controller> myPropController;
    Ref<SortingGroup> mySortingGroup;

    void awake() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    // Takes the item off the pile it lies on.
    void UnStackProp();
};

} // namespace paw
