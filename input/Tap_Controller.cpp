#include "input/Tap_Controller.h"

#include "core/Media.h"

namespace paw {

void Tap_Controller::reflect(Reflector<Tap_Controller>& r) {
    r.field("tapCount", &Tap_Controller::tapCount);
    r.op("OnTap", &Tap_Controller::OnTap);
}

void Tap_Controller::OnTap() {
    ++tapCount;
    if (AudioSource* a = object().get<AudioSource>()) a->Play();
}

} // namespace paw
