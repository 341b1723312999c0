// The doll on its floors: where a released doll settles (draw band, depth, height) for
// each floor level and kind, what makes it fall instead and where it falls to, the front
// draw order among dolls, the trolley pose, the flights into and out of the character
// drawer, what puts a doll back when it falls below every floor, and edge scrolling while
// held. Floor triggers (overlapping ones too) and floor masks are checked through the doll
// that reads them.
#include "core/Animation.h"
#include "core/Media.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Face.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/ENV_FloorMask.h"
#include "fixtures/ENV_Seat.h"
#include "input/Camera_Controller.h"
#include "tools/Session.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace paw;
using Kind = ENV_FloorCollider::FloorCollidesWith;

namespace {

// The frame counts in the tests are times in this unit: 6 frames are 0.1 s, 15 are 0.25 s and 33
// are 0.55 s. The timed moves under test last about 0.2 s (push out, slide into bed) or 0.5 s
// (flight to the slot), so another frame length shifts the sampling points and the "half way"
// tolerances with it.
constexpr float kFrame = 1.0f / 60.0f;

// Builds the full list of band names that DollHouse hands to its world. The strings must match
// what the tests compare with Doll::layer() letter by letter, so floor numbers are padded to two
// digits: a doll settled on level 7 is recognised by the text "Floor07", not by a number.
std::vector<std::string> sortingLayerNames() {
    std::vector<std::string> names{"Default", "HiddenDoll", "Staircase01", "Staircase02",
                                   "Staircase03"};
    for (int i = 1; i <= 36; ++i) {
        // "Floor36" is seven characters and the closing null makes eight, so the buffer fits
        // exactly. Level numbers of three digits would be cut short by snprintf.
        char buf[8];
        std::snprintf(buf, sizeof buf, "Floor%02d", i);
        names.push_back(buf);
    }
    names.insert(names.end(), {"Furniture", "Selected", "CharacterDrawer"});
    return names;
}

// The parts of a doll a case may want to look at.
struct Doll {
    // These pointers refer to parts that live in the world; the struct frees nothing and may be
    // copied. They hold as long as the root does, so once a case has destroyed the root, nothing
    // in here may be read again.
    Doll_Controller* controller;
    SceneObject* root;
    Rigidbody2D* body;
    BoxCollider2D* collider;
    BoxCollider2D* feet;
    CapsuleCollider2D* propMask;
    BoxCollider2D* dollMask;
    CircleCollider2D *leftPaw, *rightPaw;
    Doll_Body* torso;
    Doll_Persistence* keeper;

    // Two ways to reach into a doll follow from this: d->x is a member of the controller, while
    // d.x is one of the handles above. So d->myFeet is the object the controller was given, and
    // d.feet is the collider on it.
    Doll_Controller* operator->() const { return controller; }
    Vec3 position() const { return root->position(); }
    // The builder below does not assign mySortingGroup itself, so ask for the layer only once
    // doll() has returned, not inside its hook.
    std::string layer() const { return controller->mySortingGroup->sortingLayerName(); }
};

// A small house built in code: floors, masks and triggers where a case puts them, dolls
// laid out like the shipped templates (root on layer 12 with a 1.1 x 2.2 body, feet 0.9
// below the root, paws, prop and doll masks).
struct DollHouse {
    World world;

    // The types are registered and the layer list is set before an object exists, because doll()
    // picks "Floor01" by name while it builds. Tests make a new house for each case of a table, so
    // contacts, log lines and positions of one case cannot reach the next.
    explicit DollHouse(Vec2 resolution = {1024, 768}) {
        registerAllTypes();
        world.setResolution(resolution);
        world.sortingLayers().setLayers(sortingLayerNames());
    }

    SceneObject& box(std::string name, Vec2 at, Vec2 size, int layer = 0,
                     std::string tag = "Untagged") {
        // The object is returned without being activated. The caller first adds its own component
        // and fills in the fields, then activates, as floor, floorMask, seat and bed do; a caller
        // that uses box directly has to activate it too.
        SceneObject& o = world.createObject(std::move(name));
        o.setLayer(layer);
        o.setTag(std::move(tag));
        o.setPosition({at.x, at.y, 0});
        auto& c = o.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = size;
        return o;
    }

    // A floor trigger: its object's y is the floor's height; the box reaches 0.1 above it.
    SceneObject& floor(int level, Vec2 at, Kind kind = Kind::Both, int layer = 10,
                       float width = 6) {
        SceneObject& o = box("Floor " + std::to_string(level), at, {width, 0.6f}, layer);
        // Height 0.6 around a centre 0.2 below the object gives a trigger from 0.5 below the
        // floor's height to 0.1 above it: a floor at y 2 reaches from 1.5 to 2.1. A standing
        // doll's feet are 0.2 high and centred on the floor's height, so they lie inside.
        o.get<BoxCollider2D>()->offset = {0, -0.2f};
        auto& f = o.add<ENV_FloorCollider>();
        f.floorColliderLevel = level;
        f.collidesWith = kind;
        world.activate(o);
        return o;
    }

    SceneObject& floorMask(Vec2 at, Vec2 size) {
        SceneObject& o = box("Floor mask", at, size);
        o.add<ENV_FloorMask>();
        world.activate(o);
        return o;
    }

    SceneObject& trigger(std::string tag, Vec2 at, Vec2 size) {
        // The tag serves as the object's name too, which keeps log output and searches readable
        // without a second argument.
        SceneObject& o = box(tag, at, size, 0, tag);
        world.activate(o);
        return o;
    }

    // Wires one doll by hand and activates her once, at the root, when the children and the
    // controller's links are in place. The optional hook runs just before that, so what it sets is
    // already there when the components start up.
    Doll doll(Vec2 at, const std::function<void(Doll&)>& before = {}) {
        Doll d{};
        SceneObject& root = world.createObject("Doll");
        d.root = &root;
        root.setLayer(12);
        root.setTag("Doll");
        root.setPosition({at.x, at.y, 0});
        // The body type is left at its default, under which a new doll starts falling as soon as
        // the world steps. Tests that need her to wait in mid-air set Kinematic in the hook or
        // straight after, or pick her up at once.
        d.body = &root.add<Rigidbody2D>();
        d.collider = &root.add<BoxCollider2D>();
        d.collider->size = {1.1f, 2.2f};
        // With a height of 2.2 the body spans 0.9 below the root to 1.3 above it, so its lower
        // edge is level with the middle of the feet. The floor mask test depends on this gap of
        // 0.1 between the body's edge and the bottom of the feet.
        d.collider->offset = {0, 0.2f};
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        root.add<AudioSource>();
        d.keeper = &root.add<Doll_Persistence>();
        d.controller = &root.add<Doll_Controller>();
        d.controller->myRigidbody2D.reset(d.body);
        d.controller->myCollider2D.reset(d.collider);

        d.torso = &world.createObject("Body", &root).add<Doll_Body>();
        SceneObject& feet = world.createObject("Feet", &root);
        // This 0.9 is the standing height found all over the tests: a doll on a floor at y 2 has
        // her root at 2.9. Held at 1.3 times her size, it becomes 1.17.
        feet.setLocalPosition({0, -0.9f, 0});
        d.feet = &feet.add<BoxCollider2D>();
        d.feet->isTrigger = true;
        d.feet->size = {0.7f, 0.2f};
        feet.add<Doll_Foot>();
        d.controller->myFeet.reset(&feet);

        CircleCollider2D* paws[2];
        for (int side = 0; side < 2; ++side) {
            SceneObject& arm = world.createObject(side ? "RightArm" : "LeftArm", &root);
            arm.setLayer(15);
            arm.setLocalPosition({side ? 0.35f : -0.35f, -0.08f, 0});
            paws[side] = &arm.add<CircleCollider2D>();
            paws[side]->isTrigger = true;
            paws[side]->radius = 0.2f;
            auto& unpurchased = world.createObject("Unpurchased", &arm).add<ParticleSystem>();
            (side ? d.controller->rightHandUnpurchased : d.controller->leftHandUnpurchased)
                .reset(&unpurchased);
            (side ? d.controller->myRightArm : d.controller->myLeftArm).reset(&arm);
        }
        d.leftPaw = paws[0];
        d.rightPaw = paws[1];

        SceneObject& propMask = world.createObject("PropMask", &root);
        d.propMask = &propMask.add<CapsuleCollider2D>();
        d.propMask->isTrigger = true;
        d.propMask->size = {1.0f, 3.8f};
        // Offset and size are the values of the standing pose, the same that PushTrolley(false) is
        // expected to restore. For the same reason the doll mask below starts disabled: it belongs
        // to the pushing pose.
        d.propMask->offset = {0, 0.9f};
        d.controller->myPropMask.reset(d.propMask);
        SceneObject& dollMask = world.createObject("DollMask", &root);
        d.dollMask = &dollMask.add<BoxCollider2D>();
        d.dollMask->isTrigger = true;
        d.dollMask->size = {1.2f, 1.0f};
        d.dollMask->offset = {0, -1.8f};
        d.dollMask->setEnabled(false);
        d.controller->myDollMask.reset(d.dollMask);

        // The hook comes after the wiring, so it can replace a link made above, and before
        // activation, so a start-up routine sees the final values.
        if (before) before(d);
        world.activate(root);
        return d;
    }

    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i)
            world.step(dt);
    }

    // Picks the doll up and holds it at a point, as the touch controller would, and lets one
    // physics step pass so the doll's triggers see where it now is.
    void holdAt(const Doll& d, Vec2 at) {
        // OnTouchBegan goes first because it is what takes the doll out of her rest, slot, bed or
        // timed move; only then is she placed. Tests call holdAt several times in a row without
        // letting go, to carry her from one point to the next, so this also runs on a doll already
        // held.
        d->OnTouchBegan();
        d.root->setPosition({at.x, at.y, -3});
        frames(2);
    }
};

// The depth a doll settled with order `order` in the band starting at `base` takes.
float bandDepth(float base, int order) {
    // The order counts in hundredths and wraps at 100, which keeps the depth inside one unit: from
    // base -17, order 7 gives -17.07 and order 199 gives -17.99, short of the next band at -18.
    // Order 100 gives -17.00 again, the edge of the band.
    return base - static_cast<float>(order % 100) / 100.0f;
}

} // namespace

// ---- Landing --------------------------------------------------------------------------------

TEST(DollLanding, ReleasedOnAFloorSettlesIntoItsLevelsBand) {
    struct Case {
        const char* name;
        int level;
        Kind kind;
        bool trolley, inFloorMask, inDollMask;
        const char* layer; // the band it settles into; null when it does not settle
        float depthBase;
        bool falls;    // the body turns dynamic
        bool recorded; // the rest place is written to the doll's records (only where she stands)
        bool onStaircase;
        bool switchError;
    };
    // Depth bases follow the level: floors 1 to 36 take -(level + 10), so level 1 is at -11 and
    // level 36 at -46. Levels 51 to 53 take -8 to -10; 54 to 56 share those three bands and also
    // set isOnStaircase. Rows with a null layer are refusals, and there depthBase is not read.
    const Case cases[] = {
        {"level 1", 1, Kind::Both, false, false, false, "Floor01", -11, false, true, false, false},
        {"level 7", 7, Kind::Both, false, false, false, "Floor07", -17, false, true, false, false},
        {"trolley on levels 1..7 falls", 3, Kind::Both, true, false, false, nullptr, 0, true, false,
         false, false},
        {"level 8", 8, Kind::Both, false, false, false, "Floor08", -18, false, true, false, false},
        {"level 9 with a trolley", 9, Kind::Both, true, false, false, "Floor09", -19, false, true,
         false, false},
        {"level 9 in a floor mask", 9, Kind::Both, false, true, false, "Floor09", -19, false, true,
         false, false},
        {"trolley in a floor mask falls", 9, Kind::Both, true, true, false, nullptr, 0, true, false,
         false, false},
        {"level 36", 36, Kind::Both, false, false, false, "Floor36", -46, false, true, false,
         false},
        {"floor for dolls only", 12, Kind::Doll, false, false, false, "Floor12", -22, false, true,
         false, false},
        {"staircase 51", 51, Kind::Both, false, false, false, "Staircase01", -8, false, true, false,
         false},
        {"staircase 52", 52, Kind::Both, false, false, false, "Staircase02", -9, false, true, false,
         false},
        {"staircase 53", 53, Kind::Both, false, false, false, "Staircase03", -10, false, true,
         false, false},
        {"staircase step 54", 54, Kind::Both, false, false, false, "Staircase01", -8, false, true,
         true, false},
        {"staircase step 55", 55, Kind::Both, false, false, false, "Staircase02", -9, false, true,
         true, false},
        {"staircase step 56", 56, Kind::Both, false, false, false, "Staircase03", -10, false, true,
         true, false},
        {"staircase in a floor mask holds nothing: falls", 55, Kind::Both, false, true, false,
         nullptr, 0, true, false, false, false},
        {"hidden doll", -2, Kind::Both, false, false, false, "HiddenDoll", -8, false, true, false,
         false},
        {"level 0 falls", 0, Kind::Both, false, false, false, nullptr, 0, true, false, false, true},
        {"level -1 falls", -1, Kind::Both, false, false, false, nullptr, 0, true, false, false,
         true},
        {"level 37 falls", 37, Kind::Both, false, false, false, nullptr, 0, true, false, false,
         true},
        {"level 50 falls", 50, Kind::Both, false, false, false, nullptr, 0, true, false, false,
         true},
        {"level 57 falls", 57, Kind::Both, false, false, false, nullptr, 0, true, false, false,
         true},
        {"floor for props only", 2, Kind::Prop, false, false, false, nullptr, 0, true, false, false,
         false},
        {"inside a doll mask", 2, Kind::Both, false, false, true, nullptr, 0, true, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        house.floor(c.level, {0, 2.0f}, c.kind);
        if (c.inFloorMask) house.floorMask({0, 3}, {6, 8});
        if (c.inDollMask) house.trigger("DollMask", {0, 3}, {6, 8});
        // She is made at x 10, clear of the floor that spans x -3 to 3, so her first contact with
        // it comes from holdAt and not from the way she was created.
        Doll d = house.doll({10, 10});
        if (c.trolley) d->PushTrolley(true);
        // Held, the doll is 1.3 times its size: its feet hang 1.17 (3.38 with a trolley) below it.
        const float heldY = c.trolley ? 5.2f : 3.0f;
        // Both heights bring the feet to the same place: 3.0 - 1.17 is 1.83 and 5.2 - 3.38 is
        // 1.82, inside the trigger that reaches from 1.5 to 2.1. With one height for both poses,
        // the trolley cases would miss the floor and fall for the wrong reason.
        house.holdAt(d, {1, heldY});
        // These are assertions that stop the case, because the checks after release mean nothing
        // if the doll was not in the floor, or in the mask, to begin with.
        ASSERT_TRUE(d->collidingWithFloor);
        ASSERT_EQ(d->FloorLayer, c.level);
        ASSERT_EQ(d->isOverFloorMask, c.inFloorMask);
        ASSERT_EQ(d->overMask, c.inDollMask);

        d->OnTouchEnded();
        const Vec3 p = d.position();
        EXPECT_EQ(p.x, 1.0f);
        if (c.layer) {
            // The order is read from the static count and not written as a number: the count
            // changes as dolls are created and outlives a single house, so its value depends on
            // which tests ran before. The doll settled last takes the count itself.
            const int order = FSM::dollCount;
            EXPECT_EQ(d.layer(), c.layer);
            // The root stands above the floor's height by the distance to the feet: 2.0 + 0.9 is
            // 2.9, or 4.6 with a trolley, whose feet hang 2.6 below the root.
            EXPECT_NEAR(p.y, 2.0f + (c.trolley ? 2.6f : 0.9f), 1e-4);
            EXPECT_NEAR(p.z, bandDepth(c.depthBase, order), 1e-4);
            EXPECT_EQ(d->myOrderInLayer, order);
            EXPECT_EQ(d->mySortingGroup->sortingOrder, order);
            EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
            EXPECT_EQ(d.body->velocity, Vec2(0, 0));
        } else {
            EXPECT_EQ(d.layer(), "Selected") << "no band was taken";
            // No frame has passed since release, so a refused doll is still at the height she was
            // held at. Her fall shows only in the body type at this point.
            EXPECT_NEAR(p.y, heldY, 1e-4);
            EXPECT_EQ(d.body->bodyType, c.falls ? BodyType::Dynamic : BodyType::Kinematic);
        }
        EXPECT_EQ(d->isOnStaircase, c.onStaircase);
        // The log line tells two kinds of refusal apart. Levels that match no band (0, -1, 37, 50,
        // 57) are logged; a props-only floor, a mask or a trolley on a low level makes her fall
        // without a word.
        EXPECT_EQ(house.world.log().contains("Doll_Controller Switch error !!"), c.switchError);
        if (c.recorded) {
            // A rest place is kept twice, in the controller's dollSavedState and in the
            // Doll_Persistence component, and the two must agree. The position is compared
            // exactly, so it has to be saved after height and depth have been set.
            EXPECT_EQ(d->dollSavedState.position, p);
            EXPECT_EQ(d->dollSavedState.sortingLayerName, d.layer());
            EXPECT_EQ(d->dollSavedState.myOrderInLayer, d->myOrderInLayer);
            EXPECT_EQ(d.keeper->lastPosition, p);
            EXPECT_EQ(d.keeper->lastSortingLayer, d.layer());
            EXPECT_TRUE(d.torso->isStandingOnFloor);
            EXPECT_NEAR(d.torso->floorYposition, p.y, 1e-4);
        } else {
            EXPECT_EQ(d.keeper->lastSortingLayer, "Floor01") << "the band she was made with";
            EXPECT_FALSE(d.torso->isStandingOnFloor);
        }
    }
}

// No finger is involved here: the doll is created in the air and lands through her feet's contact
// alone. In the cases that do not hold her she passes the upper floor at y 0 and stops on the
// ground floor at y -5, so a refusal must not disturb the later landing.
TEST(DollLanding, FallingDollStopsOnlyOnFloorsThatHoldDolls) {
    struct Case {
        const char* name;
        Kind kind;
        int layer;
        bool dollMask;
        bool heldUp; // stops on the upper floor rather than the ground floor below
    };
    const Case cases[] = {
        {"floor for both", Kind::Both, 10, false, true},
        {"floor for dolls", Kind::Doll, 10, false, true},
        {"floor for props: falls through", Kind::Prop, 10, false, false},
        {"shelf for props only (layer 9): feet ignore it", Kind::Both, 9, false, false},
        {"doll mask over the floor: falls through", Kind::Both, 10, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        house.floor(1, {0, -5}, Kind::Both, 10, 20);
        house.floor(3, {0, 0}, c.kind, c.layer);
        // This mask covers y -0.5 to 2.5, so she starts inside it and is still in it at the upper
        // floor. She leaves it long before the ground floor's trigger, whose top is at -4.9, and
        // that is why overMask is false at the end and the ground floor may take her.
        if (c.dollMask) house.trigger("DollMask", {0, 1}, {3, 3});
        Doll d = house.doll({0, 2.5f});
        // 1.5 s leaves time for the longest fall, from 2.5 down to -4.1.
        house.frames(90);
        EXPECT_NEAR(d.position().y, c.heldUp ? 0.9f : -4.1f, 1e-4);
        EXPECT_EQ(d.layer(), c.heldUp ? "Floor03" : "Floor01");
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
        EXPECT_FALSE(d->overMask);
    }
}

// Follows one release through to its end. The floor entered last has the first say; when it cannot
// hold her, either another floor her feet are in takes her, or she falls until one does. In both
// cases the records must name the ground floor and not the one that refused her.
TEST(DollLanding, LetGoWhereHerFloorDoesNotHoldHerSheFallsToOneThatDoes) {
    struct Case {
        const char* name;
        int level; // the floor her feet are in when she is let go
        bool inFloorMask = false;
        bool overGround = false; // that floor lies on the ground floor, entered after it
        bool switchError = false;
        float standsAt = -4.1f; // 0.9 above the ground floor
        Kind kind = Kind::Both;
    };
    const Case cases[] = {
        {.name = "staircase step in a floor mask", .level = 55, .inFloorMask = true},
        {.name = "staircase in a floor mask", .level = 51, .inFloorMask = true},
        {.name = "level 0", .level = 0, .switchError = true},
        {.name = "level 40", .level = 40, .switchError = true},
        {.name = "level 0 lying on the ground floor: stands on the ground floor at once",
         .level = 0,
         .overGround = true,
         .switchError = true,
         .standsAt = 2.8f},
        {.name = "a floor for props lying on the ground floor: stands on the ground floor",
         .level = 3,
         .overGround = true,
         .standsAt = 2.8f,
         .kind = Kind::Prop},
        {.name = "a staircase step in a floor mask lying on the ground floor",
         .level = 55,
         .inFloorMask = true,
         .overGround = true,
         .standsAt = 2.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        // At 1.9 the ground floor's trigger reaches from 1.4 to 2.0, and the refusing floor's from
        // 1.5 to 2.1. Held at y 3 the feet span 1.70 to 1.96, inside both, and she then stands at
        // 1.9 + 0.9 = 2.8. At -5 the ground floor is out of reach until she has fallen.
        const float groundY = c.overGround ? 1.9f : -5.0f;
        SceneObject& ground = house.floor(1, {0, groundY}, Kind::Both, 10, 20);
        house.floor(c.level, {0, 2.0f}, c.kind);
        if (c.inFloorMask) house.floorMask({0, 3}, {6, 8});
        Doll d = house.doll({10, 10});
        // At x 8 she is in the wide ground floor but outside the other one, which ends at x 3.
        // This fixes the order of entry; held at x 1 straight away, she would enter both in the
        // same step and either could count as the last.
        if (c.overGround) house.holdAt(d, {8, 3.0f}); // the ground floor alone first
        house.holdAt(d, {1, 3.0f});
        ASSERT_EQ(d->FloorLayer, c.level);
        d->OnTouchEnded();
        house.frames(90);
        const Vec3 p = d.position();
        EXPECT_NEAR(p.x, 1, 1e-4);
        EXPECT_NEAR(p.y, c.standsAt, 1e-4);
        EXPECT_EQ(d.layer(), "Floor01");
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
        // The floor position the controller remembers has to move on to the ground floor too,
        // since its height is what she stands on.
        EXPECT_EQ(d->floorVector, ground.position());
        EXPECT_FALSE(d->isOnStaircase);
        EXPECT_EQ(d.keeper->lastPosition, p) << "her rest place is where she stands";
        EXPECT_EQ(d.keeper->lastSortingLayer, "Floor01");
        EXPECT_EQ(house.world.log().contains("Doll_Controller Switch error !!"), c.switchError);
    }
}

// The doll settled last takes order dollCount and the awake, settled ones each move back by one,
// in order, saved order and depth alike. With a count of 5 on level 2, the first doll goes from
// order 5 to 4 and from z -12.05 to -12.04, although the second doll settles on another floor.
TEST(DollLanding, LastSettledDollIsDrawnInFrontOfAllOthers) {
    DollHouse house;
    house.floor(2, {0, 0}, Kind::Both, 10, 30);
    house.floor(3, {0, 5}, Kind::Both, 10, 30);
    // Kinematic dolls stay where they are made, so those waiting their turn do not drop onto a
    // floor and take an order before the test settles them.
    auto resting = [](Doll& d) { d.body->bodyType = BodyType::Kinematic; };
    Doll first = house.doll({-4, 10}, resting);
    Doll second = house.doll({4, 10}, resting);
    Doll sleeper = house.doll({8, 10}, resting);
    Doll neverSettled = house.doll({-8, 20}, resting);
    // An order of a whole hundred puts a doll exactly on its band's edge, where it has no
    // step back to take; keep clear of it so the step shows.
    while (FSM::dollCount % 100 == 0 || (FSM::dollCount - 1) % 100 == 0)
        house.doll({50, 50}, resting);
    // Held 1.0 above the floor's height, the feet are centred 0.17 below it and span -0.30 to
    // -0.04 relative to it, well inside the trigger.
    auto settle = [&](const Doll& d, Vec2 floor) {
        house.holdAt(d, {floor.x, floor.y + 1.0f});
        d->OnTouchEnded();
    };
    settle(sleeper, {8, 0});
    // The flag is set by hand after she has settled; no bed is needed for a doll that merely has
    // to count as asleep when the others are moved back.
    sleeper->dollIsSleeping = true;
    const int sleeperOrder = sleeper->myOrderInLayer;

    settle(first, {-4, 0});
    EXPECT_EQ(first->myOrderInLayer, FSM::dollCount);
    // Only the change in depth is compared later, so the check works for whatever count the run
    // has reached. It relies on the padding loop above, which keeps the order off the wrap at 100,
    // where a step would not measure 0.01.
    const float firstZ = first.position().z;

    settle(second, {4, 5});
    EXPECT_EQ(second->myOrderInLayer, FSM::dollCount);
    EXPECT_NEAR(second.position().z, bandDepth(-13, FSM::dollCount), 1e-4);
    EXPECT_EQ(first->myOrderInLayer, FSM::dollCount - 1);
    EXPECT_EQ(first->mySortingGroup->sortingOrder, FSM::dollCount - 1);
    // The saved copy has to move back along with the live order. If it lagged, restoring her from
    // it would bring back a place that another doll holds by now.
    EXPECT_EQ(first->dollSavedState.myOrderInLayer, FSM::dollCount - 1);
    EXPECT_NEAR(first.position().z, firstZ + 0.01f, 1e-4) << "one step further back in its band";
    EXPECT_EQ(sleeper->myOrderInLayer, sleeperOrder) << "a sleeping doll keeps its place";
    EXPECT_EQ(neverSettled->myOrderInLayer, 0) << "orders never go below 0";
    EXPECT_EQ(neverSettled.position().z, 0.0f) << "outside any band, the depth stays";
}

// ---- Trolley ------------------------------------------------------------------------------------

TEST(DollTrolley, PushingMovesFloorBandsSevenUpAndLettingGoSevenDown) {
    struct Case {
        const char* layer;
        const char* whenPushing;
        const char* whenLettingGo;
    };
    // The rows sit on both sides of the limits. Pushing still moves Floor13 (to Floor20) but
    // leaves Floor14 alone; letting go still moves Floor20 (to Floor13) but leaves Floor21, and
    // also leaves Floor07, which has no band seven below it. Names that are not floor bands stay
    // as they are.
    const Case cases[] = {
        {"Floor01", "Floor08", "Floor01"},
        {"Floor05", "Floor12", "Floor05"},
        {"Floor07", "Floor14", "Floor07"},
        {"Floor13", "Floor20", "Floor06"},
        {"Floor12", "Floor19", "Floor05"},
        {"Floor14", "Floor14", "Floor07"},
        {"Floor20", "Floor20", "Floor13"},
        {"Floor21", "Floor21", "Floor21"},
        {"Staircase02", "Staircase02", "Staircase02"},
        {"HiddenDoll", "HiddenDoll", "HiddenDoll"},
        {"Selected", "Selected", "Selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        DollHouse house;
        Doll d = house.doll({0, 0});
        d->mySortingGroup->setSortingLayerName(c.layer);
        d->PushTrolley(true);
        EXPECT_EQ(d.layer(), c.whenPushing);
        // The starting band is set again so that both directions are tested from the row's own
        // layer. Without it, Floor13 would go to Floor20 and come back as Floor13, and the
        // expected Floor06 would not be reached.
        d->mySortingGroup->setSortingLayerName(c.layer);
        d->PushTrolley(false);
        EXPECT_EQ(d.layer(), c.whenLettingGo);
    }
}

TEST(DollTrolley, PoseMovesTheFeetAndSwapsMasksAndPaws) {
    for (bool pushing : {true, false}) {
        SCOPED_TRACE(pushing ? "pushing" : "letting go");
        DollHouse house;
        Doll d = house.doll({0, 0});
        // The x values 0.3 and 1.2 differ from those the builder gave, and 7 belongs to neither
        // pose. So the test shows that the pose rewrites the y parts and keeps whatever x the doll
        // was set up with.
        d.propMask->offset = {0.3f, 7};
        d.propMask->size = {1.2f, 7};
        // She is put into the opposite pose first. A new doll already has the standing values, so
        // a PushTrolley(false) that did nothing would pass if it were called alone.
        d->PushTrolley(!pushing);
        d->PushTrolley(pushing);
        EXPECT_EQ(d->isPushingTrolley, pushing);
        EXPECT_EQ(d->myFeet->localPosition(), Vec3(0, pushing ? -2.6f : -0.9f, 0));
        EXPECT_EQ(d.propMask->offset, Vec2(0.3f, pushing ? 0.0f : 0.9f));
        EXPECT_EQ(d.propMask->size, Vec2(1.2f, pushing ? 5.5f : 3.8f));
        EXPECT_EQ(d.dollMask->enabled(), pushing);
        EXPECT_EQ(d.leftPaw->enabled(), !pushing);
        EXPECT_EQ(d.rightPaw->enabled(), !pushing);
    }
}

// ---- Character drawer
// -----------------------------------------------------------------------------

namespace {

// The drawer below the house: its trigger area, tab 1 (shown) and tab 2 (not shown), each
// with a wiggle effect, and the doll's slot, all under one root that a case may move (as a
// pan moves the drawer with the camera).
struct Drawer {
    SceneObject* root;
    SceneObject* panel;
    SceneObject* tab1;
    SceneObject* tab2;
    SceneObject* slot;
    UI_CharacterDrawer_Slot* slotFlags;
    BoxCollider2D* cameraCollider;

    explicit Drawer(DollHouse& house) {
        World& w = house.world;
        // The panel covers y -12 to -8 and x -10 to 10. The tests use these edges: a doll held at
        // y -10 is well inside, while one let go at -6.5 stays above it.
        panel = &house.trigger("CharacterDrawer", {0, -10}, {20, 4});
        auto makeTab = [&](const char* name, int number, Vec2 at) {
            SceneObject& tab = w.createObject(name);
            tab.setPosition({at.x, at.y, 0});
            tab.add<UI_CharacterDrawer_Tab>().tabNumber = number;
            // The wiggle effect is a child of the tab, which is where wiggled() looks for it. Two
            // tabs with an effect each let a test see that the right one played.
            w.createObject("Wiggle", &tab).add<ParticleSystem>();
            w.activate(tab);
            return &tab;
        };
        tab1 = makeTab("Tab (1)", 1, {-7.5f, -7.1f});
        tab2 = makeTab("Tab (2)", 2, {-5, -7.1f});
        slot = &w.createObject("Slot 1");
        slot->setPosition({-7, -9.1f, 0});
        slotFlags = &slot->add<UI_CharacterDrawer_Slot>();
        w.activate(*slot);
        SceneObject& camera = w.createObject("Camera collider");
        cameraCollider = &camera.add<BoxCollider2D>();
        w.activate(camera);
        // The root is created after the parts and gets no position of its own, so the parts keep
        // their places when they are hung under it: the tests still find the slot at (-7, -9.1).
        // From then on, moving the root moves all four.
        root = &w.createObject("CharacterDrawer");
        w.activate(*root);
        for (SceneObject* part : {panel, tab1, tab2, slot})
            part->setParent(root);
    }
    // The shift is added to where the root is now, so repeated calls add up: 40 calls with 0.15
    // move the drawer by 6 units.
    void move(float dx, float dy = 0) {
        Vec3 p = root->position();
        root->setPosition({p.x + dx, p.y + dy, p.z});
    }

    // Links a doll (before it is created) to its slot and to one of the tabs.
    std::function<void(Doll&)> owns(bool onShownTab, std::function<void(Doll&)> more = {}) {
        // The drawer is captured by pointer and has to be alive when the doll is built; more is
        // copied. It runs last and so can undo a setting made here, as the tests do to remove the
        // slot or to turn gravity back on.
        return [this, onShownTab, more](Doll& d) {
            d->myCharacterDrawerSlot.reset(slot);
            d->myCharacterDrawerTab.reset(onShownTab ? tab1 : tab2);
            d->myCDSlotActive = onShownTab;
            d->CameraCollider.reset(cameraCollider);
            d.body->gravityScale = 0; // the flights are timed moves; keep gravity out of them
            if (more) more(d);
        };
    }
    bool wiggled(SceneObject* tab) const {
        return tab->getInChildren<ParticleSystem>()->isPlaying();
    }
};

} // namespace

TEST(DollDrawer, DollThatMayNotGoInIsPushedBackOut) {
    struct Case {
        const char* name;
        bool leftUnpurchased, rightUnpurchased, trolley, shop;
        float pushedToY;
        bool noSlot = false; // its slot is gone: it has no place in the drawer
    };
    const Case cases[] = {
        {"unpurchased item in the left paw", true, false, false, false, -5},
        {"unpurchased item in the right paw", false, true, false, false, -5},
        {"pushing a trolley", false, false, true, false, -4.5f},
        {"shop doll", false, false, false, true, -5},
        {"a doll without a slot", false, false, false, false, -5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        // The hook's own d is the doll under construction, because the outer d has no value until
        // doll() returns. The slot is removed here, after owns() has linked it.
        Doll d = house.doll({3, 20}, drawer.owns(true, [&](Doll& d) {
            d->isShopDoll = c.shop;
            if (c.noSlot) d->myCharacterDrawerSlot.reset();
        }));
        d->unpurchasedPropInLeftPaw = c.leftUnpurchased;
        d->unpurchasedPropInRightPaw = c.rightUnpurchased;
        if (c.trolley) d->PushTrolley(true);
        // The flag is set beforehand so that clearing it can be seen: on release a doll with a
        // slot gives up her place in it, while for a shop doll or one without a slot it must keep
        // this value.
        drawer.slotFlags->isOccupiedOnTab01 = true;
        house.holdAt(d, {3, -10});
        ASSERT_TRUE(d->overCharacterDrawer);
        d->OnTouchEnded();
        EXPECT_TRUE(d->isInCD);
        EXPECT_EQ(d->leftHandUnpurchased->isPlaying(), c.leftUnpurchased);
        EXPECT_EQ(d->rightHandUnpurchased->isPlaying(), c.rightUnpurchased);

        // The push takes 0.2 s, so these 6 frames end in the middle of it. The two bounds show
        // that she moves gradually: she has left y -10 and is still more than 0.5 short of the
        // end.
        house.frames(6); // 0.1 s: on the way
        EXPECT_GT(d.position().y, -10.0f);
        EXPECT_LT(d.position().y, c.pushedToY - 0.5f);
        house.frames(8); // past 0.2 s: out
        // The comparison is exact, so the last step has to set the end point itself and not stop
        // near it. The depth changes as well, from -3 in the finger to 0.
        EXPECT_EQ(d.position(), Vec3(3, c.pushedToY, 0));
        EXPECT_EQ(d.root->parent(), nullptr);
        // A shop doll has no slot: only a drawer doll's slot is marked empty on release.
        EXPECT_EQ(drawer.slotFlags->isOccupiedOnTab01, c.shop || c.noSlot);
    }
}

// Takes samples along one flight: half way, just before the end and just after it. Parent, scale,
// slot flag and camera collider are checked in step with the position, because they have to change
// together when she arrives.
TEST(DollDrawer, DollWhoseSlotIsShownFliesIntoIt) {
    DollHouse house;
    Drawer drawer(house);
    Doll d = house.doll({3, 20}, drawer.owns(true));
    house.holdAt(d, {3, -10}); // 10 units right of its slot: a 0.5 s flight
    d->OnTouchEnded();
    EXPECT_EQ(d.layer(), "CharacterDrawer");
    EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);

    house.frames(15); // 0.25 s: half way
    // 10 units in 0.5 s make 20 units a second, so after 0.25 s she is 5 units along, at 3 - 5 =
    // -2. One frame is 0.33 units at that speed, which the tolerance of 0.4 covers.
    EXPECT_NEAR(d.position().x, -2, 0.4);
    EXPECT_FALSE(drawer.cameraCollider->enabled())
        << "the camera collider is off during the flight";
    EXPECT_LT(d.root->localScale().x, 1.0f);
    EXPECT_GT(d.root->localScale().x, 0.8f);
    house.frames(12); // 0.45 s: not there yet
    EXPECT_GT(d.position().x, -7 + 0.01f);
    // She joins the slot only at the end of the flight; until then she has no parent and flies in
    // world space.
    EXPECT_EQ(d.root->parent(), nullptr);
    house.frames(6); // 0.55 s
    EXPECT_EQ(d.root->parent(), drawer.slot);
    EXPECT_NEAR(d.position().x, -7, 1e-4);
    EXPECT_NEAR(d.position().y, -9.1f - 1.4f, 1e-4);
    EXPECT_NEAR(d.position().z, -35, 1e-4);
    EXPECT_EQ(d.root->localScale(), Vec3(0.8f, 0.8f, 0));
    EXPECT_TRUE(drawer.cameraCollider->enabled());
    EXPECT_TRUE(drawer.slotFlags->isOccupiedOnTab01);
    // The wiggle marks a doll vanishing into a tab that is not shown. Here she can be seen going
    // into her slot, so the shown tab keeps still.
    EXPECT_FALSE(drawer.wiggled(drawer.tab1));
}

TEST(DollDrawer, DollWhoseSlotIsOnAnotherTabFliesToTheTabAndHides) {
    DollHouse house;
    Drawer drawer(house);
    Doll d = house.doll({5, 20}, drawer.owns(false));
    house.holdAt(d, {5, -10}); // 10 units right of tab 2
    d->OnTouchEnded();

    // Half way between x 5 and tab 2 at x -5 is x 0. She aims for the tab because her slot is not
    // on show; only after arrival is she moved to the slot.
    house.frames(15);
    EXPECT_NEAR(d.position().x, 0, 0.4);
    EXPECT_GT(d.position().y, -10.0f) << "flying up towards the tab";
    house.frames(18); // 0.55 s
    EXPECT_EQ(d.root->parent(), drawer.slot);
    EXPECT_TRUE(drawer.wiggled(drawer.tab2));
    // The flight ended at the tab, at x -5, but she is found under the slot at x -7: on arrival
    // she is given the slot as parent and placed 13 below it, at y -22.1, far under the panel's
    // lower edge at -12.
    EXPECT_NEAR(d.position().x, -7, 1e-4);
    EXPECT_NEAR(d.position().y, -9.1f - 13, 1e-4) << "hidden 13 below its slot";
    EXPECT_NEAR(d.position().z, -35, 1e-4);
    EXPECT_EQ(d.root->localScale(), Vec3(0.8f, 0.8f, 0));
    EXPECT_TRUE(drawer.slotFlags->isOccupiedOnTab02);
    EXPECT_FALSE(drawer.slotFlags->isOccupiedOnTab01);
    // It stays hidden.
    house.frames(30);
    EXPECT_NEAR(d.position().y, -9.1f - 13, 1e-4);
}

// The drawer is moved between frames for the whole flight, as a camera pan would do. Where she
// ends is compared in the slot's own coordinates, which do not depend on how far the drawer went.
TEST(DollDrawer, FlightEndsInHerSlotWhileTheDrawerMoves) {
    struct Case {
        const char* name;
        bool onShownTab;
        Vec3 local; // where she ends, in her slot
    };
    const Case cases[] = {
        {"slot on the shown tab", true, {0, -1.4f, -35}},
        {"slot on another tab: parked below it", false, {0, -13, -35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        Doll d = house.doll({3, 20}, drawer.owns(c.onShownTab));
        house.holdAt(d, {3, -10});
        d->OnTouchEnded();
        // The 40 frames last longer than the flight of about 0.5 s, so the drawer moves both while
        // she flies and after she has arrived. If she kept to the place where the slot was at
        // release, she would end several units beside it.
        for (int i = 0; i < 40; ++i) { // a pan of 6 units while she flies
            drawer.move(0.15f);
            house.frames(1);
        }
        house.frames(30);
        EXPECT_EQ(d.root->parent(), drawer.slot);
        const Vec3 local = d.root->localPosition();
        EXPECT_NEAR(local.x, c.local.x, 1e-4);
        EXPECT_NEAR(local.y, c.local.y, 1e-4);
        EXPECT_NEAR(local.z, c.local.z, 1e-4);
        EXPECT_EQ(d.layer(), "CharacterDrawer");
        EXPECT_EQ(d.root->localScale(), Vec3(0.8f, 0.8f, 0));
    }
}

TEST(DollDrawer, PushOutStopsWhereSheLands) {
    struct Case {
        const char* name;
        bool unpurchased, trolley;
        int level;
        const char* layer;
        float standsAt;     // the ground floor (y -5.6) plus 0.9, or 2.6 with a trolley
        float heldAt = -10; // where she is let go over the drawer
    };
    // The trolley case uses level 9 because a doll with a trolley is not held by levels 1 to 7. In
    // the last row the feet, held at -6.9, span -8.20 to -7.94 and just reach into the floor's
    // lower edge at -8, while her body's lower end is still over the drawer.
    const Case cases[] = {
        {"unpurchased item in a paw", true, false, 1, "Floor01", -4.7f},
        {"pushing a trolley", false, true, 9, "Floor09", -3.0f},
        {"feet already in the floor when let go: no push", true, false, 1, "Floor01", -4.7f, -6.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        // A deep ground floor just above the drawer, as in the shipped house.
        SceneObject& ground = house.floor(c.level, {3, -5.6f}, Kind::Both, 10, 20);
        // Size and offset give a trigger from y -8.0 to -5.5, which begins right where the
        // drawer's panel ends. Pushed up from -10, her feet enter it at about half way, before the
        // push has reached its own end at -5 (or -4.5 with a trolley).
        ground.get<BoxCollider2D>()->size = {20, 2.5f};
        ground.get<BoxCollider2D>()->offset = {0, -1.15f};
        Doll d = house.doll({3, 20}, drawer.owns(true));
        d->unpurchasedPropInLeftPaw = c.unpurchased;
        if (c.trolley) d->PushTrolley(true);
        house.holdAt(d, {3, c.heldAt});
        ASSERT_TRUE(d->overCharacterDrawer);
        d->OnTouchEnded();
        house.frames(30);
        EXPECT_EQ(d.layer(), c.layer);
        EXPECT_NEAR(d.position().y, c.standsAt, 1e-4) << "the push stopped when she landed";
        // Together with the next line this allows one unit of depth, -12 to -11 for level 1,
        // whatever order she took. A push that went on after the landing would also have carried
        // her to its own depth of 0.
        EXPECT_LE(d.position().z, static_cast<float>(-c.level - 10)) << "in her floor's band";
        EXPECT_GT(d.position().z, static_cast<float>(-c.level - 11));
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
        EXPECT_EQ(d.root->parent(), nullptr);
    }
}

TEST(DollDrawer, InTheDrawerOrFlyingToItSheStaysInTheDrawerBand) {
    enum class Floor { OnTheFlightPath, UnderTheDrawerLater };
    struct Case {
        const char* name;
        Floor floor;
    };
    const Case cases[] = {
        {"a floor trigger on her way to the slot", Floor::OnTheFlightPath},
        {"the drawer carries her in her slot over a floor", Floor::UnderTheDrawerLater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        // Half way to the slot her feet pass y -11 at x -2; later the drawer carries her
        // (in her slot at (-7, -10.5)) to x -20.
        SceneObject& floor =
            house.floor(2, c.floor == Floor::OnTheFlightPath ? Vec2{-2, -10.6f} : Vec2{-20, -10.6f},
                        Kind::Both, 10, 1.5f);
        // With the offset from floor() the trigger spans y -11.6 to -10.0. Her feet are at about
        // -11.1 on the flight and -11.2 in the slot, so either way they really enter a floor that
        // would take a doll outside the drawer.
        floor.get<BoxCollider2D>()->size = {1.5f, 1.6f};
        Doll d = house.doll({3, 20}, drawer.owns(true));
        house.holdAt(d, {3, -10});
        d->OnTouchEnded();
        house.frames(15);
        EXPECT_EQ(d.layer(), "CharacterDrawer") << "half way";
        house.frames(25);
        ASSERT_EQ(d.root->parent(), drawer.slot);
        if (c.floor == Floor::UnderTheDrawerLater) {
            // The slot at x -7 goes to x -20, onto the floor waiting there. She does not move
            // within the slot, so the contact comes from the drawer's motion alone.
            drawer.move(-13);
            house.frames(5);
            // Makes sure that the feet and the floor do overlap; without the overlap the checks
            // below would pass without having tested anything.
            ASSERT_TRUE(house.world.physics().touching(*d.feet, *floor.get<BoxCollider2D>()));
        }
        EXPECT_EQ(d.layer(), "CharacterDrawer");
        EXPECT_EQ(d.root->parent(), drawer.slot);
        const Vec3 local = d.root->localPosition();
        EXPECT_NEAR(local.y, -1.4f, 1e-4);
        EXPECT_NEAR(local.z, -35, 1e-4);
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
    }
}

TEST(DollDrawer, PickedUpOnHerWaySheGoesWhereTheFingerTakesHer) {
    struct Case {
        const char* name;
        bool unpurchased; // pushed out of the drawer rather than flying into it
    };
    const Case cases[] = {{"flying to her slot", false}, {"pushed out of the drawer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        Doll d = house.doll({3, 20}, drawer.owns(true));
        d->unpurchasedPropInLeftPaw = c.unpurchased;
        house.holdAt(d, {3, -10});
        d->OnTouchEnded();
        house.frames(4);
        // A depth or height that has changed from the release point proves that the move has
        // begun, so the pick-up that follows interrupts it and does not merely come before it.
        ASSERT_NE(d.position(), Vec3(3, -10, -3)) << "on her way";
        house.holdAt(d, {5, 3});
        // 40 frames are 0.67 s, longer than the flight and the push would last. A move still
        // running would have dragged her away from (5, 3) or changed her scale by the end.
        house.frames(40);
        EXPECT_EQ(d.position(), Vec3(5, 3, -3));
        EXPECT_EQ(d.root->parent(), nullptr);
        EXPECT_EQ(d.layer(), "Selected");
        EXPECT_NEAR(d.root->localScale().x, 1.3f, 1e-4);
        EXPECT_TRUE(drawer.cameraCollider->enabled());
        EXPECT_FALSE(drawer.slotFlags->isOccupiedOnTab01);
    }
}

// The flight switches the camera collider off and is meant to switch it on again when it arrives.
// These cases end it early in three ways, and the collider has to come back each time, or it would
// stay off for good.
TEST(DollDrawer, AFlightCutShortGivesTheCameraColliderBack) {
    struct Case {
        const char* name;
        std::function<void(World&, Doll&)> cut;
    };
    const Case cases[] = {
        {"she is destroyed on her way", [](World& w, Doll& d) { w.destroy(*d.root); }},
        {"she is put away on her way", [](World&, Doll& d) { d.root->setActive(false); }},
        {"a finger takes her on her way", [](World&, Doll& d) { d->OnTouchBegan(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        Doll d = house.doll({3, 20}, drawer.owns(true));
        house.holdAt(d, {3, -10});
        d->OnTouchEnded();
        house.frames(10);
        // 10 frames are 0.17 s into a flight of 0.5 s. The check also proves that the collider was
        // off, so that finding it on later means something.
        ASSERT_FALSE(drawer.cameraCollider->enabled()) << "off while she flies";
        c.cut(house.world, d);
        // In the first case the doll is gone by now, so from here on only the drawer may be looked
        // at and none of the pointers in d.
        house.frames(40);
        EXPECT_TRUE(drawer.cameraCollider->enabled());
    }
}

TEST(DollDrawer, SlotOccupancyIsKeptPerTab) {
    struct Case {
        bool occupied;
        int tab;
        std::vector<bool> flags; // tabs 1..7 afterwards, starting from tab 3 occupied
        bool error;
    };
    // Tab 3 starts occupied in every row, which shows both that setting another tab leaves it
    // alone and that it can be cleared. Tabs 0 and 8 lie just outside 1 to 7: they change no flag
    // and are logged.
    const Case cases[] = {
        {true, 1, {true, false, true, false, false, false, false}, false},
        {true, 7, {false, false, true, false, false, false, true}, false},
        {false, 3, {false, false, false, false, false, false, false}, false},
        {true, 0, {false, false, true, false, false, false, false}, true},
        {true, 8, {false, false, true, false, false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        DollHouse house;
        Drawer drawer(house);
        drawer.slotFlags->isOccupiedOnTab03 = true;
        drawer.slotFlags->UpdateDollOccupancy(c.occupied, c.tab);
        for (int tab = 1; tab <= 7; ++tab)
            EXPECT_EQ(drawer.slotFlags->isOccupiedOnTab(tab), c.flags[tab - 1]) << tab;
        EXPECT_EQ(house.world.log().contains("UpdateDollOccupancy"), c.error);
    }
}

TEST(DollDrawer, ReleaseOutsideTheDrawerEmptiesTheDollsSlot) {
    DollHouse house;
    Drawer drawer(house);
    house.floor(2, {0, 0}, Kind::Both, 10, 30);
    Doll d = house.doll({3, 20}, drawer.owns(false));
    // The doll belongs to tab 2 and both flags are set, so clearing the wrong one, or both, would
    // show. Held at y 1 she is over the floor and far above the drawer, which makes this an
    // ordinary release.
    drawer.slotFlags->isOccupiedOnTab01 = drawer.slotFlags->isOccupiedOnTab02 = true;
    house.holdAt(d, {3, 1.0f});
    d->OnTouchEnded();
    EXPECT_FALSE(d->isInCD);
    EXPECT_FALSE(drawer.slotFlags->isOccupiedOnTab02) << "its own tab's flag";
    EXPECT_TRUE(drawer.slotFlags->isOccupiedOnTab01);
    EXPECT_EQ(d->currentLevel, house.world.activeSceneIndex());
}

// ---- Falling out of the world
// ------------------------------------------------------------------------

TEST(DollFall, BelowTheLowestFloorSheIsPutBack) {
    enum class Ends { AtRestPlace, InSlot, ParkedBelowSlot, WhereCreated };
    struct Case {
        const char* name;
        bool rested = false; // she stood on the floor before
        bool onShownTab = true;
        bool shop = false;
        Ends ends;
    };
    // The rows go through the places she can return to in order of preference: the last place she
    // stood, else her slot in the drawer, else, for a shop doll, the point where she was made.
    const Case cases[] = {
        {.name = "back at her last rest place", .rested = true, .ends = Ends::AtRestPlace},
        {.name = "never rested: stowed in her slot", .ends = Ends::InSlot},
        {.name = "never rested, slot on another tab: parked below it",
         .onShownTab = false,
         .ends = Ends::ParkedBelowSlot},
        {.name = "a shop doll never rested: back where she was made",
         .shop = true,
         .ends = Ends::WhereCreated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        Drawer drawer(house);
        house.floor(2, {0, 0}); // the only floor: its trigger's bottom at y -0.5
        // This hook runs after owns() has set gravityScale to 0, so the 1 given here stays and she
        // can fall. At x 30 nothing is under her, since the only floor ends at x 3. The doll that
        // is to rest first is made Kinematic, so she does not fall before she is picked up.
        Doll d = house.doll({30, 5}, drawer.owns(c.onShownTab, [&](Doll& d) {
            d->isShopDoll = c.shop;
            d.body->gravityScale = 1;
            if (c.rested) d.body->bodyType = BodyType::Kinematic;
        }));
        // She settles on the floor once to get a rest place, then is let go at the point where the
        // other cases begin, so that all of them fall from the same spot.
        if (c.rested) {
            house.holdAt(d, {0, 1});
            d->OnTouchEnded();
            ASSERT_EQ(d.layer(), "Floor02");
            house.holdAt(d, {30, 5});
            d->OnTouchEnded();
        }
        // Two samples part the fall from the rescue: after 0.5 s she must still be falling, after
        // 1.5 s she must be back. Putting her back as soon as she has no floor would fail the
        // first.
        house.frames(30); // 0.5 s: falling, not yet below every floor
        ASSERT_LT(d.position().y, 4.0f);
        ASSERT_EQ(d.body->bodyType, BodyType::Dynamic);
        house.frames(60);
        const Vec3 p = d.position();
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
        EXPECT_EQ(d.body->velocity, Vec2(0, 0));
        switch (c.ends) {
        case Ends::AtRestPlace:
            EXPECT_NEAR(p.x, 0, 1e-4);
            EXPECT_NEAR(p.y, 0.9f, 1e-4);
            EXPECT_EQ(d.layer(), "Floor02");
            break;
        case Ends::InSlot:
        case Ends::ParkedBelowSlot:
            EXPECT_EQ(d.root->parent(), drawer.slot);
            EXPECT_NEAR(d.root->localPosition().y, c.ends == Ends::InSlot ? -1.4f : -13.0f, 1e-4);
            EXPECT_NEAR(d.root->localPosition().z, -35, 1e-4);
            EXPECT_EQ(d.layer(), "CharacterDrawer");
            EXPECT_TRUE(d->isInCD);
            EXPECT_TRUE(drawer.slotFlags->isOccupiedOnTab(c.onShownTab ? 1 : 2));
            break;
        case Ends::WhereCreated:
            EXPECT_EQ(p, Vec3(30, 5, 0));
            break;
        }
        // One more second shows that the rescue is final. In the last case there is no floor
        // beneath (30, 5), so she stays there only because her body no longer obeys gravity.
        house.frames(60);
        EXPECT_EQ(d.position(), p) << "and she stays there";
    }
}

// ---- Edge scrolling
// --------------------------------------------------------------------------------

TEST(DollEdgeScroll, HeldDollAtAScreenEdgeScrollsOneStepPerPhysicsStep) {
    struct Case {
        const char* name;
        const char* edge;
        bool held;
        float step; // camera x change per physics step
        float stopsAt;
    };
    // Limits -1.05 / 1.05: the test comes before the step, so the camera ends one step past.
    const Case cases[] = {
        {"right edge", "RightEdge", true, 0.1f, 1.1f},
        {"left edge", "LeftEdge", true, -0.1f, -1.1f},
        {"a resting doll does not scroll", "RightEdge", false, 0, 0},
        {"any other trigger does not scroll", "Untagged", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1024 x 768 is a 4:3 screen, the shape for which the two 4x3 boundaries set below apply.
        DollHouse house({1024, 768});
        SceneObject& camera = house.world.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.setPosition({0, 0, -100});
        camera.add<Camera>();
        auto& controller = camera.add<Camera_Controller>();
        // The limit lies between two steps of 0.1 on purpose. Ten steps add up to 1.0 only roughly
        // in floats, but 1.0 is clearly below 1.05 and 1.1 clearly above it, so rounding cannot
        // change the number of steps.
        controller.LeftEdgeBoundary4x3 = -1.05f;
        controller.RightEdgeBoundary4x3 = 1.05f;
        house.world.activate(camera);
        house.trigger(c.edge, {5, 0}, {1, 14});
        Doll d = house.doll({5, 0});
        // The doll that is not held must stay in the edge trigger too, or she would fall out of it
        // and the case would prove nothing.
        d.body->bodyType = BodyType::Kinematic;
        if (c.held) d->OnTouchBegan();
        // Passing the physics step as the frame length gives one physics step per frame, so the
        // frame counts below are exact numbers of scroll steps.
        const float physicsStep = house.world.physics().fixedStep;
        house.frames(1, physicsStep); // the contact begins
        // The start is measured after the first frame, so it does not matter whether the frame in
        // which contact begins already scrolls.
        const float x0 = camera.position().x;
        house.frames(3, physicsStep);
        EXPECT_NEAR(camera.position().x, x0 + 3 * c.step, 1e-4);
        // 40 further steps would carry the camera 4 units on, far past the limit, so the final
        // value is where the limit stopped it.
        house.frames(40, physicsStep);
        EXPECT_NEAR(camera.position().x, c.stopsAt, 1e-4);
    }
}

// ---- Floor triggers and masks
// ----------------------------------------------------------------------

TEST(FloorTrigger, FeetRememberTheLastFloorTheyEntered) {
    DollHouse house;
    SceneObject& upper = house.floor(6, {0, 0}, Kind::Doll);
    // This box is on the floor layer 10 but has no ENV_FloorCollider, so there is no level or kind
    // to read from it. It spans y -3.3 to -2.7.
    SceneObject& unmarked = house.box("Unmarked floor", {0, -3}, {6, 0.6f}, 10);
    house.world.activate(unmarked);
    Doll d = house.doll({20, 20});
    house.holdAt(d, {0, 1.2f});
    EXPECT_TRUE(d->collidingWithFloor);
    EXPECT_EQ(d->FloorLayer, 6);
    EXPECT_EQ(d->FloorCollisionEnum, Kind::Doll);
    EXPECT_EQ(d->floorVector, upper.position());

    // Leaving a floor drops only the flag; the doll keeps the level and where the floor was.
    d.root->setPosition({0, 10, -3});
    // In this frame the feet leave the upper floor and touch nothing else. The foot's own level
    // drops to 0, while the controller keeps 6; the difference decides what the next floor brings.
    house.frames(2);
    EXPECT_FALSE(d->collidingWithFloor);
    EXPECT_EQ(d->FloorLayer, 6);
    EXPECT_EQ(d->floorVector, upper.position());
    EXPECT_EQ(d.feet->object().get<Doll_Foot>()->level, 0);

    // A floor without a level still counts; the feet bring the level they hold (0 by now).
    d.root->setPosition({0, -1.8f, -3});
    house.frames(2);
    EXPECT_TRUE(d->collidingWithFloor);
    EXPECT_EQ(d->FloorLayer, 0);
    EXPECT_EQ(d->floorVector, unmarked.position());
    // Letting go hands level 0 to the landing code, and no band exists for it.
    d->OnTouchEnded();
    EXPECT_TRUE(house.world.log().contains("Doll_Controller Switch error !!"));
}

TEST(FloorTrigger, FeetKnowEveryFloorTheyAreIn) {
    // A rug (level 2, top at y 0.4, x -4..0) lies across the end of a floor (level 1, top at
    // y 0.1, x -2..6); both are deep, so the feet stay inside when she shrinks back on
    // release. At y 0.95 her feet are in the rug alone at x -3, in both at x -1 and in the
    // floor alone at x 3.
    const Vec2 above{-1, 3}, rugOnly{-3, 0.95f}, both{-1, 0.95f}, floorOnly{3, 0.95f};
    struct Case {
        const char* name;
        std::vector<Vec2> holds; // where she is held, in order, before she is let go
        const char* layer;       // where she stands in the end
        Vec2 standsAt;
    };
    // In a contact with both floors the one entered last decides, and when that one is left, the
    // other takes over again. In the last row she is let go from y 3 with no contact, and the rug
    // wins because its top at 0.4 lies above the floor's top at 0.1 and is met first.
    const Case cases[] = {
        {"left the rug, still on the floor", {floorOnly, both, floorOnly}, "Floor01", {3, 0.9f}},
        {"left the floor, still on the rug", {rugOnly, both, rugOnly}, "Floor02", {-3, 1.2f}},
        {"in both: the rug, entered last", {floorOnly, both}, "Floor02", {-1, 1.2f}},
        {"in both: the floor, entered last", {rugOnly, both}, "Floor01", {-1, 0.9f}},
        {"left both: falls onto the rug", {floorOnly, both, above}, "Floor02", {-1, 1.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        for (auto [level, at, width] :
             {std::tuple{1, Vec2{2, 0}, 8.0f}, {2, Vec2{-2, 0.3f}, 4.0f}}) {
            auto* box = house.floor(level, at, Kind::Both, 10, width).get<BoxCollider2D>();
            // Height 2 around a centre 0.9 below keeps the top at 0.1 above the floor's height, as
            // floor() made it, and only moves the lower edge down to 1.9 below.
            box->size = {width, 2};
            box->offset = {0, -0.9f};
        }
        Doll d = house.doll({20, 20});
        for (Vec2 at : c.holds)
            house.holdAt(d, at);
        d->OnTouchEnded();
        house.frames(60);
        EXPECT_EQ(d.layer(), c.layer);
        EXPECT_NEAR(d.position().x, c.standsAt.x, 1e-4);
        EXPECT_NEAR(d.position().y, c.standsAt.y, 1e-4);
        EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
    }
}

TEST(FloorTrigger, FeetThatShrinkOffAStairOnReleaseStandOnTheFloorStillUnderThem) {
    // A stair step (level 55, x 1.4..3.4, top at y -0.2) beside a floor (level 2, top at
    // y 0.1); both are deep. Held (scale 1.3) at x 0.98 her wider feet reach the step's
    // edge; let go, they shrink back to x 0.63..1.33 and leave the step, still in the floor.
    DollHouse house;
    for (auto [level, at, width] :
         {std::tuple{2, Vec2{0, 0}, 10.0f}, {55, Vec2{2.4f, -0.3f}, 2.0f}}) {
        auto* box = house.floor(level, at, Kind::Both, 10, width).get<BoxCollider2D>();
        box->size = {width, 2};
        box->offset = {0, -0.9f};
    }
    Doll d = house.doll({20, 20});
    house.holdAt(d, {-2, 0.95f});    // the floor alone
    // Her feet are 0.91 wide while held and reach from x 0.525 to 1.435, over the step's edge at
    // 1.4. The step is entered last and would win, if the shrinking on release did not take her
    // off it.
    house.holdAt(d, {0.98f, 0.95f}); // the step too, entered last
    d->OnTouchEnded();
    house.frames(60);
    EXPECT_EQ(d.layer(), "Floor02");
    // Standing by the step's height would put her at -0.3 + 0.9 = 0.6. 0.9 shows that she took the
    // height of the floor along with its band.
    EXPECT_NEAR(d.position().y, 0.9f, 1e-4) << "she stands on the floor, not in mid-air";
    EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
    EXPECT_FALSE(d->isOnStaircase);
}

TEST(FloorMask, EachContactEndClearsTheFlag) {
    DollHouse house;
    // The mask's top edge at y 0. A doll at y 0.95 has its body just above it and its feet
    // still inside.
    SceneObject& mask = house.floorMask({0, -2}, {6, 4});
    Doll d = house.doll({0, -1});
    d.body->bodyType = BodyType::Kinematic;
    house.frames(2);
    EXPECT_TRUE(d->isOverFloorMask);
    // She has not been picked up, so her scale is 1: the body's lower edge is at 0.05, just above
    // the mask, and the feet span -0.05 to 0.15, still across its edge. One of her colliders
    // leaves while another stays.
    d.root->setPosition({0, 0.95f, 0});
    house.frames(2);
    const Collider2D& area = *mask.get<BoxCollider2D>();
    // The two contacts are checked on the physics world directly, so a change in the doll's
    // measurements breaks the set-up here and is not mistaken for a change in the flag.
    ASSERT_TRUE(house.world.physics().touching(*d.feet, area));
    ASSERT_FALSE(house.world.physics().touching(*d.collider, area));
    EXPECT_FALSE(d->isOverFloorMask) << "the body left first: the doll counts as outside";
}

TEST(FloorMask, CollidersWithoutADollAreIgnored) {
    DollHouse house;
    house.floorMask({0, 0}, {6, 6});
    Doll d = house.doll({0, 0});
    d.body->bodyType = BodyType::Kinematic;
    house.frames(2);
    ASSERT_TRUE(d->isOverFloorMask);
    // A plain prop falls through the mask: in and out again, the doll stays flagged.
    SceneObject& prop = house.world.createObject("Prop");
    prop.setLayer(17);
    // The prop starts inside the mask, which spans y -3 to 3, and falls out through the bottom. So
    // the mask sees one contact begin and one end from an object that has no doll.
    prop.setPosition({2, 2.5f, 0});
    prop.add<Rigidbody2D>();
    prop.add<BoxCollider2D>().size = {0.5f, 0.5f};
    house.world.activate(prop);
    house.frames(90);
    ASSERT_LT(prop.position().y, -4.0f);
    EXPECT_TRUE(d->isOverFloorMask);
}

// ---- Chairs and beds ----------------------------------------------------------------------

namespace {

// A doll with the parts furniture looks at: her seat point, body and blanket.
Doll furnishedDoll(DollHouse& house, Vec2 at, int dollID) {
    // Adds the links that chairs and beds read, through the hook so that they are there before she
    // is activated. The seat point is a bare object without a collider, and the blanket starts
    // hidden, as it should be for a doll who is awake.
    return house.doll(at, [&](Doll& d) {
        d->dollID = dollID;
        d->dollsArse.reset(&house.world.createObject("Seat", d.root));
        SceneObject& blanket = house.world.createObject("Blanket", d.root);
        blanket.add<SpriteRenderer>();
        blanket.setActive(false);
        d->myBlanket.reset(&blanket);
        d->myBody.reset(d.torso);
    });
}

SceneObject& seat(DollHouse& house, Vec2 at, const char* customLayer = nullptr) {
    SceneObject& o = house.box("Chair", at, {1.2f, 1.6f}, 0, "Chair");
    auto& s = o.add<ENV_Seat>();
    // The place to sit is given in world coordinates, 0.3 above the middle of the chair. Moving
    // the object afterwards would leave it behind.
    s.seatPosition = {at.x, at.y + 0.3f};
    if (customLayer) {
        s.CustomLayer = true;
        s.CustomLayerName = customLayer;
    }
    house.world.activate(o);
    return o;
}

SceneObject& bed(DollHouse& house, Vec2 at, int number, ENV_Bed::blanketColour colour,
                 ENV_Bed::bedDirection direction) {
    SceneObject& o = house.box("Bed", at, {3, 1.6f}, 0, "Bed");
    auto& b = o.add<ENV_Bed>();
    b.bedNumber = number;
    b.bedPosition = {at.x, at.y + 0.2f};
    // An order of 7 is easy to recognise later: a sleeping doll has to take the bed's own order
    // instead of the running count that floors give out.
    b.OrderInBed = 7;
    b.thisBlanketColour = colour;
    b.thisBedDirection = direction;
    house.world.activate(o);
    return o;
}

// Tests that read the bed table create it before the bed and the doll, so it exists by the time
// one of them looks for it. Those that do not read it can do without.
PERSISTENCE& registry(DollHouse& house) {
    SceneObject& o = house.world.createObject("PERSISTENCE");
    auto& r = o.add<PERSISTENCE>();
    house.world.activate(o);
    return r;
}

} // namespace

TEST(DollFurniture, ASeatTakesTheFirstDollAndRefusesAnother) {
    struct Case {
        const char* name;
        const char* customLayer = nullptr;
        bool takenByAnother = false;
        bool seated = true;
        const char* layer = "Furniture";
    };
    const Case cases[] = {
        {.name = "a free chair"},
        {.name = "a sofa with a layer of its own", .customLayer = "Selected", .layer = "Selected"},
        {.name = "a chair another doll sits on", .takenByAnother = true, .seated = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        SceneObject& chair = seat(house, {0, 0}, c.customLayer);
        auto& s = *chair.get<ENV_Seat>();
        Doll other = furnishedDoll(house, {20, 0}, 1);
        if (c.takenByAnother) {
            // The seat is marked by hand, with the same two fields that sitting down would set.
            // The other doll does not have to be on the chair; being the one it names is enough.
            s.isOccupied = true;
            s.dollInChair = other->dollsArse;
        }
        Doll d = furnishedDoll(house, {10, 0}, 0);
        house.holdAt(d, {0, 0.2f});
        d->OnTouchEnded();
        EXPECT_EQ(s.isOccupied, true);
        EXPECT_EQ(s.dollInChair.get(), c.seated ? d->dollsArse.get() : other->dollsArse.get());
        if (c.seated) {
            EXPECT_EQ(d.layer(), c.layer);
            // The height is the seat position, not the height she was let go at, and the depth is
            // -10.
            EXPECT_EQ(d.position(), Vec3(0, 0.3f, -10));
            EXPECT_EQ(d.body->bodyType, BodyType::Kinematic);
            EXPECT_EQ(d.keeper->lastSortingLayer, c.layer);
        } else {
            EXPECT_NE(d.layer(), "Furniture");
        }
    }
}

TEST(DollFurniture, ABedTakesAFreeDollUnderItsBlanketAndWakesHerWhenPickedUp) {
    using C = ENV_Bed::blanketColour;
    using B = ENV_Bed::bedDirection;
    struct Case {
        const char* name;
        C colour;
        B direction;
        const char* sprite;
        float rotation;
    };
    const Case cases[] = {
        {"red, left", C::red, B::left, "blanket_red", 90},
        {"green, right", C::green, B::right, "blanket_green", -90},
        {"purple, left", C::purple, B::left, "blanket_purple", 90},
        {"blue, right", C::blue, B::right, "blanket_blue", -90},
        {"light blue, left", C::lightBlue, B::left, "blanket_lightblue", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        PERSISTENCE& reg = registry(house);
        SceneObject& b = bed(house, {0, 0}, 3, c.colour, c.direction);
        // ID 2 can be told from an empty entry in the bed table, which reads 0.
        Doll d = furnishedDoll(house, {10, 0}, 2);
        house.holdAt(d, {0, 0.5f});
        d->OnTouchEnded();
        house.frames(20); // the 0.2 s slide
        auto* blanket = d->myBlanket->get<SpriteRenderer>();
        EXPECT_TRUE(d->dollIsSleeping);
        EXPECT_NEAR(d.root->rotation(), c.rotation, 1e-3f);
        EXPECT_EQ(d.position(), Vec3(0, 0.2f, -10));
        EXPECT_EQ(d.layer(), "HiddenDoll");
        EXPECT_EQ(d->mySortingGroup->sortingOrder, 7);
        EXPECT_TRUE(d->myBlanket->activeSelf());
        EXPECT_EQ(blanket->sprite, c.sprite);
        EXPECT_EQ(blanket->flipY, c.direction == B::right);
        EXPECT_FALSE(d.torso->object().activeSelf());
        EXPECT_TRUE(b.get<ENV_Bed>()->isOccupied);
        EXPECT_TRUE(reg.isOccupiedBed03);
        EXPECT_EQ(reg.dollInBed03, 2);
        EXPECT_EQ(reg.transformBed03.get(), &b);

        // Waking is complete within this call: no frame passes before the checks, so rotation,
        // blanket, body, bed and table all have to be put back right away and not by a timed move.
        d->OnTouchBegan(); // picked up: awake, the bed free
        EXPECT_FALSE(d->dollIsSleeping);
        EXPECT_NEAR(d.root->rotation(), 0, 1e-3f);
        EXPECT_FALSE(d->myBlanket->activeSelf());
        EXPECT_TRUE(d.torso->object().activeSelf());
        EXPECT_FALSE(b.get<ENV_Bed>()->isOccupied);
        EXPECT_FALSE(reg.isOccupiedBed03);
        EXPECT_EQ(reg.dollInBed03, 0);
    }
}

// A load that stows a sleeping doll wakes her in the drawer, upright from either bed side,
// and leaves the bed and the bed table as they were.
TEST(DollFurniture, ADollStowedAsleepWakesInTheDrawerAndHerBedIsNotTold) {
    for (auto direction : {ENV_Bed::bedDirection::left, ENV_Bed::bedDirection::right}) {
        SCOPED_TRACE(direction == ENV_Bed::bedDirection::left ? "left" : "right");
        DollHouse house;
        PERSISTENCE& reg = registry(house);
        SceneObject& b = bed(house, {0, 0}, 3, ENV_Bed::blanketColour::red, direction);
        Doll d = furnishedDoll(house, {10, 0}, 2);
        house.holdAt(d, {0, 0.5f});
        d->OnTouchEnded();
        house.frames(20);
        ASSERT_TRUE(d->dollIsSleeping);
        // This is the way a load puts a doll into the drawer. It wakes her just as a finger does,
        // but with one difference, checked at the end: the bed and its table entry still name her.
        d->DollInCDOnSceneChange();
        EXPECT_FALSE(d->dollIsSleeping);
        EXPECT_NEAR(d.root->rotation(), 0, 1e-3f);
        EXPECT_FALSE(d->myBlanket->activeSelf());
        EXPECT_TRUE(d.torso->object().activeSelf());
        EXPECT_TRUE(b.get<ENV_Bed>()->isOccupied);
        EXPECT_EQ(reg.dollInBed03, 2);
    }
}

// The seated doll is known by her seat point, which has no collider: the chair is free again
// when her body leaves it, so the next doll can sit there.
TEST(DollFurniture, AChairIsFreeAgainWhenItsDollIsCarriedOff) {
    DollHouse house;
    SceneObject& chair = seat(house, {0, 0});
    auto& s = *chair.get<ENV_Seat>();
    Doll mimi = furnishedDoll(house, {10, 0}, 0);
    house.holdAt(mimi, {0, 0.2f});
    mimi->OnTouchEnded();
    ASSERT_TRUE(s.isOccupied);
    house.holdAt(mimi, {20, 0});
    mimi->OnTouchEnded();
    house.frames(2);
    EXPECT_FALSE(s.isOccupied);
    Doll pip = furnishedDoll(house, {30, 0}, 1);
    house.holdAt(pip, {0, 0.2f});
    pip->OnTouchEnded();
    EXPECT_EQ(s.dollInChair.get(), pip->dollsArse.get());
}

// After a load a seated doll is back on the new scene's chair, which starts free: the chair
// is marked hers when she comes into it, and refuses the next doll.
TEST(DollFurniture, AChairMadeUnderASeatedDollIsHers) {
    DollHouse house;
    seat(house, {0, 0});
    Doll mimi = furnishedDoll(house, {10, 0}, 0);
    house.holdAt(mimi, {0, 0.2f});
    mimi->OnTouchEnded();
    house.frames(2);
    // The new chair is placed around a doll who is already sitting, while the first one is still
    // there. No release happens, so only the contact that begins in the next frames can tell the
    // chair that it is taken.
    SceneObject& fresh = seat(house, {0, 0}); // the chair of the scene just loaded
    house.frames(2);
    EXPECT_TRUE(fresh.get<ENV_Seat>()->isOccupied);
    EXPECT_EQ(fresh.get<ENV_Seat>()->dollInChair.get(), mimi->dollsArse.get());
}

// A load in the middle of the slide into bed: she is in the bed at once, and the slide does
// not go on moving her wherever the load puts her next.
TEST(DollFurniture, ALoadDuringTheSlideIntoBedEndsItInTheBed) {
    DollHouse house;
    bed(house, {0, 0}, 3, ENV_Bed::blanketColour::red, ENV_Bed::bedDirection::left);
    Doll d = furnishedDoll(house, {10, 0}, 2);
    house.holdAt(d, {0, 0.5f});
    d->OnTouchEnded();
    // 3 frames are 0.05 s of the 0.2 s slide, so she is neither at the start nor at the end when
    // the load comes.
    house.frames(3);
    ASSERT_FALSE(d->dollIsSleeping) << "the slide is still under way";
    d->endTimedMovesForLoad();
    EXPECT_TRUE(d->dollIsSleeping);
    EXPECT_EQ(d.position(), Vec3(0, 0.2f, -10));
    EXPECT_NEAR(d.root->rotation(), 90, 1e-3f);
    d.root->setPosition({5, 5, -10}); // where a load puts her
    // More than the whole length of a slide passes here. If ending the move had only jumped to the
    // end without stopping it, she would be pulled back from (5, 5) towards the bed.
    house.frames(20);
    EXPECT_EQ(d.position(), Vec3(5, 5, -10));
}

TEST(DollFurniture, AnOccupiedBedRefusesADoll) {
    DollHouse house;
    PERSISTENCE& reg = registry(house);
    SceneObject& b =
        bed(house, {0, 0}, 1, ENV_Bed::blanketColour::red, ENV_Bed::bedDirection::left);
    Doll sleeper = furnishedDoll(house, {10, 0}, 4);
    house.holdAt(sleeper, {0, 0.5f});
    sleeper->OnTouchEnded();
    house.frames(20);
    Doll d = furnishedDoll(house, {20, 0}, 0);
    // Half a unit beside the sleeper is still over the bed, so she does ask for it and is refused
    // by its occupant, not missed by its trigger.
    house.holdAt(d, {0.5f, 0.5f});
    d->OnTouchEnded();
    house.frames(20);
    EXPECT_FALSE(d->dollIsSleeping);
    EXPECT_TRUE(sleeper->dollIsSleeping);
    EXPECT_EQ(b.get<ENV_Bed>()->dollInBed.get(), sleeper->dollsArse.get());
    EXPECT_EQ(reg.dollInBed01, 4);
}

// A slide into bed that never ends in the bed (a flight into the drawer or a push out of it
// takes over, or a finger lifts her on the way) leaves the bed free, in the bed table too:
// the next doll let go over it is laid in.
TEST(DollFurniture, ABedASlideNeverReachedIsFreeForTheNextDoll) {
    enum class Cut { FlightIntoTheDrawer, PushOutOfTheDrawer, LiftedOnTheWay };
    struct Case {
        const char* name;
        Cut cut;
    };
    const Case cases[] = {
        {"let go over the bed and the drawer: she flies into her slot", Cut::FlightIntoTheDrawer},
        {"a shop doll let go over the bed and the drawer is pushed out", Cut::PushOutOfTheDrawer},
        {"lifted by a finger during the slide", Cut::LiftedOnTheWay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        PERSISTENCE& reg = registry(house);
        Drawer drawer(house); // its panel reaches up to y -8
        // The bed straddles the drawer's top edge: a doll let go low over it is over both.
        auto& b = *bed(house, {3, -8}, 3, ENV_Bed::blanketColour::red, ENV_Bed::bedDirection::left)
                       .get<ENV_Bed>();
        // She is built by the drawer's hook and not by furnishedDoll, since doll() takes a single
        // hook. She gets the ID and seat point that the bed needs to reserve a place; the blanket
        // is left out, as she does not get as far as falling asleep.
        Doll first = house.doll({20, 20}, drawer.owns(true, [&](Doll& d) {
            d->dollID = 2;
            d->dollsArse.reset(&house.world.createObject("Seat", d.root));
            d->isShopDoll = c.cut == Cut::PushOutOfTheDrawer;
        }));
        if (c.cut == Cut::LiftedOnTheWay) {
            // Held at y -6.5 her body reaches down to -7.67: below the bed's top at -7.2 but above
            // the drawer's at -8. At -9, in the other cases, she is over both, and the drawer's
            // move takes the place of the slide.
            house.holdAt(first, {3, -6.5f}); // over the bed only
            first->OnTouchEnded();
            house.frames(3);
            ASSERT_TRUE(first->isSlidingIntoBed());
            house.holdAt(first, {20, 20});
        } else {
            house.holdAt(first, {3, -9});
            ASSERT_TRUE(first->overCharacterDrawer);
            first->OnTouchEnded();
            house.frames(40);
            ASSERT_FALSE(first->isSlidingIntoBed());
        }
        EXPECT_FALSE(first->dollIsSleeping);
        EXPECT_FALSE(b.isOccupied);
        EXPECT_EQ(b.dollInBed.get(), nullptr);
        EXPECT_FALSE(reg.isOccupiedBed03);
        // Bed 0 stands for none, so this asks the table from the doll's side, where the line
        // before asked from the bed's side.
        EXPECT_EQ(reg.bedOfDoll(2), 0);

        Doll next = furnishedDoll(house, {30, 20}, 4);
        house.holdAt(next, {3, -6.5f});
        next->OnTouchEnded();
        house.frames(20);
        EXPECT_TRUE(next->dollIsSleeping);
        EXPECT_EQ(b.dollInBed.get(), next->dollsArse.get());
        EXPECT_EQ(reg.dollInBed03, 4);
    }
}

TEST(DollFurniture, ABadBedNumberIsLoggedAndWritesNothing) {
    DollHouse house;
    PERSISTENCE& reg = registry(house);
    bed(house, {0, 0}, 9, ENV_Bed::blanketColour::red, ENV_Bed::bedDirection::left);
    Doll d = furnishedDoll(house, {10, 0}, 2);
    house.holdAt(d, {0, 0.5f});
    d->OnTouchEnded();
    // Both sides meet the number 9 and log it separately: the doll's controller when it lays her
    // down, and the bed when it links up with her. The table lookup then still finds no bed for
    // her.
    EXPECT_TRUE(house.world.log().contains("Problem inside Doll_Controller > PutDollToBed"));
    EXPECT_TRUE(house.world.log().contains("Problem inside ENV_Bed > ReconnectDollWithBed"));
    EXPECT_EQ(reg.bedOfDoll(2), 0);
}

// Asleep, her eyes are shut and stay shut (the head's animation stops), and her face and
// head know which way the bed lies; awake again, by a finger or by the drawer, her eyes
// open and blink once more.
TEST(DollFurniture, ASleepingDollShutsHerEyesAndHerFaceAndHeadKnowTheBedsWay) {
    using B = ENV_Bed::bedDirection;
    enum class Sleep { SlidIn, PutBackAfterALoad };
    enum class Wake { PickedUp, Stowed };
    struct Case {
        const char* name;
        B direction;
        Sleep sleep = Sleep::SlidIn;
        Wake wake = Wake::PickedUp;
    };
    const Case cases[] = {
        {.name = "slid into a left bed, picked up", .direction = B::left},
        {.name = "slid into a right bed, stowed", .direction = B::right, .wake = Wake::Stowed},
        {.name = "back in a right bed after a load, stowed",
         .direction = B::right,
         .sleep = Sleep::PutBackAfterALoad,
         .wake = Wake::Stowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DollHouse house;
        registry(house);
        bed(house, {0, 0}, 3, ENV_Bed::blanketColour::blue, c.direction);
        Doll d = furnishedDoll(house, {10, 0}, 2);
        SceneObject& headObject = house.world.createObject("Head", d.root);
        auto& animator = headObject.add<Animator>();
        auto& head = headObject.add<Doll_Head>();
        SceneObject& faceObject = house.world.createObject("Face", &headObject);
        auto& eyes = faceObject.add<SpriteRenderer>();
        eyes.sprite = "eyes_open";
        auto& face = faceObject.add<Doll_Face>();
        head.myAnimator.reset(&animator);
        // Both eyes share one renderer, so a single sprite tells whether the eyes are open or
        // shut.
        head.leftEye.reset(&eyes);
        head.rightEye.reset(&eyes);
        head.closedEyeSprite = "eyes_closed";
        head.openEyeSprite = "eyes_open";
        d->myHead.reset(&head);
        d->myFace.reset(&face);
        // The root has been activated by furnishedDoll already, so the head added afterwards needs
        // an activation of its own.
        house.world.activate(headObject);
        if (c.sleep == Sleep::SlidIn) {
            house.holdAt(d, {0, 0.5f});
            d->OnTouchEnded();
            house.frames(20);
        } else {
            // After a load there is no finger and no slide: the direction is handed over in this
            // field, and ResetDollInBed lays her down at once, without any frames. Head and face
            // must end up in the same state as after a slide.
            d->newBedDirection = c.direction;
            d->ResetDollInBed();
        }
        ASSERT_TRUE(d->dollIsSleeping);
        EXPECT_EQ(eyes.sprite, "eyes_closed");
        EXPECT_FALSE(animator.enabled()) << "no blinking in bed";
        EXPECT_TRUE(head.dollIsSleeping);
        EXPECT_TRUE(face.dollIsSleeping);
        EXPECT_EQ(head.directionDollIsSleeping, c.direction);
        EXPECT_EQ(face.directionDollIsSleeping, c.direction);

        if (c.wake == Wake::PickedUp)
            d->OnTouchBegan();
        else
            d->DollInCDOnSceneChange();
        EXPECT_FALSE(d->dollIsSleeping);
        EXPECT_EQ(eyes.sprite, "eyes_open");
        EXPECT_TRUE(animator.enabled());
        EXPECT_FALSE(head.dollIsSleeping);
        EXPECT_FALSE(face.dollIsSleeping);
    }
}
