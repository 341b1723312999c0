// The doll: the behaviour on the root of every doll. It reacts to being picked up and let
// go by a finger, settles a released doll on the floor its feet touch (the floor's draw
// band and depth), keeps the doll settled last in front of the others, flies a doll let
// go over the character drawer into its slot (or pushes it back out), scrolls the camera
// while a held doll presses against a screen edge, recolours its fur, and switches
// between the walking and trolley-pushing poses.
//
// Where she may end up: let go, she stands on the newest floor under her feet that holds
// her, or falls until her feet meet one; in the drawer or flying to it no floor takes her;
// a doll that falls below every floor of the scene is put back where she last stood (or,
// never having stood anywhere, into her drawer slot), so no doll leaves the house.
//
// Depth: a settled doll sits at z = -(level + 10) minus the fractional part of
// order / 100, so each floor has a band one unit deep and the doll in front of that band
// has the most negative z.
#pragma once

#include "core/Behaviour.h"
#include "core/Event.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/ENV_FloorCollider.h"
#include "world/DollData.h"

#include <optional>
#include <span>
#include <string>

namespace paw {

class Rigidbody2D;
class Collider2D;
class BoxCollider2D;
class CapsuleCollider2D;
class SortingGroup;
class AudioSource;
class ParticleSystem;
class Doll_Body;
class Doll_Head;
class Doll_Face;
class Doll_Persistence;
class Doll_Foot;
class UI_CharacterDrawer_Slot;
class UI_CharacterDrawer_Tab;

class Doll_Controller : public Behaviour {
    PAW_COMPONENT(Doll_Controller)
  public:
    enum class species { cat = 0, kitten = 1, BunnyAdult = 2, BunnyChild = 3 };
    using FloorCollidesWith = ENV_FloorCollider::FloorCollidesWith;

    // Static events shared by all dolls (argument-free delegates).
    using myDelegate01 = Event;
    using myDelegate02 = Event;
    using SortingGroupAdjustment = Event;
    static inline myDelegate01 MoveCameraLeft;
    static inline myDelegate02 MoveCameraRight;
    static inline SortingGroupAdjustment OnDollSortingGroupIncrement;

    // Identity and saved state
    int nextDollColour = 0;
    int dollID = 0;
    int currentLevel = 0;
    int currentCostume = 0;
    DollData dollSavedState;
    species thisDoll = species::cat;
    bool isShopDoll = false;

    // Character drawer
    Ref<SceneObject> myCharacterDrawerTab, myCharacterDrawerSlot;
    bool overCharacterDrawer = false;
    bool myCDSlotActive = false;
    Ref<UI_CharacterDrawer_Slot> myCDSlot_Component;
    Ref<UI_CharacterDrawer_Tab> myCDTab_Component;
    bool isInCD = false;
    Ref<BoxCollider2D> CameraCollider;

    // Selection and scale
    bool isSelected = false;
    bool scalesWhenSelected = true;
    float scaleTo = 1.3f;
    Vec3 newScale;
    Vec3 OriginalScale{1, 1, 1};

    // Parts of the doll
    Ref<Rigidbody2D> myRigidbody2D;
    Ref<SceneObject> myLeftArm, myRightArm, myFeet, dollsArse;
    Ref<Doll_Body> myBody;
    Ref<Doll_Head> myHead;
    Ref<Doll_Face> myFace;
    Ref<SortingGroup> mySortingGroup;
    Ref<Collider2D> myCollider2D;
    Ref<Doll_Persistence> myDollPersistence;
    Ref<ParticleSystem> leftHandUnpurchased, rightHandUnpurchased, Sparkles;
    Ref<CapsuleCollider2D> myPropMask;
    Ref<BoxCollider2D> myDollMask;
    Ref<AudioSource> myAudioSource;

    // Floors and drawing order
    bool isOnStaircase = false;
    bool isOverFloorMask = false;
    bool overMask = false;
    bool collidingWithFloor = false;
    int FloorLayer = 0;
    FloorCollidesWith FloorCollisionEnum = FloorCollidesWith::Both;
    int myOrderInLayer = 0;
    Vec3 floorVector;
    bool boolFlag = false;

    // Furniture
    bool OnChair = false;
    Ref<SceneObject> ChairTransform;
    bool OnBed = false;
    Ref<SceneObject> BedTransform;
    bool dollIsSleeping = false;
    Ref<SceneObject> myBlanket;
    ENV_Bed::blanketColour newBlanketColour = ENV_Bed::blanketColour::red;
    ENV_Bed::bedDirection newBedDirection = ENV_Bed::bedDirection::left;
    std::string redBlanket = "blanket_red", greenBlanket = "blanket_green",
                purpleBlanket = "blanket_purple", blueBlanket = "blanket_blue",
                lightBlueBlanket = "blanket_lightblue";

    // Paws
    bool holdingPropInRightPaw = false, unpurchasedPropInRightPaw = false;
    bool holdingPropInLeftPaw = false, unpurchasedPropInLeftPaw = false;

    // Trolley
    bool isPushingTrolley = false;

    // Lifecycle
    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerStay(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // Operations
    void OnTouchBegan();
    void OnTouchEnded();
    void SetFloorLayer(FloorCollidesWith CollisionMask);
    // Her feet have left the last floor they were in.
    void leftLastFloor();
    void AdjustDollOrderInLayer();
    void ReducePositionInOrderInLayer();
    void PushTrolley(bool trolleyBeingPushed);
    void ChangeFurColour(Color newColour);
    void DollHiddenInCD(bool hideDoll);
    void DollInCDOnSceneChange();
    // A load that places her while a finger holds her: the finger lets her go, with no
    // drop (no landing, no flight), and her size comes back; the placement does the rest.
    void letGoForLoad();
    void endTimedMovesForLoad();
    // Her slide under the blanket of the bed she was dropped on still runs.
    bool isSlidingIntoBed() const { return isSequenceRunning(bedSlide_); }
    void claimSeatAfterLoad(SceneObject& chair);
    void UpdateDollOccupancyCD();
    void CheckIfDollIsSeated(bool onChair, SceneObject* chairTransform);
    void CheckIfDollIsSleeping(bool onBed, SceneObject* bedTransform);
    void PutDollToBed(bool putToBed, SceneObject* bedTransform);
    void RemoveDollFromBed();
    void ResetDollInBed();

    // Timed sequences
    Sequence MoveDoll(Vec3 source, Vec3 target, float overTime, bool scaleDoll, float targetScale);
    Sequence ReturnDollToCD();
    Sequence PushDollOutOfCD();
    Sequence MoveAndRotateDoll(Vec3 source, Vec3 target, float overTime, float targetRotation);

    // The sorting layer of a floor level: "Floor01".."Floor36", "Staircase01".."03",
    // "HiddenDoll"; "" for a level dolls do not settle on.
    static std::string sortingLayerForLevel(int level);
    static constexpr const char* kDrawerLayer = "CharacterDrawer";

  private:
    Sequence MoveDollToward(Vec3 source, Ref<SceneObject> anchor, Vec3 target, float overTime,
                            bool scaleDoll, float targetScale);
    void settleOnFloorUnderFeet();
    void stowInDrawer(bool hidden);
    void takeIntoSlot(SceneObject& slot);
    void stopTimedMoves();
    void leaveBedNeverReached();
    void showCameraCollider(bool shown);
    void putBackAfterFall();
    Doll_Foot* feet() const;
    void makeKinematic();
    void makeDynamic();
    void setSortingLayer(const std::string& name);
    std::string sortingLayer() const;
    void playSound();
    void settle(const std::string& layer, float depthBase, float lift);
    void recordRest(float y, const std::string& layer);
    void rememberRest();
    void showSleepLook();
    void wakeUp(bool bedFacesRight);

    static constexpr Vec3 kSlotPlace{0, -1.4f, -35}; // a shown doll, in her slot's space
    unsigned landings_ = 0;                          // times she has settled on a floor
    unsigned moveGeneration_ = 0; // a timed move runs while this is the one it started with
    SequenceId move_ = 0, bedSlide_ = 0;
    Vec3 bedTarget_; // where the slide into bed ends, and turned how far
    float bedRotation_ = 0;
    Ref<SceneObject> slideBed_;      // the bed the slide runs into
    bool cameraColliderOff_ = false; // she turned the camera collider off for her flight
    Vec3 madeAt_;                    // where she was when created
    int restScene_ = -1;             // the scene of the rest place a fall puts her back at
    // During a fall: the lowest floor's bottom, and the scene load it was looked up in (a
    // doll may fall on through a load, into a scene of other floors or of none, the map).
    std::optional<float> fallFloor_;
    uint64_t fallFloorLoad_ = 0;
};

std::span<const char* const> enumNames(Doll_Controller::species*);

} // namespace paw
