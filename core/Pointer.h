// Pointer events: the platform's own press, drag and release on an object, for the few
// behaviours that handle their object's pointer themselves instead of going through the
// touch controller (a toggle that drives an animation, a simple drag and drop).
//
// Every finger is a pointer. A finger that begins on a collider presses that collider's
// object: the first collider of the pick under the finger (Physics.h, the same order the
// touch controller sees), unless the finger begins over an on-screen control, which takes
// it. The behaviours on the pressed object (enabled, on an active object, in the order they
// were added) then get:
//   onPointerDown  in the frame the finger begins;
//   onPointerDrag  in every later frame while it stays down, moved or not;
//   onPointerUp    when it lifts or is cancelled, wherever it then is.
// An object destroyed or deactivated meanwhile gets nothing more from that finger. The
// events run at the start of the frame, right after the on-screen controls, before the
// physics steps.
#pragma once

#include "Math.h"
#include "Object.h"

#include <array>
#include <vector>

namespace paw {

struct Touch;

struct PointerEvent {
    int pointerId = 0; // the finger
    Vec2 position;     // screen pixels, origin bottom left
};

class PointerSystem {
  public:
    explicit PointerSystem(World& world) : world_(world) {}
    void processTouches(const std::vector<Touch>& touches);

  private:
    SceneObject* objectUnder(Vec2 screen) const;
    World& world_;
    std::array<Ref<SceneObject>, 32> pressed_{};
};

} // namespace paw
