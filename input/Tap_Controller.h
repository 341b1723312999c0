// A tappable fixture (physics layer 8). The touch controller calls OnTap when the finger
// that went down on the fixture lifts, wherever it then is, and the tap controller hands
// the tap to the one behaviour that does the work, chosen in the scene by a flag. The
// target is looked up once, on creation. Further kinds of fixture add their flags here.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class ENV_Lamp;
class UI_CharacterDrawer_Tab;

class Tap_Controller : public Behaviour {
    PAW_COMPONENT(Tap_Controller)
  public:
    bool triggerLamp = false;
    Ref<ENV_Lamp> myLamp;
    bool triggerTab = false;
    Ref<UI_CharacterDrawer_Tab> myTab;
    int tapCount = 0; // taps received, for the state dump and tests

    void awake() override;
    void OnTap();
};

} // namespace paw
