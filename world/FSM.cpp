#include "world/FSM.h"

#include "core/World.h"

namespace paw {

void FSM::reflect(Reflector<FSM>&) {}

void FSM::awake() {
    if (instance && instance != this) {
        world().destroy(object());
        return;
    }
    instance = this;
    world().keepAlive(object());
}

void FSM::onDestroy() {
    if (instance == this) instance = nullptr;
}

} // namespace paw
