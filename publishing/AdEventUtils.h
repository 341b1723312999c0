// The game's one-line advertising requests, made at fixed moments of play (the drawer
// sliding, a drawer tab tapped). Until the runtime has an advertising service to hand them
// to, a request is written to the log as "AdEventUtils > ShowInterstitialAd", so the state
// dump and tests still see every one.
#pragma once

namespace paw {

class World;

class AdEventUtils {
  public:
    static constexpr const char* kInterstitialLine = "AdEventUtils > ShowInterstitialAd";
    // Requests an interstitial advertisement (an empty argument list).
    static void ShowInterstitialAd(World& world);
};

} // namespace paw
