// Keeps an object at a fixed place on the screen: a point of the main camera's view
// (0..1 each way, origin bottom left) plus an offset in world units. Used for things that
// must sit at the screen's edges whatever its shape, such as the edge-scroll triggers.
// Only x and y follow the camera; the object's depth is its own.
//
// With coverWidth the object is not moved: the box collider on it is widened, about the
// object's own x, until it reaches across the whole view from side to side (never
// narrower than its own width), whatever the screen's shape and however far the object
// stands from the camera. The character drawer's trigger area uses it.
#pragma once

#include "Behaviour.h"

namespace paw {

class ViewportAnchor : public Behaviour {
    PAW_COMPONENT(ViewportAnchor)
  public:
    Vec2 viewport{0.5f, 0.5f};
    Vec2 offset;
    bool coverWidth = false;

    void start() override { place(); }
    void fixedUpdate() override { place(); }
    void update() override { place(); }
    void place();

  private:
    float ownWidth_ = -1; // the box's width as the content gave it; -1 before the first call
};

} // namespace paw
