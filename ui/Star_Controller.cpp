/*
 * Keeps a blink loop running: Blink fires the trigger, draws the next delay into timeStep and
 * starts a sequence that waits that long and calls Blink again.
 */
#include "ui/Star_Controller.h"

#include "core/Animation.h"
#include "core/World.h"

namespace paw {

void Star_Controller::reflect(Reflector<Star_Controller>& r) {
    r.field("myAnimator", &Star_Controller::myAnimator);
    r.field("minimumDelay", &Star_Controller::minimumDelay);
    r.field("maximumDelay", &Star_Controller::maximumDelay);
    r.field("timeStep", &Star_Controller::timeStep);
    r.field("blinks", &Star_Controller::blinks);
    r.op("Blink", &Star_Controller::Blink);
}

void Star_Controller::onEnable() {
    Blink();
}

void Star_Controller::Blink() {
    ++blinks;
    if (Animator* a = myAnimator.get()) a->SetTrigger("Blink");
    // Drawn before the sequence starts, because the sequence reads its pause from this field. The
    // defaults 6 and 10 give 6, 7, 8 or 9.
    timeStep = world().random().range(minimumDelay, maximumDelay);
    startSequence(PauseBetweenBlinks());
}

// A pause of 0 seconds still waits a frame, so a blink never repeats within one frame.
Sequence Star_Controller::PauseBetweenBlinks() {
    if (timeStep > 0)
        co_await waitSeconds(float(timeStep));
    else
        co_await nextFrame();
    Blink();
}

} // namespace paw
