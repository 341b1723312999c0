/*
 * Drives the blinking, eyes, ears and hat of a doll's head. Enabling the head starts a chain:
 * Blink fires the animation and picks a pause, and PauseBetweenBlinks waits it out and calls Blink
 * again until the head is disabled. CloseEyes handles the eyes while SleepyTime handles the pose
 * and the hat; neither calls the other, so a caller wanting both must call both.
 */
#include "dolls/Doll_Head.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Hat.h"

namespace paw {

void Doll_Head::reflect(Reflector<Doll_Head>& r) {
    using H = Doll_Head;
    r.field("dollSpecies", &H::dollSpecies);
    r.field("dollIsSleeping", &H::dollIsSleeping);
    r.field("directionDollIsSleeping", &H::directionDollIsSleeping);
    r.field("isWearingHat", &H::isWearingHat);
    r.field("hatOnHead", &H::hatOnHead);
    r.field("dollSortingGroup", &H::dollSortingGroup);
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

// A hat the head already wears at creation puts itself on.
void Doll_Head::awake() {
    // Copied once at creation; a later change to the doll's species is not followed here.
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        dollSpecies = doll->thisDoll;
    if (!isWearingHat) return;
    if (SceneObject* hat = hatOnHead.get())
        if (auto* h = hat->getInChildren<Prop_Hat>()) h->CheckIfDollShouldWearHat(&object(), true);
}

const std::string& Doll_Head::wearerSortingLayer() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        if (auto* group = doll->object().get<SortingGroup>())
            dollSortingGroup = group->sortingLayerName();
    return dollSortingGroup;
}

void Doll_Head::onEnable() {
    Blink();
}

// The blinking chain belongs to the enabled head; a later enable starts a new one.
void Doll_Head::onDisable() {
    stopAllSequences();
}

// Matches the worn hat by identity instead of by tag, so other colliders leaving the head, or any
// collider while no hat is worn, have no effect.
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
    // The upper bound is excluded: with 6 and 10 the pause is 6, 7, 8 or 9 seconds.
    timeStep = world().random().range(minimumDelay, maximumDelay);
    startSequence(PauseBetweenBlinks());
}

// Each pause is a sequence of its own that ends once Blink has started the next, so the chain
// needs no loop.
Sequence Doll_Head::PauseBetweenBlinks() {
    co_await waitSeconds(static_cast<float>(timeStep));
    Blink();
}

// When the wanted art has no name the head keeps its present sprite, so a head without hat art
// still shows its ears.
void Doll_Head::HideEars(bool hideThem) {
    const std::string& art = hideThem ? headForHat : headWithEars;
    if (SpriteRenderer* r = mySpriteRenderer.get(); r && !art.empty()) r->sprite = art;
}

void Doll_Head::CloseEyes(bool closeThem) {
    // The animator is switched first because its events also reach ShutEyes; left running, a blink
    // could open the eyes of a sleeping doll. On waking, the eyes are opened explicitly and do not
    // wait for the next blink.
    if (Animator* a = myAnimator.get()) a->setEnabled(!closeThem);
    ShutEyes(closeThem);
}

void Doll_Head::ShutEyes(bool shut) {
    const std::string& art = shut ? closedEyeSprite : openEyeSprite;
    // Without art for the wanted state both eyes stay as they are.
    if (art.empty()) return;
    for (const Ref<SpriteRenderer>& eye : {leftEye, rightEye})
        if (SpriteRenderer* r = eye.get()) r->sprite = art;
}

// A worn hat turns with the sleeping doll; it remembers the turn so a lift undoes it.
void Doll_Head::SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation) {
    dollIsSleeping = isAsleep;
    Prop_Hat* hat = hatOnHead ? hatOnHead->getInChildren<Prop_Hat>() : nullptr;
    if (isAsleep) {
        if (hat) {
            hat->isRotated = true;
            hat->hatDirection = bedOrientation;
        }
        // Recorded only on falling asleep; on waking, head and hat both keep the last direction.
        directionDollIsSleeping = bedOrientation;
    } else if (hat) {
        hat->isRotated = false;
    }
}

void Doll_Head::WashHair() {
    if (ParticleSystem* p = shampooPE.get()) p->Play();
}

} // namespace paw
