// The costume kind of a prop, a second behaviour on the prop's object or a child. The
// touch controller tells it when its prop is lifted and let go; what it does then builds
// on it.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Prop_Costume : public Behaviour {
    PAW_COMPONENT(Prop_Costume)
  public:
    bool isHeld = false;    // between the lift and the release of its prop
    bool isStacked = false; // lies folded on a pile; only then may a paw take it
    void OnTouchBegan();
    void OnTouchEnded();
};

} // namespace paw
