/*
 * Runs a scene change as a sequence guarded by one static flag. ChangeScene claims the flag and
 * starts LoadNewScene, which raises the curtain, waits and loads. The claim ends in onDestroy when
 * the object goes with the old scene, or at the end of the sequence when the object is still
 * there. The guard and curtain helpers are static and work on the caller's own claim flag or
 * curtain, so other classes can use them too.
 */
#include "ui/UI_SceneChange.h"

#include "core/Advertising.h"
#include "core/Analytics.h"
#include "core/Media.h"
#include "core/World.h"
#include "fixtures/ENV_Elevator.h"
#include "ui/UI_Reward_Meter.h"
#include "world/PERSISTENCE.h"

namespace paw {

std::span<const char* const> enumNames(UI_SceneChange::ElevatorDirection*) {
    // The order follows the enum's values: index 0 is up, 1 is down.
    static const char* const names[] = {"up", "down"};
    return names;
}

void UI_SceneChange::reflect(Reflector<UI_SceneChange>& r) {
    r.field("SceneIndex", &UI_SceneChange::SceneIndex);
    r.field("myAudioSource", &UI_SceneChange::myAudioSource);
    r.field("LoadingCurtain", &UI_SceneChange::LoadingCurtain);
    r.field("Elevator", &UI_SceneChange::Elevator);
    r.field("ButtonDirection", &UI_SceneChange::ButtonDirection);
    r.op("ChangeScene", &UI_SceneChange::ChangeScene);
    r.op("ChangeSceneWithElevator", &UI_SceneChange::ChangeSceneWithElevator);
}

SceneObject* UI_SceneChange::LiftCurtainOnArrival(World& world) {
    PERSISTENCE* registry = PERSISTENCE::instance;
    SceneObject* curtain = registry ? registry->LoadingCurtain.get() : nullptr;
    world.setAudioPaused(false);
    UI_Reward_Meter* meter = registry ? registry->myRewardMeter.get() : nullptr;
    bool keepUp = meter && meter->rewardMeterIsChangingScene;
    // A curtain that is kept up is still returned, so start can store it for the next move.
    if (curtain && !keepUp) curtain->setActive(false);
    return curtain;
}

bool UI_SceneChange::ClaimSceneLoad(bool& owner) {
    // A refused caller's owner flag stays false, so its later release cannot end someone else's
    // claim.
    if (sceneLoadPending) return false;
    sceneLoadPending = owner = true;
    return true;
}

void UI_SceneChange::ReleaseSceneLoad(bool& owner) {
    // Destroying a button that holds no claim leaves another's pending move alone.
    if (owner) sceneLoadPending = owner = false;
}

void UI_SceneChange::RaiseCurtain(SceneObject* curtain) {
    if (!curtain && PERSISTENCE::instance) curtain = PERSISTENCE::instance->LoadingCurtain.get();
    if (curtain) curtain->setActive(true);
}

void UI_SceneChange::start() {
    LoadingCurtain.reset(LiftCurtainOnArrival(world()));
}

void UI_SceneChange::onDestroy() {
    ReleaseSceneLoad(claimedLoad_);
}

void UI_SceneChange::ChangeScene() {
    if (!ClaimSceneLoad(claimedLoad_)) return;
    world().ads().showInterstitial();
    world().analytics().customEvent("SceneChange", {{"SceneIndex", SceneIndex}});
    if (AudioSource* sound = myAudioSource.get()) sound->Play();
    startSequence(LoadNewScene());
}

// While a move is pending the doors stay as they are: the press is ignored like any other.
void UI_SceneChange::ChangeSceneWithElevator() {
    // This only looks at the flag; the claim itself is made in ChangeScene.
    if (sceneLoadPending) return;
    if (ENV_Elevator* elevator = Elevator.get())
        elevator->CloseDoors(static_cast<int>(ButtonDirection));
}

Sequence UI_SceneChange::LoadNewScene() {
    RaiseCurtain(LoadingCurtain.get());
    world().setAudioPaused(true);
    co_await waitSeconds(0.5f);
    world().loadScene(SceneIndex);
    co_await nextFrame(); // still here: the load failed and the old scene plays on
    ReleaseSceneLoad(claimedLoad_);
}

} // namespace paw
