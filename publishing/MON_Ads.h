// The television: a tap opens its full-screen panel, where the television's star is
// collected into the star meter. No advertisement is involved.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class MON_Ads : public Behaviour {
    PAW_COMPONENT(MON_Ads)
  public:
    Ref<SceneObject> FullScreenPanel, Screen01, Screen02;

    void start() override;
    void ShowPanel();
};

} // namespace paw
