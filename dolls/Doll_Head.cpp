#include "dolls/Doll_Head.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"

namespace paw {

void Doll_Head::reflect(Reflector<Doll_Head>& r) {
    using H = Doll_Head;
    r.field("dollSpecies", &H::dollSpecies);
    r.field("dollIsSleeping", &H::dollIsSleeping);
    r.field("directionDollIsSleeping", &H::directionDollIsSleeping);
    r.field("isWearingHat", &H::isWearingHat);
    r.field("hatOnHead", &H::hatOnHead);
    r.field("headWithEars", &H::headWithEars);
    r.field("headForHat", &H::headForHat);
    r.field("closedEyeSprite", &H::closedEyeSprite);
    r.field("openEyeSprite", &H::openEyeSprite);
    r.field("leftEye", &H::leftEye);
    r.field("rightEye", &H::rightEye);
    r.field("myAnimator", &H::myAnimator);
    r.field("mySpriteRenderer", &H::mySpriteRenderer);
    r.field("shampooPE", &H::shampooPE);
    r.field("minimumDelay", &H::minimumDelay);
    r.field("maximumDelay", &H::maximumDelay);
    r.field("timeStep", &H::timeStep);
    r.op("JustEaten", &H::JustEaten);
    r.op("Blink", &H::Blink);
    r.op("HideEars", &H::HideEars);
    r.op("CloseEyes", &H::CloseEyes);
    r.op("WashHair", &H::WashHair);
    r.op("ShutEyes", &H::ShutEyes);
}

// Hats already on the head at creation put themselves on when hats arrive in the house.
void Doll_Head::awake() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        dollSpecies = doll->thisDoll;
}

void Doll_Head::onEnable() {
    Blink();
}

// The blinking chain belongs to the enabled head; a later enable starts a new one.
void Doll_Head::onDisable() {
    stopAllSequences();
}

void Doll_Head::onTriggerExit(Collider2D& other) {
    if (&other.object() != hatOnHead.get()) return;
    isWearingHat = false;
    hatOnHead.reset();
}

void Doll_Head::JustEaten() {
    if (Animator* a = myAnimator.get()) a->SetTrigger("Yummy");
}

void Doll_Head::Blink() {
    if (Animator* a = myAnimator.get()) a->SetTrigger("Blink");
    timeStep = world().random().range(minimumDelay, maximumDelay);
    startSequence(PauseBetweenBlinks());
}

Sequence Doll_Head::PauseBetweenBlinks() {
    co_await waitSeconds(static_cast<float>(timeStep));
    Blink();
}

void Doll_Head::HideEars(bool hideThem) {
    const std::string& art = hideThem ? headForHat : headWithEars;
    if (SpriteRenderer* r = mySpriteRenderer.get(); r && !art.empty()) r->sprite = art;
}

void Doll_Head::CloseEyes(bool closeThem) {
    if (Animator* a = myAnimator.get()) a->setEnabled(!closeThem);
    ShutEyes(closeThem);
}

void Doll_Head::ShutEyes(bool shut) {
    const std::string& art = shut ? closedEyeSprite : openEyeSprite;
    if (art.empty()) return;
    for (const Ref<SpriteRenderer>& eye : {leftEye, rightEye})
        if (SpriteRenderer* r = eye.get()) r->sprite = art;
}

// Worn hats turn with a sleeping doll once hats arrive; the head keeps the direction.
void Doll_Head::SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation) {
    dollIsSleeping = isAsleep;
    if (isAsleep) directionDollIsSleeping = bedOrientation;
}

void Doll_Head::WashHair() {
    if (ParticleSystem* p = shampooPE.get()) p->Play();
}

} // namespace paw
