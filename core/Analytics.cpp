#include "Analytics.h"

#include <filesystem>
#include <system_error>

namespace paw {

nlohmann::json analyticsEventJson(const AnalyticsEvent& e) {
    nlohmann::json data = nlohmann::json::object();
    for (const auto& entry : e.data) // a named pair: clang 14 cannot capture a binding
        std::visit([&data, &entry](const auto& v) { data[entry.first] = v; }, entry.second);
    return {{"event", e.name}, {"data", data}, {"time", e.time}};
}

void Analytics::customEvent(std::string name, AnalyticsData data) {
    sent_.push_back({std::move(name), std::move(data), gameTime()});
    deliver(sent_.back());
}

void JsonLinesAnalytics::deliver(const AnalyticsEvent& e) {
    if (failed_) return;
    if (!out_.is_open()) {
        std::error_code ec;
        std::filesystem::path file(path_);
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        out_.open(path_, std::ios::app);
    }
    if (out_.is_open()) {
        // Text that is not UTF-8 (a mangled object name) is written with replacement marks
        // rather than losing the event.
        out_ << analyticsEventJson(e).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
             << '\n';
        out_.flush();
    }
    if (!out_.is_open() || !out_) {
        failed_ = true;
        logOnce("analytics-file:" + path_,
                "Analytics: cannot write \"" + path_ + "\"; events are kept in memory only");
    }
}

std::string analyticsFilePath(const EnvLookup& env) {
    std::string dir = userDataDir(env);
    return dir.empty() ? std::string() : dir + "/analytics.jsonl";
}

} // namespace paw
