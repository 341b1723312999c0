// A star's flight from one point to another, shared by the star meter and the drifting
// stars. A control (an object with a UiRect) flies in screen pixels, its rectangle's centre
// moved; anything else flies in world space. A flight ends at its target with the last
// blended scale; a star destroyed on the way ends its flight.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class World;

// Where the object is in the space it flies in: a control's centre in screen pixels, else
// its world position.
Vec3 flightPointOf(World& world, const SceneObject& o);
// Puts the object at a point of that space (a control is anchored at the bottom left).
void setFlightPoint(World& world, SceneObject& o, Vec3 p);

// One frame of a flight from source to target at fraction t (0..1): the position blends,
// and with scaleProp the scale blends from (1, 1, 1) to (targetScale, targetScale, 0).
void placeInFlight(World& world, SceneObject& star, Vec3 source, Vec3 target, float t,
                   bool scaleProp, float targetScale);

} // namespace paw
