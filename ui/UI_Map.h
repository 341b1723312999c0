// The map (scene 0) and the on-screen button that opens it. Both load at once, with no
// curtain; a press while another move is waiting for its load is ignored.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class UI_Map : public Behaviour {
    PAW_COMPONENT(UI_Map)
  public:
    void LoadScene(int Sceneint);
};

class UI_Button_Map : public Behaviour {
    PAW_COMPONENT(UI_Button_Map)
  public:
    void LoadMap();
};

} // namespace paw
