// A container prop (a basket, a box): items let go over its "Container" trigger are put
// into its ten slots, stacked so that only the top one can be lifted out again. Its touch
// area moves over the opening; a full container switches on its prop mask, and switches it
// off again once an item is taken out.
#pragma once

#include "core/Behaviour.h"

#include <array>

namespace paw {

class BoxCollider2D;
class Collider2D;

class Prop_Container : public Behaviour {
    PAW_COMPONENT(Prop_Container)
  public:
    static constexpr int kSlots = 10;
    bool containerIsFull = false;
    int slotsFilled = 0;
    Ref<SceneObject> firstProp, secondProp, thirdProp, fourthProp, fifthProp, sixthProp,
        seventhProp, eightProp, ninthProp, tenthProp;
    Ref<BoxCollider2D> myBoxCollider2D;
    Ref<Collider2D> myPropMask;

    void awake() override;
    // Puts the item into the next slot; refused when full or when the item is a container.
    void AddProp(SceneObject* GObeingAdded);
    // Frees the top slot if it holds that item; any other item is ignored.
    void RemoveProp(SceneObject* GObeingRemoved);
    // An item taken out of play from any slot (eaten, opened, emptied): the items above it
    // move down one slot each, so no slot stays counted for an item that is gone.
    void ForgetGoneProp(SceneObject* gone);

    // Whether the item lies in a slot below the top one (and so cannot be touched).
    bool holdsBelowTop(const SceneObject& prop) const;

  private:
    Ref<SceneObject>& slot(int number); // 1..10
    void placeInSlot(SceneObject& prop, int number);
};

} // namespace paw
