#include "ui/UI_Reward_Meter.h"

#include "core/Animation.h"
#include "core/Rendering.h"
#include "core/Ui.h"
#include "core/World.h"
#include "fixtures/ENV_FrontDoor.h"
#include "input/Camera_Controller.h"
#include "ui/UI_Star_Meter.h"
#include "world/PERSISTENCE.h"

#include <string>

namespace paw {

void UI_Reward_Meter::reflect(Reflector<UI_Reward_Meter>& r) {
    using M = UI_Reward_Meter;
    r.field("rewardCounter", &M::rewardCounter);
    r.field("rewardMeterVisible", &M::rewardMeterVisible);
    r.field("rewardMeterIsChangingScene", &M::rewardMeterIsChangingScene);
    r.field("rewardMeterIsBouncing", &M::rewardMeterIsBouncing);
    r.field("deliveryUnderWay", &M::deliveryUnderWay);
    r.field("tripUnderWay", &M::tripUnderWay);
    r.field("RewardMeterText", &M::RewardMeterText);
    r.field("myRewardMeterAnimator", &M::myRewardMeterAnimator);
    r.field("myAnimator", &M::myAnimator);
    r.field("myButton", &M::myButton);
    r.field("LoadingPanel", &M::LoadingPanel);
    r.field("mainCamera", &M::mainCamera);
    r.field("DeliveryManAnimator", &M::DeliveryManAnimator);
    r.field("myFrontDoor", &M::myFrontDoor);
    r.field("TVFullScreenPanel", &M::TVFullScreenPanel);
    r.field("myStarMeter", &M::myStarMeter);
    r.field("frontDoorCameraPosition", &M::frontDoorCameraPosition);
    r.op("UpdateRewardMeter", &M::UpdateRewardMeter);
    r.op("UpdateRewardMeterBounce", &M::UpdateRewardMeterBounce);
    r.op("TriggerRewardDelivery", &M::TriggerRewardDelivery);
    r.op("TriggerTripToIsland", &M::TriggerTripToIsland);
    r.op("ReactivateButton", &M::ReactivateButton);
}

void UI_Reward_Meter::awake() {
    if (PERSISTENCE* registry = PERSISTENCE::instance; registry && !registry->myRewardMeter)
        registry->myRewardMeter.reset(this);
    if (!mainCamera) mainCamera.reset(world().mainCamera());
    showCount();
}

void UI_Reward_Meter::onDestroy() {
    if (PERSISTENCE* registry = PERSISTENCE::instance; registry && registry->myRewardMeter == this)
        registry->myRewardMeter.reset();
}

void UI_Reward_Meter::showCount() {
    if (Text* t = RewardMeterText.get()) t->text = std::to_string(rewardCounter);
}

void UI_Reward_Meter::UpdateRewardMeter(bool addReward) {
    if (addReward) {
        if (!rewardMeterVisible) {
            if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("show");
            rewardMeterVisible = true;
        }
        ++rewardCounter;
        showCount();
        return;
    }
    if (rewardCounter <= 0) return;
    --rewardCounter;
    showCount();
    if (rewardCounter <= 0) {
        // The last reward is spent: the badge leaves the screen rather than showing a 0.
        if (rewardMeterVisible)
            if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("hide");
        rewardMeterVisible = false;
        rewardMeterIsBouncing = false;
    } else if (rewardMeterVisible) {
        if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("show");
        if (Animator* a = myAnimator.get()) a->SetTrigger("startlooping");
        rewardMeterIsBouncing = true;
    }
}

// The button follows the bounce, but never while a delivery is under way.
void UI_Reward_Meter::UpdateRewardMeterBounce(bool bounce) {
    if (!rewardMeterVisible) return;
    rewardMeterIsBouncing = bounce;
    if (Animator* a = myAnimator.get()) a->SetTrigger(bounce ? "startlooping" : "stoplooping");
    if (Button* b = myButton.get()) b->interactable = bounce && !deliveryUnderWay;
}

void UI_Reward_Meter::closeDrawer() {
    if (Camera_Controller* cam = Camera_Controller::instance; cam && cam->drawerIsOpen)
        cam->CloseCDInOneFrame();
}

void UI_Reward_Meter::TriggerRewardDelivery() {
    if (rewardCounter <= 0 || deliveryUnderWay || tripUnderWay) return;
    deliveryUnderWay = true;
    if (Button* b = myButton.get()) b->interactable = false;
    closeDrawer();
    if (world().activeSceneIndex() == 1) {
        startSequence(MoveCameraToFrontDoor());
        openDoorAndSpend();
    } else {
        startSequence(ChangeSceneForRewardMeter());
    }
}

// The courier comes only to a live door; without one the reward stays and the button
// works again.
void UI_Reward_Meter::openDoorAndSpend() {
    Animator* door = DeliveryManAnimator.get();
    if (!door) {
        world().log().write("UI_Reward_Meter: no front door in this scene; the reward waits");
        ReactivateButton();
        return;
    }
    door->SetTrigger("OpenDoor");
    UpdateRewardMeter(false);
}

Sequence UI_Reward_Meter::ChangeSceneForRewardMeter() {
    rewardMeterIsChangingScene = true;
    world().loadScene(1);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    co_await waitSeconds(1.0f);
    if (world().activeSceneIndex() != 1) {
        // The load did not happen: nothing was spent and play goes on here.
        rewardMeterIsChangingScene = false;
        if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
        ReactivateButton();
        co_return;
    }
    startSequence(MoveCameraToFrontDoor());
    if (Button* b = myButton.get()) b->interactable = false;
    openDoorAndSpend();
}

Sequence UI_Reward_Meter::MoveCameraToFrontDoor() {
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    if (Camera* cam = mainCamera.get()) cam->object().setPosition(frontDoorCameraPosition);
    co_await waitSeconds(2.0f);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
    rewardMeterIsChangingScene = false;
}

void UI_Reward_Meter::TriggerTripToIsland() {
    if (rewardCounter <= 0 || deliveryUnderWay || tripUnderWay) return;
    closeDrawer();
    startSequence(ChangeSceneForIsland());
}

Sequence UI_Reward_Meter::ChangeSceneForIsland() {
    tripUnderWay = true;
    PERSISTENCE* registry = PERSISTENCE::instance;
    if (UI_Star_Meter* stars = myStarMeter.get()) stars->object().setActive(false);
    if (registry) {
        if (SceneObject* o = registry->CDButton.get()) o->setActive(false);
        if (SceneObject* o = registry->SceneChangeButton.get()) o->setActive(false);
    }
    rewardMeterIsChangingScene = true;
    world().loadScene(3);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    co_await waitSeconds(1.0f);
    if (Button* b = myButton.get()) b->interactable = false;
    if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("hide");
    co_await waitSeconds(2.0f);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
    rewardMeterIsChangingScene = false;
}

void UI_Reward_Meter::ReactivateButton() {
    deliveryUnderWay = false;
    if (Button* b = myButton.get()) b->interactable = true;
}

void UI_Reward_Meter::RegisterFrontDoor(ENV_FrontDoor* door) {
    myFrontDoor.reset(door);
    DeliveryManAnimator.reset(door ? door->myAnimator.get() : nullptr);
}

} // namespace paw
