// One tab of the character drawer: a group of slots shown together. Showing and switching
// tabs builds on this; for now a tab knows its number and can wiggle when a doll flies
// into one of its hidden slots.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class UI_CharacterDrawer_Tab : public Behaviour {
    PAW_COMPONENT(UI_CharacterDrawer_Tab)
  public:
    int tabNumber = 1;
    bool isActiveTab = false;

    // Starts the particle effect found among the tab's children.
    void AnimateTab();
};

} // namespace paw
