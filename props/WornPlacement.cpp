#include "props/WornPlacement.h"

#include "core/Object.h"

namespace paw {

namespace {
// The place is measured at the wearer's normal size and kept in her own space (the item is
// her child by now), so it stays right as she shrinks in the drawer (0.8) or grows in a
// finger (1.3) and back.
void placeOnWearer(SceneObject& item, Vec3 point, Vec2 at) {
    const SceneObject* wearer = item.parent();
    if (!wearer) {
        item.setPosition({point.x + at.x, point.y + at.y, point.z - 2});
        return;
    }
    const Vec2 local = rotate(at, -wearer->rotation());
    item.setLocalPosition({local.x, local.y, -2});
}
} // namespace

bool placeWornItem(SceneObject& item, const WearerPose& wearer, const WornPlace* place,
                   float scale) {
    using Side = ENV_Bed::bedDirection;
    const bool left = wearer.side == Side::left, right = wearer.side == Side::right;
    if (place) {
        item.setLocalScale({1, 1, 1});
        const Vec3 h = wearer.point;
        const Vec2* at = !wearer.asleep ? &place->awake
                         : right        ? &place->asleepRight
                         : left         ? &place->asleepLeft
                                        : nullptr;
        if (at) placeOnWearer(item, h, *at);
        item.setLocalScale({scale, scale, 1});
    }
    if (!wearer.asleep || !(left || right)) return false;
    item.setRotation(item.rotation() + (right ? -90.0f : 90.0f));
    return true;
}

void unturnWornItem(SceneObject& item, ENV_Bed::bedDirection side) {
    const bool left = side == ENV_Bed::bedDirection::left;
    item.setRotation(item.rotation() + (left ? -90.0f : 90.0f));
}

} // namespace paw
