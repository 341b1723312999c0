/*
 * Forwards advertising requests to the world's advertising service and wraps text in size and
 * colour tags. The two rewarded requests differ in the arguments they send, and both then show a
 * notice if the service is the placeholder provider. SetColor takes its digits from ToHexString,
 * and both forms of Notify end in the one Notification object.
 */
#include "publishing/AdEventUtils.h"

#include "core/World.h"
#include "publishing/AdEventManager.h"
#include "publishing/Notification.h"

#include <algorithm>

namespace paw {

static void noticeWhilePlaceholderPlays(World& world);

void AdEventUtils::ShowInterstitialAd(World& world) {
    world.ads().showInterstitial();
}

void AdEventUtils::BaoXiang(World& world) {
    world.ads().showTreasureBox();
}

void AdEventUtils::BaoXiangReward(World& world, std::vector<std::string> args) {
    if (args.empty()) args.push_back("");
    world.ads().showRewardedVideo(std::move(args));
    noticeWhilePlaceholderPlays(world);
}

// The runtime's own provider shows no advertising: while it "plays" a rewarded video the
// player sees a short friendly notice instead.
static void noticeWhilePlaceholderPlays(World& world) {
    // Any other provider fails the cast, and then no notice appears.
    if (dynamic_cast<PlaceholderAdvertising*>(&world.ads()))
        AdEventUtils::Notify(world, "A little surprise is on its way!",
                             float(PlaceholderAdvertising::kRewardSeconds));
}

void AdEventUtils::PostEvent(World& world, const AutoEvent& event) {
    world.ads().showRewardedVideo({event.EventId});
    noticeWhilePlaceholderPlays(world);
}

std::string AdEventUtils::SetColor(const std::string& s, Color color) {
    return "<color=#" + ToHexString(color) + ">" + s + "</color>";
}

std::string AdEventUtils::ToHexString(Color color) {
    std::string out;
    for (float channel : {color.r, color.g, color.b, color.a}) {
        float scaled = channel * 255.0f;
        // A channel of 0.5 gives 127.5, cut to 127 and written as 7F: 127 / 16 is 7 and 127 % 16
        // is 15. The limits come before the conversion because turning an out-of-range float into
        // an int is undefined.
        int v = scaled >= 255.0f ? 255 : scaled > 0 ? int(scaled) : 0; // NaN counts as 0
        out += Hex[size_t(v / 16 % 16)];
        out += Hex[size_t(v % 16)];
    }
    return out;
}

std::string AdEventUtils::SetSize(const std::string& s, int size) {
    return "<size=" + std::to_string(size) + ">" + s + "</size>";
}

std::string AdEventUtils::Log(World& world, const std::string& t) {
    world.log().write(t);
    return t;
}

void AdEventUtils::Notify(World& world, const std::string& s, float seconds) {
    Notification& n = Notification::Instance(world);
    // Show overwrites the panel's colour, so primaryColor is passed each time; otherwise an
    // earlier bgColor would linger.
    n.Show(s, n.primaryColor, seconds);
}

void AdEventUtils::Notify(World& world, const std::string& s, Color bgColor, float seconds) {
    Notification::Instance(world).Show(s, bgColor, seconds);
}

} // namespace paw
