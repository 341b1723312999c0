/*
 * Passes the shared instance pointer to the keep-alive helpers on awake and on destruction.
 */
#include "world/FSM.h"

#include "core/KeepAlive.h"

namespace paw {

void FSM::reflect(Reflector<FSM>& r) {
    r.keptSingleton(instance);
}

void FSM::awake() {
    claimKeepAliveInstance(instance, *this);
}

void FSM::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

} // namespace paw
