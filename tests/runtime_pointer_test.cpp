// Pointer events: a finger that begins on a collider presses that collider's object, whose
// behaviours then hear the drag every frame and the release wherever the finger lifts.
#include "core/CoreTypes.h"
#include "core/Pointer.h"
#include "core/Ui.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paw;

namespace pointer_test {

// These tests feed made-up touches to a World and compare the notes its probes wrote with an
// expected list. PointerScene sets up the camera and the two boxes, touch() turns a world point
// into a finger on the screen, and frame() hands the fingers to the world and steps it once. The
// notes go to one static journal shared by the scenes, so making a scene empties it and a test
// must compare before it makes the next one.
constexpr float kFrame = 1.0f / 60.0f;
constexpr TouchPhase Began = TouchPhase::Began, Moved = TouchPhase::Moved,
                     Stationary = TouchPhase::Stationary, Ended = TouchPhase::Ended,
                     Canceled = TouchPhase::Canceled;

// Notes every pointer event as "<object> down|drag|up".
class PointerProbe : public Behaviour {
    PAW_COMPONENT(PointerProbe)
  public:
    static std::vector<std::string>& journal() {
        static std::vector<std::string> j;
        return j;
    }
    void onPointerDown(const PointerEvent&) override { note("down"); }
    void onPointerDrag(const PointerEvent&) override { note("drag"); }
    void onPointerUp(const PointerEvent&) override { note("up"); }

  private:
    void note(const char* what) { journal().push_back(object().name() + " " + what); }
};
void PointerProbe::reflect(Reflector<PointerProbe>&) {}

// A camera at the origin (1280 x 720, half height 7: 1 unit = 720 / 14 pixels) and two
// boxes: "Back" at x 0 and "Front" over its right half, drawn in front of it.
struct PointerScene {
    World world;
    SceneObject* back = nullptr;
    SceneObject* front = nullptr;

    // The camera is activated before the boxes and before touch() is used, as touch() maps points
    // through the world's camera.
    PointerScene() {
        registerCoreTypes();
        SceneObject& cam = world.createObject("Camera");
        cam.setTag("MainCamera");
        cam.setPosition({0, 0, -100});
        cam.add<Camera>();
        world.activate(cam);
        back = &box("Back", {0, 0}, 0);
        // Back covers x -1 to 1 and Front x 0 to 2, so a finger at x -0.5 meets Back alone.
        // Front's z of -1 is nearer to the camera at z -100.
        front = &box("Front", {1, 0}, -1);
        PointerProbe::journal().clear();
    }
    // The collider and the probe sit on the same object and are both in place before it is
    // activated.
    SceneObject& box(const char* name, Vec2 at, float z) {
        SceneObject& o = world.createObject(name);
        o.setLayer(8);
        o.setPosition({at.x, at.y, z});
        o.add<BoxCollider2D>().size = {2, 2};
        o.add<PointerProbe>();
        world.activate(o);
        return o;
    }
    // With 720 / 14, about 51.4 pixels to a unit, the world point (-0.5, 0) becomes roughly
    // (614.3, 360) on the screen.
    Touch touch(int finger, TouchPhase phase, Vec2 at) const {
        Vec3 s = world.worldToScreen({at.x, at.y, 0});
        return {finger, phase, {s.x, s.y}};
    }
    // The touches must be set before the step that is to see them. Called with no argument, it
    // steps a frame with no finger down.
    void frame(std::vector<Touch> touches = {}) {
        world.setTouches(std::move(touches));
        world.step(kFrame);
    }
};

using Journal = std::vector<std::string>;

} // namespace pointer_test

using namespace pointer_test;

// The later phases happen at (5, 5), outside both boxes, so a drag or release noted there follows
// from the press and not from what lies under the finger.
TEST(PointerEvents, PressedObjectHearsDragAndRelease) {
    struct Case {
        const char* name;
        Vec2 down;
        std::vector<TouchPhase> later; // phases of the frames after Began, at (5, 5)
        Journal expected;
    };
    const Case cases[] = {
        {"press and lift", {-0.5f, 0}, {Ended}, {"Back down", "Back up"}},
        {"a drag every frame, moved or not, and the lift far away",
         {-0.5f, 0},
         {Moved, Stationary, Ended},
         {"Back down", "Back drag", "Back drag", "Back up"}},
        {"a cancelled finger releases too",
         {-0.5f, 0},
         {Moved, Canceled},
         {"Back down", "Back drag", "Back up"}},
        {"the front one of two overlapping objects",
         {1.5f, 0},
         {Ended},
         {"Front down", "Front up"}},
        {"nothing under the finger", {8, 5}, {Moved, Ended}, {}},
        {"after the lift the finger is free", {-0.5f, 0}, {Ended, Moved}, {"Back down", "Back up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene s;
        s.frame({s.touch(0, Began, c.down)});
        for (TouchPhase p : c.later)
            s.frame({s.touch(0, p, {5, 5})});
        // Comparing the whole journal also catches extra notes and a wrong order.
        EXPECT_EQ(PointerProbe::journal(), c.expected);
    }
}

// Each case runs the same three frames (Began, Moved, Ended) and differs only in what is changed
// around them.
TEST(PointerEvents, WhatKeepsAnObjectFromHearing) {
    enum class Change {
        None,
        ControlOver,
        BehaviourDisabled,
        DestroyedWhileDown,
        DeactivatedWhileDown,
        DeactivatedAndBack
    };
    struct Case {
        const char* name;
        Change change;
        Journal expected;
    };
    const Case cases[] = {
        {"nothing in the way", Change::None, {"Back down", "Back drag", "Back up"}},
        {"an on-screen control over the finger takes it", Change::ControlOver, {}},
        {"a disabled behaviour hears nothing", Change::BehaviourDisabled, {}},
        {"destroyed while the finger is down", Change::DestroyedWhileDown, {"Back down"}},
        {"deactivated while the finger is down", Change::DeactivatedWhileDown, {"Back down"}},
        {"deactivated and back: still nothing from that finger",
         Change::DeactivatedAndBack,
         {"Back down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerScene s;
        if (c.change == Change::ControlOver) {
            SceneObject& button = s.world.createObject("Button");
            // Larger than the 1280 x 720 screen in both directions.
            button.add<UiRect>().size = {2000, 2000};
            s.world.activate(button);
        }
        if (c.change == Change::BehaviourDisabled) s.back->get<PointerProbe>()->setEnabled(false);
        s.frame({s.touch(0, Began, {-0.5f, 0})});
        // No later line may use s.back in this case, because the next step can free the object.
        if (c.change == Change::DestroyedWhileDown) s.world.destroy(*s.back);
        if (c.change == Change::DeactivatedWhileDown || c.change == Change::DeactivatedAndBack)
            s.back->setActive(false);
        s.frame({s.touch(0, Moved, {0, 1})});
        // Back is active again before the finger lifts, so the missing "Back up" shows that
        // leaving dropped the press for good.
        if (c.change == Change::DeactivatedAndBack) s.back->setActive(true);
        s.frame({s.touch(0, Ended, {0, 1})});
        EXPECT_EQ(PointerProbe::journal(), c.expected);
    }
}

TEST(PointerEvents, EachFingerPressesItsOwnObject) {
    PointerScene s;
    s.frame({s.touch(0, Began, {-0.5f, 0}), s.touch(1, Began, {1.5f, 0})});
    // Finger 1 moves to x 3, past Front's right edge at 2, while finger 0 lifts in the same frame;
    // the expected notes follow the order of the touches.
    s.frame({s.touch(0, Ended, {-0.5f, 0}), s.touch(1, Moved, {3, 0})});
    s.frame({s.touch(1, Ended, {3, 0})});
    EXPECT_EQ(PointerProbe::journal(),
              (Journal{"Back down", "Front down", "Back up", "Front drag", "Front up"}));
}
