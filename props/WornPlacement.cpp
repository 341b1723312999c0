#include "props/WornPlacement.h"

#include "core/Object.h"

namespace paw {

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
        if (at) item.setPosition({h.x + at->x, h.y + at->y, h.z - 2});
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
