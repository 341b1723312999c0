// A staircase or elevator button in the house: a tap moves the player to the scene it is
// set to (an elevator button first has its elevator close the doors, and the elevator
// calls ChangeScene when they are shut). The
// move requests an interstitial advertisement, reports "SceneChange", plays the button's
// sound, raises the loading curtain, pauses all sound and loads the scene half a second
// later. On its first frame in a new scene a button lifts the sound pause and lowers the
// curtain again (unless a reward delivery keeps it up).
//
// One move at a time: a press while any scene change is waiting for its load is ignored,
// so a second tap in the wait does not load twice, report twice or carry staircase dolls
// twice. The school button, the boat, the map and the reward meter's trips share the same
// guard.
#pragma once

#include "core/Behaviour.h"

#include <span>

namespace paw {

class AudioSource;
class ENV_Elevator;

class UI_SceneChange : public Behaviour {
    PAW_COMPONENT(UI_SceneChange)
  public:
    enum class ElevatorDirection { up = 0, down = 1 };

    int SceneIndex = 0;
    Ref<AudioSource> myAudioSource;
    Ref<SceneObject> LoadingCurtain;
    Ref<ENV_Elevator> Elevator;                                // elevator buttons only
    ElevatorDirection ButtonDirection = ElevatorDirection::up; // elevator buttons only

    // Set from a press until its load; a press while set is ignored.
    static inline bool sceneLoadPending = false;

    void start() override;
    void onDestroy() override;
    void ChangeScene();
    // An elevator button: the elevator closes its doors, then moves the player this way.
    void ChangeSceneWithElevator();
    Sequence LoadNewScene();

    // The shared first-frame step of every scene-change button: the registry's curtain,
    // sound resumed, the curtain lowered unless the reward meter is changing the scene.
    static SceneObject* LiftCurtainOnArrival(World& world);
    // Claims the one pending move for owner; false when a move is already pending.
    static bool ClaimSceneLoad(bool& owner);
    // Ends owner's claim (its object goes with the load, or the load failed).
    static void ReleaseSceneLoad(bool& owner);
    // Raises the curtain for a move.
    static void RaiseCurtain(SceneObject* curtain);

  private:
    bool claimedLoad_ = false;
};

std::span<const char* const> enumNames(UI_SceneChange::ElevatorDirection*);

} // namespace paw
