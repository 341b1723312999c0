#include "ViewportAnchor.h"

#include "World.h"

namespace paw {

void ViewportAnchor::reflect(Reflector<ViewportAnchor>& r) {
    r.field("viewport", &ViewportAnchor::viewport);
    r.field("offset", &ViewportAnchor::offset);
}

void ViewportAnchor::place() {
    Camera* cam = world().mainCamera();
    if (!cam) return;
    Vec3 c = cam->object().position();
    Vec2 res = world().resolution();
    float halfHeight = cam->orthographicSize;
    float halfWidth = res.y > 0 ? halfHeight * res.x / res.y : halfHeight;
    Vec3 p = object().position();
    object().setPosition({c.x + (viewport.x * 2 - 1) * halfWidth + offset.x,
                          c.y + (viewport.y * 2 - 1) * halfHeight + offset.y, p.z});
}

} // namespace paw
