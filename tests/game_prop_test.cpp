// Items of the house: where a released item settles (draw band, depth, height) for each
// level, what holds a landing back, the front draw order among items, the release order
// (bin, toilet, plate, container, paw, drawer, fall), the paws that take items and the
// doll's paw flags, the foot over overlapping surfaces, and the placement after a scene
// load. Items, dolls and surfaces are built in code like the shipped templates.
#include "areas/xmas/XMAS_Plate.h"
#include "core/Media.h"
#include "core/World.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Sleeve.h"
#include "fixtures/ENV_Door.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/ENV_FrontDoor.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Costume.h"
#include "props/Prop_Foot.h"
#include "props/Prop_Stackable.h"
#include "tools/Session.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace paw;
using Kind = ENV_FloorCollider::FloorCollidesWith;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::vector<std::string> sortingLayerNames() {
    std::vector<std::string> names{"Default", "HiddenShelves03", "HiddenShelves02", "Shelves00",
                                   "Shelves"};
    for (int i = 1; i <= 36; ++i) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "Floor%02d", i);
        names.push_back(buf);
    }
    names.insert(names.end(), {"Characters", "CharacterDrawer", "Selected"});
    return names;
}

// A build list of empty scenes 0..4, so a case can load a scene by index.
class EmptyScenes : public SceneSource {
  public:
    int sceneCount() const override { return 5; }
    std::string sceneName(int index) const override {
        return index >= 0 && index < 5 ? "scene " + std::to_string(index) : std::string{};
    }
    int sceneIndex(const std::string&) const override { return -1; }
    std::optional<std::string> buildScene(World&, int) override { return std::nullopt; }
    SceneObject* instantiateTemplate(World&, const std::string&) override { return nullptr; }
    std::string houseName() const override { return "empty"; }
};

struct Prop {
    Prop_Controller* controller;
    SceneObject* root;
    Rigidbody2D* body;
    Prop_Controller* operator->() const { return controller; }
    Vec3 position() const { return root->position(); }
    std::string layer() const { return controller->mySortingGroup->sortingLayerName(); }
};

struct Paws {
    Doll_Controller* doll;
    SceneObject* root;
    Doll_Arm *left, *right;
};

// A small house: a registry, a counter holder and a prop keeper (kept alive), and whatever
// surfaces, items, dolls and triggers a case puts in.
struct PropHouse {
    EmptyScenes scenes;
    World world;
    PERSIST_PROPS* keeper = nullptr;

    PropHouse() {
        registerAllTypes();
        world.setResolution({1024, 768});
        world.sortingLayers().setLayers(sortingLayerNames());
        world.setSceneSource(&scenes);
        world.loadSceneNow(1);
        SceneObject& registry = world.createObject("PERSISTENCE");
        registry.add<PERSISTENCE>().OutfitListForBentArm = {"bent sleeve 0", "bent sleeve 1"};
        registry.get<PERSISTENCE>()->OutfitListForStraightArm = {"sleeve 0", "sleeve 1"};
        world.activate(registry);
        SceneObject& fsm = world.createObject("FSM");
        fsm.add<FSM>();
        world.activate(fsm);
        SceneObject& k = world.createObject("PERSIST_PROPS");
        keeper = &k.add<PERSIST_PROPS>();
        world.activate(k);
        FSM::propCount = 0;
    }

    SceneObject& box(std::string name, Vec2 at, Vec2 size, int layer = 0,
                     std::string tag = "Untagged") {
        SceneObject& o = world.createObject(std::move(name));
        o.setLayer(layer);
        o.setTag(std::move(tag));
        o.setPosition({at.x, at.y, 0});
        auto& c = o.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = size;
        return o;
    }

    // A surface: its object's y is the height items stand at; the box reaches 0.1 above it.
    SceneObject& floor(int level, Vec2 at, Kind kind = Kind::Both, int layer = 10, float width = 6,
                       std::string tag = "Untagged") {
        SceneObject& o = box("Floor " + std::to_string(level), at, {width, 0.6f}, layer, tag);
        o.get<BoxCollider2D>()->offset = {0, -0.2f};
        auto& f = o.add<ENV_FloorCollider>();
        f.floorColliderLevel = level;
        f.collidesWith = kind;
        world.activate(o);
        return o;
    }

    SceneObject& trigger(std::string tag, Vec2 at, Vec2 size) {
        SceneObject& o = box(tag, at, size, 0, tag);
        world.activate(o);
        return o;
    }

    // An item 0.6 square with its foot at its bottom edge and floorOffset 0.3. Under the
    // keeper unless `free`; resting (kinematic) where it is put.
    Prop prop(Vec2 at, const std::function<void(Prop&)>& before = {}, bool free = false) {
        SceneObject& root = world.createObject("Item");
        root.setLayer(17);
        root.setPosition({at.x, at.y, 0});
        Prop p{};
        p.root = &root;
        p.body = &root.add<Rigidbody2D>();
        p.body->bodyType = BodyType::Kinematic;
        root.add<BoxCollider2D>().size = {0.6f, 0.6f};
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        root.add<AudioSource>();
        root.add<SpriteRenderer>();
        p.controller = &root.add<Prop_Controller>();
        p.controller->myRigidbody2D.reset(p.body);
        p.controller->floorOffset = 0.3f;
        SceneObject& foot = world.createObject("Foot", &root);
        foot.setLocalPosition({0, -0.3f, 0});
        auto& fc = foot.add<BoxCollider2D>();
        fc.isTrigger = true;
        fc.size = {0.3f, 0.1f};
        foot.add<Prop_Foot>();
        if (before) before(p);
        world.activate(root);
        if (!free) root.setParent(&keeper->object());
        frames(1); // its first frame: it finds the keeper
        return p;
    }

    // A doll with two paws like the shipped templates: arms on layer 15 tagged "DollArm",
    // each with a trigger, a sleeve and the two fur pictures.
    Paws doll(Vec2 at) {
        SceneObject& root = world.createObject("Doll");
        root.setLayer(12);
        root.setTag("Doll");
        root.setPosition({at.x, at.y, 0});
        root.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        Paws p{};
        p.root = &root;
        p.doll = &root.add<Doll_Controller>();
        for (int side = 0; side < 2; ++side) {
            SceneObject& arm = world.createObject(side ? "LeftArm" : "RightArm", &root);
            arm.setLayer(15);
            arm.setTag("DollArm");
            arm.setLocalPosition({side ? -1.0f : 1.0f, 0, 0});
            auto& paw = arm.add<CircleCollider2D>();
            paw.isTrigger = true;
            paw.radius = 0.6f;
            auto& fur = arm.add<SpriteRenderer>();
            fur.sprite = "straight fur";
            auto& a = arm.add<Doll_Arm>();
            a.thisArm = side ? Doll_Arm::side::left : Doll_Arm::side::right;
            a.mySpriteRenderer.reset(&fur);
            a.straightArmFur = "straight fur";
            a.bentArmFur = "bent fur";
            SceneObject& sleeve = world.createObject("Sleeve", &arm);
            auto& s = sleeve.add<Doll_Sleeve>();
            s.mySpriteRenderer.reset(&sleeve.add<SpriteRenderer>());
            s.myArm.reset(&a);
            a.mySleeve.reset(&s);
            (side ? p.left : p.right) = &a;
        }
        world.activate(root);
        return p;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(kFrame);
    }
    void seconds(float s) { frames(static_cast<int>(std::ceil(s / kFrame))); }

    // Lifts the item and holds it at a point, as the touch controller would, and lets the
    // physics see where it now is.
    void holdAt(const Prop& p, Vec2 at) {
        p->OnTouchBegan();
        moveTo(p, at);
    }
    void moveTo(const Prop& p, Vec2 at) {
        p.root->setPosition({at.x, at.y, -3});
        frames(3);
    }
    void drop(const Prop& p, Vec2 at) {
        holdAt(p, at);
        p->OnTouchEnded();
    }
};

} // namespace

// ---- Landing --------------------------------------------------------------------------------

TEST(PropLanding, ReleasedOverASurfaceSettlesIntoItsLevelsBand) {
    struct Case {
        const char* name;
        int level = 1;
        Kind kind = Kind::Both;
        int surfaceLayer = 10;
        bool overDollMask = false, behindClosedDoor = false, behindOpenDoor = false;
        const char* layer = nullptr; // the band it settles into; null when it does not settle
        float depthBase = 0;
    };
    const Case cases[] = {
        {.name = "hidden shelf -3",
         .level = -3,
         .surfaceLayer = 9,
         .layer = "HiddenShelves03",
         .depthBase = -7},
        {.name = "hidden shelf -2",
         .level = -2,
         .surfaceLayer = 9,
         .layer = "HiddenShelves02",
         .depthBase = -8},
        {.name = "worktop -1",
         .level = -1,
         .surfaceLayer = 9,
         .layer = "Shelves00",
         .depthBase = -9},
        {.name = "shelf 0", .level = 0, .surfaceLayer = 9, .layer = "Shelves", .depthBase = -10},
        {.name = "floor 1", .level = 1, .layer = "Floor01", .depthBase = -11},
        {.name = "floor 20", .level = 20, .layer = "Floor20", .depthBase = -30},
        {.name = "floor 36", .level = 36, .layer = "Floor36", .depthBase = -46},
        {.name = "for props only",
         .level = 4,
         .kind = Kind::Prop,
         .layer = "Floor04",
         .depthBase = -14},
        {.name = "for dolls only", .level = 4, .kind = Kind::Doll},
        {.name = "over a doll's prop mask", .overDollMask = true},
        {.name = "behind a closed cupboard door", .behindClosedDoor = true},
        {.name = "behind an open cupboard door",
         .behindOpenDoor = true,
         .layer = "Floor01",
         .depthBase = -11},
        // Levels without a band of their own hold no item: it falls on through them.
        {.name = "staircase 55 is not for items", .level = 55},
        {.name = "level 37", .level = 37},
        {.name = "level -4", .level = -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        house.floor(c.level, {0, 2}, c.kind, c.surfaceLayer);
        if (c.overDollMask) house.trigger("PropMask", {0, 3}, {4, 6});
        if (c.behindClosedDoor || c.behindOpenDoor) {
            SceneObject& door = house.box("Door", {0, 3}, {4, 6}, 8, "CupboardDoor");
            door.add<ENV_Door>().doorOpen = c.behindOpenDoor;
            house.world.activate(door);
        }
        Prop p = house.prop({10, 10});
        house.holdAt(p, {1, 2.35f});
        p->OnTouchEnded();
        house.frames(1);
        EXPECT_FALSE(p->isSelected);
        EXPECT_FALSE(house.world.log().contains("Prop_Controller Switch error !!"));
        if (c.layer) {
            EXPECT_EQ(p.layer(), c.layer);
            EXPECT_TRUE(p.body->isKinematic());
            EXPECT_NEAR(p.position().y, 2.3f, 0.11f); // floor + offset, maybe mid-bounce
            const int order = p->myOrderInLayer;
            EXPECT_NEAR(p.position().z, c.depthBase - (order % 100) / 100.0f, 1e-4f);
            house.seconds(0.3f);
            EXPECT_NEAR(p.position().y, 2.3f, 1e-4f);
            EXPECT_NEAR(p->propSavedState.position.y, 2.3f, 1e-4f);
        } else {
            EXPECT_EQ(p.layer(), "Floor20");
            EXPECT_FALSE(p.body->isKinematic()); // it falls on
        }
    }
}

TEST(PropLanding, OrderAndDepthOfTheWorkedExample) {
    PropHouse house;
    house.floor(3, {0, 0});
    Prop p = house.prop({10, 10});
    house.frames(1);
    p->OnTouchBegan();
    p.root->setPosition({0, 5, -3});
    FSM::propCount = 250;
    p->FloorLayer = 3;
    p->collidingWithFloor = true;
    p->floorVector = {0, 0, 0};
    p->isSelected = false;
    p->SetFloorLayer(Kind::Both);
    EXPECT_EQ(p->myOrderInLayer, 250);
    EXPECT_EQ(p->mySortingGroup->sortingOrder, 250);
    EXPECT_NEAR(p.position().z, -13.5f, 1e-4f);
    EXPECT_EQ(p.layer(), "Floor03");
}

TEST(PropLanding, EachLandingPutsThatItemInFrontAndTheOthersOneStepBack) {
    PropHouse house;
    house.floor(2, {0, 0}, Kind::Both, 10, 30);
    std::vector<Prop> items;
    for (int i = 0; i < 4; ++i)
        items.push_back(house.prop({-6.0f + 3 * i, 10}));
    Prop unlanded = house.prop({20, 20});
    const int count = FSM::propCount; // 5
    for (const Prop& p : items) {
        house.drop(p, {p.position().x, 0.35f});
        house.seconds(0.3f); // the bounce writes the landing depth back until it ends
    }
    // The last to land takes the count; every landing after it moved an item one step back.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->myOrderInLayer, count - (3 - i));
        EXPECT_EQ(items[i]->mySortingGroup->sortingOrder, items[i]->myOrderInLayer);
        EXPECT_NEAR(items[i].position().z, -12 - count / 100.0f + (3 - i) * 0.01f, 1e-4f);
    }
    EXPECT_EQ(unlanded->myOrderInLayer, 0); // never below zero
}

TEST(PropLanding, AFoodDroppedFromHighFallsOntoTheSurfaceBelowIt) {
    PropHouse house;
    house.floor(1, {0, -5}, Kind::Both, 10, 30);
    house.floor(0, {4, 0}, Kind::Both, 9, 2);
    Prop overShelf = house.prop({20, 20});
    Prop overFloor = house.prop({21, 20});
    house.drop(overShelf, {4, 6});
    house.drop(overFloor, {0, 6});
    house.seconds(1.5f);
    EXPECT_EQ(overShelf.layer(), "Shelves");
    EXPECT_NEAR(overShelf.position().y, 0.3f, 1e-4f);
    EXPECT_EQ(overFloor.layer(), "Floor01");
    EXPECT_NEAR(overFloor.position().y, -4.7f, 1e-4f);
}

TEST(PropLanding, AnItemHeldBackOverADollOrADoorLandsOnceThatEnds) {
    struct Case {
        const char* name;
        const char* holder; // the trigger that holds the landing back
        float floorDepth;   // how far the floor trigger reaches below the floor
        const char* layer;  // where it lands
    };
    const Case cases[] = {
        // The foot has left the thin floor when the overlap ends: the next floor takes it.
        {"doll on a thin floor", "PropMask", 0.5f, "Floor01"},
        // The foot is still in the deep floor when the overlap ends: it lands there.
        {"doll on a deep floor", "PropMask", 3.0f, "Floor02"},
        {"closed cupboard on a deep floor", "CupboardDoor", 3.0f, "Floor02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        house.floor(1, {0, -8}, Kind::Both, 10, 30);
        SceneObject& floor2 = house.floor(2, {0, 0}, Kind::Both, 10, 30);
        auto* box = floor2.get<BoxCollider2D>();
        box->size = {30, c.floorDepth + 0.1f};
        box->offset = {0, 0.1f - box->size.y / 2};
        SceneObject& holder = house.box(c.holder, {0, 0.5f}, {2, 2}, 0, c.holder);
        if (std::string(c.holder) == "CupboardDoor") holder.add<ENV_Door>();
        house.world.activate(holder);
        Prop p = house.prop({20, 20});
        house.drop(p, {0, 3});
        house.seconds(2);
        EXPECT_EQ(p.layer(), c.layer);
        EXPECT_TRUE(p.body->isKinematic());
    }
}

TEST(PropLanding, AnItemFallenBelowEverySurfaceIsPutBackWhereItLastLanded) {
    PropHouse house;
    house.floor(1, {0, 0});
    house.floor(0, {0, 3}, Kind::Both, 9, 2);
    Prop p = house.prop({0, 0.3f});
    house.seconds(0.1f);
    ASSERT_EQ(p.layer(), "Floor01");
    house.drop(p, {40, 2}); // nothing below it
    house.seconds(2.5f);
    EXPECT_NEAR(p.position().x, 0, 1e-4f);
    EXPECT_NEAR(p.position().y, 0.3f, 1e-4f);
    EXPECT_EQ(p.layer(), "Floor01");
    EXPECT_TRUE(p.body->isKinematic());
}

TEST(PropLanding, ANeverLiftedItemRestsWhereTheSceneLeftIt) {
    PropHouse house;
    house.floor(1, {0, 0});
    Prop p = house.prop({0, 0.32f}, {}, true);
    house.frames(3);
    EXPECT_EQ(p.layer(), "Floor01"); // its scene band, untouched
    EXPECT_NEAR(p.position().y, 0.32f, 1e-5f);
    EXPECT_EQ(p->myOrderInLayer, 0);
}

// ---- The foot over overlapping surfaces -------------------------------------------------------

TEST(PropFoot, LandsOnTheLatestSurfaceItStillOverlaps) {
    struct Case {
        const char* name;
        std::vector<int> enter; // surfaces entered, in order
        std::vector<int> leave; // then left
        int level;              // the level it lands on; 0 for none
    };
    const Case cases[] = {
        {"rug on a floor, rug left", {1, 2}, {2}, 1},
        {"rug on a floor, floor left", {1, 2}, {1}, 2},
        {"both entered, none left", {1, 2}, {}, 2},
        {"both left", {1, 2}, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        std::map<int, SceneObject*> surfaces;
        for (int level : {1, 2}) {
            surfaces[level] = &house.floor(level, {20.0f * level, 0});
            surfaces[level]->get<BoxCollider2D>()->setEnabled(false);
        }
        Prop p = house.prop({0, 0.3f});
        p->OnTouchBegan();
        p.root->setPosition({0, 0.3f, -3});
        for (int level : c.enter) {
            surfaces[level]->setPosition({0, 0, 0});
            surfaces[level]->get<BoxCollider2D>()->setEnabled(true);
            house.frames(2);
        }
        for (int level : c.leave) {
            surfaces[level]->get<BoxCollider2D>()->setEnabled(false);
            house.frames(2);
        }
        p->OnTouchEnded();
        house.seconds(0.5f);
        if (c.level) {
            EXPECT_TRUE(p->collidingWithFloor);
            EXPECT_EQ(p.layer(), Prop_Controller::sortingLayerForLevel(c.level));
            EXPECT_NEAR(p.position().y, 0.3f, 1e-4f);
        } else {
            EXPECT_FALSE(p->collidingWithFloor);
            EXPECT_EQ(p.root->getInChildren<Prop_Foot>()->level, Prop_Foot::kNoFloorLevel);
            EXPECT_LT(p.position().y, 0.0f); // falling
        }
    }
}

TEST(PropFoot, ShopCountersHoldOnlyUnpurchasedItems) {
    for (const char* tag : {"Unpurchased", "Food"}) {
        SCOPED_TRACE(tag);
        PropHouse house;
        house.floor(1, {0, -5}, Kind::Both, 10, 30);
        house.floor(-1, {0, 0}, Kind::Prop, 9, 4, "ShopCounter");
        Prop p = house.prop({20, 20}, [&](Prop& q) { q.root->setTag(tag); });
        house.drop(p, {0, 1});
        house.seconds(1.5f);
        EXPECT_EQ(p.layer(), std::string(tag) == "Unpurchased" ? "Shelves00" : "Floor01");
    }
}

// ---- Pick-up ----------------------------------------------------------------------------------

TEST(PropPickUp, ALiftedItemIsKeptAndListedOnce) {
    PropHouse house;
    Prop free = house.prop({0, 0}, {}, true);
    Prop kept = house.prop({3, 0});
    house.frames(1);
    ASSERT_EQ(house.keeper->allProps.size(), 0u); // the keeper was made before its items
    for (int i = 0; i < 2; ++i) {
        house.holdAt(free, {0, 2});
        free->OnTouchEnded();
        house.holdAt(kept, {3, 2});
        kept->OnTouchEnded();
    }
    EXPECT_EQ(free.root->parent(), &house.keeper->object());
    EXPECT_TRUE(house.keeper->isKept(*free.root));
    EXPECT_TRUE(house.keeper->isKept(*kept.root));
    EXPECT_EQ(house.keeper->allProps.size(), 2u);
    EXPECT_EQ(free->propIsOnLevel, 1);
}

TEST(PropPickUp, ANewLiftStopsABounceOrADrawerSlide) {
    for (bool overDrawer : {false, true}) {
        SCOPED_TRACE(overDrawer ? "drawer slide" : "bounce");
        PropHouse house;
        house.floor(1, {0, 0});
        if (overDrawer) house.trigger("CharacterDrawer", {10, 0}, {4, 4});
        Prop p = house.prop({20, 20});
        const Vec2 at = overDrawer ? Vec2{10, 1} : Vec2{0, 0.35f};
        house.drop(p, at);
        house.frames(3);
        house.holdAt(p, {5, 5});
        house.frames(20);
        EXPECT_NEAR(p.position().x, 5, 1e-5f);
        EXPECT_NEAR(p.position().y, 5, 1e-5f);
    }
}

TEST(PropDrawer, AnItemLetGoOverTheDrawerSlidesToItAndStays) {
    PropHouse house;
    house.trigger("CharacterDrawer", {0, -6}, {10, 4});
    Prop p = house.prop({20, 20});
    house.drop(p, {2, -5});
    house.seconds(0.5f);
    EXPECT_NEAR(p.position().y, -7, 1e-5f);
    EXPECT_NEAR(p.position().x, 2, 1e-5f);
    EXPECT_TRUE(p.body->isKinematic());
}

// ---- Bin, toilet and the release order --------------------------------------------------------

TEST(PropRelease, BinAndToiletTakeTheItemAndEndItsRelease) {
    struct Case {
        const char* name;
        const char* over;
        const char* tag = "Untagged";
        bool gone;
        bool disabled = false;
    };
    const Case cases[] = {
        {.name = "bin", .over = "Bin", .gone = true},
        {.name = "bin, toilet paper", .over = "Bin", .tag = "ToiletPaper", .gone = true},
        {.name = "toilet, toilet paper",
         .over = "Toilet",
         .tag = "ToiletPaper",
         .gone = true,
         .disabled = true},
        {.name = "toilet, not paper", .over = "Toilet", .gone = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        SceneObject& fixture = house.box(c.over, {0, 0}, {3, 3}, 0, c.over);
        auto& sound = fixture.add<AudioSource>();
        house.world.activate(fixture);
        // A paw and a container under the same spot: a binned item goes to neither, one
        // that stays goes into the container and the paw under it leaves it there.
        Paws d = house.doll({-0.5f, 0});
        SceneObject& box = house.box("Basket", {0, 0}, {3, 3}, 0, "Container");
        auto& container = box.add<Prop_Container>();
        house.world.activate(box);
        Prop p = house.prop({20, 20}, [&](Prop& q) { q.root->setTag(c.tag); });
        house.holdAt(p, {0.5f, 0});
        ASSERT_TRUE(p->overRightPaw);
        p->OnTouchEnded();
        house.frames(1);
        EXPECT_EQ(!p.root->activeSelf(), c.gone);
        EXPECT_EQ(p->propSavedState.isDisabled, c.disabled);
        EXPECT_EQ(sound.playCount(), c.gone ? 1u : 0u);
        EXPECT_EQ(container.slotsFilled, c.gone ? 0 : 1);
        EXPECT_FALSE(d.right->currentlyHoldingProp);
        EXPECT_FALSE(d.doll->holdingPropInRightPaw);
    }
}

TEST(PropRelease, FoodOnAPlateStacksAndOnlyTheTopComesOff) {
    PropHouse house;
    SceneObject& plateObject = house.box("Plate", {0, 0}, {2, 1}, 0, "Plate");
    auto& plate = plateObject.add<XMAS_Plate>();
    house.world.activate(plateObject);
    std::vector<Prop> food;
    for (int i = 0; i < 4; ++i) {
        food.push_back(house.prop({20.0f + i, 20}, [](Prop& q) { q.root->setTag("Food"); }));
        house.drop(food.back(), {0, 0});
    }
    EXPECT_EQ(plate.slotsFilled, 3);
    EXPECT_TRUE(plate.plateIsFull);
    EXPECT_EQ(food[2].root->parent(), &plateObject);
    EXPECT_TRUE(food[2]->onPlate);
    EXPECT_FALSE(food[1].root->get<BoxCollider2D>()->enabled()); // only the top is touchable
    EXPECT_NE(food[3].root->parent(), &plateObject);             // the fourth did not fit
    food[2]->OnTouchBegan();
    EXPECT_EQ(plate.slotsFilled, 2);
    EXPECT_TRUE(food[1].root->get<BoxCollider2D>()->enabled());
    EXPECT_TRUE(house.world.log().contains("RemoveFoodProp"));
}

// ---- Paws ---------------------------------------------------------------------------------------

TEST(PropPaw, AnEmptyPawTakesTheItemAndAFullPawRefusesASecond) {
    struct Case {
        const char* name;
        bool left;
        const char* tag = "Untagged";
        bool stackedCostume = false;
        bool taken = true;
        bool unpurchased = false;
    };
    const Case cases[] = {
        {.name = "right paw", .left = false},
        {.name = "left paw", .left = true},
        {.name = "unpurchased, right", .left = false, .tag = "Unpurchased", .unpurchased = true},
        {.name = "unpurchased, left", .left = true, .tag = "Unpurchased", .unpurchased = true},
        {.name = "folded costume", .left = true, .tag = "Costume", .stackedCostume = true},
        {.name = "unfolded costume", .left = true, .tag = "Costume", .taken = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        house.floor(1, {0, -5}, Kind::Both, 10, 30);
        Paws d = house.doll({0, 0});
        d.doll->dollID = 4;
        Doll_Arm* arm = c.left ? d.left : d.right;
        Prop p = house.prop({20, 20}, [&](Prop& q) {
            q.root->setTag(c.tag);
            q->rotationWhenSelected = {0, 0, 30};
            q->xPosInPaw = 0.3f;
            q->yPosInPaw = 0.45f;
            if (std::string(c.tag) == "Costume")
                q.root->add<Prop_Costume>().isStacked = c.stackedCostume;
        });
        const float creationZ = p.position().z;
        house.drop(p, {arm->object().position().x, 0});
        house.frames(1);
        EXPECT_EQ(p.root->parent() == &arm->object(), c.taken);
        EXPECT_EQ(p->isChildedToDoll, c.taken);
        EXPECT_EQ(arm->currentlyHoldingProp, c.taken);
        EXPECT_EQ(arm->armIsBent, c.taken);
        EXPECT_EQ(arm->mySpriteRenderer->sprite, c.taken ? "bent fur" : "straight fur");
        EXPECT_EQ(arm->itemBeingHeld.get() == p.root, c.taken);
        bool holding = c.left ? d.doll->holdingPropInLeftPaw : d.doll->holdingPropInRightPaw;
        bool unpurchased =
            c.left ? d.doll->unpurchasedPropInLeftPaw : d.doll->unpurchasedPropInRightPaw;
        EXPECT_EQ(holding, c.taken);
        EXPECT_EQ(unpurchased, c.taken && c.unpurchased);
        if (!c.taken) {
            house.seconds(1.5f);
            EXPECT_EQ(p.layer(), "Floor01"); // it fell and landed
            continue;
        }
        EXPECT_EQ(p.root->localPosition(), (Vec3{0.3f, 0.45f, creationZ}));
        EXPECT_EQ(p.layer(), "Characters");
        EXPECT_TRUE(p->propSavedState.isBeingHeld);
        EXPECT_EQ(p->propSavedState.dollBeingHeldBy, 4);
        // The right paw turns the item half round about y (drawn mirrored); the left keeps it.
        EXPECT_EQ(p->eulerAngles, (Vec3{0, c.left ? 0.0f : 180.0f, c.left ? 0.0f : 30.0f}));
        EXPECT_EQ(p.root->get<SpriteRenderer>()->flipX, !c.left);

        // A second item on the same paw falls past it and lands on the floor.
        Prop second = house.prop({25, 20});
        house.drop(second, {arm->object().position().x, 0});
        house.seconds(1.5f);
        EXPECT_NE(second.root->parent(), &arm->object());
        EXPECT_EQ(arm->itemBeingHeld.get(), p.root);
        EXPECT_EQ(second.layer(), "Floor01");
    }
}

TEST(PropPaw, LiftingTheItemOutEmptiesThePaw) {
    PropHouse house;
    Paws d = house.doll({0, 0});
    Prop p = house.prop({20, 20}, [](Prop& q) { q.root->setTag("Unpurchased"); });
    house.drop(p, {1, 0});
    ASSERT_TRUE(d.doll->unpurchasedPropInRightPaw);
    p->OnTouchBegan();
    EXPECT_FALSE(d.doll->holdingPropInRightPaw);
    EXPECT_FALSE(d.doll->unpurchasedPropInRightPaw);
    EXPECT_FALSE(d.right->currentlyHoldingProp);
    house.moveTo(p, {10, 10});
    EXPECT_FALSE(d.right->armIsBent);
    EXPECT_EQ(d.right->itemBeingHeld.get(), nullptr);
    EXPECT_FALSE(d.right->isPropUnpurchased);
    EXPECT_EQ(p.root->parent(), &house.keeper->object());
}

TEST(PropPaw, AHeldItemThatGoesAwayClearsTheDollsPawFlags) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "switched off");
        PropHouse house;
        Paws d = house.doll({0, 0});
        Prop p = house.prop({20, 20}, [](Prop& q) { q.root->setTag("Unpurchased"); });
        house.drop(p, {-1, 0});
        ASSERT_TRUE(d.doll->holdingPropInLeftPaw);
        if (destroy)
            house.world.destroy(*p.root);
        else
            p.root->setActive(false); // eaten
        house.frames(2);
        EXPECT_FALSE(d.left->currentlyHoldingProp);
        EXPECT_FALSE(d.left->armIsBent);
        EXPECT_FALSE(d.doll->holdingPropInLeftPaw);
        EXPECT_FALSE(d.doll->unpurchasedPropInLeftPaw);
    }
}

TEST(PropPaw, ACostumeOrTrolleyPassingByNeverStraightensTheArm) {
    for (const char* tag : {"Costume", "Trolley", "Untagged"}) {
        SCOPED_TRACE(tag);
        PropHouse house;
        Paws d = house.doll({0, 0});
        d.right->BendArm(true);
        SceneObject& passer = house.box("Passer", {1, 0}, {0.5f, 0.5f}, 0, tag);
        passer.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        house.world.activate(passer);
        house.frames(2);
        passer.setPosition({10, 10, 0});
        house.frames(2);
        EXPECT_EQ(d.right->armIsBent, std::string(tag) != "Untagged");
    }
}

TEST(PropPaw, ReactivatedArmsTakeTheirPoseFromTheDollsFlags) {
    PropHouse house;
    Paws d = house.doll({0, 0});
    d.doll->holdingPropInLeftPaw = true;
    d.left->object().setActive(false);
    d.right->object().setActive(false);
    d.left->object().setActive(true);
    d.right->object().setActive(true);
    EXPECT_TRUE(d.left->armIsBent);
    EXPECT_FALSE(d.right->armIsBent);
    EXPECT_EQ(d.left->mySleeve->mySpriteRenderer->sprite, "bent sleeve 0");
    EXPECT_EQ(d.right->mySleeve->mySpriteRenderer->sprite, "sleeve 0");
    d.left->mySleeve->ChangeArmOutfit(7); // no art for that costume: the sleeve stays
    EXPECT_EQ(d.left->currentOutfitIndex, 7);
    EXPECT_EQ(d.left->mySleeve->mySpriteRenderer->sprite, "bent sleeve 0");
}

// ---- After a scene load
// ---------------------------------------------------------------------------

TEST(PropSceneLoad, KeptItemsShowOnlyInTheirOwnScene) {
    struct Case {
        int scene, level;
        bool childedToDoll = false;
        const char* expect; // "shown", "hidden" or "untouched"
    };
    const Case cases[] = {
        {1, 1, false, "shown"},     {1, 2, false, "hidden"},    {1, 3, false, "hidden"},
        {2, 2, false, "shown"},     {2, 1, false, "hidden"},    {2, 3, false, "hidden"},
        {3, 1, false, "hidden"},    {3, 2, false, "hidden"},    {3, 3, false, "hidden"},
        {4, 1, false, "untouched"}, {0, 1, false, "untouched"}, {1, 5, false, "untouched"},
        {3, 1, true, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " level " + std::to_string(c.level));
        PropHouse house;
        Prop p = house.prop({0, 0}, [](Prop& q) { q->scaleFrom = 0.9f; });
        house.keeper->keepProp(*p.root);
        house.frames(1);
        p->propIsOnLevel = c.level;
        p->isChildedToDoll = c.childedToDoll;
        p->cupboardCount = 2;
        p.root->setLocalScale({0.5f, 0.5f, 1}); // neither state yet
        house.world.loadSceneNow(c.scene);
        const std::string expect = c.expect;
        const Vec3 scale = p.root->localScale();
        const bool collider = p.root->get<BoxCollider2D>()->enabled();
        if (expect == "shown") {
            EXPECT_EQ(scale, (Vec3{0.9f, 0.9f, 1}));
            EXPECT_TRUE(collider);
            EXPECT_TRUE(p.body->simulated);
            EXPECT_EQ(p->cupboardCount, 0);
        } else if (expect == "hidden") {
            EXPECT_EQ(scale, (Vec3{0, 0, 0}));
            EXPECT_FALSE(collider);
            EXPECT_FALSE(p.body->simulated);
        } else {
            EXPECT_EQ(scale, (Vec3{0.5f, 0.5f, 1}));
            EXPECT_EQ(p->cupboardCount, 2);
        }
    }
}

// ---- Piles
// ----------------------------------------------------------------------------------------

TEST(PropPile, LiftingTheTopItemTakesItOffAndLiftingTheBottomTakesThePile) {
    for (bool top : {true, false}) {
        SCOPED_TRACE(top ? "top item lifted" : "bottom item lifted");
        PropHouse house;
        house.floor(1, {0, 0});
        Prop lower = house.prop({0, 0.3f}, [](Prop& q) {
            auto& s = q.root->add<Prop_Stackable>();
            s.canBeStackedOn = true;
            s.hasStackedProp = true;
        });
        Prop upper = house.prop(
            {0, 0.9f},
            [&](Prop& q) {
                auto& s = q.root->add<Prop_Stackable>();
                s.isStacked = true;
                s.otherPropGO.reset(lower.root);
            },
            true);
        upper.root->setParent(lower.root);
        house.frames(2);
        ASSERT_FALSE(upper->mySortingGroup->enabled()); // the pile draws as one
        house.holdAt(top ? upper : lower, {5, 5});
        auto* lowerPile = lower.root->get<Prop_Stackable>();
        auto* upperPile = upper.root->get<Prop_Stackable>();
        if (top) {
            EXPECT_EQ(upper.root->parent(), &house.keeper->object());
            EXPECT_FALSE(upperPile->isStacked);
            EXPECT_FALSE(lowerPile->hasStackedProp);
            EXPECT_TRUE(upper->mySortingGroup->enabled());
            EXPECT_NEAR(lower.position().y, 0.3f, 1e-4f); // the bottom item stays
        } else {
            EXPECT_EQ(upper.root->parent(), lower.root); // the pile goes up together
            EXPECT_TRUE(upperPile->isStacked);
            EXPECT_NEAR(upper.position().y, 5 + 0.6f * lower->scaleTo, 1e-4f); // lifted scale
        }
    }
}

// ---- Two dolls, two fingers --------------------------------------------------------------------

// Carried over a paw of each of two dolls, then off one of them: let go, the item goes into
// the paw it is still over. Over a left and a right paw at once, the left one takes it.
TEST(PropPaw, OverPawsOfTwoDollsItGoesIntoThePawItIsStillOver) {
    struct Case {
        const char* name;
        float secondDollX; // the second doll stands at (x, 1.2): her left paw at x - 1
        Vec2 letGoAt;      // after passing (-1, 0.6), over a paw of each
        bool intoFirst;    // the first doll's left paw takes it, else the second's paw
    };
    const Case cases[] = {
        {.name = "two left paws, off the newer",
         .secondDollX = 0,
         .letGoAt = {-1, -0.2f},
         .intoFirst = true},
        {.name = "two left paws, off the older",
         .secondDollX = 0,
         .letGoAt = {-1, 1.4f},
         .intoFirst = false},
        {.name = "a left and a right paw, over both",
         .secondDollX = -2,
         .letGoAt = {-1, 0.6f},
         .intoFirst = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropHouse house;
        Paws first = house.doll({0, 0});
        Paws second = house.doll({c.secondDollX, 1.2f});
        Doll_Arm* secondPaw = c.secondDollX == 0 ? second.left : second.right;
        Prop p = house.prop({20, 20});
        house.holdAt(p, {-1, -0.5f});
        house.moveTo(p, {-1, 0.6f});
        house.moveTo(p, c.letGoAt);
        p->OnTouchEnded();
        house.frames(1);
        Doll_Arm* taker = c.intoFirst ? first.left : secondPaw;
        Doll_Arm* other = c.intoFirst ? secondPaw : first.left;
        EXPECT_EQ(p.root->parent(), &taker->object());
        EXPECT_TRUE(taker->currentlyHoldingProp);
        EXPECT_FALSE(other->currentlyHoldingProp);
        EXPECT_FALSE(other->armIsBent);
    }
}

namespace {
struct PanCount {
    int right = 0;
    void onRight() { ++right; }
};
} // namespace

// An item handed to a doll a finger carries rests in her paw ("Characters", drawn in her
// band); once she is let go at the screen's edge, it does not go on panning the camera.
TEST(PropPaw, AnItemInTheCarriedDollsPawPansOnlyWhileItIsCarried) {
    PropHouse house;
    house.trigger("RightEdge", {0.5f, 0}, {1, 1});
    Paws d = house.doll({0, 0});
    auto* dollBand = d.root->get<SortingGroup>();
    dollBand->setSortingLayerName("Selected"); // a finger carries her
    PanCount pans;
    Prop_Controller::MoveCameraRight.add<&PanCount::onRight>(&pans);
    Prop p = house.prop({20, 20});
    house.holdAt(p, {1, 0});
    EXPECT_GT(pans.right, 0) << "a carried item at the edge pans";
    p->OnTouchEnded();
    ASSERT_EQ(p.root->parent(), &d.right->object());
    EXPECT_EQ(p.layer(), "Characters");
    dollBand->setSortingLayerName("Floor01"); // she is let go
    house.frames(1);
    pans.right = 0;
    house.frames(10);
    EXPECT_EQ(pans.right, 0);
    Prop_Controller::MoveCameraRight.remove<&PanCount::onRight>(&pans);
}

// One finger carries the doll, another lifts the item out of her left paw and puts it into
// her right one: the left paw is empty and straight, the right holds it at rest.
TEST(PropPaw, AnItemMovedFromPawToPawOfACarriedDoll) {
    PropHouse house;
    Paws d = house.doll({0, 0});
    d.root->get<SortingGroup>()->setSortingLayerName("Selected");
    Prop p = house.prop({20, 20});
    house.drop(p, {-1, 0});
    ASSERT_TRUE(d.doll->holdingPropInLeftPaw);
    house.holdAt(p, {1, 0});
    p->OnTouchEnded();
    house.frames(1);
    EXPECT_FALSE(d.doll->holdingPropInLeftPaw);
    EXPECT_FALSE(d.left->armIsBent);
    EXPECT_EQ(d.left->itemBeingHeld.get(), nullptr);
    EXPECT_TRUE(d.doll->holdingPropInRightPaw);
    EXPECT_TRUE(d.right->armIsBent);
    EXPECT_EQ(p.root->parent(), &d.right->object());
    EXPECT_EQ(p.layer(), "Characters");
}

// A load while the item bounces on its floor or slides to the drawer: hidden in the other
// scene however the move ends, and back home it rests where the move ended.
TEST(PropSceneLoad, ALoadDuringABounceOrADrawerSlide) {
    for (bool overDrawer : {false, true}) {
        SCOPED_TRACE(overDrawer ? "drawer slide" : "bounce");
        PropHouse house;
        house.floor(1, {0, 0});
        if (overDrawer) house.trigger("CharacterDrawer", {10, 0}, {4, 4});
        Prop p = house.prop({20, 20});
        house.drop(p, overDrawer ? Vec2{10, 1} : Vec2{0, 0.35f});
        house.frames(2);
        house.world.loadSceneNow(2);
        house.seconds(0.5f);
        EXPECT_EQ(p.root->localScale(), (Vec3{0, 0, 0}));
        EXPECT_FALSE(p.root->get<BoxCollider2D>()->enabled());
        house.world.loadSceneNow(1);
        house.frames(1);
        EXPECT_EQ(p.root->localScale(), p->OriginalScale);
        EXPECT_TRUE(p.body->isKinematic());
        EXPECT_NEAR(p.position().y, overDrawer ? -7.0f : 0.3f, 1e-4f);
    }
}

// ---- The shipped house --------------------------------------------------------------------------

// Items the scene puts inside a cupboard are drawn behind its closed doors.
TEST(ShippedHouse, ItemsInAClosedCupboardAreDrawnBehindItsDoors) {
    Session session;
    Session::Options options;
    options.seed = 1;
    ASSERT_EQ(session.open(options), std::nullopt);
    session.step(kFrame, {});
    int inside = 0;
    for (SceneObject* d : session.world().objects()) {
        auto* door = d->get<ENV_Door>();
        auto* doorArt = d->get<SpriteRenderer>();
        auto* doorBox = d->get<BoxCollider2D>();
        if (d->tag() != "CupboardDoor" || !door || door->doorOpen || !doorArt || !doorBox) continue;
        for (SceneObject* o : session.world().objects()) {
            auto* prop = o->get<Prop_Controller>();
            if (!prop || !prop->mySortingGroup) continue;
            const Vec3 at = o->position();
            if (!doorBox->overlapPoint({at.x, at.y})) continue;
            ++inside;
            EXPECT_LT(prop->mySortingGroup->sortingLayerRank(), doorArt->sortingLayerRank())
                << o->name() << " shows in front of " << d->name();
        }
    }
    EXPECT_GT(inside, 0);
}

// The ground floor's elevator (its doors and call button) and the front door's parcel place
// (the grab area of a parcel left there) stand clear of every item of the house, so each
// can be seen and touched.
TEST(ShippedHouse, TheElevatorAndTheParcelPlaceStandClearOfTheItems) {
    Session session;
    Session::Options options;
    options.seed = 1;
    ASSERT_EQ(session.open(options), std::nullopt);
    World& world = session.world();
    session.step(kFrame, {});
    auto around = [](Vec3 at, Vec2 size) {
        return Aabb{{at.x - size.x / 2, at.y - size.y / 2}, {at.x + size.x / 2, at.y + size.y / 2}};
    };
    std::vector<std::pair<std::string, Aabb>> clear;
    SceneObject* elevator = world.find("Elevator");
    ASSERT_NE(elevator, nullptr);
    clear.emplace_back("the elevator",
                       around(elevator->position(), elevator->get<SpriteRenderer>()->size));
    SceneObject* button = world.find("Elevator/Button");
    ASSERT_NE(button, nullptr);
    clear.emplace_back("the elevator's button", button->get<BoxCollider2D>()->bounds());
    SceneObject* door = world.find("Front Door");
    ASSERT_NE(door, nullptr);
    door->get<ENV_FrontDoor>()->ActivateDelivery(); // the postman's parcel
    session.step(kFrame, {});
    SceneObject* parcel = door->get<ENV_FrontDoor>()->lastParcel.get();
    ASSERT_NE(parcel, nullptr);
    clear.emplace_back("the parcel place", parcel->find("Grab")->get<BoxCollider2D>()->bounds());
    for (SceneObject* o : world.objects()) {
        auto* prop = o->get<Prop_Controller>();
        auto* box = o->get<BoxCollider2D>();
        if (!prop || !box || o == parcel || !o->activeInHierarchy() || prop->propIsOnLevel != 1)
            continue;
        for (const auto& [name, area] : clear)
            EXPECT_FALSE(box->bounds().overlaps(area)) << o->name() << " stands over " << name;
    }
}

namespace {

// The items the first scene of the shipped house shows loose (not in a holder), after its
// first steps, with the touch box of each.
struct ShownItems {
    Session session;
    std::vector<Prop_Controller*> items;

    ShownItems() {
        Session::Options options;
        options.seed = 1;
        EXPECT_EQ(session.open(options), std::nullopt);
        for (int i = 0; i < 3; ++i)
            session.step(kFrame, {});
        const SceneObject* keeper = &PERSIST_PROPS::instance->object();
        for (SceneObject* o : session.world().objects()) {
            auto* prop = o->get<Prop_Controller>();
            if (prop && o->parent() == keeper && o->activeInHierarchy() &&
                prop->myBoxCollider2D.get())
                items.push_back(prop);
        }
    }
    static Aabb box(const Prop_Controller* p) { return p->myBoxCollider2D->bounds(); }
    static std::string where(const Prop_Controller* p) {
        const Vec3 at = p->object().position();
        return p->object().name() + " at (" + std::to_string(at.x) + ", " + std::to_string(at.y) +
               ")";
    }
};

} // namespace

// Every item the house puts down stands on a surface that holds it up: none over the first
// floor's stairwell, none but unpurchased ones on the shop counter.
TEST(ShippedHouse, EveryItemStandsOnASurfaceThatHoldsItUp) {
    ShownItems shown;
    ASSERT_GT(shown.items.size(), 50u);
    for (const Prop_Controller* p : shown.items)
        EXPECT_TRUE(p->collidingWithFloor) << ShownItems::where(p) << " stands on nothing";
}

// No two items of the house stand over each other where it puts them down, so each can be
// seen and lifted alone.
TEST(ShippedHouse, NoTwoItemsStandOverEachOther) {
    ShownItems shown;
    const auto& items = shown.items;
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(ShownItems::box(items[i]).overlaps(ShownItems::box(items[j])))
                << ShownItems::where(items[i]) << " stands over " << ShownItems::where(items[j]);
}
