// Where a worn hat, pair of glasses or beard sits on a doll's head or face. Every item is
// placed the same way: local scale 1, then a position from the wearer's point, the item's
// offset for the species and whether the doll lies asleep facing left or right, then the
// species' scale, then a quarter turn for a sleeping doll (the doll itself lies turned in
// its bed, so the item turns with it). Offsets are in the wearer's own space: measured at
// her normal size, they grow and shrink with her.
#pragma once

#include "core/Math.h"
#include "fixtures/ENV_Bed.h"

namespace paw {

class SceneObject;

// The item's place relative to the wearer's point (hx, hy), awake and asleep.
struct WornPlace {
    Vec2 awake, asleepRight, asleepLeft;
};

struct WearerPose {
    Vec3 point;                 // the head's or face's world position
    bool asleep = false;        // lying in a bed
    ENV_Bed::bedDirection side; // the bed's direction while asleep
};

// Places the item on the wearer. `place` null leaves position and scale alone (an unknown
// species or kind). Returns true when the item was turned for a sleeping doll.
bool placeWornItem(SceneObject& item, const WearerPose& wearer, const WornPlace* place,
                   float scale);

// Turns back an item that was turned for a sleeping doll lying to `side`.
void unturnWornItem(SceneObject& item, ENV_Bed::bedDirection side);

} // namespace paw
