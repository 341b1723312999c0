#include "world/PERSISTENCE.h"

#include "core/World.h"

namespace paw {

void PERSISTENCE::reflect(Reflector<PERSISTENCE>& r) { r.field("furColours", &PERSISTENCE::furColours); }

void PERSISTENCE::awake() {
    if (instance && instance != this) {
        world().destroy(object());
        return;
    }
    instance = this;
    world().keepAlive(object());
}

void PERSISTENCE::onDestroy() {
    if (instance == this) instance = nullptr;
}

} // namespace paw
