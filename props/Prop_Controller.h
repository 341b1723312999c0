// A movable item of the house. This is the part the touch controller relies on: lifting
// (the item rides moveUpByVector above the finger), letting go, and the item's static
// events. Landing, bouncing and the release destinations build on it.
#pragma once

#include "core/Behaviour.h"
#include "core/Event.h"

namespace paw {

class Prop_Controller : public Behaviour {
    PAW_COMPONENT(Prop_Controller)
  public:
    using myDelegate01 = Event;
    using myDelegate02 = Event;
    using SortingGroupAdjustment = Event;
    static inline myDelegate01 MoveCameraLeft;
    static inline myDelegate02 MoveCameraRight;
    static inline SortingGroupAdjustment OnPropSortingGroupIncrement;

    float moveUpBy = -1.0f;
    Vec3 moveUpByVector; // (0, moveUpBy, the prop's world z at creation)
    bool isSelected = false;

    void awake() override;
    void OnTouchBegan();
    void OnTouchEnded();
};

} // namespace paw
