// A tappable fixture (physics layer 8). The touch controller calls OnTap when the finger
// that went down on the fixture lifts, wherever it then is. The dispatch to what each
// fixture does builds on it; for now a tap plays the fixture's sound and is counted.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Tap_Controller : public Behaviour {
    PAW_COMPONENT(Tap_Controller)
public:
    int tapCount = 0;
    void OnTap();
};

} // namespace paw
