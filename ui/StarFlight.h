// A star's flight from one point to another, shared by the star meter and the drifting
// stars. A control (an object with a UiRect) flies in screen pixels, its rectangle's centre
// moved; anything else flies in world space. The scale blends from 1 to the target scale.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class World;

// Where the object is in the space it flies in: a control's centre in screen pixels, else
// its world position.
Vec3 flightPointOf(World& world, const SceneObject& o);
// Puts the object at a point of that space (a control is anchored at the bottom left).
void setFlightPoint(World& world, SceneObject& o, Vec3 p);

// Moves star from source to target over overTime seconds, blending its scale from
// (1, 1, 1) to (targetScale, targetScale, 0) when scaleProp is set; it ends at target with
// the last blended scale. A star destroyed on the way ends the flight.
Sequence flyStar(World& world, Ref<SceneObject> star, Vec3 source, Vec3 target, float overTime,
                 bool scaleProp, float targetScale);

} // namespace paw
