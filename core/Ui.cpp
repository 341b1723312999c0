#include "Ui.h"

#include "Input.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <functional>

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

int UiRect::canvasOrder() const {
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (const UiRect* r = o->get<UiRect>(); r && r->sortingOrder != 0) return r->sortingOrder;
    return 0;
}

bool UiRect::liesOver(const UiRect& other) const {
    int mine = canvasOrder(), theirs = other.canvasOrder();
    if (mine != theirs) return mine > theirs;
    return object().id() > other.object().id();
}

UiRect* UiSystem::controlAt(Vec2 screen) const {
    // Within one order later objects draw over earlier ones: walking from the back, a hit
    // is passed over only by one of a higher order.
    UiRect* top = nullptr;
    int topOrder = 0;
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        UiRect* r = *it;
        const SceneObject& o = r->object();
        if (!o.activeInHierarchy() || o.destroyed() || !r->enabled() || !r->raycastTarget) continue;
        UiRect::Rect rect = r->screenRect(world_.resolution());
        if (rect.max.x <= rect.min.x || rect.max.y <= rect.min.y) continue; // shrunk away
        if (screen.x < rect.min.x || screen.x > rect.max.x || screen.y < rect.min.y ||
            screen.y > rect.max.y)
            continue;
        int order = r->canvasOrder();
        if (!top || order > topOrder) {
            top = r;
            topOrder = order;
        }
    }
    return top;
}

void UiSystem::controlAdded(UiRect& r) {
    if (r.object().get<UiRect>() != &r) return;
    // Usually the newest object: the search starts from the back.
    auto later = [](const UiRect* a, const UiRect* b) {
        return a->object().id() < b->object().id();
    };
    controls_.insert(std::upper_bound(controls_.begin(), controls_.end(), &r, later), &r);
}

void UiSystem::removeControls(std::vector<const UiRect*> gone) {
    if (gone.empty()) return;
    std::sort(gone.begin(), gone.end(), std::less<>());
    std::erase_if(controls_, [&](const UiRect* r) {
        return std::binary_search(gone.begin(), gone.end(), r, std::less<>());
    });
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
