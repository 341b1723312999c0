// The game's one-line advertising requests, made at fixed moments of play (the drawer
// sliding, a drawer tab tapped), handed to the runtime's advertising service.
#pragma once

namespace paw {

class World;

class AdEventUtils {
  public:
    // Requests an interstitial advertisement (an empty argument list).
    static void ShowInterstitialAd(World& world);
};

} // namespace paw
