#include "ui/UI_CharacterDrawer_Tab.h"

#include "core/Media.h"

namespace paw {

void UI_CharacterDrawer_Tab::reflect(Reflector<UI_CharacterDrawer_Tab>& r) {
    r.field("tabNumber", &UI_CharacterDrawer_Tab::tabNumber);
    r.field("isActiveTab", &UI_CharacterDrawer_Tab::isActiveTab);
    r.op("AnimateTab", &UI_CharacterDrawer_Tab::AnimateTab);
}

void UI_CharacterDrawer_Tab::AnimateTab() {
    if (ParticleSystem* p = object().getInChildren<ParticleSystem>()) p->Play(true);
}

} // namespace paw
