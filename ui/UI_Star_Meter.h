// The star meter: a row of star icons on the screen that fills one icon per star earned.
// Each earned star flies from where it was earned (a free star in the house, the
// television's star) into the next empty icon. The star that fills the last icon makes
// the meter full: its fill animation plays ("play"), "StarMeter_Filled" is reported, and
// the animation's events then credit one reward, switch the free stars off and on again
// and empty the meter.
//
// No earned star is lost. A star that reaches the meter while it is full (during the fill)
// waits and fills the first icon of the emptied meter. A star earned while the meter is
// hidden (the island trip) lands at once, and the stars still flying when it is hidden land
// then too, their flying copies removed; a fill cut by the hiding resumes where it was
// when the meter shows again.
#pragma once

#include "core/Behaviour.h"

#include <cstdint>
#include <string>
#include <vector>

namespace paw {

class Animator;
class AudioSource;
class ECON_FreeStar_Manager;
class UI_Reward_Meter;

class UI_Star_Meter : public Behaviour {
    PAW_COMPONENT(UI_Star_Meter)
  public:
    static constexpr int kIcons = 8;
    int meterSize = 6; // stars that fill the meter, 1..8
    int meterCount = 0;
    bool starAvailableForCollection = true; // the television's star can be collected
    Ref<SceneObject> Star01, Star02, Star03, Star04, Star05, Star06, Star07, Star08;
    Ref<SceneObject> nextStar;
    Ref<SceneObject> BigStar;
    Vec3 originalPositionBigStar;
    Ref<SceneObject> TVStar, Screen01, Screen02, TV_FullScreenPanel;
    std::string inGameStar;           // template of a star in flight
    Ref<SceneObject> canvasTransform; // flying stars are made under it
    Ref<UI_Reward_Meter> RewardMeter;
    Ref<ECON_FreeStar_Manager> freeStarManager;
    Ref<Animator> myAnimator;
    Ref<AudioSource> myAudioSource;
    int starsInFlight = 0; // flights under way (state dump, checks)

    void awake() override;
    void onDisable() override;
    void onDestroy() override;

    // A star earned at the world position of the object flies into the next icon.
    void AddStarToMeterFromWorldSpace(SceneObject* from);
    Sequence MoveFoundStarIntoMeter(Ref<SceneObject> from);
    // The television's star flies into the next icon (once at a time).
    void AddStarToMeterFromTV();
    Sequence MoveTVStarIntoMeter();
    // A star's flight between two points of the space it flies in (StarFlight.h).
    Sequence MoveStar(Ref<SceneObject> star, Vec3 source, Vec3 target, float overTime,
                      bool scaleProp, float targetScale);

    // Bound to the fill animation's events.
    void ShowRewardMeter();
    void ResetStarMeter();
    void DeactivateFreeStars();
    void ReactivateFreeStars();
    void ReactivateFreeStarsFromAnimator();

    // Icon n (1..8), null outside.
    Ref<SceneObject>* icon(int n);
    bool isFull() const { return full_; }

    int starsHeldOver() const { return heldOver_; }

  private:
    struct Flight {
        uint64_t id;
        Ref<SceneObject> copy; // the star seen flying (none without a template)
    };
    void UpdateStarMeter();
    void starArrived();
    void landFlight(uint64_t id);
    void landTVStar();
    void countFlights();
    bool full_ = false; // filled and not yet emptied: the fill plays once
    int heldOver_ = 0;  // stars that reached the full meter, for the emptied one
    std::vector<Flight> flights_;
    uint64_t nextFlight_ = 0;
    bool tvStarFlying_ = false;
    Vec2 bigStarAnchor_{0.5f, 0.5f};
};

} // namespace paw
