// A decorative star that blinks ("Blink") again and again, pausing a whole number of
// seconds from minimumDelay up to but not including maximumDelay between blinks.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Animator;

class Star_Controller : public Behaviour {
    PAW_COMPONENT(Star_Controller)
  public:
    Ref<Animator> myAnimator;
    int minimumDelay = 6;
    int maximumDelay = 10;
    int timeStep = 0;
    int blinks = 0; // blinks so far (state dump, tests)

    void onEnable() override;
    void Blink();

  private:
    Sequence PauseBetweenBlinks();
};

} // namespace paw
