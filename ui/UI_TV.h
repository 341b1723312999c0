// The television's full-screen panel: while it is open the reward meter stops bouncing
// (and its button rests), and it starts again when the panel closes.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class MON_Ads;
class UI_Reward_Meter;

class UI_TV : public Behaviour {
    PAW_COMPONENT(UI_TV)
  public:
    Ref<UI_Reward_Meter> rewardMeter;
    Ref<MON_Ads> TV;

    void onEnable() override;
    void onDisable() override;
    // The panel's close button.
    void ClosePanel();
};

} // namespace paw
