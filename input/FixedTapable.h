// A toggle worked by the platform's own pointer press on its object (not through the touch
// controller): each press alternates the animation triggers "activate" and "deactivate",
// starting with "activate".
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Animator;

class FixedTapable : public Behaviour {
    PAW_COMPONENT(FixedTapable)
  public:
    bool FT_active = false;
    Ref<Animator> myAnimator;

    void onPointerDown(const PointerEvent& e) override;
};

} // namespace paw
