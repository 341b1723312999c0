/*
 * Shifts a button upwards by moveUpBy on each call. The shifts add up: with moveUpBy 20, two calls
 * raise it by 40.
 */
#include "ui/UI_Button_CharacterDrawer.h"

#include "core/Ui.h"

namespace paw {

void UI_Button_CharacterDrawer::reflect(Reflector<UI_Button_CharacterDrawer>& r) {
    r.field("moveUpBy", &UI_Button_CharacterDrawer::moveUpBy);
    r.op("MoveButtonUp", &UI_Button_CharacterDrawer::MoveButtonUp);
}

// An on-screen control and the controls inside it (its icon) rise together.
void UI_Button_CharacterDrawer::raise(SceneObject& o) {
    if (UiRect* rect = o.get<UiRect>()) rect->offset.y += moveUpBy;
    // Children are visited even when this object has no UiRect, so a control below a plain object
    // still rises.
    for (SceneObject* child : o.children())
        raise(*child);
}

void UI_Button_CharacterDrawer::MoveButtonUp() {
    if (object().get<UiRect>()) {
        raise(object());
        return;
    }
    Vec3 p = object().position();
    object().setPosition({p.x, p.y + moveUpBy, p.z});
}

} // namespace paw
