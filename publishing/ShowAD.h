// Panels that ask for advertisements when they open: ShowAD an interstitial and then the
// treasure box, ShowBlackAd an interstitial.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class ShowAD : public Behaviour {
    PAW_COMPONENT(ShowAD)
  public:
    void onEnable() override;
};

class ShowBlackAd : public Behaviour {
    PAW_COMPONENT(ShowBlackAd)
  public:
    void onEnable() override;
};

} // namespace paw
