// The touch controller, frame by frame: what a beginning touch picks, how held dolls and
// props follow their fingers within the screen limits, how the background pan keeps the
// grabbed point under the finger, when fixtures get their tap, and what stops a touch.
#include "core/Media.h"
#include "core/Ui.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Foot.h"
#include "fixtures/ENV_FloorCollider.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "input/Tap_Controller.h"
#include "props/Prop_Controller.h"
#include "tests/ShippedHouse.h"
#include "tools/Session.h"
#include "ui/UI_CharacterDrawer_Slot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace paw;

namespace {

// Drives the touch controller with hand-made touches and checks what the fingers hold, where held
// things and the camera end up, and when sounds and taps happen. A test builds a TouchHouse, adds
// objects to it, then passes one list of touches per frame; the order within a list matters, since
// touches are handled in turn. World points become screen pixels through the camera as it stands
// when the touch is built, so a touch built before a pan and one built after it differ for the
// same point. The last pan test uses the shipped house instead, because its limits come from the
// loaded scenes.
constexpr float kFrame = 1.0f / 60.0f;
constexpr TouchPhase Began = TouchPhase::Began, Moved = TouchPhase::Moved,
                     Stationary = TouchPhase::Stationary, Ended = TouchPhase::Ended,
                     Canceled = TouchPhase::Canceled;

// A house with a main camera (orthographic size 7) and the touch controller, in which each
// case puts the few things its fingers touch. Scene 1's limits: x -20..20 for held things,
// camera 4:3 limits -15.4 / 66.6.
struct TouchHouse {
    World world;
    SceneObject* camera = nullptr;
    Camera_Controller* cameraController = nullptr;
    Input_Controller* input = nullptr;

    // The limits are filled in before each object is activated, because the controllers work out
    // their narrowed limits from the 4:3 values while starting. The edge limit test depends on
    // this: its last case expects the values left from that start.
    explicit TouchHouse(Vec2 resolution = {1280, 720}) {
        registerAllTypes();
        world.setResolution(resolution);
        world.sortingLayers().setLayers(
            {"Default", "Floor01", "Floor02", "CharacterDrawer", "Selected"});
        // With orthographic size 7 the view is 14 units high, so at 1280x720 one unit is about
        // 51.4 pixels and the view is about 24.9 units wide.
        camera = &world.createObject("Main Camera");
        camera->setTag("MainCamera");
        camera->setPosition({0, 0, -100});
        camera->add<Camera>();
        cameraController = &camera->add<Camera_Controller>();
        cameraController->LeftEdgeBoundary4x3 = -15.4f;
        cameraController->RightEdgeBoundary4x3 = 66.6f;
        world.activate(*camera);
        SceneObject& ui = world.createObject("UI Manager");
        input = &ui.add<Input_Controller>();
        // These bounds are world positions for held things, apart from the camera's edge limits
        // below. The lower bound yScreenMin is not set here; the drag test checks the value the
        // controller gives it.
        input->xScreenMin = -20;
        input->xScreenMax = 20;
        input->yScreenMax = 6.5f;
        input->LeftEdgeBoundary4x3 = -15.4f;
        input->RightEdgeBoundary4x3 = 66.6f;
        world.activate(ui);
    }

    // A doll as the templates build one: root on layer 12 with body, collider, sorting group
    // and sound; feet that sense floors; a body that learns where it stands.
    Doll_Controller& addDoll(Vec2 at, const std::function<void(Doll_Controller&)>& before = {}) {
        SceneObject& root = world.createObject("Doll");
        root.setLayer(Input_Controller::kDollLayer);
        root.setPosition({at.x, at.y, 0});
        auto& body = root.add<Rigidbody2D>();
        auto& box = root.add<BoxCollider2D>();
        // The box reaches from 0.9 below the root to 1.3 above it, so its lower edge is level with
        // the middle of the feet. A finger must begin inside these bounds to pick the doll.
        box.size = {1.1f, 2.2f};
        box.offset = {0, 0.2f};
        root.add<SortingGroup>().setSortingLayerName("Floor01");
        root.add<AudioSource>();
        auto& doll = root.add<Doll_Controller>();
        doll.myRigidbody2D.reset(&body);
        doll.myCollider2D.reset(&box);
        world.createObject("Body", &root).add<Doll_Body>();
        SceneObject& feet = world.createObject("Feet", &root);
        feet.setLocalPosition({0, -0.9f, 0});
        auto& sensor = feet.add<BoxCollider2D>();
        sensor.isTrigger = true;
        sensor.size = {0.7f, 0.2f};
        feet.add<Doll_Foot>();
        doll.myFeet.reset(&feet);
        // The hook runs before activation, so whatever a case changes on the doll is already in
        // place when its components start.
        if (before) before(doll);
        world.activate(root);
        return doll;
    }

    Prop_Controller& addProp(Vec2 at) {
        SceneObject& o = world.createObject("Prop");
        o.setLayer(Input_Controller::kPropLayer);
        // Props start at z -20 and dolls at 0, yet both must be at -3 while held, which the drag
        // test checks.
        o.setPosition({at.x, at.y, -20});
        // A kinematic body is not pulled down by gravity, so the prop waits where the case put it.
        o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        o.add<BoxCollider2D>().size = {1, 1};
        auto& prop = o.add<Prop_Controller>();
        world.activate(o);
        return prop;
    }

    Tap_Controller& addFixture(Vec2 at) {
        SceneObject& o = world.createObject("Lamp");
        o.setLayer(Input_Controller::kFixtureLayer);
        o.setPosition({at.x, at.y, 0});
        o.add<BoxCollider2D>().size = {1, 1};
        auto& tap = o.add<Tap_Controller>();
        world.activate(o);
        return tap;
    }

    SceneObject& addPanBackground() {
        // Large enough to lie under any point the tests touch, so a finger that meets nothing else
        // lands on it. It stands at z 0 like the dolls, so depth is not what makes a doll win over
        // it.
        return addBox("Pan Background", Input_Controller::kPanLayer, {0, 0}, {400, 100});
    }

    SceneObject& addBox(std::string name, int layer, Vec2 at, Vec2 size, bool trigger = false) {
        SceneObject& o = world.createObject(std::move(name));
        o.setLayer(layer);
        o.setPosition({at.x, at.y, 0});
        auto& box = o.add<BoxCollider2D>();
        box.size = size;
        box.isTrigger = trigger;
        world.activate(o);
        return o;
    }

    SceneObject& addFloor(int level, Vec2 at) {
        SceneObject& o = addBox("Floor", 10, at, {40, 0.6f}, true);
        // The trigger reaches from 0.5 below the object to 0.1 above it. A doll at rest has its
        // root 0.9 above the floor object's own y, which puts the middle of its feet level with
        // that y.
        o.get<BoxCollider2D>()->offset = {0, -0.2f};
        o.add<ENV_FloorCollider>().floorColliderLevel = level;
        return o;
    }

    // A finger at a world point, through the main camera as it is now.
    Touch touch(int finger, TouchPhase phase, Vec2 at) const {
        // With the camera at x 0 and 1280x720, world x 3 becomes pixel 640 + 3 * 51.43 = 794.3.
        // The touch keeps that pixel if the camera moves later, so build touches before or after a
        // pan on purpose.
        Vec3 s = world.worldToScreen({at.x, at.y, 0});
        return {finger, phase, {s.x, s.y}};
    }
    Vec2 underFinger(const Touch& t) const {
        Vec3 w = world.screenToWorld({t.position.x, t.position.y, 0});
        return {w.x, w.y};
    }

    void frame(std::vector<Touch> touches = {}) {
        // The touches are set before the step that handles them. Calling this with no list clears
        // the touches of the frame before, which lets a test wait while things fall or settle.
        world.setTouches(std::move(touches));
        world.step(kFrame);
    }

    // The finger id is used directly as an index, so pass only ids the controller tracks; the test
    // with ids from 10 up looks at the doll instead.
    SceneObject* held(int finger) const { return input->touchedObjects[finger].get(); }
};

// Picking up and letting go play one sound each, so a whole drag with one finger counts 2. This
// shows a second pick or a lost let-go that the selected flag alone would hide.
uint64_t plays(const Doll_Controller& d) {
    return d.object().get<AudioSource>()->playCount();
}

} // namespace

// ---- Camera limits -------------------------------------------------------------------------

TEST(TouchController, EdgeLimitsNarrowWithTheScreenShape) {
    // The inset goes up in steps with width divided by height: 0 up to 1.4, 2 up to 1.6, 3 up to
    // 1.8, and 5 beyond. Each upper edge belongs to the lower step, hence the pairs of exact and
    // slightly larger shapes.
    struct Case {
        const char* name;
        Vec2 resolution;
        float inset; // how far each 4:3 limit moves inwards
    };
    // Each case starts from a 2:1 screen (inset 5), so a case that keeps the old limits shows.
    const Case cases[] = {
        {"4:3", {1024, 768}, 0},
        {"exactly 1.4", {1400, 1000}, 0},
        {"just over 1.4", {1401, 1000}, 2},
        {"exactly 1.6", {1600, 1000}, 2},
        {"16:9", {1280, 720}, 3},
        {"exactly 1.8", {1800, 1000}, 3},
        {"2:1", {2000, 1000}, 5},
        {"not a number leaves the limits", {0, 0}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house({2000, 1000});
        // The shape changes after the house has started, so the limits must be worked out again by
        // the two calls below. A size of 0 by 0 gives 0 / 0, which fits no step, and the inset of
        // 5 stays: -15.4 + 5 = -10.4.
        house.world.setResolution(c.resolution);
        house.input->CalculateEdgeBoundaries();
        house.cameraController->CalculateEdgeBoundaries();
        EXPECT_FLOAT_EQ(house.input->LeftEdgeBoundary, -15.4f + c.inset);
        EXPECT_FLOAT_EQ(house.input->RightEdgeBoundary, 66.6f - c.inset);
        // The camera controller keeps its edge-scroll limits by the same table.
        EXPECT_FLOAT_EQ(house.cameraController->leftScreenLimit, -15.4f + c.inset);
        EXPECT_FLOAT_EQ(house.cameraController->rightScreenLimit, 66.6f - c.inset);
    }
}

// ---- Picking ----------------------------------------------------------------------------------

TEST(TouchController, BeginningTouchPicksByPhysicsLayer) {
    // The last three kinds leave the finger without anything to hold; the others name the object
    // that must be held.
    enum class Under {
        Doll,
        Prop,
        Fixture,
        Pan,
        DollOnPan,
        DollInFloor,
        FloorOnly,
        ArmOnly,
        Nothing
    };
    struct Case {
        const char* name;
        Under under;
        bool picked;
    };
    const Case cases[] = {
        {"doll", Under::Doll, true},
        {"prop", Under::Prop, true},
        {"fixture", Under::Fixture, true},
        {"pan background", Under::Pan, true},
        {"a doll in front of the background wins", Under::DollOnPan, true},
        {"a floor trigger never hides the doll", Under::DollInFloor, true},
        {"floor trigger alone is not routed", Under::FloorOnly, false},
        {"doll arm alone is not routed", Under::ArmOnly, false},
        {"nothing under the finger", Under::Nothing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        SceneObject* expected = nullptr;
        switch (c.under) {
        case Under::Doll:
            expected = &house.addDoll({0, 0}).object();
            break;
        case Under::Prop:
            expected = &house.addProp({0, 0}).object();
            break;
        case Under::Fixture:
            expected = &house.addFixture({0, 0}).object();
            break;
        case Under::Pan:
            expected = &house.addPanBackground();
            break;
        case Under::DollOnPan:
            house.addPanBackground();
            expected = &house.addDoll({0, 0}).object();
            break;
        case Under::DollInFloor:
            expected = &house.addDoll({0, 0}).object();
            // The floor's box is centred at y 0.1 and reaches from -0.2 to 0.4, so it covers the
            // touched point together with the doll.
            house.addFloor(2, {0, 0.3f});
            break;
        case Under::FloorOnly:
            house.addFloor(2, {0, 0.3f});
            break;
        case Under::ArmOnly:
            house.addBox("Arm", 15, {0, 0}, {0.4f, 0.4f}, true);
            break;
        case Under::Nothing:
            // A doll is present but its box starts at x 7.45, so the case shows that a touch does
            // not reach for the nearest doll.
            house.addDoll({8, 0});
            break;
        }
        house.frame({house.touch(0, Began, {0, 0})});
        // Where nothing is to be picked the slot must be empty, even if objects stand in the
        // house.
        EXPECT_EQ(house.held(0), c.picked ? expected : nullptr);
    }
}

TEST(TouchController, FingerIdsFromTenUpAreIgnored) {
    struct Case {
        int finger;
        bool picked;
    };
    // 9 and 10 are the two sides of the limit, and 17 lies well past it.
    for (Case c : {Case{0, true}, Case{9, true}, Case{10, false}, Case{17, false}}) {
        SCOPED_TRACE(c.finger);
        TouchHouse house;
        Doll_Controller& doll = house.addDoll({0, 0});
        house.frame({house.touch(c.finger, Began, {0, 0})});
        EXPECT_EQ(doll.isSelected, c.picked);
        house.frame({house.touch(c.finger, Moved, {3, 1})});
        // The doll was grabbed at its root, so it lands exactly on the finger. For an ignored
        // finger all three phases must pass without effect, not just the first.
        EXPECT_EQ(doll.object().position().x, c.picked ? 3.0f : 0.0f);
        house.frame({house.touch(c.finger, Ended, {3, 1})});
        EXPECT_FALSE(doll.isSelected);
        EXPECT_EQ(plays(doll), c.picked ? 2u : 0u);
    }
}

// ---- Dragging ---------------------------------------------------------------------------------

TEST(TouchController, HeldThingsStayInsideTheScreenLimits) {
    enum class Held { Doll, TrolleyDoll, Prop };
    // An open drawer lowers the bottom stop by the same 5.2 units as the camera: -6.5 becomes
    // -11.7, and the trolley's -4.5 becomes -9.7. The side and top limits are fixed in the world,
    // so with the camera at x 15 a finger at 30 still leaves the doll at 20.
    struct Case {
        const char* name;
        Held held;
        bool drawerOpen;
        Vec2 camera; // where the camera stands while the finger drags
        Vec2 finger; // world point the finger moves to
        Vec2 expected;
    };
    const Case cases[] = {
        {"doll follows inside the limits", Held::Doll, false, {0, 0}, {3, -2}, {3, -2}},
        {"doll stops at -6.5", Held::Doll, false, {0, 0}, {3, -20}, {3, -6.5f}},
        {"trolley doll stops at -4.5", Held::TrolleyDoll, false, {0, 0}, {3, -20}, {3, -4.5f}},
        {"prop stops at -6.5", Held::Prop, false, {0, 0}, {3, -20}, {3, -6.5f}},
        {"prop rides one unit above the finger", Held::Prop, false, {0, 0}, {2, 1}, {2, 2}},
        {"drawer open: doll goes down to -11.7",
         Held::Doll,
         true,
         {0, -5.2f},
         {3, -20},
         {3, -11.7f}},
        {"drawer open: trolley doll to -9.7",
         Held::TrolleyDoll,
         true,
         {0, -5.2f},
         {3, -20},
         {3, -9.7f}},
        {"drawer open: prop to -11.7", Held::Prop, true, {0, -5.2f}, {3, -20}, {3, -11.7f}},
        {"drawer open: inside the lowered band", Held::Doll, true, {0, -5.2f}, {1, -10}, {1, -10}},
        {"limits do not follow the camera", Held::Doll, false, {15, 0}, {30, 10}, {20, 6.5f}},
        {"left limit", Held::Doll, false, {-10, 0}, {-30, 0}, {-20, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        house.camera->setPosition({c.camera.x, c.camera.y, -100});
        // The flag is set directly and the camera is placed by hand, so no drawer has to be opened
        // to reach this state.
        house.input->drawerOpen = c.drawerOpen;
        SceneObject* held = nullptr;
        Vec2 grab{0, 0};
        if (c.held == Held::Prop) {
            held = &house.addProp({0, 0}).object();
            // Grabbed off centre on purpose: a prop does not keep its grip as a doll does. With
            // the finger at y 1 it goes to 1 + 1 = 2 wherever it was grabbed.
            grab = {0, -0.45f}; // its bottom edge
        } else {
            Doll_Controller& doll = house.addDoll({0, 0});
            // Has to come before the finger begins, so that the doll is already pushing the
            // trolley when it is picked up.
            if (c.held == Held::TrolleyDoll) doll.PushTrolley(true);
            held = &doll.object();
        }
        house.frame({house.touch(0, Began, grab)});
        ASSERT_EQ(house.held(0), held);
        house.frame({house.touch(0, Moved, c.finger)});
        Vec3 p = held->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
        EXPECT_EQ(p.z, -3.0f);
        // Holds in the open drawer cases as well, so the 5.2 units are added when the position is
        // limited and not stored in this field.
        EXPECT_EQ(house.input->yScreenMin, c.held == Held::TrolleyDoll ? -4.5f : -6.5f);
        // A resting finger re-applies the drag every frame.
        held->setPosition({9, 9, 0});
        // The doll or prop was just pushed away to (9, 9), so it can be back in place only if a
        // finger that does not move is applied again.
        house.frame({house.touch(0, Stationary, c.finger)});
        EXPECT_NEAR(held->position().x, c.expected.x, 1e-3);
        EXPECT_NEAR(held->position().y, c.expected.y, 1e-3);
    }
}

TEST(TouchController, TwoFingersOnOneDollEachKeepTheirOwnGrip) {
    TouchHouse house;
    Doll_Controller& doll = house.addDoll({0, 0});
    // Both points lie inside the doll's box, and each finger remembers its own distance to the
    // root: (0.3, -0.5) for finger 0 and (-0.3, 0.5) for finger 1.
    house.frame({house.touch(0, Began, {-0.3f, 0.5f}), house.touch(1, Began, {0.3f, -0.5f})});
    EXPECT_EQ(plays(doll), 2u) << "each begin picks the doll up";
    EXPECT_EQ(house.held(0), &doll.object());
    EXPECT_EQ(house.held(1), &doll.object());

    // Finger 0 would put the doll at (5, 1), finger 1 at (-3, 3): the later one in the list wins.
    const Touch f0 = house.touch(0, Moved, {4.7f, 1.5f});
    // Finger 1 asks for -2.7 - 0.3 = -3 across and 2.5 + 0.5 = 3 up; finger 0 asks for 4.7 + 0.3 =
    // 5 and 1.5 - 0.5 = 1.
    const Touch f1 = house.touch(1, Moved, {-2.7f, 2.5f});
    house.frame({f0, f1});
    EXPECT_NEAR(doll.object().position().x, -3, 1e-3);
    EXPECT_NEAR(doll.object().position().y, 3, 1e-3);
    // The same two touches in the other order give the other result, so the place in the list
    // decides and not the finger id.
    house.frame({f1, f0});
    EXPECT_NEAR(doll.object().position().x, 5, 1e-3);
    EXPECT_NEAR(doll.object().position().y, 1, 1e-3);
}

TEST(TouchController, ThingHeldByTwoFingersIsLetGoWhenTheLastLifts) {
    enum class Held { DollOverFloor, DollOverDrawer, Prop };
    struct Case {
        const char* name;
        Held held;
        // A doll keeps the 0.2 between finger 1 and its root, so 2.2 becomes 2 and y stays 0.5. A
        // prop goes straight to the finger's x, one unit higher.
        Vec2 follows; // where finger 1 at (2.2, 0.5) puts it
    };
    const Case cases[] = {
        {"doll over a floor", Held::DollOverFloor, {2, 0.5f}},
        {"doll over the drawer", Held::DollOverDrawer, {2, 0.5f}},
        {"prop: rides one unit above the finger", Held::Prop, {2.2f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        house.addFloor(2, {0, -1.2f}); // under the feet of a doll held at y 0
        SceneObject* slot = nullptr;
        if (c.held == Held::DollOverDrawer) {
            // The drawer's trigger reaches from y -18 to 2, so the doll is over it from the first
            // touch until the last lift.
            house.addBox("Drawer", 0, {0, -8}, {40, 20}, true).setTag("CharacterDrawer");
            slot = &house.world.createObject("Slot");
            // Far from both fingers, so the doll reaches the slot by being let go and not by being
            // dragged onto it.
            slot->setPosition({-7, -9, 0});
            slot->add<UI_CharacterDrawer_Slot>();
            house.world.activate(*slot);
        }
        SceneObject* held = nullptr;
        Doll_Controller* doll = nullptr;
        if (c.held == Held::Prop) {
            held = &house.addProp({0, 0}).object();
        } else {
            // The hook runs for both doll cases; over the plain floor slot is still null, so that
            // doll has no drawer slot to return to.
            doll = &house.addDoll({0, 0}, [&](Doll_Controller& d) {
                d.myCharacterDrawerSlot.reset(slot);
                d.myCDSlotActive = true;
                d.myRigidbody2D->bodyType = BodyType::Kinematic;
            });
            held = &doll->object();
        }
        house.frame({house.touch(0, Began, {0, 0}), house.touch(1, Began, {0.2f, 0})});
        ASSERT_EQ(house.held(0), held);
        ASSERT_EQ(house.held(1), held);

        // Finger 0 lifts; finger 1 still carries it, and it follows finger 1.
        house.frame({house.touch(0, Ended, {0, 0}), house.touch(1, Stationary, {0.2f, 0})});
        EXPECT_EQ(house.held(0), nullptr);
        house.frame({house.touch(1, Moved, {2.2f, 0.5f})});
        EXPECT_NEAR(held->position().x, c.follows.x, 1e-3);
        EXPECT_NEAR(held->position().y, c.follows.y, 1e-3);
        if (doll) {
            EXPECT_TRUE(doll->isSelected);
            // The doll is over the drawer and one finger has already lifted, but it must not be
            // put away while the other finger holds it. Its layer, size and missing parent below
            // show the same.
            EXPECT_FALSE(doll->isInCD);
            EXPECT_EQ(plays(*doll), 2u) << "no let-go sound yet";
            EXPECT_EQ(doll->mySortingGroup->sortingLayerName(), "Selected");
            EXPECT_NEAR(held->localScale().x, 1.3f, 1e-4);
            EXPECT_EQ(held->parent(), nullptr);
        } else {
            EXPECT_TRUE(held->get<Prop_Controller>()->isSelected);
        }

        // The last finger lifts: now it is let go.
        house.frame({house.touch(1, Ended, {2.2f, 0.5f})});
        // Sixty frames make one second, enough for the doll to reach its place and for its size to
        // settle before the checks.
        for (int i = 0; i < 60; ++i)
            house.frame();
        EXPECT_EQ(house.held(1), nullptr);
        if (!doll) {
            EXPECT_FALSE(held->get<Prop_Controller>()->isSelected);
            // The checks below read the doll, which is null in the prop case.
            continue;
        }
        EXPECT_FALSE(doll->isSelected);
        // Two pick-ups and one let-go: the first finger's lift must have made no sound.
        EXPECT_EQ(plays(*doll), 3u);
        EXPECT_NEAR(held->localScale().x, c.held == Held::DollOverDrawer ? 0.8f : 1.0f, 1e-4);
        if (c.held == Held::DollOverDrawer) {
            EXPECT_TRUE(doll->isInCD);
            EXPECT_EQ(held->parent(), slot);
            EXPECT_EQ(doll->mySortingGroup->sortingLayerName(), "CharacterDrawer");
        } else {
            // The floor was added with level 2, and the doll takes that level's sorting layer as
            // it lands.
            EXPECT_EQ(doll->mySortingGroup->sortingLayerName(), "Floor02");
            EXPECT_NEAR(held->position().y, -1.2f + 0.9f, 1e-3);
        }
    }
}

TEST(TouchController, TwoFingersCarryTwoDollsWhileAThirdPans) {
    TouchHouse house;
    house.addPanBackground();
    Doll_Controller& a = house.addDoll({-5, 0});
    Doll_Controller& b = house.addDoll({5, 0});
    // The dolls are grabbed at their roots, so they go exactly where the fingers go. Finger 2 at
    // (0, 4) misses both boxes and gets the background.
    house.frame({house.touch(0, Began, {-5, 0}), house.touch(1, Began, {5, 0}),
                 house.touch(2, Began, {0, 4})});
    ASSERT_TRUE(a.isSelected && b.isSelected);

    // The pan comes last in the list, so both drags still map through the unmoved camera.
    const Touch moves[] = {house.touch(0, Moved, {-8, 2}), house.touch(1, Moved, {8, -2}),
                           house.touch(2, Moved, {-2, 4})};
    // If the pan were handled first, the camera would already be at x 2 and finger 0's pixel would
    // mean -6 instead of -8.
    house.frame({moves[0], moves[1], moves[2]});
    EXPECT_NEAR(a.object().position().x, -8, 1e-3);
    EXPECT_NEAR(a.object().position().y, 2, 1e-3);
    EXPECT_NEAR(b.object().position().x, 8, 1e-3);
    EXPECT_NEAR(b.object().position().y, -2, 1e-3);
    // The finger moved 2 units to the left, so the camera goes 2 to the right to keep the grabbed
    // point under it.
    EXPECT_NEAR(house.camera->position().x, 2, 1e-3);

    // Reuses the pixels of the last frame. Building these touches again from world points would go
    // through the moved camera and shift every finger.
    house.frame({{0, Ended, moves[0].position},
                 {1, Ended, moves[1].position},
                 {2, Ended, moves[2].position}});
    EXPECT_FALSE(a.isSelected);
    EXPECT_FALSE(b.isSelected);
}

// ---- Panning ----------------------------------------------------------------------------------

TEST(TouchController, PanKeepsTheGrabbedPointUnderTheFinger) {
    struct Case {
        const char* name;
        bool drawerOpen;
        float cameraX;            // where the camera starts
        float fromPixel, toPixel; // finger's screen x, moved there over three frames
        float expectedX;          // the camera's x at the end
    };
    const float unit = 14.0f / 720.0f; // world units per pixel at 1280x720, orthographic size 7
    // 300 pixels are 300 * 14 / 720 = 5.83 units. The limit cases ask for 1100 pixels, about 21.4
    // units, which passes the stops at -15.4 + 3 = -12.4 and 66.6 - 3 = 63.6.
    const Case cases[] = {
        {"drawer closed", false, 0, 800, 500, 300 * unit},
        {"drawer open", true, 0, 800, 500, 300 * unit},
        {"stops at the left limit", false, 0, 100, 1200, -12.4f},
        {"stops at the right limit", false, 60, 1200, 100, 63.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        house.addPanBackground();
        house.input->drawerOpen = c.drawerOpen;
        house.camera->setPosition(
            {c.cameraX, 1.5f, -90}); // off its rails: the pan puts y and z back
        const Vec2 start{c.fromPixel, 400};
        // Read before the first frame, while the camera is still where the case put it; this is
        // the world x that has to stay under the finger.
        const float grabbedX = house.underFinger({0, Began, start}).x;
        house.frame({{0, Began, start}});
        for (int i = 1; i <= 3; ++i) {
            // From 800 to 500 the finger passes 700, 600 and 500, so the grip is checked during
            // the drag and not just at its end.
            Touch t{0, Moved, {c.fromPixel + (c.toPixel - c.fromPixel) * i / 3.0f, 400}};
            house.frame({t});
            Vec3 cam = house.camera->position();
            EXPECT_EQ(cam.y, c.drawerOpen ? -5.2f : 0.0f);
            EXPECT_EQ(cam.z, -100.0f);
            // Once the camera is at a stop the finger goes on without it and the grabbed point
            // slips away, so the grip is checked only strictly between the limits.
            if (cam.x > -12.4f && cam.x < 63.6f) {
                EXPECT_NEAR(house.underFinger(t).x, grabbedX, 1e-3) << "frame " << i;
            }
        }
        EXPECT_NEAR(house.camera->position().x, c.expectedX, 1e-3);
        EXPECT_NEAR(house.input->newPositionalVector.x, c.expectedX, 1e-3);
    }
}

// The touch controller outlives the loads with the rest of the kept bundle: after each load
// a finger pans the view only as far as the loaded scene allows, at every screen shape.
TEST(TouchController, PanStopsAtTheLimitsOfTheLoadedScene) {
    // The 16:9 rows are the 4:3 rows moved inwards by 3 at both ends, for example 52.08 - 3 =
    // 49.08 upstairs. An empty list tests the scene the house opens with, and going to the garden
    // and back shows that no limits are left over from the scene before.
    struct Case {
        const char* name;
        std::vector<int> loads; // scenes loaded in turn after the house opens
        Vec2 resolution;
        float left, right; // the camera's x at the ends of the pan
    };
    const Case cases[] = {
        {.name = "downstairs 4:3",
         .loads = {},
         .resolution = {1024, 768},
         .left = -15.4f,
         .right = 66.6f},
        {.name = "downstairs 16:9",
         .loads = {},
         .resolution = {1280, 720},
         .left = -12.4f,
         .right = 63.6f},
        {.name = "downstairs after the garden 16:9",
         .loads = {3, 1},
         .resolution = {1280, 720},
         .left = -12.4f,
         .right = 63.6f},
        {.name = "upstairs 4:3",
         .loads = {2},
         .resolution = {1024, 768},
         .left = -15.7f,
         .right = 52.08f},
        {.name = "upstairs 16:9",
         .loads = {2},
         .resolution = {1280, 720},
         .left = -12.7f,
         .right = 49.08f},
        {.name = "garden 4:3", .loads = {3}, .resolution = {1024, 768}, .left = -10, .right = 24},
        {.name = "garden 16:9", .loads = {3}, .resolution = {1280, 720}, .left = -7, .right = 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paw::testing::ShippedHouse house(c.resolution);
        house.frames(10);
        for (int scene : c.loads) {
            house.world().loadScene(scene);
            // Gives the loaded scene a second to start before a finger touches it.
            house.frames(60);
        }
        // Swipes across the sky above the house, clear of the map button at the top left,
        // many more than the scene's width needs.
        const float top = c.resolution.y - 20, near = c.resolution.x * 0.25f,
                    far = c.resolution.x * 0.9f;
        auto swipes = [&](float from, float to) {
            // One swipe covers 0.65 of the screen's width, so twelve cover 7.8 widths. Each has
            // its own begin and lift because the finger must grab a new point every time.
            for (int i = 0; i < 12; ++i) {
                house.frames(1, {{1, Began, {from, top}}});
                house.frames(3, {{1, Moved, {to, top}}});
                house.frames(1, {{1, Ended, {to, top}}});
            }
        };
        // Dragging leftwards moves the view to the right, so the right end comes first. The second
        // set then crosses the whole scene back to the left end.
        swipes(far, near);
        EXPECT_NEAR(house.cameraAt().x, c.right, 1e-3);
        swipes(near, far);
        EXPECT_NEAR(house.cameraAt().x, c.left, 1e-3);
    }
}

// ---- Taps -------------------------------------------------------------------------------------

TEST(TouchController, FixtureGetsItsTapWhenTheFingerLifts) {
    struct Case {
        const char* name;
        Vec2 down, lift;
        TouchPhase end;
        // The tap goes to the fixture the finger began on, so lifting far away still counts, while
        // arriving on it from the background does not.
        int taps;
    };
    const Case cases[] = {
        {"lifted on the fixture", {0, 0}, {0, 0}, Ended, 1},
        {"dragged across the screen and lifted elsewhere", {0, 0}, {12, -5}, Ended, 1},
        {"cancelled touch gives no tap", {0, 0}, {0, 0}, Canceled, 0},
        {"began on the background, lifted on the fixture", {6, 3}, {0, 0}, Ended, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        house.addPanBackground();
        Tap_Controller& lamp = house.addFixture({0, 0});
        house.frame({house.touch(0, Began, c.down)});
        const float cameraX = house.camera->position().x;
        house.frame({house.touch(0, Moved, c.lift)});
        EXPECT_EQ(lamp.tapCount, 0) << "nothing happens before the lift";
        // The touch is built again through the present camera. In the background case the view has
        // panned 6 units by now, so this keeps the lift truly over the lamp.
        house.frame({house.touch(0, c.end, c.lift)});
        EXPECT_EQ(lamp.tapCount, c.taps);
        EXPECT_EQ(lamp.object().position().x, 0.0f) << "a fixture is never dragged";
        // The case that begins at x 6 is left out because that finger does hold the background and
        // has to pan.
        if (c.down.x == 0) {
            EXPECT_EQ(house.camera->position().x, cameraX) << "a finger on a fixture does not pan";
        }
        EXPECT_EQ(house.held(0), nullptr);
    }
}

// ---- What stops a touch
// ---------------------------------------------------------------------------

TEST(TouchController, BeginningTouchOverAControlEndsTheFrame) {
    // Touches of one frame: finger 3 over the on-screen control, finger 1 beginning on doll a,
    // finger 2 carrying doll b.
    enum class T { ControlBegins, ControlMoves, PickA, DragB, LiftB, CancelB };
    struct Case {
        const char* name;
        std::vector<T> list;
        // Where nothing is moved, doll b must still be at x 3, its starting place.
        bool aPicked, bMoved;
        bool bLetGo = false; // finger 2 no longer holds doll b
    };
    const Case cases[] = {
        {"no control", {T::PickA, T::DragB}, true, true},
        {"control first stops the whole frame",
         {T::ControlBegins, T::PickA, T::DragB},
         false,
         false},
        {"control in the middle stops what follows",
         {T::PickA, T::ControlBegins, T::DragB},
         true,
         false},
        {"control last stops nothing before it",
         {T::PickA, T::DragB, T::ControlBegins},
         true,
         true},
        {"only a beginning touch is tested", {T::ControlMoves, T::PickA, T::DragB}, true, true},
        // A lift is never lost: the finger has gone and cannot lift again.
        {"a lift after the control still lets go",
         {T::ControlBegins, T::PickA, T::LiftB},
         false,
         false,
         true},
        {"a cancel after the control still lets go",
         {T::ControlBegins, T::CancelB},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchHouse house;
        SceneObject& button = house.world.createObject("Drawer Button");
        UiRect& rect = button.add<UiRect>();
        rect.anchor = {0, 0};
        rect.offset = {50, 50};
        rect.size = {100, 100};
        house.world.activate(button);
        Doll_Controller& a = house.addDoll({-3, 0});
        Doll_Controller& b = house.addDoll({3, 0});
        // Finger 2 takes doll b in a frame of its own, so the lists below begin with b already
        // carried and contain no begin for it.
        house.frame({house.touch(2, Began, {3, 0})});
        ASSERT_TRUE(b.isSelected);

        std::vector<Touch> list;
        for (T t : c.list)
            switch (t) {
            case T::ControlBegins:
                // The control lies in screen space, so its touch is given in pixels. Pixel 50
                // across is about world x -11.5, well away from both dolls.
                list.push_back({3, Began, {50, 50}});
                break;
            case T::ControlMoves:
                list.push_back({3, Moved, {50, 50}});
                break;
            case T::PickA:
                list.push_back(house.touch(1, Began, {-3, 0}));
                break;
            case T::DragB:
                list.push_back(house.touch(2, Moved, {4, 1}));
                break;
            case T::LiftB:
                // Lifted where it was picked up, so a let-go shows in the selected flag and the
                // finger's slot without any change of position.
                list.push_back(house.touch(2, Ended, {3, 0}));
                break;
            case T::CancelB:
                list.push_back(house.touch(2, Canceled, {3, 0}));
                break;
            }
        house.frame(list);
        // In the lift case doll a must stay unpicked although b is let go: the control still
        // blocks new touches after it and lets only the end of a touch through.
        EXPECT_EQ(a.isSelected, c.aPicked);
        EXPECT_NEAR(b.object().position().x, c.bMoved ? 4 : 3, 1e-3);
        EXPECT_EQ(b.isSelected, !c.bLetGo);
        EXPECT_EQ(house.held(2), c.bLetGo ? nullptr : &b.object());

        // The next frame without the control touch is handled as usual.
        house.frame({house.touch(2, Moved, {5, 1})});
        // If b was let go in the frame before, a move alone must not pick it up again, so it stays
        // at 3.
        EXPECT_NEAR(b.object().position().x, c.bLetGo ? 3 : 5, 1e-3);
    }
}

TEST(TouchController, CancelledTouchDropsTheDoll) {
    TouchHouse house;
    house.addFloor(2, {0, -3});
    Doll_Controller& doll = house.addDoll({0, 2});
    house.frame({house.touch(0, Began, {0, 2})});
    house.frame({house.touch(0, Canceled, {0, 2})});
    EXPECT_FALSE(doll.isSelected);
    EXPECT_EQ(house.held(0), nullptr);
    EXPECT_EQ(doll.myRigidbody2D->bodyType, BodyType::Dynamic) << "let go in the air, it falls";
    // One second covers the fall of 4.1 units, from y 2 to the resting height -3 + 0.9 = -2.1.
    for (int i = 0; i < 60; ++i)
        house.frame();
    EXPECT_NEAR(doll.object().position().y, -3 + 0.9f, 1e-3);
    EXPECT_EQ(doll.mySortingGroup->sortingLayerName(), "Floor02");
    // The finger no longer holds it.
    house.frame({house.touch(0, Moved, {4, 4})});
    // There is no new begin for this finger, so its move must find nothing to drag.
    EXPECT_NEAR(doll.object().position().x, 0, 1e-3);
}

TEST(TouchController, HeldDollDestroyedUnderTheFingerLeavesTheFingerIdle) {
    TouchHouse house;
    Doll_Controller& gone = house.addDoll({0, 0});
    Doll_Controller& other = house.addDoll({4, 0});
    house.frame({house.touch(0, Began, {0, 0})});
    ASSERT_EQ(house.held(0), &gone.object());
    house.world.destroy(gone.object());
    // The finger still rests on the screen when its doll goes; its slot must read as empty and not
    // keep pointing at the destroyed object.
    house.frame({house.touch(0, Stationary, {0, 0})});
    EXPECT_EQ(house.held(0), nullptr);
    // Moving over the other doll and lifting there does nothing to it.
    house.frame({house.touch(0, Moved, {4, 0})});
    // The finger lifts over a live doll that it never picked, so there must be no let-go, no sound
    // and no change of place.
    house.frame({house.touch(0, Ended, {4, 0})});
    EXPECT_EQ(other.object().position().x, 4.0f);
    EXPECT_EQ(plays(other), 0u);
    // The same finger can pick the next doll as usual.
    house.frame({house.touch(0, Began, {4, 0})});
    // Shows that the lost doll does not block the finger id for later touches.
    EXPECT_TRUE(other.isSelected);
}
