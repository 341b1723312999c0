// The on-screen school button: from the two floors of the house (scenes 1 and 2) it goes
// to the neighbours' garden (scene 3); from anywhere else back to scene 1. Like a
// staircase button it raises the curtain and pauses sound for half a second, and closes
// the drawer at once if it is open; it sends no advertisement and no report.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class AudioSource;

class UI_SceneChange_School : public Behaviour {
    PAW_COMPONENT(UI_SceneChange_School)
  public:
    Ref<AudioSource> myAudioSource;
    Ref<SceneObject> LoadingCurtain;

    void start() override;
    void onDestroy() override;
    void ChangeScene();
    Sequence LoadNewScene();

  private:
    bool claimedLoad_ = false;
};

} // namespace paw
