// Registration of the runtime's own component types with the type registry.
#pragma once

#include "Reflect.h"

namespace paw {

// Adds Rigidbody2D, the colliders, sprites, sorting groups, the camera, sound, particles
// and the on-screen controls. Safe to call more than once.
void registerCoreTypes(TypeRegistry& registry = TypeRegistry::global());

} // namespace paw
