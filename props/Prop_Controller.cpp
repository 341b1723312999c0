#include "props/Prop_Controller.h"

#include "props/Prop_DeliveryBox.h"
#include "props/Prop_GroceryBag.h"
#include "props/Prop_GroceryBag_SCHOOL.h"
#include "props/Prop_PizzaBox_Closed.h"

#include "areas/xmas/XMAS_Plate.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Door.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "props/MACHINE_Container.h"
#include "props/Prop_Accessory.h"
#include "props/Prop_Candy.h"
#include "props/Prop_Container.h"
#include "props/Prop_Costume.h"
#include "props/Prop_Food_PizzaSlice.h"
#include "props/Prop_Foot.h"
#include "props/Prop_Hat.h"
#include "props/Prop_Stackable.h"
#include "props/Prop_Tray.h"
#include "props/Shop_Trolley.h"
#include "props/WornPlacement.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace paw {

void Prop_Controller::reflect(Reflector<Prop_Controller>& r) {
    using P = Prop_Controller;
    r.field("propRotates", &P::propRotates);
    r.field("rotationWhenSelected", &P::rotationWhenSelected);
    r.field("propIsOnLevel", &P::propIsOnLevel);
    r.field("scalesWhenSelected", &P::scalesWhenSelected);
    r.field("scaleFrom", &P::scaleFrom);
    r.field("scaleTo", &P::scaleTo);
    r.field("moveUpBy", &P::moveUpBy);
    r.field("ExpandWhenSelected", &P::ExpandWhenSelected);
    r.field("ExpandWhileHeld", &P::ExpandWhileHeld);
    r.field("ExpandedStateSprite", &P::ExpandedStateSprite);
    r.field("CompressedStateSprite", &P::CompressedStateSprite);
    r.field("xPosInPaw", &P::xPosInPaw);
    r.field("yPosInPaw", &P::yPosInPaw);
    r.field("floorOffset", &P::floorOffset);
    r.field("isCandy", &P::isCandy);
    r.field("isToiletPaper", &P::isToiletPaper);
    r.field("isKitchenPaper", &P::isKitchenPaper);
    r.field("isTray", &P::isTray);
    r.field("isportion", &P::isportion);
    r.field("isDish", &P::isDish);
    r.field("isSliceOfPizza", &P::isSliceOfPizza);
    r.field("isHalloweenCandy", &P::isHalloweenCandy);
    r.field("isHalloweenPotion", &P::isHalloweenPotion);
    r.field("isInStocking", &P::isInStocking);
    r.field("presentSlot", &P::presentSlot);
    r.field("presentReceivedFromSanta", &P::presentReceivedFromSanta);
    r.field("mySortingGroup", &P::mySortingGroup);
    r.field("myBoxCollider2D", &P::myBoxCollider2D);
    r.field("myAudioSource", &P::myAudioSource);
    r.field("myRigidbody2D", &P::myRigidbody2D);
    r.field("mySpriteRenderer", &P::mySpriteRenderer);
    r.field("OriginalScale", &P::OriginalScale);
    r.field("moveUpByVector", &P::moveUpByVector);
    r.field("newScale", &P::newScale);
    r.field("eulerAngles", &P::eulerAngles);
    r.field("Props", &P::Props);
    r.field("isSelected", &P::isSelected);
    r.field("hasBeenReleased", &P::hasBeenReleased);
    r.field("isChildedToDoll", &P::isChildedToDoll);
    r.field("collidingWithFloor", &P::collidingWithFloor);
    r.field("floorVector", &P::floorVector);
    r.field("FloorLayer", &P::FloorLayer);
    r.field("FloorCollisionEnum", &P::FloorCollisionEnum);
    r.field("myOrderInLayer", &P::myOrderInLayer);
    r.field("boolFlag", &P::boolFlag);
    r.field("cupboardCount", &P::cupboardCount);
    r.field("overLeftPaw", &P::overLeftPaw);
    r.field("leftPawGameobject", &P::leftPawGameobject);
    r.field("overRightPaw", &P::overRightPaw);
    r.field("rightPawGameobject", &P::rightPawGameobject);
    r.field("overOpenBin", &P::overOpenBin);
    r.field("binGameobject", &P::binGameobject);
    r.field("overToilet", &P::overToilet);
    r.field("toiletGameobject", &P::toiletGameobject);
    r.field("overDollHead", &P::overDollHead);
    r.field("dollHeadGameobject", &P::dollHeadGameobject);
    r.field("overDollFace", &P::overDollFace);
    r.field("dollFaceGameobject", &P::dollFaceGameobject);
    r.field("overContainer", &P::overContainer);
    r.field("containerGameobject", &P::containerGameobject);
    r.field("overPlate", &P::overPlate);
    r.field("plateGameobject", &P::plateGameobject);
    r.field("overMachine", &P::overMachine);
    r.field("machineGameobject", &P::machineGameobject);
    r.field("overDoll", &P::overDoll);
    r.field("overCD", &P::overCD);
    r.field("inContainer", &P::inContainer);
    r.field("inMachine", &P::inMachine);
    r.field("onPlate", &P::onPlate);
    r.field("propSavedState", &P::propSavedState);
    r.op("OnTouchBegan", &P::OnTouchBegan);
    r.op("OnTouchEnded", &P::OnTouchEnded);
    r.op("AdjustPropOrderInLayer", &P::AdjustPropOrderInLayer);
    r.op("ReducePositionInOrderInLayer", &P::ReducePositionInOrderInLayer);
    r.op("SAMURAIkitty", &P::SAMURAIkitty);
}

std::string Prop_Controller::sortingLayerForLevel(int level) {
    switch (level) {
    case -3:
        return "HiddenShelves03";
    case -2:
        return "HiddenShelves02";
    case -1:
        return "Shelves00";
    case 0:
        return "Shelves";
    default:
        break;
    }
    if (level < 1 || level > 36) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "Floor%02d", level);
    return buf;
}

// ---- Lifecycle ----------------------------------------------------------------------------

void Prop_Controller::awake() {
    myBoxCollider2D.reset(object().get<BoxCollider2D>());
    if (auto* g = object().getInChildren<SortingGroup>(true)) mySortingGroup.reset(g);
    OriginalScale = {scaleFrom, scaleFrom, 1};
    if (BoxCollider2D* c = myBoxCollider2D.get()) {
        originalSize = c->size;
        originalOffset = c->offset;
    }
    const float z = object().position().z;
    heldPropOffsetVector = {xPosInPaw, yPosInPaw, z};
    moveUpByVector = {0, moveUpBy, z};
    for (Ref<SceneObject>* r : {&leftPawGameobject, &rightPawGameobject, &binGameobject,
                                &machineGameobject, &dollFaceGameobject, &containerGameobject})
        r->reset();
    if (!isChildedToDoll) dollHeadGameobject.reset();
    ++FSM::propCount;
    myAudioSource.reset(object().get<AudioSource>());
    restPlace_ = object().position();
}

void Prop_Controller::onEnable() {
    OnPropSortingGroupIncrement.add<&Prop_Controller::ReducePositionInOrderInLayer>(this);
}

void Prop_Controller::onDisable() {
    OnPropSortingGroupIncrement.remove<&Prop_Controller::ReducePositionInOrderInLayer>(this);
}

void Prop_Controller::start() {
    if (propIsOnLevel == kOwnLevelOnly) return;
    if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) Props.reset(&keeper->object());
}

// A falling item below every surface of the scene can meet none any more: it goes back to
// where it last landed and lands there again. The lowest surface is looked up once a fall
// and again after a load.
void Prop_Controller::fixedUpdate() {
    Rigidbody2D* body = myRigidbody2D.get();
    if (isSelected || !body || body->bodyType != BodyType::Dynamic || !body->simulated) {
        fallFloor_.reset();
        return;
    }
    Prop_Foot* foot = object().getInChildren<Prop_Foot>();
    if (!foot) return;
    if (!fallFloor_ || fallFloorLoad_ != world().sceneLoadCount()) {
        fallFloor_ = foot->lowestSurfaceBottom();
        fallFloorLoad_ = world().sceneLoadCount();
        if (!fallFloor_) return; // no surface here: looked up again at each step
    }
    if (colliderTop(foot->object()) < *fallFloor_) {
        fallFloor_.reset();
        putBackAfterFall();
    }
}

// A doll standing in front of the rest place, or the cupboard's doors closed since, hold
// back only an item let go there, not one put back where it already stood.
void Prop_Controller::putBackAfterFall() {
    makeKinematic();
    hasBeenReleased = true; // it lands again, with its bounce, when its foot meets the surface
    backToRest_ = true;
    object().setPosition(restPlace_);
}

// ---- Small helpers ----------------------------------------------------------------------------

void Prop_Controller::makeKinematic() {
    if (Rigidbody2D* body = myRigidbody2D.get()) {
        body->bodyType = BodyType::Kinematic;
        body->velocity = {0, 0};
    }
}

void Prop_Controller::fallFreely() {
    if (Rigidbody2D* body = myRigidbody2D.get()) body->bodyType = BodyType::Dynamic;
}

void Prop_Controller::setSortingLayer(const std::string& name) {
    if (SortingGroup* g = mySortingGroup.get()) g->setSortingLayerName(name);
}

const std::string& Prop_Controller::sortingLayer() const {
    static const std::string none;
    SortingGroup* g = mySortingGroup.get();
    return g ? g->sortingLayerName() : none;
}

void Prop_Controller::playSound() {
    if (AudioSource* a = myAudioSource.get()) a->Play();
}

void Prop_Controller::restoreCollider() {
    if (BoxCollider2D* c = myBoxCollider2D.get()) {
        c->size = originalSize;
        c->offset = originalOffset;
    }
}

void Prop_Controller::showSprite(const std::string& sprite) {
    if (SpriteRenderer* r = mySpriteRenderer.get(); r && !sprite.empty()) r->sprite = sprite;
}

bool Prop_Controller::parentIsProps() const {
    return object().parent() == Props.get();
}

// A half turn about x or y shows the item from behind: its pictures are mirrored. Items
// it carries (a box's contents) keep their own turn, so one put in or taken out while the
// box is turned is never left mirrored.
void Prop_Controller::setEulerAngles(Vec3 angles) {
    auto rad = [](float deg) { return deg * 3.14159265f / 180.0f; };
    auto mirrored = [&](Vec3 a) { return std::cos(rad(a.x)) * std::cos(rad(a.y)) < 0; };
    const bool flip = mirrored(angles) != mirrored(eulerAngles);
    eulerAngles = angles;
    object().setRotation(angles.z);
    if (flip) mirrorPictures(object());
}

void Prop_Controller::mirrorPictures(SceneObject& o) {
    for (SpriteRenderer* r : o.getAll<SpriteRenderer>())
        r->flipX = !r->flipX;
    for (SceneObject* child : o.children())
        if (!child->get<Prop_Controller>()) mirrorPictures(*child);
}

// ---- Pick-up ------------------------------------------------------------------------------------

void Prop_Controller::OnTouchBegan() {
    // A bounce or a drawer slide still running would keep moving the item under the finger.
    stopAllSequences();
    backToRest_ = false;
    if (propRotates) setEulerAngles(rotationWhenSelected);
    if (isSliceOfPizza)
        if (auto* slice = object().get<Prop_Food_PizzaSlice>()) slice->SelectPortion();
    isSelected = true;
    playSound();
    isChildedToDoll = false;
    restoreCollider();
    if (SortingGroup* g = mySortingGroup.get()) {
        g->setEnabled(true);
        g->setSortingLayerName("Selected");
    }
    if (scalesWhenSelected) {
        newScale = {scaleTo, scaleTo, 1};
        object().setLocalScale(newScale);
    }
    if (ExpandWhenSelected) showSprite(ExpandedStateSprite);
    pickUpHooks();
    takeOffWornHat();
    makeKinematic();
    parentToProps();
    propIsOnLevel = world().activeSceneIndex();
    takeOffWornAccessory();
    kindHooks();
    liftRewardPackage();
}

// The kinds that act when lifted: a trolley leaves its doll, a candy or a tray leaves a
// fresh one behind, a pizza box whose last slice this was goes away.
void Prop_Controller::kindHooks() {
    if (object().tag() == "Trolley")
        if (auto* t = object().getInChildren<Shop_Trolley>()) t->UpdateAppearance();
    if (isCandy)
        if (auto* candy = object().get<Prop_Candy>()) candy->OnSelect();
    if (isTray)
        if (auto* tray = object().get<Prop_Tray>()) tray->OnSelect();
    if (isSliceOfPizza)
        if (auto* slice = object().get<Prop_Food_PizzaSlice>()) slice->CheckIfLastPortion();
}

void Prop_Controller::parentToProps() {
    if (SceneObject* keeperObject = Props.get()) {
        if (auto* keeper = keeperObject->get<PERSIST_PROPS>())
            keeper->keepProp(object());
        else
            object().setParent(keeperObject);
    } else {
        object().setParent(nullptr);
    }
}

// A hat lifted off a head gives the ears back and undoes the turn of a sleeping wearer. A
// hat that head refused (it wears another) leaves the ears under the other hat.
void Prop_Controller::takeOffWornHat() {
    if (object().tag() != "Hat") return;
    auto* hat = object().getInChildren<Prop_Hat>();
    if (!hat) return;
    if (dollHeadGameobject && wornOn(hat->thisDollsHead.get())) hat->TuckDollEars(false);
    // Lifted, it is worn no more: the head lets go at once, not only when the hat leaves
    // its trigger (a head whose trigger is off, in the drawer, would keep wearing it).
    if (Doll_Head* head = hat->thisDollsHead.get(); head && head->hatOnHead.get() == &object()) {
        head->isWearingHat = false;
        head->hatOnHead.reset();
    }
    if (hat->isRotated) {
        unturnWornItem(object(), hat->hatDirection);
        hat->isRotated = false;
    }
}

bool Prop_Controller::wornOn(const Doll_Head* head) const {
    return head && (!head->hatOnHead || head->hatOnHead.get() == &object());
}

void Prop_Controller::takeOffWornAccessory() {
    if (object().tag() != "Accessory") return;
    auto* accessory = object().getInChildren<Prop_Accessory>();
    if (!accessory) return;
    // Lifted, it is worn no more: the face lets go of it at once.
    if (Doll_Face* face = accessory->thisDollsHead.get()) {
        if (face->glassesOnHead.get() == &object()) {
            face->isWearingGlasses = false;
            face->glassesOnHead.reset();
        } else if (face->beardOnHead.get() == &object()) {
            face->isWearingBeard = false;
            face->beardOnHead.reset();
        }
    }
    if (!accessory->isRotated) return;
    unturnWornItem(object(), accessory->accessoryDirection);
    accessory->isRotated = false;
}

// A reward package hears of every lift: the first collects it, the second opens it.
void Prop_Controller::liftRewardPackage() {
    const std::string& tag = object().tag();
    if (tag != "DeliveryBox" && tag != "PizzaBox" && tag != "GroceryBag") return;
    if (auto* box = object().getInChildren<Prop_DeliveryBox>()) box->OnSelect();
    if (auto* pizza = object().getInChildren<Prop_PizzaBox_Closed>()) pizza->OnSelect();
    if (auto* bag = object().getInChildren<Prop_GroceryBag>()) bag->OnSelect();
    if (auto* bag = object().getInChildren<Prop_GroceryBag_SCHOOL>()) bag->OnSelect();
}

// Whatever held the item (a pile, a paw, a plate, a container, a machine) lets go of it.
void Prop_Controller::pickUpHooks() {
    if (auto* stackable = object().getInChildren<Prop_Stackable>()) leavePile(*stackable);
    releaseFromHolders();
}

// An item made on a pile rests on the item below, not on a surface: lifted off, it takes the
// place the item below rests at, so a fall puts it back on that surface, not in mid-air where
// the top of the pile was.
void Prop_Controller::leavePile(Prop_Stackable& stackable) {
    if (stackable.isStacked)
        if (SceneObject* below = stackable.otherPropGO.get())
            if (auto* base = below->getInParent<Prop_Controller>(); base && base != this)
                restPlace_ = base->restPlace_;
    stackable.UnStackProp();
}

void Prop_Controller::releaseFromHolders() {
    SceneObject* parent = object().parent();
    if (parent && parent != Props.get() && parent->tag() == "DollArm")
        if (auto* arm = parent->get<Doll_Arm>()) arm->UpdateHoldingStatus(false);
    if (onPlate)
        if (SceneObject* plate = plateGameobject.get())
            if (auto* p = plate->get<XMAS_Plate>()) p->RemoveFoodProp(&object());
    if (inContainer)
        if (SceneObject* box = containerGameobject.get())
            if (auto* c = box->get<Prop_Container>()) c->RemoveProp(&object());
    if (inMachine)
        if (SceneObject* drum = machineGameobject.get())
            if (auto* m = drum->get<MACHINE_Container>()) m->RemoveProp(&object());
}

void Prop_Controller::leaveHolders() {
    SceneObject* parent = object().parent();
    Doll_Arm* arm = parent && parent->tag() == "DollArm" ? parent->get<Doll_Arm>() : nullptr;
    if (arm) arm->UpdateHoldingStatus(false);
    if (onPlate)
        if (SceneObject* plate = plateGameobject.get())
            if (auto* p = plate->get<XMAS_Plate>()) p->RemoveFoodProp(&object());
    if (inContainer) {
        auto* box = parent ? parent->get<Prop_Container>() : nullptr;
        if (!box)
            if (SceneObject* o = containerGameobject.get()) box = o->get<Prop_Container>();
        if (box) box->ForgetGoneProp(&object());
        inContainer = false;
    }
    if (inMachine) {
        SceneObject* drum = machineGameobject.get();
        if (!drum && PERSISTENCE::instance) drum = PERSISTENCE::instance->WashingMachine.get();
        if (auto* m = drum ? drum->get<MACHINE_Container>() : nullptr)
            m->ForgetGoneProp(&object());
        else
            MACHINE_Container::ForgetGonePropInRegistry(&object());
        inMachine = false;
    }
    if (arm && arm->itemBeingHeld.get() == &object()) {
        arm->BendArm(false);
        arm->isPropUnpurchased = false;
        arm->itemBeingHeld.reset();
    }
    isChildedToDoll = false;
    propSavedState.isBeingHeld = false;
    parentToProps();
}

void Prop_Controller::takeOutOfPlay(SceneObject& item, Leaving how) {
    if (auto* prop = item.get<Prop_Controller>()) prop->leaveHolders();
    if (how != Leaving::switchedOff)
        if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) keeper->forgetProp(item);
    if (how == Leaving::forgottenAndDestroyed)
        item.world().destroy(item);
    else
        item.setActive(false);
}

// ---- Release ------------------------------------------------------------------------------------

void Prop_Controller::OnTouchEnded() {
    isSelected = false;
    playSound();
    hasBeenReleased = true;
    setSortingLayer("Floor20");
    object().setLocalScale(OriginalScale);
    restoreCollider();
    // A binned or flushed item is gone: nothing after this may take it.
    if (ThrowPropInBin() || ThrowPropInToilet()) return;
    AddFoodToPlate();
    if (!takenByHolder()) AddPropToContainer();
    const bool taken = takenByHolder();
    if (!taken && !AddPropToMachine()) wearRule();
    if (ExpandWhenSelected) {
        SceneObject* parent = object().parent();
        if (parentIsProps())
            showSprite(CompressedStateSprite);
        else if (parent && parent->get<Doll_Head>())
            showSprite(ExpandedStateSprite);
        else
            showSprite(ExpandWhileHeld ? ExpandedStateSprite : CompressedStateSprite);
    }
    if (overCD && !isChildedToDoll && !taken) startSequence(OnDroppedOverCD());
    if (object().tag() == "Trolley" && !overCD && !taken)
        if (auto* t = object().getInChildren<Shop_Trolley>()) t->CheckIfTrolleyBeingHeld();
    if (parentIsProps() && !overCD && !inMachine) fallFreely();
    SetFloorLayer(FloorCollisionEnum);
    if (!isChildedToDoll) setEulerAngles({0, 0, 0});
}

// Once a plate or a container has the item, the holders after it leave it alone: an item
// let go into a basket that a doll holds stays in the basket, though her paw is under it.
bool Prop_Controller::takenByHolder() const {
    return onPlate || inContainer || inMachine;
}

bool Prop_Controller::ThrowPropInBin() {
    SceneObject* bin = binGameobject.get();
    if (!overOpenBin || !bin) return false;
    takeOutOfPlay(object(), Leaving::switchedOff);
    if (auto* a = bin->getInChildren<AudioSource>()) a->Play();
    if (auto* p = bin->getInChildren<ParticleSystem>()) p->Play();
    return true;
}

bool Prop_Controller::ThrowPropInToilet() {
    SceneObject* toilet = toiletGameobject.get();
    if (!overToilet || object().tag() != "ToiletPaper" || !toilet) return false;
    takeOutOfPlay(object(), Leaving::switchedOff);
    propSavedState.isDisabled = true;
    if (auto* a = toilet->getInChildren<AudioSource>()) a->Play();
    if (auto* p = toilet->getInChildren<ParticleSystem>()) p->Play();
    return true;
}

void Prop_Controller::AddFoodToPlate() {
    if (!overPlate) return;
    if (SceneObject* plate = plateGameobject.get())
        if (auto* p = plate->get<XMAS_Plate>()) p->AddFoodProp(&object());
}

void Prop_Controller::AddPropToContainer() {
    if (!overContainer) return;
    if (SceneObject* box = containerGameobject.get())
        if (auto* c = box->get<Prop_Container>()) c->AddProp(&object());
}

bool Prop_Controller::AddPropToMachine() {
    SceneObject* drum = machineGameobject.get();
    if (!overMachine || !drum) return false;
    if (auto* m = drum->get<MACHINE_Container>()) m->AddProp(&object());
    return true;
}

// Hats go on heads and glasses and beards on faces; one that was over no head or face
// goes by the paw rule, like any other item.
void Prop_Controller::wearRule() {
    const std::string& tag = object().tag();
    if (tag == "Hat") {
        auto* hat = object().getInChildren<Prop_Hat>();
        if (!hat) return;
        if (dollHeadGameobject)
            hat->CheckIfDollShouldWearHat(dollHeadGameobject.get(), overDollHead);
        else
            pawRule();
    } else if (tag == "Accessory") {
        auto* accessory = object().getInChildren<Prop_Accessory>();
        if (!accessory) return;
        if (dollFaceGameobject)
            accessory->CheckIfDollShouldWearAccessory(dollFaceGameobject.get(), overDollFace);
        else
            pawRule();
    } else {
        pawRule();
    }
}

void Prop_Controller::pawRule() {
    if (overLeftPaw && leftPawGameobject)
        ChildPropToPaw(leftPawGameobject.get());
    else if (overRightPaw && rightPawGameobject)
        ChildPropToPaw(rightPawGameobject.get());
}

// ---- Into a paw ---------------------------------------------------------------------------------

void Prop_Controller::ChildPropToPaw(SceneObject* newParent) {
    if (!newParent || newParent->layer() != kArmLayer) return;
    auto* arm = newParent->get<Doll_Arm>();
    if (!arm) return;
    auto refuse = [this] {
        fallFreely();
        setSortingLayer("Floor20");
    };
    if (object().tag() == "Costume") {
        auto* costume = object().getInChildren<Prop_Costume>();
        if (costume && !costume->isStacked) return refuse();
    }
    if (arm->currentlyHoldingProp) return refuse();

    object().setParent(newParent);
    object().setLocalPosition(heldPropOffsetVector);
    SceneObject* grandparent = newParent->parent();
    Doll_Controller* doll = grandparent ? grandparent->get<Doll_Controller>() : nullptr;
    propSavedState.isBeingHeld = true;
    if (doll) propSavedState.dollBeingHeldBy = doll->dollID;
    isChildedToDoll = true;
    if (arm->thisArm == Doll_Arm::side::left) {
        overRightPaw = false;
    } else {
        overLeftPaw = false;
        const Vec3 r = rotationWhenSelected;
        setEulerAngles({r.x, r.y + 180, r.z});
    }
    if (object().tag() == "Unpurchased") arm->isPropUnpurchased = true;
    arm->UpdateHoldingStatus(true);
    arm->itemBeingHeld.reset(&object());
    arm->BendArm(true);
    // At rest in the paw, even while a finger carries the doll: her own band draws it with
    // her, and a glass or bottle in it is not taken for one a finger carries.
    setSortingLayer("Characters");
    if (doll && doll->isInCD) object().setLocalScale({0.8f, 0.8f, 0.8f});
}

// ---- Settling on a floor ------------------------------------------------------------------------

void Prop_Controller::SetFloorLayer(FloorCollidesWith CollisionMask) {
    const bool heldBack = (overDoll || cupboardCount != 0) && !backToRest_;
    if (isSelected || CollisionMask == FloorCollidesWith::Doll || !parentIsProps() ||
        !collidingWithFloor || heldBack)
        return;
    backToRest_ = false;
    makeKinematic();
    AdjustPropOrderInLayer();
    const std::string layer = sortingLayerForLevel(FloorLayer);
    if (layer.empty()) {
        world().log().write("Prop_Controller Switch error !!");
    } else {
        setSortingLayer(layer);
        Vec3 p = object().position();
        const float z = p.z - std::ceil(p.z) - static_cast<float>(FloorLayer) - 10.0f;
        object().setPosition({p.x, floorVector.y + floorOffset, z});
    }
    if (hasBeenReleased) {
        hop_ = startSequence(BounceProp());
        hasBeenReleased = false;
    }
    propSavedState.position = object().position();
    restPlace_ = propSavedState.position;
}

bool Prop_Controller::hopping() const {
    return hop_ != 0 && isSequenceRunning(hop_);
}

// ---- Draw order ---------------------------------------------------------------------------------

void Prop_Controller::AdjustPropOrderInLayer() {
    myOrderInLayer = FSM::propCount;
    if (SortingGroup* g = mySortingGroup.get()) g->sortingOrder = myOrderInLayer;
    Vec3 p = object().position();
    object().setPosition({p.x, p.y, std::floor(p.z) - static_cast<float>(myOrderInLayer) / 100.0f});
    boolFlag = true;
    OnPropSortingGroupIncrement.raise();
    boolFlag = false;
}

void Prop_Controller::ReducePositionInOrderInLayer() {
    if (boolFlag) return;
    if (myOrderInLayer > 0) {
        --myOrderInLayer;
        if (SortingGroup* g = mySortingGroup.get()) g->sortingOrder = myOrderInLayer;
    }
    Vec3 p = object().position();
    if (p.z < static_cast<float>(-FloorLayer - 10)) object().setPosition({p.x, p.y, p.z + 0.01f});
}

// ---- Trigger contacts ---------------------------------------------------------------------------

// Only an item a finger carries pans the camera at the screen's edges.
void Prop_Controller::onTriggerStay(Collider2D& other) {
    if (!isSelected || sortingLayer() != "Selected") return;
    const std::string& tag = other.object().tag();
    if (tag == "RightEdge")
        MoveCameraRight.raise();
    else if (tag == "LeftEdge")
        MoveCameraLeft.raise();
}

void Prop_Controller::onTriggerEnter(Collider2D& other) {
    contactBegins(other.object());
}

void Prop_Controller::onTriggerExit(Collider2D& other) {
    contactEnds(other.object());
}

void Prop_Controller::contactBegins(SceneObject& o) {
    const std::string& tag = o.tag();
    if (tag == "DollArm") {
        if (!isSelected || object().tag() == "Trolley" || !parentIsProps() || overPlate) return;
        auto* arm = o.get<Doll_Arm>();
        if (!arm) return;
        std::erase_if(pawsEntered_, [&](const Ref<SceneObject>& r) { return r.get() == &o; });
        pawsEntered_.emplace_back(&o);
        if (arm->thisArm == Doll_Arm::side::left) {
            overLeftPaw = true;
            leftPawGameobject.reset(&o);
        } else {
            overRightPaw = true;
            rightPawGameobject.reset(&o);
        }
        return;
    }
    struct Over {
        const char* tag;
        bool Prop_Controller::*flag;
        Ref<SceneObject> Prop_Controller::*object;
    };
    static constexpr Over whileSelected[] = {
        {"Bin", &Prop_Controller::overOpenBin, &Prop_Controller::binGameobject},
        {"Toilet", &Prop_Controller::overToilet, &Prop_Controller::toiletGameobject},
        {"DollHead", &Prop_Controller::overDollHead, &Prop_Controller::dollHeadGameobject},
        {"DollFace", &Prop_Controller::overDollFace, &Prop_Controller::dollFaceGameobject},
        {"Container", &Prop_Controller::overContainer, &Prop_Controller::containerGameobject},
        {"Plate", &Prop_Controller::overPlate, &Prop_Controller::plateGameobject},
        {"Machine", &Prop_Controller::overMachine, &Prop_Controller::machineGameobject},
    };
    for (const Over& over : whileSelected)
        if (tag == over.tag) {
            if (isSelected) {
                this->*over.flag = true;
                (this->*over.object).reset(&o);
            }
            return;
        }
    if (tag == "PropMask") {
        overDoll = true;
    } else if (tag == "Doll") {
        auto* doll = o.getInParent<Doll_Controller>();
        if (hasBeenReleased && !(doll && doll->OnChair)) overDoll = true;
    } else if (tag == "CupboardDoor") {
        auto* door = o.getInParent<ENV_Door>();
        if (door && !door->doorOpen) ++cupboardCount;
    } else if (tag == "CharacterDrawer") {
        overCD = true;
    }
}

void Prop_Controller::contactEnds(SceneObject& o) {
    const std::string& tag = o.tag();
    if (tag == "PropMask" || tag == "Doll" || tag == "CupboardDoor") {
        if (tag == "CupboardDoor") {
            if (cupboardCount > 0) --cupboardCount;
        } else {
            overDoll = false;
        }
        // A falling item that was held back over a doll or behind a door lands on the
        // surface its foot is still in; none may begin below it (the lowest floor).
        if (hasBeenReleased && !isSelected) SetFloorLayer(FloorCollisionEnum);
    } else if (tag == "CharacterDrawer") {
        overCD = false;
    }
    if (!parentIsProps()) return;
    if (tag == "DollArm") {
        leavePaw(o);
    } else if (tag == "Bin") {
        overOpenBin = false;
    } else if (tag == "Toilet") {
        overToilet = false;
    } else if (tag == "DollHead") {
        if (dollHeadGameobject.get() != &o) return;
        overDollHead = false;
        if (object().tag() == "Hat") dollHeadGameobject.reset();
    } else if (tag == "DollFace") {
        if (dollFaceGameobject.get() != &o) return;
        overDollFace = false;
        if (object().tag() == "Accessory") dollFaceGameobject.reset();
    } else if (tag == "Container") {
        overContainer = false;
    } else if (tag == "Plate") {
        overPlate = false;
    } else if (tag == "Machine") {
        overMachine = false;
    }
}

// Over two paws of one side (two dolls side by side), leaving the one it counts as over
// leaves it over the other, so it still goes into that paw when let go there.
void Prop_Controller::leavePaw(SceneObject& arm) {
    std::erase_if(pawsEntered_, [&](const Ref<SceneObject>& r) { return !r || r.get() == &arm; });
    auto latestOnSide = [&](Doll_Arm::side side) -> SceneObject* {
        for (auto it = pawsEntered_.rbegin(); it != pawsEntered_.rend(); ++it)
            if (auto* a = (*it)->get<Doll_Arm>(); a && a->thisArm == side) return it->get();
        return nullptr;
    };
    if (leftPawGameobject.get() == &arm) {
        SceneObject* other = latestOnSide(Doll_Arm::side::left);
        overLeftPaw = other != nullptr;
        if (other) leftPawGameobject.reset(other);
    }
    if (rightPawGameobject.get() == &arm) {
        SceneObject* other = latestOnSide(Doll_Arm::side::right);
        overRightPaw = other != nullptr;
        if (other) rightPawGameobject.reset(other);
    }
}

// ---- Timed sequences ----------------------------------------------------------------------------

Sequence Prop_Controller::MoveProp(Vec3 source, Vec3 target, float overTime, bool scaleProp,
                                   float targetScale) {
    const float startTime = world().now();
    const Vec3 endScale{targetScale, targetScale, 0};
    for (;;) {
        const float elapsed = world().now() - startTime;
        if (elapsed >= overTime) break;
        const float t = std::clamp(elapsed / overTime, 0.0f, 1.0f);
        object().setPosition(lerp(source, target, t));
        if (scaleProp) object().setLocalScale(lerp(Vec3{1, 1, 1}, endScale, t));
        co_await nextFrame();
    }
    object().setPosition(target);
}

Sequence Prop_Controller::BounceProp() {
    const Vec3 landed = object().position();
    const Vec3 top{landed.x, landed.y + 0.1f, landed.z};
    co_await waitFor(startSequence(MoveProp(landed, top, 0.1f, false, 0)));
    co_await waitFor(startSequence(MoveProp(object().position(), landed, 0.1f, false, 0)));
}

// The slide ends at the drawer's edge (y -7), where a ground floor usually takes the item.
// Beyond the ends of the floors (outside the house, at a pan limit) nothing lies there and
// the drawer is no longer under it: it falls as an item let go in the air does, and is put
// back where it last landed, instead of hanging in mid-air.
Sequence Prop_Controller::OnDroppedOverCD() {
    const Vec3 p = object().position();
    const SequenceId slide = startSequence(MoveProp(p, {p.x, -7, 0}, 0.2f, false, 0));
    co_await waitSeconds(0.2f);
    co_await waitFor(slide);
    if (!isSelected && parentIsProps() && !collidingWithFloor && !overCD && !inMachine)
        fallFreely();
}

// ---- After a scene load -------------------------------------------------------------------------

// Shown again, an item below the top one in a container or the drum stays untouchable.
void Prop_Controller::restore(bool show) {
    object().setLocalScale(show ? OriginalScale : Vec3{0, 0, 0});
    if (BoxCollider2D* c = myBoxCollider2D.get()) c->setEnabled(show && !buriedInHolder());
    if (Rigidbody2D* body = myRigidbody2D.get()) body->simulated = show;
}

// Hidden by a load while a finger holds it: the fingers let go of it, and it falls from where
// it is when it is next shown. The old scene's bins, paws, plates and containers are gone
// (their contacts were dropped with them), so none of them takes it, as a lift would.
void Prop_Controller::letGoForLoad() {
    if (!isSelected) return;
    if (Camera_Controller* cam = Camera_Controller::instance)
        if (Input_Controller* input = cam->UIManager.get()) input->forget(object());
    isSelected = false;
    hasBeenReleased = true;
    setSortingLayer("Floor20");
    object().setLocalScale(OriginalScale);
    restoreCollider();
    if (ExpandWhenSelected) showSprite(CompressedStateSprite);
    if (parentIsProps()) fallFreely();
    setEulerAngles({0, 0, 0});
}

bool Prop_Controller::buriedInHolder() const {
    const SceneObject* parent = object().parent();
    if (inContainer && parent)
        if (auto* box = parent->get<Prop_Container>()) return box->holdsBelowTop(object());
    if (inMachine)
        if (SceneObject* drum = machineGameobject.get())
            if (auto* m = drum->get<MACHINE_Container>()) return m->holdsBelowTop(object());
    return false;
}

// The item whose level places this one: the outermost item carrying it (a box it lies in),
// or itself; none when a doll carries it, in her paw, on her head or by a trolley's handle.
const Prop_Controller* Prop_Controller::carrierForLoad() const {
    if (isChildedToDoll) return nullptr;
    const Prop_Controller* carrier = this;
    for (const SceneObject* o = object().parent(); o && o != Props.get(); o = o->parent()) {
        if (o->get<Doll_Controller>()) return nullptr;
        if (auto* p = o->get<Prop_Controller>()) carrier = p;
    }
    return carrier;
}

// An item travels with whatever carries it: the contents of a box in a doll's paw go with
// her, those of a box lying in a scene are hidden and shown with the box.
void Prop_Controller::SAMURAIkitty() {
    const Prop_Controller* carrier = carrierForLoad();
    if (!carrier) return;
    const int active = world().activeSceneIndex();
    const int level = carrier->propIsOnLevel;
    if (level < 1 || level > 3) return;
    if (active == 3 || (active == 1 && level != 1) || (active == 2 && level != 2)) {
        letGoForLoad();
        restore(false);
    } else if (active == level) {
        if (active == 1 && inMachine)
            if (PERSISTENCE* registry = PERSISTENCE::instance)
                machineGameobject = registry->WashingMachine;
        restore(true);
        cupboardCount = 0;
    }
}

} // namespace paw
