#include "input/Tap_Controller.h"

#include "core/World.h"
#include "fixtures/ENV_Lamp.h"
#include "ui/UI_CharacterDrawer_Tab.h"

namespace paw {

void Tap_Controller::reflect(Reflector<Tap_Controller>& r) {
    r.field("triggerLamp", &Tap_Controller::triggerLamp);
    r.field("myLamp", &Tap_Controller::myLamp);
    r.field("triggerTab", &Tap_Controller::triggerTab);
    r.field("myTab", &Tap_Controller::myTab);
    r.field("tapCount", &Tap_Controller::tapCount);
    r.op("OnTap", &Tap_Controller::OnTap);
}

void Tap_Controller::awake() {
    if (triggerLamp)
        myLamp.reset(object().get<ENV_Lamp>());
    else if (triggerTab)
        myTab.reset(object().get<UI_CharacterDrawer_Tab>());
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
    } else if (triggerTab) {
        if (UI_CharacterDrawer_Tab* tab = myTab.get())
            tab->ShowPanel();
        else
            world().log().writeOnce("tap-tab:" + object().path(),
                                    "Tap_Controller on \"" + object().path() +
                                        "\" has no UI_CharacterDrawer_Tab");
    }
}

} // namespace paw
