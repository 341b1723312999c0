#include "world/PERSISTENCE.h"

#include "core/KeepAlive.h"

namespace paw {

void PERSISTENCE::reflect(Reflector<PERSISTENCE>& r) {
    r.field("furColours", &PERSISTENCE::furColours);
}

void PERSISTENCE::awake() {
    claimKeepAliveInstance(instance, *this);
}

void PERSISTENCE::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

} // namespace paw
