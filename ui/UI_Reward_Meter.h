// The reward meter: how many rewards the player has earned and not yet spent. This holds
// the part scene travel reads and changes: the count, the flag that a reward delivery is
// moving the player to another scene (so the new scene leaves the loading curtain up), and
// the camera the meter follows. Filling, the delivery itself and the bounce's animation
// build on it.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Camera;

class UI_Reward_Meter : public Behaviour {
    PAW_COMPONENT(UI_Reward_Meter)
  public:
    int numberOfRewards = 0;
    bool rewardMeterIsChangingScene = false;
    bool rewardMeterIsBouncing = false;
    Ref<Camera> mainCamera;

    // One reward earned (true) or spent (false); the count never goes below zero.
    void UpdateRewardMeter(bool addReward);
    // Starts or stops the meter's bounce that draws the eye to a waiting reward.
    void UpdateRewardMeterBounce(bool bounce);
};

} // namespace paw
