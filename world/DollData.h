// A doll's saved record: where it last came to rest and in which draw band. Created with
// the doll; nothing reads it back as a save format.
#pragma once

#include "core/Math.h"

#include <string>

namespace paw {

template <class T> class Reflector;

struct DollData {
    static constexpr const char* kTypeName = "DollData";
    int level = 0;
    Vec3 position;
    std::string sortingLayerName;
    int myOrderInLayer = 0;
    int costumeIndex = 0;
    bool isInCharacterDrawer = false;
    static void reflect(Reflector<DollData>& r);
};

} // namespace paw
