/*
 * Keeps the link between two piled items: the upper one holds isStacked and otherPropGO, the lower
 * one hasStackedProp. A trigger contact only notes the item below in overProp and otherPropGO; it
 * does not set isStacked. UnStackProp breaks the link and moves the item's root out from under the
 * lower item.
 */
#include "props/Prop_Stackable.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_Stackable::reflect(Reflector<Prop_Stackable>& r) {
    using S = Prop_Stackable;
    r.field("canBeStackedOn", &S::canBeStackedOn);
    r.field("canStackOnOtherProps", &S::canStackOnOtherProps);
    r.field("isStacked", &S::isStacked);
    r.field("hasStackedProp", &S::hasStackedProp);
    r.field("overProp", &S::overProp);
    r.field("otherPropGO", &S::otherPropGO);
    r.field("myPropController", &S::myPropController);
    r.field("mySortingGroup", &S::mySortingGroup);
    r.op("UnStackProp", &S::UnStackProp);
}

void Prop_Stackable::awake() {
    myPropController.reset(object().getInParent<Prop_Controller>());
    mySortingGroup.reset(object().getInParent<SortingGroup>());
    if (isStacked)
        if (SortingGroup* g = mySortingGroup.get()) g->setEnabled(false);
}

void Prop_Stackable::UnStackProp() {
    SceneObject* below = otherPropGO.get();
    if (!isStacked || !below) return;
    // Until this flag is cleared, onTriggerEnter of other items passes over the lower one as
    // occupied.
    if (auto* lower = below->getInParent<Prop_Stackable>()) lower->hasStackedProp = false;
    // The item's root: the stackable sits on the root or on a child of it.
    SceneObject* root = myPropController ? &myPropController->object() : &object();
    root->setParent(nullptr);
    isStacked = false;
    if (SortingGroup* g = mySortingGroup.get()) g->setEnabled(true);
}

void Prop_Stackable::onTriggerEnter(Collider2D& other) {
    if (isStacked || !canStackOnOtherProps) return;
    auto* pile = other.object().getInParent<Prop_Stackable>();
    // The pile must be another item, open to stacking and free; the test against this rules out
    // the item's own colliders.
    if (!pile || pile == this || !pile->canBeStackedOn || pile->hasStackedProp) return;
    overProp = true;
    otherPropGO.reset(&other.object());
}

void Prop_Stackable::onTriggerExit(Collider2D& other) {
    Prop_Controller* prop = myPropController.get();
    // Only the object noted on entry counts, and only while this item is selected, so brushing
    // past some other prop keeps the link.
    if (otherPropGO.get() != &other.object() || !prop || !prop->isSelected) return;
    overProp = false;
    if (auto* pile = other.object().getInParent<Prop_Stackable>()) pile->hasStackedProp = false;
    otherPropGO.reset();
    if (SortingGroup* g = mySortingGroup.get()) g->setEnabled(true);
}

} // namespace paw
