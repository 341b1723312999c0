#include "dolls/Doll_Controller.h"

#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Seat.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace paw {

std::span<const char* const> enumNames(Doll_Controller::species*) {
    static constexpr const char* names[] = {"cat", "kitten", "BunnyAdult", "BunnyChild"};
    return names;
}

void Doll_Controller::reflect(Reflector<Doll_Controller>& r) {
    using D = Doll_Controller;
    r.field("nextDollColour", &D::nextDollColour);
    r.field("dollID", &D::dollID);
    r.field("currentLevel", &D::currentLevel);
    r.field("currentCostume", &D::currentCostume);
    r.field("dollSavedState", &D::dollSavedState);
    r.field("thisDoll", &D::thisDoll);
    r.field("isShopDoll", &D::isShopDoll);
    r.field("myCharacterDrawerTab", &D::myCharacterDrawerTab);
    r.field("myCharacterDrawerSlot", &D::myCharacterDrawerSlot);
    r.field("overCharacterDrawer", &D::overCharacterDrawer);
    r.field("myCDSlotActive", &D::myCDSlotActive);
    r.field("myCDSlot_Component", &D::myCDSlot_Component);
    r.field("myCDTab_Component", &D::myCDTab_Component);
    r.field("isInCD", &D::isInCD);
    r.field("CameraCollider", &D::CameraCollider);
    r.field("isSelected", &D::isSelected);
    r.field("scalesWhenSelected", &D::scalesWhenSelected);
    r.field("scaleTo", &D::scaleTo);
    r.field("newScale", &D::newScale);
    r.field("OriginalScale", &D::OriginalScale);
    r.field("myRigidbody2D", &D::myRigidbody2D);
    r.field("myLeftArm", &D::myLeftArm);
    r.field("myRightArm", &D::myRightArm);
    r.field("myFeet", &D::myFeet);
    r.field("dollsArse", &D::dollsArse);
    r.field("myBody", &D::myBody);
    r.field("myHead", &D::myHead);
    r.field("myFace", &D::myFace);
    r.field("mySortingGroup", &D::mySortingGroup);
    r.field("myCollider2D", &D::myCollider2D);
    r.field("myDollPersistence", &D::myDollPersistence);
    r.field("leftHandUnpurchased", &D::leftHandUnpurchased);
    r.field("rightHandUnpurchased", &D::rightHandUnpurchased);
    r.field("Sparkles", &D::Sparkles);
    r.field("myPropMask", &D::myPropMask);
    r.field("myDollMask", &D::myDollMask);
    r.field("myAudioSource", &D::myAudioSource);
    r.field("isOnStaircase", &D::isOnStaircase);
    r.field("isOverFloorMask", &D::isOverFloorMask);
    r.field("overMask", &D::overMask);
    r.field("collidingWithFloor", &D::collidingWithFloor);
    r.field("FloorLayer", &D::FloorLayer);
    r.field("FloorCollisionEnum", &D::FloorCollisionEnum);
    r.field("myOrderInLayer", &D::myOrderInLayer);
    r.field("floorVector", &D::floorVector);
    r.field("boolFlag", &D::boolFlag);
    r.field("OnChair", &D::OnChair);
    r.field("ChairTransform", &D::ChairTransform);
    r.field("OnBed", &D::OnBed);
    r.field("BedTransform", &D::BedTransform);
    r.field("dollIsSleeping", &D::dollIsSleeping);
    r.field("myBlanket", &D::myBlanket);
    r.field("newBlanketColour", &D::newBlanketColour);
    r.field("newBedDirection", &D::newBedDirection);
    r.field("redBlanket", &D::redBlanket);
    r.field("greenBlanket", &D::greenBlanket);
    r.field("purpleBlanket", &D::purpleBlanket);
    r.field("blueBlanket", &D::blueBlanket);
    r.field("lightBlueBlanket", &D::lightBlueBlanket);
    r.field("holdingPropInRightPaw", &D::holdingPropInRightPaw);
    r.field("unpurchasedPropInRightPaw", &D::unpurchasedPropInRightPaw);
    r.field("holdingPropInLeftPaw", &D::holdingPropInLeftPaw);
    r.field("unpurchasedPropInLeftPaw", &D::unpurchasedPropInLeftPaw);
    r.field("isPushingTrolley", &D::isPushingTrolley);
    r.op("OnTouchBegan", &D::OnTouchBegan);
    r.op("OnTouchEnded", &D::OnTouchEnded);
    r.op("AdjustDollOrderInLayer", &D::AdjustDollOrderInLayer);
    r.op("ReducePositionInOrderInLayer", &D::ReducePositionInOrderInLayer);
    r.op("PushTrolley", &D::PushTrolley);
    r.op("DollHiddenInCD", &D::DollHiddenInCD);
    r.op("DollInCDOnSceneChange", &D::DollInCDOnSceneChange);
    r.op("UpdateDollOccupancyCD", &D::UpdateDollOccupancyCD);
    r.op("ResetDollInBed", &D::ResetDollInBed);
}

std::string Doll_Controller::sortingLayerForLevel(int level) {
    char buf[16];
    if (level >= 1 && level <= 36) {
        std::snprintf(buf, sizeof buf, "Floor%02d", level);
        return buf;
    }
    if (level >= 51 && level <= 56) {
        std::snprintf(buf, sizeof buf, "Staircase%02d", (level - 51) % 3 + 1);
        return buf;
    }
    if (level == -2) return "HiddenDoll";
    return {};
}

// ---- Lifecycle ----------------------------------------------------------------------------

void Doll_Controller::awake() {
    if (!isShopDoll) {
        if (SceneObject* slot = myCharacterDrawerSlot.get())
            myCDSlot_Component.reset(slot->get<UI_CharacterDrawer_Slot>());
        if (SceneObject* tab = myCharacterDrawerTab.get())
            myCDTab_Component.reset(tab->get<UI_CharacterDrawer_Tab>());
    }
    myBody.reset(object().getInChildren<Doll_Body>());
    mySortingGroup.reset(object().getInChildren<SortingGroup>());
    ++FSM::dollCount;
    myAudioSource.reset(object().get<AudioSource>());
    myDollPersistence.reset(object().get<Doll_Persistence>());
    madeAt_ = object().position();
}

void Doll_Controller::start() {
    if (Doll_Body* body = myBody.get()) body->currentOutfitIndex = currentCostume;
    CheckIfDollIsSleeping(OnBed, BedTransform.get());
}

void Doll_Controller::onEnable() {
    OnDollSortingGroupIncrement.add<&Doll_Controller::ReducePositionInOrderInLayer>(this);
}

void Doll_Controller::onDisable() {
    OnDollSortingGroupIncrement.remove<&Doll_Controller::ReducePositionInOrderInLayer>(this);
    // A flight cut short by her going away gives the scene its camera collider back.
    showCameraCollider(true);
}

// ---- Small helpers -------------------------------------------------------------------------

void Doll_Controller::makeKinematic() {
    if (Rigidbody2D* body = myRigidbody2D.get()) {
        body->bodyType = BodyType::Kinematic;
        body->velocity = {0, 0};
    }
}

void Doll_Controller::makeDynamic() {
    if (Rigidbody2D* body = myRigidbody2D.get()) body->bodyType = BodyType::Dynamic;
}

void Doll_Controller::setSortingLayer(const std::string& name) {
    if (SortingGroup* g = mySortingGroup.get()) g->setSortingLayerName(name);
}

std::string Doll_Controller::sortingLayer() const {
    SortingGroup* g = mySortingGroup.get();
    return g ? g->sortingLayerName() : std::string{};
}

void Doll_Controller::playSound() {
    if (AudioSource* a = myAudioSource.get()) a->Play();
}

Doll_Foot* Doll_Controller::feet() const {
    SceneObject* f = myFeet.get();
    return f ? f->get<Doll_Foot>() : nullptr;
}

// A finger takes her out of any flight or push: from now on only the finger moves her. A
// slide into bed it cuts short never reached the bed.
void Doll_Controller::stopTimedMoves() {
    const bool sliding = isSequenceRunning(bedSlide_);
    stopAllSequences();
    if (sliding) {
        if (Collider2D* c = myCollider2D.get()) c->setEnabled(true);
        leaveBedNeverReached();
    }
    ++moveGeneration_;
    showCameraCollider(true);
}

// The bed was marked hers, and the bed table too, as the slide into it began: a slide that
// ends anywhere but in the bed frees both, or the bed would refuse every doll with nobody
// in it.
void Doll_Controller::leaveBedNeverReached() {
    SceneObject* bedObject = slideBed_.get();
    slideBed_.reset();
    ENV_Bed* bed = bedObject ? bedObject->get<ENV_Bed>() : nullptr;
    if (bed && bed->isOccupied && bed->dollInBed.get() == dollsArse.get())
        bed->DisconnectDollFromBed();
}

// The camera collider is off only while she flies into a shown slot.
void Doll_Controller::showCameraCollider(bool shown) {
    if (shown == !cameraColliderOff_) return;
    cameraColliderOff_ = !shown;
    if (BoxCollider2D* c = CameraCollider.get()) c->setEnabled(shown);
}

// ---- Falling out of the world ---------------------------------------------------------------

// Every physics step while she falls on her own: once her feet are below every floor of the
// scene no floor can stop her any more, so she is put back. The lowest floor is looked up
// once a fall and again after a load, not every step.
void Doll_Controller::fixedUpdate() {
    // The checks that read least come first: most dolls stand kinematic, and finding her
    // feet walks her parts.
    Rigidbody2D* body = isSelected ? nullptr : myRigidbody2D.get();
    Doll_Foot* foot =
        body && body->bodyType == BodyType::Dynamic && body->simulated && !isSequenceRunning(move_)
            ? feet()
            : nullptr;
    if (!foot) {
        fallFloor_.reset();
        return;
    }
    if (!fallFloor_ || fallFloorLoad_ != world().sceneLoadCount()) {
        fallFloor_ = foot->lowestFloorBottom();
        fallFloorLoad_ = world().sceneLoadCount();
        if (!fallFloor_) return; // no floor here: looked up again at each step
    }
    if (foot->top() < *fallFloor_) {
        fallFloor_.reset();
        putBackAfterFall();
    }
}

// Back at her last rest place when that was in this scene; a doll that never stood anywhere,
// or only in another scene (its place here may be mid-air), goes into her drawer slot, and a
// shop doll, which has none, back where she was made.
void Doll_Controller::putBackAfterFall() {
    makeKinematic();
    const Doll_Persistence* keep = myDollPersistence.get();
    const bool restedHere =
        !dollSavedState.sortingLayerName.empty() && restScene_ == world().activeSceneIndex();
    if (restedHere) {
        object().setPosition(keep ? keep->lastPosition : dollSavedState.position);
        setSortingLayer(keep ? keep->lastSortingLayer : dollSavedState.sortingLayerName);
    } else if (!isShopDoll && myCharacterDrawerSlot) {
        isInCD = true;
        stowInDrawer(!myCDSlotActive);
    } else {
        object().setPosition(madeAt_);
    }
}

// ---- Pick-up and release ----------------------------------------------------------------------

void Doll_Controller::OnTouchBegan() {
    stopTimedMoves();
    isOnStaircase = false;
    playSound();
    isSelected = true;
    if (scalesWhenSelected) {
        newScale = {scaleTo, scaleTo, 1};
        object().setLocalScale(newScale);
    }
    makeKinematic();
    setSortingLayer("Selected");
    if (Doll_Body* body = myBody.get()) body->DollHasBeenSeated(false);
    object().setParent(nullptr);
    if (dollIsSleeping && BedTransform) PutDollToBed(false, BedTransform.get());
}

void Doll_Controller::OnTouchEnded() {
    playSound();
    isSelected = false;
    if (overCharacterDrawer) {
        isInCD = true;
    } else {
        // The map (scene 0) is no place to live: a doll let go there keeps her level, so the
        // next area scene still places her.
        if (world().activeSceneIndex() != 0) currentLevel = world().activeSceneIndex();
        isInCD = false;
    }
    // Her bed went with another scene: she is out of it, in the bed table too, wherever she
    // is let go (the drawer included, where no later load would take her back to it).
    if (OnBed && !BedTransform) RemoveDollFromBed();
    object().setLocalScale(OriginalScale);
    // Held through a load (onto the map, say), her feet may still count the floors of the
    // scene left behind. Those hold her no more: she falls, rather than standing on them and
    // taking this place as her rest place, where her own scene may have no floor.
    if (Doll_Foot* foot = feet()) foot->forgetGoneFloors();
    if (!collidingWithFloor) makeDynamic();
    const unsigned landingsBefore = landings_;
    settleOnFloorUnderFeet();
    const bool stands = landings_ != landingsBefore;
    // Let go over the drawer, she flies into it (or is pushed out of it) from where she is: a
    // chair she touches too does not seat her first, and a seat she held is given up.
    CheckIfDollIsSeated(OnChair && !overCharacterDrawer, ChairTransform.get());
    CheckIfDollIsSleeping(OnBed, BedTransform.get());
    if (overCharacterDrawer) {
        // A doll without a slot (a shop doll, or one whose slot is gone) has no place in the
        // drawer and is pushed out like one that may not go in.
        if (isPushingTrolley || unpurchasedPropInLeftPaw || unpurchasedPropInRightPaw ||
            isShopDoll || !myCharacterDrawerSlot) {
            // A push ends where she lands; one who already stands is not pushed at all.
            if (!stands) startSequence(PushDollOutOfCD());
            if (unpurchasedPropInLeftPaw)
                if (ParticleSystem* p = leftHandUnpurchased.get()) p->Play();
            if (unpurchasedPropInRightPaw)
                if (ParticleSystem* p = rightHandUnpurchased.get()) p->Play();
        } else {
            startSequence(ReturnDollToCD());
        }
    }
    if (!isShopDoll) UpdateDollOccupancyCD();
}

// ---- Settling on a floor ------------------------------------------------------------------------

void Doll_Controller::SetFloorLayer(FloorCollidesWith CollisionMask) {
    // Held, or in the drawer or flying to it: the floors her feet pass do not hold her.
    if (isSelected || sortingLayer() == kDrawerLayer) return;
    // In bed, or sliding into it: the bed holds her, not the floor under it. Seated, the
    // chair holds her (a load puts her back on her seat, over the new scene's floor).
    if (dollIsSleeping || isSequenceRunning(bedSlide_)) return;
    if (const Doll_Body* body = myBody.get(); body && body->isSitting) return;
    if (CollisionMask == FloorCollidesWith::Prop) {
        makeDynamic(); // props stand on this floor, dolls fall through it
        return;
    }
    if (!collidingWithFloor) return;
    if (overMask) {
        makeDynamic();
        return;
    }
    const float lift = isPushingTrolley ? 2.6f : 0.9f;
    const int level = FloorLayer;
    bool stands = true;
    if (level >= 1 && level <= 7) {
        stands = !isPushingTrolley;
        if (stands) settle(sortingLayerForLevel(level), static_cast<float>(-level - 10), lift);
    } else if (level >= 8 && level <= 36) {
        stands = !(isOverFloorMask && isPushingTrolley);
        if (stands) settle(sortingLayerForLevel(level), static_cast<float>(-level - 10), lift);
    } else if (level >= 51 && level <= 56) {
        stands = !isOverFloorMask;
        if (stands) {
            const float staircaseBase[] = {-8, -9, -10};
            settle(sortingLayerForLevel(level), staircaseBase[(level - 51) % 3], lift);
            if (level >= 54) isOnStaircase = true;
            if (Doll_Persistence* keep = myDollPersistence.get(); keep && level >= 54)
                keep->stairScene = world().activeSceneIndex();
        }
    } else if (level == -2) {
        settle("HiddenDoll", -8, lift);
    } else {
        world().log().write("Doll_Controller Switch error !!");
        stands = false;
    }
    // Where this floor does not hold her she falls on until her feet meet one that does;
    // only a place she stands on is her rest place.
    if (!stands) {
        makeDynamic();
        return;
    }
    recordRest(object().position().y, sortingLayer());
}

// Standing let go in her level's band, she has nothing under her feet any more (they shrink
// back off a floor's edge as she shrinks on release): she falls until her feet meet a floor,
// rather than standing in the air. Held, seated, in bed, in or over the drawer, or moved by a
// timed move, she is held up by something else.
void Doll_Controller::leftLastFloor() {
    collidingWithFloor = false;
    if (isSelected || overCharacterDrawer || dollIsSleeping || isSequenceRunning(bedSlide_) ||
        isSequenceRunning(move_))
        return;
    if (OnChair && ChairTransform) return;
    const Rigidbody2D* body = myRigidbody2D.get();
    if (!body || body->bodyType != BodyType::Kinematic) return;
    if (sortingLayer() != sortingLayerForLevel(FloorLayer)) return;
    makeDynamic();
}

// At release she stands in the floor her feet entered last; where that one does not hold
// her, in the one entered before it that her feet still overlap, and so on. Where none
// does, she falls.
void Doll_Controller::settleOnFloorUnderFeet() {
    const unsigned landingsBefore = landings_;
    SetFloorLayer(FloorCollisionEnum);
    Doll_Foot* foot = feet();
    if (!foot || landings_ != landingsBefore || !collidingWithFloor) return;
    const std::vector<Doll_Foot::FloorContact> under = foot->floorsUnderFeet();
    for (size_t i = under.size(); i-- > 1;) {
        foot->standIn(under[i - 1]);
        SetFloorLayer(under[i - 1].kind);
        if (landings_ != landingsBefore) return;
    }
    if (!under.empty()) foot->standIn(under.back());
}

// Settles at the floor: stopped, in front of all other dolls, in the level's band.
void Doll_Controller::settle(const std::string& layer, float depthBase, float lift) {
    ++landings_;
    ++moveGeneration_; // a timed move (a push out of the drawer) ends where she lands
    makeKinematic();
    AdjustDollOrderInLayer();
    setSortingLayer(layer);
    Vec3 p = object().position();
    float fraction = p.z - std::ceil(p.z);
    object().setPosition({p.x, floorVector.y + lift, fraction + depthBase});
}

void Doll_Controller::recordRest(float y, const std::string& layer) {
    if (Doll_Body* body = myBody.get()) {
        body->isStandingOnFloor = true;
        body->floorYposition = y;
    }
    Vec3 p = object().position();
    dollSavedState.position = p;
    dollSavedState.sortingLayerName = layer;
    dollSavedState.myOrderInLayer = myOrderInLayer;
    Doll_Persistence* keep = myDollPersistence.get();
    if (keep && !overCharacterDrawer) {
        keep->lastPosition = p;
        keep->lastSortingLayer = layer;
        keep->lastRestSeated = false;
    }
    if (!keep || !overCharacterDrawer) restScene_ = world().activeSceneIndex();
}

// ---- Draw order ---------------------------------------------------------------------------------

void Doll_Controller::AdjustDollOrderInLayer() {
    myOrderInLayer = FSM::dollCount;
    if (SortingGroup* g = mySortingGroup.get()) g->sortingOrder = myOrderInLayer;
    dollSavedState.myOrderInLayer = myOrderInLayer;
    Vec3 p = object().position();
    object().setPosition({p.x, p.y, std::floor(p.z) - static_cast<float>(myOrderInLayer) / 100.0f});
    boolFlag = true;
    OnDollSortingGroupIncrement.raise();
    boolFlag = false;
}

void Doll_Controller::ReducePositionInOrderInLayer() {
    if (boolFlag || dollIsSleeping) return;
    if (myOrderInLayer > 0) {
        --myOrderInLayer;
        if (SortingGroup* g = mySortingGroup.get()) g->sortingOrder = myOrderInLayer;
        dollSavedState.myOrderInLayer = myOrderInLayer;
    }
    Vec3 p = object().position();
    if (p.z < static_cast<float>(-10 - FloorLayer)) object().setPosition({p.x, p.y, p.z + 0.01f});
}

// ---- Trigger contacts
// ------------------------------------------------------------------------------

void Doll_Controller::onTriggerStay(Collider2D& other) {
    // Read in place: told for every contact she has, every step.
    const SortingGroup* group = mySortingGroup.get();
    if (!group || group->sortingLayerName() != "Selected") return;
    const std::string& tag = other.object().tag();
    if (tag == "RightEdge")
        MoveCameraRight.raise();
    else if (tag == "LeftEdge")
        MoveCameraLeft.raise();
}

void Doll_Controller::onTriggerEnter(Collider2D& other) {
    SceneObject& o = other.object();
    const std::string& tag = o.tag();
    if (tag == "Chair") {
        OnChair = true;
        ChairTransform.reset(&o);
        claimSeatAfterLoad(o);
    } else if (tag == "Bed") {
        OnBed = true;
        BedTransform.reset(&o);
    } else if (tag == "CharacterDrawer") {
        if (!object().parent() || isSelected) overCharacterDrawer = true;
    } else if (tag == "DollMask") {
        overMask = true;
    }
}

void Doll_Controller::onTriggerExit(Collider2D& other) {
    const std::string& tag = other.object().tag();
    if (tag == "Chair")
        OnChair = false;
    else if (tag == "Bed")
        OnBed = false;
    else if (tag == "DollMask")
        overMask = false;
    if (tag != "Bed" && tag == "CharacterDrawer" && object().activeInHierarchy()) {
        overCharacterDrawer = false;
        object().setParent(nullptr);
    }
}

// ---- Looks and poses --------------------------------------------------------------------------

void Doll_Controller::ChangeFurColour(Color newColour) {
    if (Doll_Head* head = myHead.get())
        if (auto* r = head->object().get<SpriteRenderer>()) r->color = newColour;
    for (const Ref<SceneObject>& arm : {myLeftArm, myRightArm})
        if (SceneObject* a = arm.get())
            for (SpriteRenderer* r : a->getAll<SpriteRenderer>())
                r->color = newColour;
    if (Doll_Body* body = myBody.get())
        if (SpriteRenderer* r = body->myBodySpriteRenderer.get()) r->color = newColour;
    if (ParticleSystem* p = Sparkles.get()) p->Play(true);
}

void Doll_Controller::PushTrolley(bool trolleyBeingPushed) {
    isPushingTrolley = trolleyBeingPushed;
    if (SceneObject* feet = myFeet.get())
        feet->setLocalPosition({0, isPushingTrolley ? -2.6f : -0.9f, 0});
    if (CapsuleCollider2D* mask = myPropMask.get()) {
        mask->offset = {mask->offset.x, isPushingTrolley ? 0.0f : 0.9f};
        mask->size = {mask->size.x, isPushingTrolley ? 5.5f : 3.8f};
    }
    if (BoxCollider2D* mask = myDollMask.get()) mask->setEnabled(isPushingTrolley);
    for (const Ref<SceneObject>& arm : {myLeftArm, myRightArm})
        if (SceneObject* a = arm.get())
            for (Collider2D* c : a->getAll<Collider2D>())
                c->setEnabled(!isPushingTrolley);
    // Floor bands move seven levels up while pushing, and back down after.
    std::string layer = sortingLayer();
    int n = 0;
    if (layer.size() == 7 && layer.rfind("Floor", 0) == 0 &&
        std::sscanf(layer.c_str() + 5, "%d", &n) == 1) {
        if (isPushingTrolley && n >= 1 && n <= 13)
            setSortingLayer(sortingLayerForLevel(n + 7));
        else if (!isPushingTrolley && n >= 8 && n <= 20)
            setSortingLayer(sortingLayerForLevel(n - 7));
    }
}

// ---- Drawer
// ----------------------------------------------------------------------------------------

Sequence Doll_Controller::MoveDoll(Vec3 source, Vec3 target, float overTime, bool scaleDoll,
                                   float targetScale) {
    return MoveDollToward(source, {}, target, overTime, scaleDoll, targetScale);
}

// The timed move. With an anchor, target lies in the anchor's own space and is followed as
// the anchor moves (a drawer slot carried along by a pan), so the move ends on it. A newer
// move, or her landing on a floor, ends it where she is.
Sequence Doll_Controller::MoveDollToward(Vec3 source, Ref<SceneObject> anchor, Vec3 target,
                                         float overTime, bool scaleDoll, float targetScale) {
    const unsigned generation = ++moveGeneration_;
    const float startTime = world().now();
    const Vec3 endScale{targetScale, targetScale, 0};
    Vec3 aim = target;
    for (;;) {
        if (generation != moveGeneration_) co_return;
        if (SceneObject* a = anchor.get()) aim = a->worldPose().apply(target);
        float now = world().now();
        if (now < startTime + overTime) {
            float t = (now - startTime) / overTime;
            object().setPosition(lerp(source, aim, t));
            if (scaleDoll) object().setLocalScale(lerp(Vec3{1, 1, 1}, endScale, t));
            co_await nextFrame();
        } else {
            object().setPosition(aim);
            co_return;
        }
    }
}

Sequence Doll_Controller::ReturnDollToCD() {
    makeKinematic();
    setSortingLayer(kDrawerLayer);
    SceneObject* slot = myCharacterDrawerSlot.get();
    if (!slot) co_return;
    Ref<SceneObject> slotRef = myCharacterDrawerSlot;
    if (myCDSlotActive) {
        showCameraCollider(false);
        Vec3 p = object().position();
        float overTime = std::fabs(slot->position().x - p.x) / 20.0f;
        move_ = startSequence(MoveDollToward(p, slotRef, kSlotPlace, overTime, true, 0.8f));
        co_await waitSeconds(overTime);
        // The move's last frame puts her on the slot; take her in only after that.
        if (isSequenceRunning(move_)) co_await waitFor(move_);
        showCameraCollider(true);
        if ((slot = myCharacterDrawerSlot.get())) {
            takeIntoSlot(*slot);
            object().setLocalPosition(kSlotPlace);
            if (!myCDSlotActive) DollHiddenInCD(true); // her tab was hidden on the way
        }
    } else {
        Ref<SceneObject> tab = myCharacterDrawerTab ? myCharacterDrawerTab : slotRef;
        Vec3 p = object().position();
        float overTime = std::fabs(tab->position().x - p.x) / 20.0f;
        move_ = startSequence(MoveDollToward(p, tab, {0, 0, 0}, overTime, true, 0.8f));
        co_await waitSeconds(overTime);
        // The move's last frame puts the doll on the tab; hide it only after that.
        if (isSequenceRunning(move_)) co_await waitFor(move_);
        if (UI_CharacterDrawer_Tab* tc = myCDTab_Component.get()) tc->AnimateTab();
        if ((slot = myCharacterDrawerSlot.get())) takeIntoSlot(*slot);
        object().setLocalScale({0.8f, 0.8f, 0});
        DollHiddenInCD(!myCDSlotActive); // shown if her tab came up on the way
    }
    object().setLocalScale({0.8f, 0.8f, 0});
    if (UI_CharacterDrawer_Slot* sc = myCDSlot_Component.get())
        if (UI_CharacterDrawer_Tab* tc = myCDTab_Component.get())
            sc->UpdateDollOccupancy(true, tc->tabNumber);
}

// The end of a flight into the drawer: she is in her slot, and so over the drawer, even where
// the drawer slid out from under her on the way (opened, shut or carried off by a pan before
// the physics saw her over it again). A drawer entered while in a slot does not mark her.
void Doll_Controller::takeIntoSlot(SceneObject& slot) {
    overCharacterDrawer = true;
    object().setParent(&slot);
}

Sequence Doll_Controller::PushDollOutOfCD() {
    Vec3 p = object().position();
    move_ = startSequence(MoveDoll(p, {p.x, isPushingTrolley ? -4.5f : -5.0f, 0}, 0.2f, false, 0));
    co_await waitSeconds(0.2f);
}

void Doll_Controller::DollHiddenInCD(bool hideDoll) {
    SceneObject* slot = myCharacterDrawerSlot.get();
    if (!slot) return;
    Vec3 s = slot->position();
    object().setPosition({s.x, s.y - (hideDoll ? 13.0f : 1.4f), -35});
}

// A load places her: a slide into bed ends in the bed at once (the bed has taken her), and
// any other timed move (a flight, a push out of the drawer) stops where she is.
void Doll_Controller::endTimedMovesForLoad() {
    const bool sliding = isSequenceRunning(bedSlide_);
    slideBed_.reset(); // the bed keeps her
    stopTimedMoves();
    if (!sliding) return;
    object().setPosition(bedTarget_);
    object().setRotation(bedRotation_);
    showSleepLook();
    rememberRest();
}

void Doll_Controller::letGoForLoad() {
    if (!isSelected) return;
    if (Camera_Controller* cam = Camera_Controller::instance)
        if (Input_Controller* input = cam->UIManager.get()) input->forget(object());
    isSelected = false;
    object().setLocalScale(OriginalScale);
}

// A doll asleep wakes in the drawer; her bed (in the scene being left, or in the bed table)
// is not told.
void Doll_Controller::DollInCDOnSceneChange() {
    SceneObject* tab = myCharacterDrawerTab.get();
    stowInDrawer(!tab || tab->name() != "Tab (1)");
    if (dollIsSleeping) wakeUp(newBedDirection == ENV_Bed::bedDirection::right);
}

// Puts her in her slot at once: shown there, or parked below it out of sight.
void Doll_Controller::stowInDrawer(bool hidden) {
    overCharacterDrawer = true;
    collidingWithFloor = false;
    makeKinematic();
    setSortingLayer(kDrawerLayer);
    DollHiddenInCD(hidden);
    if (SceneObject* slot = myCharacterDrawerSlot.get()) object().setParent(slot);
    object().setLocalScale({0.8f, 0.8f, 0});
    if (UI_CharacterDrawer_Slot* sc = myCDSlot_Component.get())
        if (UI_CharacterDrawer_Tab* tc = myCDTab_Component.get())
            sc->UpdateDollOccupancy(true, tc->tabNumber);
    if (Doll_Body* body = myBody.get()) body->DollHasBeenSeated(false);
}

void Doll_Controller::UpdateDollOccupancyCD() {
    UI_CharacterDrawer_Slot* sc = myCDSlot_Component.get();
    UI_CharacterDrawer_Tab* tc = myCDTab_Component.get();
    if (sc && tc) sc->UpdateDollOccupancy(false, tc->tabNumber);
}

// ---- Chairs and beds ---------------------------------------------------------------------
// The seat and the bed are bookkeeping (ENV_Seat, ENV_Bed); sitting down, lying down and
// waking are the doll's. A doll is known on furniture by her seat point, dollsArse.

// Where she rests now is where the keeper puts her back after a load.
void Doll_Controller::rememberRest() {
    if (overCharacterDrawer) return;
    if (Doll_Persistence* keep = myDollPersistence.get()) {
        keep->lastPosition = object().position();
        keep->lastSortingLayer = sortingLayer();
        const Doll_Body* body = myBody.get();
        keep->lastRestSeated = body && body->isSitting;
        restScene_ = world().activeSceneIndex();
    }
}

// A load brings a seated doll back onto the chair of the new scene, which knows nothing of
// her: the chair is marked hers, so no other doll is seated on her.
void Doll_Controller::claimSeatAfterLoad(SceneObject& chair) {
    const Doll_Body* body = myBody.get();
    ENV_Seat* seat = chair.get<ENV_Seat>();
    if (!seat || !body || !body->isSitting || isSelected || seat->isOccupied) return;
    seat->isOccupied = true;
    seat->dollInChair = dollsArse;
}

void Doll_Controller::CheckIfDollIsSeated(bool onChair, SceneObject* chairTransform) {
    if (!chairTransform) return;
    ENV_Seat* seat = chairTransform->get<ENV_Seat>();
    if (!seat) return;
    const bool mine = seat->dollInChair.get() == dollsArse.get();
    if (onChair) {
        if (seat->isOccupied && !mine) return; // another doll sits there
        makeKinematic();
        setSortingLayer(seat->CustomLayer ? seat->CustomLayerName : std::string("Furniture"));
        object().setPosition({seat->seatPosition.x, seat->seatPosition.y, -10});
        seat->isOccupied = true;
        seat->dollInChair = dollsArse;
        if (Doll_Body* body = myBody.get()) body->DollHasBeenSeated(true);
        rememberRest();
    } else if (mine) {
        seat->isOccupied = false;
        seat->dollInChair.reset();
    }
}

// An occupied bed refuses every doll, the one already in it too.
void Doll_Controller::CheckIfDollIsSleeping(bool onBed, SceneObject* bedTransform) {
    if (!bedTransform) return;
    ENV_Bed* bed = bedTransform->get<ENV_Bed>();
    if (!bed) return;
    if (onBed) {
        if (!bed->isOccupied) PutDollToBed(true, bedTransform);
    } else if (bed->dollInBed.get() == dollsArse.get()) {
        bed->isOccupied = false;
        bed->dollInBed.reset();
    }
}

void Doll_Controller::PutDollToBed(bool putToBed, SceneObject* bedTransform) {
    if (!bedTransform) return;
    ENV_Bed* bed = bedTransform->get<ENV_Bed>();
    if (!bed) return;
    const bool right = bed->thisBedDirection == ENV_Bed::bedDirection::right;
    if (!putToBed) {
        bed->DisconnectDollFromBed();
        wakeUp(right);
        return;
    }
    makeKinematic();
    setSortingLayer("HiddenDoll");
    if (SortingGroup* group = mySortingGroup.get()) group->sortingOrder = bed->OrderInBed;
    const Vec3 target{bed->bedPosition.x, bed->bedPosition.y, -10};
    bed->isOccupied = true;
    bed->dollInBed = dollsArse;
    bed->ConnectDollWithBed(dollID);
    if (bed->bedNumber >= 1 && bed->bedNumber <= 6) {
        if (PERSISTENCE* reg = PERSISTENCE::instance) *reg->dollInBed(bed->bedNumber) = dollID;
    } else {
        world().log().write("Problem inside Doll_Controller > PutDollToBed");
    }
    newBlanketColour = bed->thisBlanketColour;
    newBedDirection = bed->thisBedDirection;
    stopTimedMoves();
    bedTarget_ = target;
    bedRotation_ = right ? -90.0f : 90.0f;
    slideBed_.reset(bedTransform);
    bedSlide_ = startSequence(MoveAndRotateDoll(object().position(), target, 0.2f, bedRotation_));
}

Sequence Doll_Controller::MoveAndRotateDoll(Vec3 source, Vec3 target, float overTime,
                                            float targetRotation) {
    const unsigned generation = ++moveGeneration_;
    const float startTime = world().now();
    if (Collider2D* c = myCollider2D.get()) c->setEnabled(false);
    for (;;) {
        if (generation != moveGeneration_) { // a flight or a push took over
            if (Collider2D* c = myCollider2D.get()) c->setEnabled(true);
            leaveBedNeverReached();
            co_return;
        }
        float now = world().now();
        if (now >= startTime + overTime) break;
        float f = (now - startTime) / overTime;
        object().setPosition(lerp(source, target, f));
        object().setRotation(targetRotation * f);
        co_await nextFrame();
    }
    object().setPosition(target);
    object().setRotation(targetRotation);
    showSleepLook();
    slideBed_.reset(); // in the bed
    if (Collider2D* c = myCollider2D.get()) c->setEnabled(true);
    rememberRest();
}

// Turned upright from lying the bed's way; blanket off, body and arms back, eyes open and
// blinking again, and the face and head told she is awake.
void Doll_Controller::wakeUp(bool bedFacesRight) {
    object().rotate(bedFacesRight ? 90.0f : -90.0f);
    if (SceneObject* b = myBlanket.get()) b->setActive(false);
    if (Doll_Body* body = myBody.get()) body->object().setActive(true);
    if (SceneObject* arm = myLeftArm.get()) arm->setActive(true);
    if (SceneObject* arm = myRightArm.get()) arm->setActive(true);
    if (Doll_Head* head = myHead.get()) head->CloseEyes(false);
    dollIsSleeping = false;
    if (Doll_Face* face = myFace.get()) face->SleepyTime(false, newBedDirection);
    if (Doll_Head* head = myHead.get()) head->SleepyTime(false, newBedDirection);
}

// Under the blanket of the bed's colour, turned the bed's way; only head, face and blanket
// show, the eyes shut (the head stops blinking), and the face and head know the bed's way.
void Doll_Controller::showSleepLook() {
    const std::string* sprites[] = {&redBlanket, &greenBlanket, &purpleBlanket, &blueBlanket,
                                    &lightBlueBlanket};
    const int colour = static_cast<int>(newBlanketColour);
    if (SceneObject* b = myBlanket.get()) {
        b->setActive(true);
        if (SpriteRenderer* r = b->get<SpriteRenderer>()) {
            if (colour >= 0 && colour < 5) r->sprite = *sprites[colour];
            r->flipY = newBedDirection == ENV_Bed::bedDirection::right;
        }
    }
    if (Doll_Body* body = myBody.get()) body->object().setActive(false);
    if (SceneObject* arm = myLeftArm.get()) arm->setActive(false);
    if (SceneObject* arm = myRightArm.get()) arm->setActive(false);
    if (Doll_Head* head = myHead.get()) head->CloseEyes(true);
    dollIsSleeping = true;
    if (Doll_Face* face = myFace.get()) face->SleepyTime(true, newBedDirection);
    if (Doll_Head* head = myHead.get()) head->SleepyTime(true, newBedDirection);
}

// Back in her bed at once after a load, without moving.
void Doll_Controller::ResetDollInBed() {
    makeKinematic();
    setSortingLayer("HiddenDoll");
    if (PERSISTENCE* reg = PERSISTENCE::instance)
        if (int n = reg->bedOfDoll(dollID))
            if (SceneObject* t = reg->transformBed(n)->get())
                if (ENV_Bed* bed = t->get<ENV_Bed>())
                    if (SortingGroup* group = mySortingGroup.get())
                        group->sortingOrder = bed->OrderInBed;
    object().setRotation(newBedDirection == ENV_Bed::bedDirection::right ? -90.0f : 90.0f);
    showSleepLook();
}

// Her bed is gone (another scene): her entry in the bed table is cleared, and she is on no
// bed any more (a later load would otherwise draw her hidden, as a doll in bed is).
void Doll_Controller::RemoveDollFromBed() {
    OnBed = false;
    BedTransform.reset();
    PERSISTENCE* reg = PERSISTENCE::instance;
    if (!reg) return;
    if (int n = reg->bedOfDoll(dollID)) {
        *reg->dollInBed(n) = 0;
        *reg->isOccupiedBed(n) = false;
    }
}

} // namespace paw
