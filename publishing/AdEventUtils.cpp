#include "publishing/AdEventUtils.h"

#include "core/World.h"

namespace paw {

void AdEventUtils::ShowInterstitialAd(World& world) {
    world.ads().showInterstitial();
}

} // namespace paw
