/*
 * Ties the reward meter's bounce to this object's enabled state, off in onEnable and on in
 * onDisable, and does nothing without a meter.
 */
#include "ui/UI_TV.h"

#include "publishing/MON_Ads.h"
#include "ui/UI_Reward_Meter.h"

namespace paw {

void UI_TV::reflect(Reflector<UI_TV>& r) {
    r.field("rewardMeter", &UI_TV::rewardMeter);
    r.field("TV", &UI_TV::TV);
    r.op("ClosePanel", &UI_TV::ClosePanel);
}

void UI_TV::onEnable() {
    if (UI_Reward_Meter* m = rewardMeter.get()) m->UpdateRewardMeterBounce(false);
}

void UI_TV::onDisable() {
    if (UI_Reward_Meter* m = rewardMeter.get()) m->UpdateRewardMeterBounce(true);
}

} // namespace paw

namespace paw {

void UI_TV::ClosePanel() {
    // Hiding the object leads to onDisable, so the bounce needs no call here.
    object().setActive(false);
}

} // namespace paw
