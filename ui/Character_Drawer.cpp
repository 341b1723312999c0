/*
 * Flips the drawer between open and closed through a single operation, so two calls in a row bring
 * the tab buttons back to where they began. Closing only switches pictures and colliders off,
 * while opening also asks the first tab to show its panel.
 */
#include "ui/Character_Drawer.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "ui/UI_CharacterDrawer_Tab.h"

namespace paw {

void Character_Drawer::reflect(Reflector<Character_Drawer>& r) {
    using C = Character_Drawer;
    r.field("isOpen", &C::isOpen);
    r.field("Tab01", &C::Tab01);
    r.field("Tab02", &C::Tab02);
    r.field("Tab03", &C::Tab03);
    r.field("Tab04", &C::Tab04);
    r.field("TabCollider01", &C::TabCollider01);
    r.field("TabCollider02", &C::TabCollider02);
    r.field("TabCollider03", &C::TabCollider03);
    r.field("TabCollider04", &C::TabCollider04);
    r.op("ActivateCharacterDrawer", &C::ActivateCharacterDrawer);
}

// OpenCD runs while isOpen is still false, because the flag is written last. Each reference is
// tested by itself, so an empty one is skipped.
void Character_Drawer::ActivateCharacterDrawer() {
    const bool opening = !isOpen;
    if (opening)
        if (SpriteRenderer* first = Tab01.get())
            if (auto* tab = first->object().get<UI_CharacterDrawer_Tab>()) tab->OpenCD();
    for (const Ref<SpriteRenderer>* s : {&Tab01, &Tab02, &Tab03, &Tab04})
        if (SpriteRenderer* r = s->get()) r->setEnabled(opening);
    for (const Ref<Collider2D>* c :
         {&TabCollider01, &TabCollider02, &TabCollider03, &TabCollider04})
        if (Collider2D* col = c->get()) col->setEnabled(opening);
    isOpen = opening;
}

} // namespace paw
