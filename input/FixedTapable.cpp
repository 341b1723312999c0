/*
 * A press picks its trigger from FT_active and then flips it, with or without an animator; if
 * FT_active is already true, the first press sends "deactivate".
 */
#include "input/FixedTapable.h"

#include "core/Animation.h"

namespace paw {

void FixedTapable::reflect(Reflector<FixedTapable>& r) {
    r.field("FT_active", &FixedTapable::FT_active);
    r.field("myAnimator", &FixedTapable::myAnimator);
}

void FixedTapable::onPointerDown(const PointerEvent&) {
    Animator* animator = myAnimator.get();
    if (FT_active) {
        if (animator) animator->SetTrigger("deactivate");
        FT_active = false;
    } else {
        if (animator) animator->SetTrigger("activate");
        FT_active = true;
    }
}

} // namespace paw
