/*
 * Runs the way back to scene 1 as one sequence that holds the shared claim on scene loads.
 * ReturnToHotel takes the claim; it is given back when the button is destroyed or when the load
 * fails.
 */
#include "ui/UI_BoatButton.h"

#include "core/Advertising.h"
#include "core/Ui.h"
#include "core/World.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_SceneChange.h"
#include "ui/UI_Star_Meter.h"
#include "world/PERSISTENCE.h"

namespace paw {

void UI_BoatButton::reflect(Reflector<UI_BoatButton>& r) {
    r.field("myButton", &UI_BoatButton::myButton);
    r.op("ReturnToHotel", &UI_BoatButton::ReturnToHotel);
}

void UI_BoatButton::onDestroy() {
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
}

void UI_BoatButton::ReturnToHotel() {
    // A refused claim ends the press here, before a reward is spent or the curtain rises.
    if (!UI_SceneChange::ClaimSceneLoad(claimedLoad_)) return;
    startSequence(ChangeSceneForHotel());
}

Sequence UI_BoatButton::ChangeSceneForHotel() {
    PERSISTENCE* registry = PERSISTENCE::instance;
    UI_Reward_Meter* meter = registry ? registry->myRewardMeter.get() : nullptr;
    if (registry)
        if (UI_Star_Meter* stars = registry->myStarMeter.get()) stars->object().setActive(true);
    // The reward pays for the island trip: a boat taken without one spends nothing.
    if (meter && meter->tripUnderWay) {
        meter->UpdateRewardMeter(false);
        // Cleared before the load: the meter treats arriving in scene 1 with this flag still set
        // as an island trip left other than by boat.
        meter->tripUnderWay = false;
    }
    if (Button* button = myButton.get()) button->interactable = false;
    UI_SceneChange::RaiseCurtain(nullptr);
    co_await waitSeconds(1.0f);
    // Looked up again, since the registry or the meter may have gone during the wait.
    registry = PERSISTENCE::instance;
    meter = registry ? registry->myRewardMeter.get() : nullptr;
    if (meter) meter->UpdateRewardMeterBounce(true);
    if (registry)
        if (SceneObject* cd = registry->CDButton.get()) cd->setActive(true);
    world().loadScene(1);
    world().ads().showInterstitial();
    co_await nextFrame(); // still here: the load failed and the old scene plays on
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
    if (Button* button = myButton.get()) button->interactable = true;
}

} // namespace paw
