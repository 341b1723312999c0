// Keeps an object at a fixed place on the screen: a point of the main camera's view
// (0..1 each way, origin bottom left) plus an offset in world units. Used for things that
// must sit at the screen's edges whatever its shape, such as the edge-scroll triggers.
// Only x and y follow the camera; the object's depth is its own.
#pragma once

#include "Behaviour.h"

namespace paw {

class ViewportAnchor : public Behaviour {
    PAW_COMPONENT(ViewportAnchor)
  public:
    Vec2 viewport{0.5f, 0.5f};
    Vec2 offset;

    void start() override { place(); }
    void fixedUpdate() override { place(); }
    void update() override { place(); }
    void place();
};

} // namespace paw
