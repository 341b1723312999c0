// The keep-alive singleton: the first copy of a behaviour ever created becomes the one
// instance and lives across scene loads; copies that arrive with later scenes destroy
// their own object during creation (and so get no further call). A type whose awake claims
// first, doing nothing outside its own object before the claim, says so in its reflect
// (Reflector::keptSingleton): a scene load then leaves out a top-level copy of it that
// would only destroy itself (ContentPack::buildScene), as if built and destroyed.
#pragma once

#include "World.h"

namespace paw {

// Call on creation. Returns false when self is a duplicate (its object is being destroyed).
template <class T> bool claimKeepAliveInstance(T*& instance, T& self) {
    if (instance && instance != &self) {
        self.world().destroy(self.object());
        return false;
    }
    instance = &self;
    self.world().keepAlive(self.object());
    return true;
}

// Call on destruction, so a later run or world can make a new instance.
template <class T> void releaseKeepAliveInstance(T*& instance, T& self) {
    if (instance == &self) instance = nullptr;
}

} // namespace paw
