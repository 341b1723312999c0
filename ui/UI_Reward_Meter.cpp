#include "ui/UI_Reward_Meter.h"

#include "core/Animation.h"
#include "core/Rendering.h"
#include "core/Ui.h"
#include "core/World.h"
#include "fixtures/ENV_FrontDoor.h"
#include "input/Camera_Controller.h"
#include "ui/UI_SceneChange.h"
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
    world().onSceneLoaded(this, [this](int index) { onSceneArrived(index); });
}

// The meter's sequences stop with its object: a move it claimed is given up with them.
void UI_Reward_Meter::onDisable() {
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
}

// Every load: a delivery whose scene 1 is left, or an island trip left other than by boat,
// ends here.
void UI_Reward_Meter::onSceneArrived(int index) {
    if (awaitingSceneOne_ && index == 1)
        awaitingSceneOne_ = false;
    else if (deliveryUnderWay || isSequenceRunning(frontDoorCover_))
        abandonDelivery();
    if (tripUnderWay && index != 3) endTrip();
}

// Scene 1 went while the delivery ran or its cover was up, and its door with it: the cover,
// the curtain, the button and the move it claimed come back, and a reward spent on a courier who
// never handed over is given back.
void UI_Reward_Meter::abandonDelivery() {
    ++deliveryRun_;
    awaitingSceneOne_ = false;
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_); // its load has come and gone
    const bool refund = spentOnDelivery_;
    rewardMeterIsChangingScene = false;
    if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
    if (PERSISTENCE* registry = PERSISTENCE::instance)
        if (SceneObject* curtain = registry->LoadingCurtain.get()) curtain->setActive(false);
    ReactivateButton();
    if (!refund) return;
    UpdateRewardMeter(true);
    UpdateRewardMeterBounce(true);
}

// The island was left other than by boat: nothing is spent, and the star meter, the drawer
// button and the badge come back as the boat would bring them.
void UI_Reward_Meter::endTrip() {
    tripUnderWay = false;
    showTripHud(true);
    if (rewardMeterVisible)
        if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("show");
    UpdateRewardMeterBounce(true);
}

void UI_Reward_Meter::onDestroy() {
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
    if (PERSISTENCE* registry = PERSISTENCE::instance; registry && registry->myRewardMeter == this)
        registry->myRewardMeter.reset();
}

bool UI_Reward_Meter::sceneChangePending() const {
    return UI_SceneChange::sceneLoadPending || world().loadPending();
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

// A press while another move waits for its load does nothing: that load would take the
// door away before its courier came.
void UI_Reward_Meter::TriggerRewardDelivery() {
    if (rewardCounter <= 0 || deliveryUnderWay || tripUnderWay || sceneChangePending()) return;
    deliveryUnderWay = true;
    if (Button* b = myButton.get()) b->interactable = false;
    closeDrawer();
    if (world().activeSceneIndex() == 1) {
        frontDoorCover_ = startSequence(MoveCameraToFrontDoor());
        openDoorAndSpend();
    } else {
        UI_SceneChange::ClaimSceneLoad(claimedLoad_);
        if (!startSequence(ChangeSceneForRewardMeter())) {
            UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
            ReactivateButton();
        }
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
    orderedDoor_ = myFrontDoor;
    deliveriesAtOrder_ = myFrontDoor ? myFrontDoor->deliveries : 0;
    UpdateRewardMeter(false);
    spentOnDelivery_ = true;
}

Sequence UI_Reward_Meter::ChangeSceneForRewardMeter() {
    const int run = deliveryRun_;
    rewardMeterIsChangingScene = true;
    awaitingSceneOne_ = true;
    world().loadScene(1);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    co_await waitSeconds(1.0f);
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
    if (run != deliveryRun_) co_return; // abandoned: scene 1 was left meanwhile
    if (world().activeSceneIndex() != 1) {
        // The load did not happen: nothing was spent and play goes on here.
        rewardMeterIsChangingScene = false;
        if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
        ReactivateButton();
        co_return;
    }
    frontDoorCover_ = startSequence(MoveCameraToFrontDoor());
    if (Button* b = myButton.get()) b->interactable = false;
    openDoorAndSpend();
}

Sequence UI_Reward_Meter::MoveCameraToFrontDoor() {
    const int run = deliveryRun_;
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    placeCameraAtFrontDoor();
    co_await waitSeconds(2.0f);
    if (run != deliveryRun_) co_return; // abandoned: its state is already back
    if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
    rewardMeterIsChangingScene = false;
}

// Through the camera controller where there is one, so a closing drawer slide or a finger
// panning the house cannot carry the view away from the door again.
void UI_Reward_Meter::placeCameraAtFrontDoor() {
    Camera* cam = mainCamera.get();
    if (!cam) return;
    if (auto* controller = cam->object().get<Camera_Controller>())
        controller->PlaceCameraAt(frontDoorCameraPosition);
    else
        cam->object().setPosition(frontDoorCameraPosition);
}

void UI_Reward_Meter::TriggerTripToIsland() {
    if (rewardCounter <= 0 || deliveryUnderWay || tripUnderWay || sceneChangePending()) return;
    closeDrawer();
    UI_SceneChange::ClaimSceneLoad(claimedLoad_);
    if (!startSequence(ChangeSceneForIsland())) UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
}

// The star meter, the drawer button and the scene-change button stay away for the trip.
void UI_Reward_Meter::showTripHud(bool shown) {
    if (UI_Star_Meter* stars = myStarMeter.get()) stars->object().setActive(shown);
    if (PERSISTENCE* registry = PERSISTENCE::instance) {
        if (SceneObject* o = registry->CDButton.get()) o->setActive(shown);
        if (SceneObject* o = registry->SceneChangeButton.get()) o->setActive(shown);
    }
}

Sequence UI_Reward_Meter::ChangeSceneForIsland() {
    tripUnderWay = true;
    showTripHud(false);
    rewardMeterIsChangingScene = true;
    world().loadScene(3);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(true);
    co_await waitSeconds(1.0f);
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
    if (tripUnderWay && world().activeSceneIndex() != 3) endTrip(); // the load failed
    if (!tripUnderWay) {
        if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
        rewardMeterIsChangingScene = false;
        co_return;
    }
    if (Button* b = myButton.get()) b->interactable = false;
    if (Animator* a = myRewardMeterAnimator.get()) a->SetTrigger("hide");
    co_await waitSeconds(2.0f);
    if (SceneObject* p = LoadingPanel.get()) p->setActive(false);
    rewardMeterIsChangingScene = false;
}

void UI_Reward_Meter::ReactivateButton() {
    deliveryUnderWay = false;
    orderedDoor_.reset();
    spentOnDelivery_ = false; // handed over
    if (Button* b = myButton.get()) b->interactable = true;
}

// The door goes with its scene before it called CompleteDelivery: the button works again,
// and a reward whose parcel never came is given back.
void UI_Reward_Meter::FrontDoorLeaving(ENV_FrontDoor& door) {
    if (object().destroyed() || !deliveryUnderWay || orderedDoor_.get() != &door) return;
    const bool handedOver = door.deliveries != deliveriesAtOrder_;
    ReactivateButton();
    if (handedOver) return;
    world().log().write("UI_Reward_Meter: the front door left before its courier came; the "
                        "reward waits");
    UpdateRewardMeter(true);
    UpdateRewardMeterBounce(true);
}

void UI_Reward_Meter::RegisterFrontDoor(ENV_FrontDoor* door) {
    myFrontDoor.reset(door);
    DeliveryManAnimator.reset(door ? door->myAnimator.get() : nullptr);
}

} // namespace paw
