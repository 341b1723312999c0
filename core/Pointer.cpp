/*
 * Turns touches into handler calls on behaviours. A touch that begins picks an object and stores
 * it under the finger's id; later touches of that finger read it back without picking again, so a
 * drag stays with the pressed object wherever the finger goes.
 */
#include "Pointer.h"

#include "Behaviour.h"
#include "Input.h"
#include "World.h"

namespace paw {

namespace {
enum class PointerCall { Down, Drag, Up };

// Calls the pointer handlers of the object's behaviours. The list is taken first: a handler
// may add behaviours, and those wait for the next event.
void tellBehaviours(SceneObject& o, PointerCall call, const PointerEvent& e) {
    std::vector<Behaviour*> targets;
    for (const auto& c : o.components())
        if (Behaviour* b = c->asBehaviour()) targets.push_back(b);
    for (Behaviour* b : targets) {
        // Tested before every call, because the handler just run may have destroyed or deactivated
        // the object.
        if (o.destroyed() || !o.activeInHierarchy()) return;
        if (!b->receivesCalls() || !b->enabled()) continue;
        switch (call) {
        case PointerCall::Down:
            b->onPointerDown(e);
            break;
        case PointerCall::Drag:
            b->onPointerDrag(e);
            break;
        case PointerCall::Up:
            b->onPointerUp(e);
            break;
        }
    }
}
} // namespace

SceneObject* PointerSystem::objectUnder(Vec2 screen) const {
    Vec3 w = world_.screenToWorld({screen.x, screen.y, 0});
    std::vector<Collider2D*> hits = world_.physics().pick({w.x, w.y});
    return hits.empty() ? nullptr : &hits.front()->object();
}

void PointerSystem::processTouches(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
        // Ids index the table directly, so only 0 to 31 are handled.
        if (t.fingerId < 0 || t.fingerId >= static_cast<int>(pressed_.size())) continue;
        Ref<SceneObject>& slot = pressed_[static_cast<size_t>(t.fingerId)];
        const PointerEvent e{t.fingerId, t.position};
        if (t.phase == TouchPhase::Began) {
            // Cleared before the early exits, so a press on a control or on nothing leaves no
            // earlier object to receive this finger's drags.
            slot.reset();
            if (world_.ui().isOverControl(t.position)) continue;
            SceneObject* o = objectUnder(t.position);
            if (!o) continue;
            slot.reset(o);
            tellBehaviours(*o, PointerCall::Down, e);
            continue;
        }
        SceneObject* o = slot.get();
        const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // The slot empties first, but o still carries the final Up. An object found inactive is
        // forgotten too, so reactivating it doesn't resume the press.
        if (!o || lifted || o->destroyed() || !o->activeInHierarchy()) slot.reset();
        if (!o || o->destroyed() || !o->activeInHierarchy()) continue;
        tellBehaviours(*o, lifted ? PointerCall::Up : PointerCall::Drag, e);
    }
}

} // namespace paw
