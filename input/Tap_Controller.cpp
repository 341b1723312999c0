#include "input/Tap_Controller.h"

#include "core/World.h"
#include "fixtures/ENV_Door.h"
#include "fixtures/ENV_Lamp.h"

namespace paw {

void Tap_Controller::reflect(Reflector<Tap_Controller>& r) {
    r.field("triggerLamp", &Tap_Controller::triggerLamp);
    r.field("myLamp", &Tap_Controller::myLamp);
    r.field("triggerDoor", &Tap_Controller::triggerDoor);
    r.field("myDoor", &Tap_Controller::myDoor);
    r.field("tapCount", &Tap_Controller::tapCount);
    r.op("OnTap", &Tap_Controller::OnTap);
}

void Tap_Controller::awake() {
    if (triggerLamp) myLamp.reset(object().get<ENV_Lamp>());
    if (triggerDoor) myDoor.reset(object().getInParent<ENV_Door>());
}

// The first flag that is set decides; a target missing from the scene is a scene error,
// logged once, and the tap does nothing.
void Tap_Controller::OnTap() {
    ++tapCount;
    if (triggerLamp) {
        if (ENV_Lamp* lamp = myLamp.get())
            lamp->FlipLampState();
        else
            world().log().writeOnce("tap-lamp:" + object().path(), "Tap_Controller on \"" +
                                                                       object().path() +
                                                                       "\" has no ENV_Lamp");
    } else if (triggerDoor) {
        if (ENV_Door* door = myDoor.get())
            door->ActivateDoor();
        else
            world().log().writeOnce("tap-door:" + object().path(), "Tap_Controller on \"" +
                                                                       object().path() +
                                                                       "\" has no ENV_Door");
    }
}

} // namespace paw
