/*
 * Turns the menu's operations into advertisement requests and scene loads. The reward path has two
 * halves joined by one event: awake registers an action for it, ShowReward posts it, and the
 * action calls GoToNewScene.
 */
#include "publishing/Pause.h"

#include "core/World.h"
#include "publishing/AdEventManager.h"
#include "publishing/AdEventUtils.h"

namespace paw {

void Pause::reflect(Reflector<Pause>& r) {
    r.field("bonusTrips", &Pause::bonusTrips);
    r.op("PauseGame", &Pause::PauseGame);
    r.op("Reseum", &Pause::Reseum);
    r.op("Restart", &Pause::Restart);
    r.op("ShowReward", &Pause::ShowReward);
    r.op("GoToNewScene", &Pause::GoToNewScene);
}

// The action reaches the menu through a reference that lapses with it.
void Pause::awake() {
    Ref<Pause> self(this);
    goToNewSceneEvent = AdEventManager::Register(world(), [self] {
        if (Pause* p = self.get()) p->GoToNewScene();
    });
}

void Pause::onDestroy() {
    // The event is still null if awake never ran, so there is nothing to unregister.
    if (goToNewSceneEvent) AdEventManager::Unregister(world(), *goToNewSceneEvent);
}

void Pause::PauseGame() {
    AdEventUtils::ShowInterstitialAd(world());
}

void Pause::Reseum() {
    AdEventUtils::ShowInterstitialAd(world());
}

void Pause::Restart() {
    AdEventUtils::ShowInterstitialAd(world());
    world().loadScene("Halloween - Upstairs");
}

void Pause::ShowReward() {
    // Before awake has registered the event a press does nothing; the scene load is left to the
    // registered action.
    if (goToNewSceneEvent) AdEventUtils::PostEvent(world(), *goToNewSceneEvent);
}

void Pause::GoToNewScene() {
    ++bonusTrips;
    world().loadScene("Halloween - Bonus - Trick or Treating");
}

} // namespace paw
