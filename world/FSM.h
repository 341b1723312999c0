// The counter holder: process-wide counts of every doll and prop ever created. A settling
// doll or prop takes the count as its draw order, so the one settled last is in front.
// The counts are never lowered. The holder is a keep-alive singleton: the first copy lives
// for the whole run, copies that arrive with later scenes destroy themselves.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class FSM : public Behaviour {
    PAW_COMPONENT(FSM)
  public:
    static inline FSM* instance = nullptr;
    static inline int dollCount = 0;
    static inline int propCount = 0;

    void awake() override;
    void onDestroy() override;
};

} // namespace paw
