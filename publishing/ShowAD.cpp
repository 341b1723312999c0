/*
 * Neither panel keeps any state, so every onEnable asks for its advertisements again, however
 * often the panel opens.
 */
#include "publishing/ShowAD.h"

#include "publishing/AdEventUtils.h"

namespace paw {

void ShowAD::reflect(Reflector<ShowAD>&) {}

void ShowAD::onEnable() {
    AdEventUtils::ShowInterstitialAd(world());
    AdEventUtils::BaoXiang(world());
}

void ShowBlackAd::reflect(Reflector<ShowBlackAd>&) {}

void ShowBlackAd::onEnable() {
    AdEventUtils::ShowInterstitialAd(world());
}

} // namespace paw
