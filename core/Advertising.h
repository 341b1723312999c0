// The advertising service: the publishing channel's interstitial, treasure-box and
// rewarded-video requests, and its message receiver, through which a rewarded video that
// paid out hands the id it was given back to the game.
//
// Requests are fire and forget: they return nothing and never block play. Each one is kept
// in memory (requests(), for the state dump and tests). The game adds string handlers to
// the receiver by key; a report (report(id)) reaches every handler, each of which decides
// whether the id is its own. Reports come on the frame thread: a provider makes them from
// advance(), which the world calls once a frame, after the timed sequences.
//
// Providers:
//   PlaceholderAdvertising  the default: shows no real advertising; a rewarded video pays
//                           out its first argument after kRewardSeconds of game time
//   RecordingAdvertising    the test double: keeps the requests; a test calls report()
#pragma once

#include "Services.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paw {

enum class AdKind { Interstitial = 0, TreasureBox = 1, RewardedVideo = 2 };
// "interstitial", "treasureBox", "rewardedVideo"
const char* adKindName(AdKind kind);

struct AdRequest {
    AdKind kind = AdKind::Interstitial;
    std::vector<std::string> args; // the request's argument list
    double time = 0;               // game time of the request
};

// A handler of the message receiver: gets the id of every report.
using AdMessageHandler = std::function<void(const std::string& id)>;

class Advertising : public Service {
  public:
    void showInterstitial(std::vector<std::string> args = {});
    void showTreasureBox(std::vector<std::string> args = {});
    // A rewarded video; its first argument is the id handed back when it pays out.
    void showRewardedVideo(std::vector<std::string> args);
    // Every request so far, oldest first.
    const std::vector<AdRequest>& requests() const { return requests_; }

    // Adds a handler under a key; a handler already under that key is replaced.
    void addHandler(const std::string& key, AdMessageHandler handler);
    // Removes the handler under a key; nothing when there is none.
    void removeHandler(const std::string& key);
    bool hasHandler(const std::string& key) const;
    size_t handlerCount() const { return handlers_.size(); }
    // A report from the provider: every handler, in the order they were added, gets the
    // id. Handlers added or removed meanwhile count from the next report; a handler removed
    // meanwhile is not called.
    void report(const std::string& id);

    // Called by the world once a frame with its game time; the provider reports here.
    virtual void advance(double now) { (void)now; }

  protected:
    // The provider's part: called once for every request, after it is kept in memory.
    virtual void request(const AdRequest& r) = 0;

  private:
    std::vector<AdRequest> requests_;
    struct Handler {
        std::string key;
        AdMessageHandler fn;
        uint64_t serial; // never reused, so a replaced handler is told from its successor
    };
    std::vector<Handler> handlers_;
    uint64_t nextSerial_ = 1;
};

class PlaceholderAdvertising : public Advertising {
  public:
    static constexpr double kRewardSeconds = 1.0;
    void advance(double now) override;

  protected:
    void request(const AdRequest& r) override;

  private:
    struct Pending {
        double due;
        std::string id;
    };
    std::vector<Pending> pending_;
};

class RecordingAdvertising : public Advertising {
  protected:
    void request(const AdRequest&) override {}
};

} // namespace paw
