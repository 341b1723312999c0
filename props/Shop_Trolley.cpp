/*
 * Hands a trolley over to a doll by reparenting the trolley's prop. While the prop is selected and
 * loose, a trigger contact remembers the doll body it touches; CheckIfTrolleyBeingHeld uses that
 * body to hang the prop beside the doll, and UpdateAppearance restores the handle picture and
 * tells the doll to stop pushing. A prop under a doll is not loose, so the trigger handlers then
 * ignore contacts and colliderOnDoll lasts until the release.
 */
#include "props/Shop_Trolley.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Controller.h"
#include "props/Prop_Controller.h"

namespace paw {

void Shop_Trolley::reflect(Reflector<Shop_Trolley>& r) {
    using T = Shop_Trolley;
    r.field("touchingADoll", &T::touchingADoll);
    r.field("colliderOnDoll", &T::colliderOnDoll);
    r.field("HandleBarRenderer", &T::HandleBarRenderer);
    r.field("heldHandleBarSprite", &T::heldHandleBarSprite);
    r.field("unheldHandleBarSprite", &T::unheldHandleBarSprite);
    r.field("pushedPosition", &T::pushedPosition);
    r.field("mySortingGroup", &T::mySortingGroup);
    r.op("CheckIfTrolleyBeingHeld", &T::CheckIfTrolleyBeingHeld);
    r.op("UpdateAppearance", &T::UpdateAppearance);
}

Prop_Controller* Shop_Trolley::trolley() const {
    return object().getInParent<Prop_Controller>();
}

// Every carried item hangs under the props' parent, so "loose" means not pushed by a doll.
bool Shop_Trolley::isLoose() const {
    Prop_Controller* p = trolley();
    if (!p) return false;
    const SceneObject* parent = p->object().parent();
    return !parent || parent == p->Props.get();
}

void Shop_Trolley::onTriggerEnter(Collider2D& other) {
    Prop_Controller* p = trolley();
    if (!p || !p->isSelected || other.object().tag() != "DollBody" || !isLoose()) return;
    touchingADoll = true;
    // The first body touched is kept: brushing a second doll before leaving the first does not
    // change who takes the handle.
    if (!colliderOnDoll) colliderOnDoll.reset(&other);
}

void Shop_Trolley::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "DollBody" || !isLoose()) return;
    Collider2D* mine = colliderOnDoll.get();
    if (!mine || &mine->object() != &other.object()) return;
    colliderOnDoll.reset();
    touchingADoll = false;
}

void Shop_Trolley::CheckIfTrolleyBeingHeld() {
    Collider2D* body = colliderOnDoll.get();
    if (!touchingADoll || !body) {
        // Let go away from any doll, so a body still remembered is dropped; UpdateAppearance looks
        // at colliderOnDoll alone and would otherwise act on it.
        colliderOnDoll.reset();
        return;
    }
    auto* doll = body->object().getInParent<Doll_Controller>();
    Prop_Controller* p = trolley();
    if (!doll || !p || doll->holdingPropInLeftPaw || doll->holdingPropInRightPaw) return;
    if (doll->isPushingTrolley) return; // she pushes another: this one lands where it is
    // Parent first, then place: pushedPosition is local to the new parent, so the default puts the
    // trolley 1.2 units along the parent's x axis.
    p->object().setParent(body->object().parent());
    p->object().setLocalPosition(pushedPosition);
    if (SpriteRenderer* r = HandleBarRenderer.get()) r->sprite = heldHandleBarSprite;
    doll->PushTrolley(true);
}

// The doll lets go unless she still pushes another trolley (this one was let go against
// her and landed beside her).
void Shop_Trolley::UpdateAppearance() {
    if (SpriteRenderer* r = HandleBarRenderer.get()) r->sprite = unheldHandleBarSprite;
    Collider2D* body = colliderOnDoll.get();
    auto* doll = body ? body->object().getInParent<Doll_Controller>() : nullptr;
    if (!doll) return;
    Prop_Controller* mine = trolley();
    // Another child tagged "Trolley" beside the body means she is still pushing that one. This
    // trolley's own prop is skipped, as it may still hang there.
    if (SceneObject* holder = body->object().parent())
        for (SceneObject* child : holder->children())
            if (child->tag() == "Trolley" && (!mine || child != &mine->object())) return;
    doll->PushTrolley(false);
}

} // namespace paw
