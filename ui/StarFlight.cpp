/*
 * Blends an object's position and scale for one frame of a flight. placeInFlight writes through
 * setFlightPoint, whose points share the space flightPointOf reads.
 */
#include "ui/StarFlight.h"

#include "core/Ui.h"
#include "core/World.h"

namespace paw {

Vec3 flightPointOf(World& world, const SceneObject& o) {
    if (auto* r = o.get<UiRect>()) {
        UiRect::Rect rect = r->screenRect(world.resolution());
        return {(rect.min.x + rect.max.x) / 2, (rect.min.y + rect.max.y) / 2, 0};
    }
    return o.position();
}

void setFlightPoint(World& world, SceneObject& o, Vec3 p) {
    if (auto* r = o.get<UiRect>()) {
        // Offsets are in reference units: on a screen twice kReferenceHeight, pixel x 300 becomes
        // offset 150. A zero height would divide by zero, so the control then stays put.
        float scale = world.resolution().y / UiRect::kReferenceHeight;
        if (scale <= 0) return;
        r->anchor = {0, 0};
        r->offset = {p.x / scale, p.y / scale};
        return;
    }
    o.setPosition(p);
}

void placeInFlight(World& world, SceneObject& star, Vec3 source, Vec3 target, float t,
                   bool scaleProp, float targetScale) {
    setFlightPoint(world, star, source + (target - source) * t);
    // With targetScale 0.5, t = 0.5 gives (0.75, 0.75, 0.5).
    if (scaleProp)
        star.setLocalScale(Vec3{1, 1, 1} + (Vec3{targetScale, targetScale, 0} - Vec3{1, 1, 1}) * t);
}

} // namespace paw
