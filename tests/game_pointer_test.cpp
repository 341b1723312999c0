// The two behaviours worked by the platform's pointer events: FixedTapable's toggle and
// Selectable's drag and drop (the grabbed point under the finger, the pull back inside the
// screen, the chair snap, the edge events the camera does not hear).
#include "core/Animation.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "input/FixedTapable.h"
#include "input/Selectable.h"
#include "tools/Session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace paw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr TouchPhase Began = TouchPhase::Began, Moved = TouchPhase::Moved,
                     Ended = TouchPhase::Ended;
// The screen of a 1280 x 720 camera with half height 7 at the origin.
const float kHalfWidth = 7.0f * 1280 / 720;

// A small world for touch tests: a tagged main camera plus whatever objects a test adds. Touches
// go in through frame(), so the behaviours are driven by the world's own step; the tests call no
// press or drag handler directly.
struct PointerHouse {
    World world;
    SceneObject* camera = nullptr;

    explicit PointerHouse(Vec2 cameraAt = {0, 0}) {
        registerAllTypes();
        // Both layer names have to exist here because a held object is expected to be drawn in
        // "Selected" and a released one in "Default".
        world.sortingLayers().setLayers({"Default", "Selected"});
        camera = &world.createObject("Main Camera");
        camera->setTag("MainCamera");
        camera->setPosition({cameraAt.x, cameraAt.y, -100});
        camera->add<Camera>();
        world.activate(*camera);
    }

    // A 1 x 1 sprite with a kinematic body (so it meets triggers without falling).
    Selectable& addSelectable(Vec2 at) {
        SceneObject& o = world.createObject("Teddy");
        o.setPosition({at.x, at.y, 0});
        auto& body = o.add<Rigidbody2D>();
        body.bodyType = BodyType::Kinematic;
        body.gravityScale = 0;
        o.add<BoxCollider2D>().size = {1, 1};
        auto& sprite = o.add<SpriteRenderer>();
        auto& s = o.add<Selectable>();
        s.mySpriteRenderer.reset(&sprite);
        // Activation comes last, once the components are added and the renderer reference is set,
        // so the behaviour starts with its parts in place.
        world.activate(o);
        return s;
    }
    SceneObject& addTrigger(const char* name, const char* tag, Vec2 at, Vec2 size) {
        SceneObject& o = world.createObject(name);
        o.setTag(tag);
        // The depth of 5 differs from the 0 of a dropped object, which lets the chair test tell
        // whether a snap also takes the chair's z. The 2D colliders still meet across that gap.
        o.setPosition({at.x, at.y, 5});
        auto& box = o.add<BoxCollider2D>();
        box.size = size;
        box.isTrigger = true;
        world.activate(o);
        return o;
    }
    // Tests think in world units while touches carry screen coordinates, so the point is projected
    // through the current camera. This keeps the helper right when the camera is not at the
    // origin.
    Touch touch(TouchPhase phase, Vec2 at) const {
        Vec3 s = world.worldToScreen({at.x, at.y, 0});
        return {0, phase, {s.x, s.y}};
    }
    // The touch list is replaced before each step, so calling this with no argument runs a frame
    // with no finger down.
    void frame(std::vector<Touch> touches = {}) {
        world.setTouches(std::move(touches));
        world.step(kFrame);
    }
    // Down at from, moved to each point for a few frames, lifted at the last one.
    void drag(Vec2 from, std::vector<Vec2> path) {
        // A path of one point takes five frames: one down, three moved, one lifted. Repeating the
        // moved frames gives the physics time to notice triggers entered or left before the
        // release.
        frame({touch(Began, from)});
        for (Vec2 p : path)
            for (int i = 0; i < 3; ++i)
                frame({touch(Moved, p)});
        frame({touch(Ended, path.empty() ? from : path.back())});
    }
};

// Depth is compared too, so a wrong z fails a test even when x and y match.
void expectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// Counts the raises of a static event.
struct EdgeCounter {
    int left = 0, right = 0;
    void onLeft() { ++left; }
    void onRight() { ++right; }
    // The events are static and outlive any one test, and they are given this object's address.
    // The destructor has to unsubscribe, or a later raise would call into a destroyed counter.
    EdgeCounter() {
        Selectable::MoveCameraLeft.add<&EdgeCounter::onLeft>(this);
        Selectable::MoveCameraRight.add<&EdgeCounter::onRight>(this);
    }
    ~EdgeCounter() {
        Selectable::MoveCameraLeft.remove<&EdgeCounter::onLeft>(this);
        Selectable::MoveCameraRight.remove<&EdgeCounter::onRight>(this);
    }
};

} // namespace

TEST(FixedTapable, EachPressAlternatesActivateAndDeactivate) {
    PointerHouse house;
    SceneObject& o = house.world.createObject("Music Box");
    o.add<BoxCollider2D>().size = {1, 1};
    auto& animator = o.add<Animator>();
    animator.states = {{.name = "off"}, {.name = "on"}};
    animator.defaultState = "off";
    animator.transitions = {{.to = "on", .trigger = "activate"},
                            {.to = "off", .trigger = "deactivate"}};
    auto& toggle = o.add<FixedTapable>();
    toggle.myAnimator.reset(&animator);
    house.world.activate(o);
    struct Press {
        bool active;
        const char* state;
    };
    // The first press is expected to switch on, so the toggle has to start inactive; four presses
    // cover two full cycles.
    const Press presses[] = {{true, "on"}, {false, "off"}, {true, "on"}, {false, "off"}};
    for (const Press& p : presses) {
        house.frame({house.touch(Began, {0, 0})});
        house.frame({house.touch(Ended, {0, 0})});
        EXPECT_EQ(toggle.FT_active, p.active);
        EXPECT_EQ(animator.currentState, p.state);
    }
}

TEST(Selectable, PressLiftsTheObjectAndTheGrabbedPointStaysUnderTheFinger) {
    PointerHouse house;
    Selectable& s = house.addSelectable({2, 1});
    house.frame({house.touch(Began, {2.3f, 0.8f})}); // grabbed 0.3 right of, 0.2 below centre
    // The fixture sets the gravity scale to 0, so the 1 seen here comes from the press. The body
    // is kinematic and does not fall because of it.
    EXPECT_EQ(s.object().get<Rigidbody2D>()->gravityScale, 1.0f);
    expectNear(s.object().localScale(), {1.3f, 1.3f, 0});
    EXPECT_EQ(s.mySpriteRenderer->sortingLayerName(), "Selected");
    expectNear(s.object().position(), {2, 1, -1});
    house.frame({house.touch(Moved, {-4.3f, 3.8f})});
    // The grab offset from finger to centre is (-0.3, 0.2), so a finger at (-4.3, 3.8) puts the
    // centre at (-4.6, 4). Depth stays at -1 while held and returns to 0 on release.
    expectNear(s.object().position(), {-4.6f, 4, -1});
    house.frame({house.touch(Ended, {-4.3f, 3.8f})});
    expectNear(s.object().localScale(), {1, 1, 0});
    EXPECT_EQ(s.mySpriteRenderer->sortingLayerName(), "Default");
    expectNear(s.object().position(), {-4.6f, 4, 0});
}

TEST(Selectable, ReleasedOffScreenIsPulledBackInside) {
    struct Case {
        const char* name;
        Vec2 camera, lift; // the finger lifts at lift, grabbed at the centre
        Vec2 expected;
    };
    // Half the screen is about 12.44 wide, so a finger lifted at x 12.24 leaves the object at
    // 11.44. In the last case the view reaches up to y 107, so 106 is still visible, yet the
    // object ends at 100.
    const Case cases[] = {
        {"inside stays", {0, 0}, {3, -2}, {3, -2}},
        {"right edge: one unit inside", {0, 0}, {kHalfWidth - 0.2f, 0}, {kHalfWidth - 1, 0}},
        {"left edge: one unit inside", {0, 0}, {-kHalfWidth + 0.5f, 2}, {-kHalfWidth + 1, 2}},
        {"below the bottom edge: on it", {0, 0}, {0, -7.5f}, {0, -7}},
        {"the top is capped at 100", {0, 100}, {0, 106}, {0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerHouse house(c.camera);
        // Starting at the camera's centre and grabbing there makes the offset zero, so the
        // finger's position is the object's position before any pull back.
        Selectable& s = house.addSelectable(c.camera);
        house.drag(c.camera, {c.lift});
        expectNear(s.object().position(), {c.expected.x, c.expected.y, 0});
        // The limits move with the camera: one unit of margin at the sides, none at the bottom.
        // With the camera at y 100, ymin is 93.
        EXPECT_NEAR(s.xmin, c.camera.x - kHalfWidth + 1, 1e-3f);
        EXPECT_NEAR(s.xmax, c.camera.x + kHalfWidth - 1, 1e-3f);
        EXPECT_NEAR(s.ymin, c.camera.y - 7, 1e-3f);
    }
}

TEST(Selectable, ReleasedOverAChairJumpsOntoIt) {
    struct Case {
        const char* name;
        std::vector<Vec2> path;
        bool onChair;
    };
    // The chair covers x 3.25 to 4.75, so a drop at x 4 overlaps it. The second path checks that
    // leaving the chair before the release clears the earlier contact.
    const Case cases[] = {
        {"dropped over the chair", {{4, 0.3f}}, true},
        {"passed over the chair and dropped beside it", {{4, 0.3f}, {-3, 0}}, false},
        {"never near it", {{-3, 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerHouse house;
        SceneObject& chair = house.addTrigger("Chair", "Chair", {4, 0}, {1.5f, 1.5f});
        Selectable& s = house.addSelectable({0, 0});
        house.drag({0, 0}, c.path);
        EXPECT_EQ(s.OnChair, c.onChair);
        // A snapped object takes the chair's whole position, (4, 0, 5), and not the finger's y of
        // 0.3.
        Vec3 want = c.onChair ? chair.position() : Vec3{c.path.back().x, c.path.back().y, 0};
        expectNear(s.object().position(), want);
    }
}

TEST(Selectable, EdgeEventsOnlyWhileSelected) {
    PointerHouse house;
    house.addTrigger("Right Edge", "RightEdge", {10, 0}, {1, 14});
    house.addTrigger("Left Edge", "LeftEdge", {-10, 0}, {1, 14});
    Selectable& s = house.addSelectable({0, 0});
    EdgeCounter counter;
    house.frame({house.touch(Began, {0, 0})});
    for (int i = 0; i < 6; ++i)
        house.frame({house.touch(Moved, {10, 0})});
    // The count is only checked to be above zero, since it depends on how many steps raise the
    // event during the overlap.
    EXPECT_GT(counter.right, 0);
    EXPECT_EQ(counter.left, 0);
    house.frame({house.touch(Ended, {10, 0})}); // released: drawn in "Default" again
    // The baseline is read after the release frame, so a raise during that frame does not count
    // against the released object.
    const int right = counter.right;
    // x 10 lies inside the edge trigger, which spans 9.5 to 10.5, so the silence that follows
    // comes from the object not being held and not from missing contact.
    s.object().setPosition({10, 0, 0});
    for (int i = 0; i < 6; ++i)
        house.frame();
    EXPECT_EQ(counter.right, right) << "a released object at the edge raises nothing";
}

TEST(Selectable, GetEatenDeactivatesTheObject) {
    PointerHouse house;
    Selectable& s = house.addSelectable({0, 0});
    // Being eaten switches the object off without destroying it, so the reference can still be
    // read afterwards.
    s.GetEaten();
    EXPECT_FALSE(s.object().activeSelf());
}
