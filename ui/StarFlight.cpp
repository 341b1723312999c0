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
        float scale = world.resolution().y / UiRect::kReferenceHeight;
        if (scale <= 0) return;
        r->anchor = {0, 0};
        r->offset = {p.x / scale, p.y / scale};
        return;
    }
    o.setPosition(p);
}

Sequence flyStar(World& world, Ref<SceneObject> star, Vec3 source, Vec3 target, float overTime,
                 bool scaleProp, float targetScale) {
    const float start = world.now();
    const Vec3 endScale{targetScale, targetScale, 0};
    while (world.now() - start < overTime) {
        SceneObject* s = star.get();
        if (!s) co_return;
        float t = (world.now() - start) / overTime;
        setFlightPoint(world, *s, source + (target - source) * t);
        if (scaleProp) s->setLocalScale(Vec3{1, 1, 1} + (endScale - Vec3{1, 1, 1}) * t);
        co_await nextFrame();
    }
    if (SceneObject* s = star.get()) setFlightPoint(world, *s, target);
}

} // namespace paw
