// The character drawer under the camera: toggles its four tab buttons (pictures and
// colliders) as the drawer opens and closes, and on opening shows tab 1.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class SpriteRenderer;
class Collider2D;

class Character_Drawer : public Behaviour {
    PAW_COMPONENT(Character_Drawer)
  public:
    bool isOpen = false;
    Ref<SpriteRenderer> Tab01, Tab02, Tab03, Tab04;
    Ref<Collider2D> TabCollider01, TabCollider02, TabCollider03, TabCollider04;

    // Closed: tab 1 opens the panel and the tab buttons come on. Open: they go off.
    void ActivateCharacterDrawer();
};

} // namespace paw
