/*
 * Keeps every advertising request, passes it to the provider, and hands the ids of paid-out videos
 * back to handlers stored by key. The placeholder provider queues a rewarded video in request();
 * advance() later takes out the due ones and sends each id through report(). Handlers may change
 * the handler list or ask for new videos while they run, so both loops work on lists taken
 * beforehand.
 */
#include "Advertising.h"

#include <algorithm>

namespace paw {

const char* adKindName(AdKind kind) {
    switch (kind) {
    case AdKind::Interstitial:
        return "interstitial";
    case AdKind::TreasureBox:
        return "treasureBox";
    case AdKind::RewardedVideo:
        return "rewardedVideo";
    }
    return "?";
}

void Advertising::showInterstitial(std::vector<std::string> args) {
    requests_.push_back({AdKind::Interstitial, std::move(args), gameTime()});
    // The provider gets a reference into requests_, which a later request may move, so it must
    // copy what it keeps, as the placeholder does with the id.
    request(requests_.back());
}

void Advertising::showTreasureBox(std::vector<std::string> args) {
    requests_.push_back({AdKind::TreasureBox, std::move(args), gameTime()});
    request(requests_.back());
}

void Advertising::showRewardedVideo(std::vector<std::string> args) {
    requests_.push_back({AdKind::RewardedVideo, std::move(args), gameTime()});
    request(requests_.back());
}

void Advertising::addHandler(const std::string& key, AdMessageHandler handler) {
    for (Handler& h : handlers_)
        if (h.key == key) {
            h.fn = std::move(handler);
            // The new serial makes the replacement a newcomer in the old place: if a report holds
            // {1, 2} and handler 2 is replaced as 3, that report no longer finds 2 and doesn't
            // look for 3.
            h.serial = nextSerial_++;
            return;
        }
    handlers_.push_back({key, std::move(handler), nextSerial_++});
}

void Advertising::removeHandler(const std::string& key) {
    std::erase_if(handlers_, [&](const Handler& h) { return h.key == key; });
}

bool Advertising::hasHandler(const std::string& key) const {
    return std::any_of(handlers_.begin(), handlers_.end(),
                       [&](const Handler& h) { return h.key == key; });
}

void Advertising::report(const std::string& id) {
    std::vector<uint64_t> due;
    due.reserve(handlers_.size());
    for (const Handler& h : handlers_)
        due.push_back(h.serial);
    for (uint64_t serial : due) {
        auto it = std::find_if(handlers_.begin(), handlers_.end(),
                               [serial](const Handler& h) { return h.serial == serial; });
        if (it == handlers_.end() || !it->fn) continue;
        // A copy: the handler may remove itself, or all of them, while it runs.
        AdMessageHandler fn = it->fn;
        fn(id);
    }
}

void PlaceholderAdvertising::request(const AdRequest& r) {
    if (r.kind != AdKind::RewardedVideo) return;
    pending_.push_back({r.time + kRewardSeconds, r.args.empty() ? std::string() : r.args[0]});
}

void PlaceholderAdvertising::advance(double now) {
    // Take the due rewards out first: a handler may ask for another video meanwhile.
    std::vector<std::string> paid;
    std::vector<Pending> waiting;
    for (Pending& p : pending_) {
        // The tolerance pays out a reward whose due time rounding left a hair above now.
        if (p.due <= now + 1e-9)
            paid.push_back(std::move(p.id));
        else
            waiting.push_back(std::move(p));
    }
    pending_ = std::move(waiting);
    for (const std::string& id : paid)
        report(id);
}

} // namespace paw
