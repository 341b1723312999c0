/*
 * Works out the placement afresh from the main camera and resolution on each call, then either
 * moves the object or only resizes its box collider.
 */
#include "ViewportAnchor.h"

#include "Physics.h"
#include "World.h"

#include <algorithm>
#include <cmath>

namespace paw {

void ViewportAnchor::reflect(Reflector<ViewportAnchor>& r) {
    r.field("viewport", &ViewportAnchor::viewport);
    r.field("offset", &ViewportAnchor::offset);
    r.field("coverWidth", &ViewportAnchor::coverWidth);
}

void ViewportAnchor::place() {
    Camera* cam = world().mainCamera();
    if (!cam) return;
    Vec3 c = cam->object().position();
    Vec2 res = world().resolution();
    float halfHeight = cam->orthographicSize;
    float halfWidth = res.y > 0 ? halfHeight * res.x / res.y : halfHeight;
    Vec3 p = object().position();
    if (coverWidth) {
        BoxCollider2D* box = object().get<BoxCollider2D>();
        float scale = std::fabs(object().lossyScale().x);
        if (!box || scale <= 0) return;
        // Kept before the first overwrite below; measured from the current size instead, the box
        // could grow but never shrink back.
        if (ownWidth_ < 0) ownWidth_ = box->size.x;
        // With the camera at x 5, the box at 2, half width 10 and scale 2, reach is 13 and the
        // local width 26 / 2 = 13.
        float reach = std::fabs(c.x - (p.x + box->offset.x * scale)) + halfWidth;
        box->size = {std::max(ownWidth_, 2 * reach / scale), box->size.y};
        return;
    }
    object().setPosition({c.x + (viewport.x * 2 - 1) * halfWidth + offset.x,
                          c.y + (viewport.y * 2 - 1) * halfHeight + offset.y, p.z});
}

} // namespace paw
