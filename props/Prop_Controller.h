// A movable item of the house: food, cups, toys, clothes, toilet rolls. The touch
// controller lifts it (OnTouchBegan), drags it (the item rides moveUpByVector above the
// finger) and lets it go (OnTouchEnded). On release the item decides, in a fixed order,
// where it goes: the bin, the toilet, a plate, a container, a machine, a doll's paw, the
// character drawer, or down under gravity onto the floor its foot (Prop_Foot) touches.
//
// Settling on a floor: the item stops, takes the floor's draw band (sorting layer by
// level), sits at the floor's height plus floorOffset, and takes the top draw order among
// all items: order = FSM::propCount, depth z = -(level + 10) - (order % 100) / 100. Every
// other enabled item hears OnPropSortingGroupIncrement and steps one order back (z moves
// 0.01 towards the band's base), so the item landed last is drawn in front.
//
// A binned or flushed item ends its release there, and a new pick-up stops a running
// bounce or drawer slide, so the finger alone moves a re-lifted item. An item that falls
// below the lowest surface of its scene is put back where it last landed.
#pragma once

#include "core/Behaviour.h"
#include "core/Event.h"
#include "fixtures/ENV_FloorCollider.h"
#include "world/PropData.h"

#include <optional>
#include <string>
#include <vector>

namespace paw {

class Rigidbody2D;
class BoxCollider2D;
class SortingGroup;
class SpriteRenderer;
class AudioSource;
class ParticleSystem;
class Doll_Head;
class Prop_Stackable;

class Prop_Controller : public Behaviour {
    PAW_COMPONENT(Prop_Controller)
  public:
    using FloorCollidesWith = ENV_FloorCollider::FloorCollidesWith;
    using myDelegate01 = Event;
    using myDelegate02 = Event;
    using SortingGroupAdjustment = Event;
    static inline myDelegate01 MoveCameraLeft;
    static inline myDelegate02 MoveCameraRight;
    static inline SortingGroupAdjustment OnPropSortingGroupIncrement;

    static constexpr int kArmLayer = 15;
    static constexpr int kOwnLevelOnly = 3; // items of this scene stay at the scene root

    // ---- Configuration (set on the scene object)
    bool propRotates = false;
    Vec3 rotationWhenSelected;
    int propIsOnLevel = 0;
    bool scalesWhenSelected = true;
    float scaleFrom = 1.0f, scaleTo = 1.1f;
    float moveUpBy = -1.0f;
    bool ExpandWhenSelected = false, ExpandWhileHeld = false;
    std::string ExpandedStateSprite, CompressedStateSprite;
    float xPosInPaw = -0.5f, yPosInPaw = 0;
    float floorOffset = 0;
    bool isCandy = false, isToiletPaper = false, isKitchenPaper = false, isTray = false,
         isportion = false, isDish = false, isSliceOfPizza = false, isHalloweenCandy = false,
         isHalloweenPotion = false, isInStocking = false;
    Ref<SceneObject> presentSlot;
    bool presentReceivedFromSanta = false;
    Ref<SortingGroup> mySortingGroup;
    Ref<BoxCollider2D> myBoxCollider2D;
    Ref<AudioSource> myAudioSource;
    Ref<Rigidbody2D> myRigidbody2D;
    Ref<SpriteRenderer> mySpriteRenderer;

    // ---- Derived on creation
    Vec3 OriginalScale{1, 1, 1};
    Vec3 moveUpByVector; // (0, moveUpBy, the item's world z at creation); read by the touch
                         // controller
    Vec3 newScale;
    // The item's turn as Euler degrees: z turns it in the picture; a half turn about x or y
    // shows it from behind, which the picture draws as a mirror image.
    Vec3 eulerAngles;

    // ---- Run-time state
    Ref<SceneObject> Props; // the prop keeper's object, parent of every lifted item
    bool isSelected = false;
    bool hasBeenReleased = false;
    bool isChildedToDoll = false;
    bool collidingWithFloor = false;
    Vec3 floorVector;
    int FloorLayer = 0;
    FloorCollidesWith FloorCollisionEnum = FloorCollidesWith::Both;
    int myOrderInLayer = 0;
    bool boolFlag = false;
    int cupboardCount = 0;
    bool overLeftPaw = false, overRightPaw = false, overOpenBin = false, overToilet = false,
         overDollHead = false, overDollFace = false, overContainer = false, overPlate = false,
         overMachine = false, overDoll = false, overCD = false;
    Ref<SceneObject> leftPawGameobject, rightPawGameobject, binGameobject, toiletGameobject,
        dollHeadGameobject, dollFaceGameobject, containerGameobject, plateGameobject,
        machineGameobject;
    bool inContainer = false, inMachine = false, onPlate = false;
    PropData propSavedState;

    // ---- Lifecycle
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerStay(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // ---- Operations
    void OnTouchBegan();
    void OnTouchEnded();
    void SetFloorLayer(FloorCollidesWith CollisionMask);
    // Its landing hop runs: the item has landed and only shows it by a little hop, so the
    // surfaces its foot passes on the way up and back are no new place to stand.
    bool hopping() const;
    void AdjustPropOrderInLayer();
    void ReducePositionInOrderInLayer();
    void SAMURAIkitty();
    void letGoForLoad();
    void ChildPropToPaw(SceneObject* newParent);
    // Parents the item to Props through the prop keeper (which lists it), or to the scene
    // root when Props is empty.
    void parentToProps();
    // Eaten or used up while something holds it: the paw, plate, container or machine lets
    // go of the item (from whatever slot it lies in), which goes back under Props.
    void leaveHolders();

    // How an item the game takes out of play goes: switched off and still listed by the
    // prop keeper (eaten food), or forgotten by the keeper and switched off or destroyed.
    enum class Leaving { switchedOff, forgottenAndSwitchedOff, forgottenAndDestroyed };
    // The one way the game takes an item out of play (eaten, opened, emptied, tipped out):
    // whatever holds it lets go first, so no paw stays full and no slot stays counted.
    static void takeOutOfPlay(SceneObject& item, Leaving how);

    Sequence MoveProp(Vec3 source, Vec3 target, float overTime, bool scaleProp, float targetScale);
    Sequence BounceProp();
    Sequence OnDroppedOverCD();

    // The sorting layer of a level items settle on: "HiddenShelves03" (-3) .. "Shelves" (0),
    // "Floor01".."Floor36"; "" for a level items do not settle on.
    static std::string sortingLayerForLevel(int level);
    // Turns the item to these Euler angles (see eulerAngles).
    void setEulerAngles(Vec3 angles);

  private:
    bool ThrowPropInBin();
    bool ThrowPropInToilet();
    void AddFoodToPlate();
    void AddPropToContainer();
    bool takenByHolder() const;
    bool AddPropToMachine();
    void pawRule();
    void wearRule();
    void takeOffWornHat();
    bool wornOn(const Doll_Head* head) const;
    void takeOffWornAccessory();
    void pickUpHooks();
    void kindHooks();
    void liftRewardPackage();
    void leavePile(Prop_Stackable& stackable);
    void releaseFromHolders();
    void fallFreely();
    void makeKinematic();
    void setSortingLayer(const std::string& name);
    const std::string& sortingLayer() const;
    void playSound();
    void restoreCollider();
    void showSprite(const std::string& sprite);
    void restore(bool show);
    bool buriedInHolder() const;
    const Prop_Controller* carrierForLoad() const;
    bool parentIsProps() const;
    void contactBegins(SceneObject& o);
    void contactEnds(SceneObject& o);
    static void mirrorPictures(SceneObject& o);

    void putBackAfterFall();
    void leavePaw(SceneObject& arm);

    // The paws the carried item has entered and not yet left, oldest first: leaving the
    // paw it counts as over, it is still over the latest other paw of that side.
    std::vector<Ref<SceneObject>> pawsEntered_;

    Vec2 originalSize{1, 1}, originalOffset;
    Vec3 restPlace_;          // where it was made, then where it last landed
    bool backToRest_ = false; // put back after a fall: it lands at restPlace_ whatever is in front
    SequenceId hop_ = 0;      // the landing hop, while it runs
    // The lowest surface's bottom, looked up once a fall and again after a load (an item in
    // a paw or a falling one may come through a load into a scene of other surfaces).
    std::optional<float> fallFloor_;
    uint64_t fallFloorLoad_ = 0;
    Vec3 heldPropOffsetVector;
};

} // namespace paw
