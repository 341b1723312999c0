// A drawer button that can raise itself (bound to the drawer's animation or a button).
#pragma once

#include "core/Behaviour.h"

namespace paw {

class UI_Button_CharacterDrawer : public Behaviour {
    PAW_COMPONENT(UI_Button_CharacterDrawer)
  public:
    float moveUpBy = 0;

    // Raises the button by moveUpBy: an on-screen control with the controls inside it
    // (reference pixels), any
    // other object's y; x and depth are unchanged.
    void MoveButtonUp();

  private:
    void raise(SceneObject& o);
};

} // namespace paw
