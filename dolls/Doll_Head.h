// The doll's head: it blinks at random whole-second intervals while it is enabled, shows
// the "Yummy" look after a meal or a new costume, closes its eyes in bed, tucks its ears
// away under a hat and can be shampooed. The animation controller plays the blink and the
// "Yummy" look; its events shut and open the eyes through ShutEyes, so one controller
// serves every species.
#pragma once

#include "core/Behaviour.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_Bed.h"

#include <string>

namespace paw {

class Animator;
class ParticleSystem;
class SpriteRenderer;

class Doll_Head : public Behaviour {
    PAW_COMPONENT(Doll_Head)
  public:
    Doll_Controller::species dollSpecies = Doll_Controller::species::cat; // from the doll
    bool dollIsSleeping = false;
    ENV_Bed::bedDirection directionDollIsSleeping = ENV_Bed::bedDirection::left;
    bool isWearingHat = false;
    Ref<SceneObject> hatOnHead;
    std::string dollSortingGroup;         // the doll's sorting layer, which a worn hat draws on
    std::string headWithEars, headForHat; // head art with the ears up, and tucked away
    std::string closedEyeSprite;
    std::string openEyeSprite; // what the eyes show when they open again
    Ref<SpriteRenderer> leftEye, rightEye;
    Ref<Animator> myAnimator;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> shampooPE;
    int minimumDelay = 6, maximumDelay = 10; // seconds between blinks: [min, max)
    int timeStep = 0;                        // the current pause

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onTriggerExit(Collider2D& other) override;

    // Plays the "Yummy" look.
    void JustEaten();
    // Blinks now and again after a random pause, for as long as the head stays enabled.
    void Blink();
    void HideEars(bool hideThem);
    // Closed: the animation stops and the eyes stay shut. Open: the animation runs again.
    void CloseEyes(bool closeThem);
    void SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation);
    void WashHair();
    // Shows both eyes shut or open, leaving the animation running (its events call this).
    void ShutEyes(bool shut);
    // The doll's current sorting layer, kept in dollSortingGroup.
    const std::string& wearerSortingLayer();

    Sequence PauseBetweenBlinks();
};

} // namespace paw
