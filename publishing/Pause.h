// The pause menu: pause, resume and restart each ask for an interstitial (restart then
// loads "Halloween - Upstairs"); the reward button asks for a rewarded video whose payout
// takes the player to the bonus scene "Halloween - Bonus - Trick or Treating". The menu's
// event lives in the ad event registry while the menu exists and leaves it with the menu.
#pragma once

#include "core/Behaviour.h"

#include <memory>

namespace paw {

struct AutoEvent;

class Pause : public Behaviour {
    PAW_COMPONENT(Pause)
  public:
    std::shared_ptr<AutoEvent> goToNewSceneEvent;
    int bonusTrips = 0; // paid-out videos that took the player on (state dump)

    void awake() override;
    void onDestroy() override;
    void PauseGame();
    void Reseum();
    void Restart();
    void ShowReward();
    void GoToNewScene();
};

} // namespace paw
