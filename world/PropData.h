// An item's saved record: where it last landed, whether a doll holds it and which one, and
// whether it was flushed away. Created with the item; nothing reads it back as a save format.
#pragma once

#include "core/Math.h"

namespace paw {

template <class T> class Reflector;

struct PropData {
    static constexpr const char* kTypeName = "PropData";
    int level = 0;
    Vec3 position;
    bool expandable = false;
    bool isBeingHeld = false;
    int dollBeingHeldBy = 0;
    int costumeOutfitIndex = 0;
    bool isDisabled = false;
    static void reflect(Reflector<PropData>& r);
};

} // namespace paw
