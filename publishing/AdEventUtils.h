// The game's one-line advertising requests, made at fixed moments of play (the drawer
// sliding, a drawer tab tapped, a panel opening), handed to the runtime's advertising
// service, and the small text helpers its log lines and notices use.
#pragma once

#include "core/Math.h"

#include <array>
#include <string>
#include <vector>

namespace paw {

class World;
struct AutoEvent;

class AdEventUtils {
  public:
    static constexpr std::array<const char*, 16> Hex = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                        "8", "9", "A", "B", "C", "D", "E", "F"};

    // Requests an interstitial advertisement (an empty argument list).
    static void ShowInterstitialAd(World& world);
    // Requests the treasure-box advertisement (an empty argument list).
    static void BaoXiang(World& world);
    // Requests a rewarded video; an empty list is sent as one empty string.
    static void BaoXiangReward(World& world, std::vector<std::string> args = {});
    // Requests a rewarded video that hands the event's id back when it pays out.
    static void PostEvent(World& world, const AutoEvent& event);

    // "<color=#RRGGBBAA>s</color>"
    static std::string SetColor(const std::string& s, Color color);
    // Eight upper-case hex digits, red, green, blue, alpha; each channel x 255 truncated
    // and kept within 0..255.
    static std::string ToHexString(Color color);
    // "<size=N>s</size>"
    static std::string SetSize(const std::string& s, int size);
    // Writes the text to the log and returns it.
    static std::string Log(World& world, const std::string& t);
    // Shows a notice for some seconds, on the notice's own colour or on bgColor.
    static void Notify(World& world, const std::string& s, float seconds);
    static void Notify(World& world, const std::string& s, Color bgColor, float seconds);
};

} // namespace paw
