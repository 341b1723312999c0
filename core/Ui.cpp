#include "Ui.h"

#include "Input.h"
#include "World.h"

#include <cmath>

namespace paw {

UiRect::Rect UiRect::screenRect(Vec2 resolution) const {
    float scale = resolution.y / kReferenceHeight;
    Vec2 centre{anchor.x * resolution.x + offset.x * scale,
                anchor.y * resolution.y + offset.y * scale};
    // The object's scale grows or shrinks the control about its centre (a badge that pops
    // in, a star that shrinks into its icon).
    Vec3 own = object().lossyScale();
    Vec2 half{size.x * 0.5f * scale * std::fabs(own.x), size.y * 0.5f * scale * std::fabs(own.y)};
    return {centre - half, centre + half};
}

UiRect* UiSystem::controlAt(Vec2 screen) const {
    UiRect* hit = nullptr;
    // Later objects draw over earlier ones, so the last hit is the topmost.
    for (SceneObject* o : world_.objects()) {
        if (!o->activeInHierarchy()) continue;
        auto* r = o->get<UiRect>();
        if (!r || !r->enabled() || !r->raycastTarget) continue;
        UiRect::Rect rect = r->screenRect(world_.resolution());
        if (rect.max.x <= rect.min.x || rect.max.y <= rect.min.y) continue; // shrunk away
        if (screen.x >= rect.min.x && screen.x <= rect.max.x && screen.y >= rect.min.y &&
            screen.y <= rect.max.y)
            hit = r;
    }
    return hit;
}

// A control may carry several buttons: a press calls each enabled, interactable one's
// operation, in the order they were added.
void UiSystem::pressAll(SceneObject& control) {
    for (Button* b : control.getAll<Button>())
        if (b->interactable && b->enabled()) world_.invoke(b->onPress);
}

void UiSystem::processTouches(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        if (t.fingerId < 0 || t.fingerId >= 32) continue;
        Ref<Button>& slot = pressedBy_[t.fingerId];
        if (t.phase == TouchPhase::Began) {
            UiRect* r = controlAt(t.position);
            Button* b = r ? r->object().get<Button>() : nullptr;
            if (b && b->interactable && b->enabled()) {
                slot.reset(b);
                b->pressed = true;
            }
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Button* b = slot.get();
            slot.reset();
            if (!b) continue;
            b->pressed = false;
            UiRect* r = controlAt(t.position);
            if (t.phase == TouchPhase::Ended && r && &r->object() == &b->object() &&
                b->interactable && b->enabled())
                pressAll(b->object());
        }
    }
}

} // namespace paw
