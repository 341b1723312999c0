// The analytics service: custom events by name with optional key-value data ("SceneChange"
// with "SceneIndex" 2). Sending never fails and never blocks play.
//
// Every event sent is kept in memory (sent(), for the state dump and tests) whatever the
// provider does with it. Providers:
//   MemoryAnalytics     the test double and a new world's default: memory only
//   JsonLinesAnalytics  the windowed game's default: also one JSON line per event appended
//                       to a file (analyticsFilePath(), in the user's data directory)
#pragma once

#include "Services.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace paw {

// A value of an event's data: a flag, a whole number, a number or a text. A string literal
// is a text; a double must be given as a float.
using AnalyticsValue = std::variant<bool, int, float, std::string>;
// Key-value data, in the order given.
using AnalyticsData = std::vector<std::pair<std::string, AnalyticsValue>>;

struct AnalyticsEvent {
    std::string name;
    AnalyticsData data;
    double time = 0; // game time when it was sent
};

// {"event": name, "data": {key: value...}, "time": seconds}: a dump entry and a file line.
nlohmann::json analyticsEventJson(const AnalyticsEvent& e);

class Analytics : public Service {
  public:
    // Sends a custom event, stamped with the game time.
    void customEvent(std::string name, AnalyticsData data = {});
    // Every event sent so far, oldest first.
    const std::vector<AnalyticsEvent>& sent() const { return sent_; }

  protected:
    // The provider's part: called once for every event, after it is kept in memory.
    virtual void deliver(const AnalyticsEvent& e) = 0;

  private:
    std::vector<AnalyticsEvent> sent_;
};

// Memory only.
class MemoryAnalytics : public Analytics {
  protected:
    void deliver(const AnalyticsEvent&) override {}
};

// Appends one JSON line per event to a file, creating its folder when needed, and flushes
// each line, so a crash keeps what was sent. A file that cannot be written is logged once;
// the events are still kept in memory.
class JsonLinesAnalytics : public Analytics {
  public:
    explicit JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

  protected:
    void deliver(const AnalyticsEvent& e) override;

  private:
    std::string path_;
    std::ofstream out_;
    bool failed_ = false;
};

// analytics.jsonl in the user's data directory; "" when there is none.
std::string analyticsFilePath(const EnvLookup& env = systemEnv);

} // namespace paw
