// The doll's head. It marks the part for the doll and the props that look for
// it; its looks and animation build on it.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Doll_Head : public Behaviour {
    PAW_COMPONENT(Doll_Head)
};

} // namespace paw
