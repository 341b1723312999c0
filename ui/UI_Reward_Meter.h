// The reward meter: a badge on the screen with the number of rewards earned (one per full
// star meter) and not yet spent, and a button that spends one. Spending starts a delivery:
// the player is taken to scene 1 if needed, the camera swings to the front door, and the
// door's courier hands over the next package. Where the button is wired to the island
// trip it takes the player to scene 3 instead; the boat back spends the reward.
//
// The badge pops in ("show") with the first reward and leaves ("hide") when the last one
// is spent; it bounces ("startlooping", "stoplooping") while rewards wait and nothing else
// holds the eye. The count never goes below 0, only a waiting reward can be spent, and the
// button rests from the moment a delivery starts until the door reports it complete, so a
// second tap cannot start a second delivery. The front door of the scene now loaded tells
// the meter about itself when it is created, so a delivery always reaches a live door.
//
// The meter's trips are scene changes like any other: a press while another move waits
// for its load does nothing, and the meter's own load holds off the other buttons. Any
// other scene load while a delivery runs ends it: the button, the cover and the curtain
// come back, and a reward spent on a courier who never handed over is given back.
// Arriving anywhere but the island ends an island trip, however the player left: the star
// meter and the buttons it hid come back.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Animator;
class Button;
class Camera;
class ENV_FrontDoor;
class Text;
class UI_Star_Meter;

class UI_Reward_Meter : public Behaviour {
    PAW_COMPONENT(UI_Reward_Meter)
  public:
    int rewardCounter = 0;
    bool rewardMeterVisible = false;
    bool rewardMeterIsChangingScene = false;
    bool rewardMeterIsBouncing = false;
    bool deliveryUnderWay = false; // from the spend until the door reports completion
    bool tripUnderWay = false;     // from the island trip until the boat's return
    Ref<Text> RewardMeterText;
    Ref<Animator> myRewardMeterAnimator; // "show", "hide"
    Ref<Animator> myAnimator;            // "startlooping", "stoplooping"
    Ref<Button> myButton;
    Ref<SceneObject> LoadingPanel;
    Ref<Camera> mainCamera;
    Ref<Animator> DeliveryManAnimator; // the front door's courier ("OpenDoor")
    Ref<ENV_FrontDoor> myFrontDoor;
    Ref<SceneObject> TVFullScreenPanel;
    Ref<UI_Star_Meter> myStarMeter;
    Vec3 frontDoorCameraPosition{50, 0, -50};

    void awake() override;
    void onDisable() override;
    void onDestroy() override;

    // One reward earned (true) or spent (false).
    void UpdateRewardMeter(bool addReward);
    // Starts or stops the bounce; nothing while the badge is away.
    void UpdateRewardMeterBounce(bool bounce);
    void TriggerRewardDelivery();
    void TriggerTripToIsland();
    // The door's delivery is complete: the button works again.
    void ReactivateButton();
    // A front door arrived with its scene.
    void RegisterFrontDoor(ENV_FrontDoor* door);
    // A front door is leaving (its scene goes): a delivery it had not finished ends here.
    void FrontDoorLeaving(ENV_FrontDoor& door);
    // Another scene change waits for its load.
    bool sceneChangePending() const;
    // The door whose courier was called for the delivery under way (null when none).
    ENV_FrontDoor* deliveryDoor() const { return orderedDoor_.get(); }

  private:
    void onSceneArrived(int index);
    void abandonDelivery();
    void endTrip();
    void placeCameraAtFrontDoor();
    void closeDrawer();
    void showCount();
    void openDoorAndSpend();
    void showTripHud(bool shown);
    Sequence ChangeSceneForRewardMeter();
    Sequence MoveCameraToFrontDoor();
    Sequence ChangeSceneForIsland();
    bool claimedLoad_ = false;       // the one pending move is the meter's
    Ref<ENV_FrontDoor> orderedDoor_; // the door of the delivery under way
    int deliveriesAtOrder_ = 0;      // its parcels when the courier was called
    int deliveryRun_ = 0;            // a delivery's sequences stop when it is abandoned
    SequenceId frontDoorCover_ = 0;  // the 2 s cover at the door
    bool awaitingSceneOne_ = false;  // the meter's own load of scene 1 is on its way
    bool spentOnDelivery_ = false;   // spent on a courier who has not handed over yet
};

} // namespace paw
