#include "ui/UI_Reward_Meter.h"

#include "core/Rendering.h"

namespace paw {

void UI_Reward_Meter::reflect(Reflector<UI_Reward_Meter>& r) {
    using M = UI_Reward_Meter;
    r.field("numberOfRewards", &M::numberOfRewards);
    r.field("rewardMeterIsChangingScene", &M::rewardMeterIsChangingScene);
    r.field("rewardMeterIsBouncing", &M::rewardMeterIsBouncing);
    r.op("UpdateRewardMeter", &M::UpdateRewardMeter);
    r.op("UpdateRewardMeterBounce", &M::UpdateRewardMeterBounce);
}

void UI_Reward_Meter::UpdateRewardMeter(bool addReward) {
    if (addReward)
        ++numberOfRewards;
    else if (numberOfRewards > 0)
        --numberOfRewards;
}

void UI_Reward_Meter::UpdateRewardMeterBounce(bool bounce) {
    rewardMeterIsBouncing = bounce;
}

} // namespace paw
