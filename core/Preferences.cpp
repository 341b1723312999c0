/*
 * Converts a map of integers to JSON text and back, and keeps it in a file. Reading feeds the text
 * to an event handler that collects entries and words a problem for whatever it refuses, so a
 * value of the wrong type costs only its own entry. Writing goes through a temporary file that is
 * renamed over the target. Each change to a stored value hands the whole map to the provider's
 * store, and the file provider also rewrites its file during load when parsing found problems.
 */
#include "Preferences.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace paw {

namespace {

using Json = nlohmann::json;

// Shows a piece of a broken file in a log line: printable ASCII, at most 24 characters.
std::string excerpt(std::string_view text) {
    std::string out;
    // Bytes of 0x80 and above become '?' whether char is signed (negative, so below 0x20) or
    // unsigned (not below 0x7f).
    for (char c : text.substr(0, 24))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return "\"" + out + (text.size() > 24 ? "...\"" : "\"");
}

// Reads the file as a stream of JSON events. Depth 1 is the top-level object, whose
// entries are the preferences. An entry is kept once the next key or the closing '}' shows
// it is whole, or, where the text breaks off, unless the text ends inside its number, so a
// file cut inside a number never keeps the cut number.
class PreferencesReader {
  public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The reader keeps a view and two references, so the text, the name and the result must
    // outlive it.
    PreferencesReader(std::string_view text, const std::string& fileName, PreferencesParse& out)
        : text_(text), file_(fileName), out_(out) {}

    bool null() { return wrong("null"); }
    bool boolean(bool v) { return wrong(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) {
        if (v < INT_MIN || v > INT_MAX) return wrong(std::to_string(v) + ", out of range");
        return value(static_cast<int>(v));
    }
    // The parser sends whole numbers without a minus sign here and negative ones to
    // number_integer. 2147483648 is one past INT_MAX, so it becomes a problem instead of wrapping
    // to a negative number.
    bool number_unsigned(number_unsigned_t v) {
        if (v > static_cast<number_unsigned_t>(INT_MAX))
            return wrong(std::to_string(v) + ", out of range");
        return value(static_cast<int>(v));
    }
    // A number with a fraction or exponent arrives here, so even 1.0 is refused.
    bool number_float(number_float_t, const string_t& text) { return wrong(text); }
    bool string(string_t& s) { return wrong("the text " + excerpt(s)); }
    bool binary(binary_t&) { return wrong("binary data"); }
    bool start_object(std::size_t) { return open("an object", true); }
    bool start_array(std::size_t) { return open("a list", false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(string_t& k) {
        // A new key at the top level shows that a comma followed the previous value, so that entry
        // is stored under the old key_ before key_ changes. Keys inside nested values are ignored.
        if (depth_ == 1) {
            commit();
            key_ = k;
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception&) {
        // The last entry is whole unless the text ends inside its number ("25" of "250").
        bool cutInsideNumber = !text_.empty() && text_.back() >= '0' && text_.back() <= '9';
        if (cutInsideNumber) pending_.reset();
        commit();
        std::string where = "at byte " + std::to_string(position);
        // Tested first because after the closing brace every entry is stored already, and only
        // stray text can still go wrong.
        if (done_)
            problem("unexpected text after the preferences " + where + ": " + excerpt(token));
        else if (position >= text_.size())
            problem("cut short " + where + "; the entries before it are kept");
        else
            problem("not valid JSON " + where + " near " + excerpt(token) +
                    "; the entries before it are kept");
        return false;
    }

  private:
    void problem(const std::string& text) { out_.problems.push_back(file_ + ": " + text); }
    // Returning false stops the parse: without a top-level object there is nothing to keep. At
    // depth 1 the parse goes on, so good entries after a refused one are still read.
    bool wrong(const std::string& got) {
        if (depth_ == 0) {
            problem("expected an object of whole numbers by name, got " + got);
            return false;
        }
        if (depth_ == 1) problem("field \"" + key_ + "\": expected a whole number, got " + got);
        return true; // inside a nested value: already reported with its field
    }
    bool value(int v) {
        if (depth_ == 0) return wrong(std::to_string(v));
        // Numbers deeper down belong to a value already refused: {"a": {"b": 5}} stores nothing
        // and reports only a.
        if (depth_ == 1) pending_ = v;
        return true;
    }
    bool open(const char* what, bool isObject) {
        if (depth_ == 0 && !isObject) return wrong(what);
        // The refused value is still entered, because the parser sends its contents too. depth_
        // has to count them so that the matching close comes back to 1.
        if (depth_ == 1) wrong(what);
        ++depth_;
        return true;
    }
    bool close() {
        if (depth_ == 1) {
            commit();
            done_ = true;
        }
        --depth_;
        return true;
    }
    // A key given twice ends with its later number. The reset matters for {"a": 1, "b": null}:
    // without it the 1 would be stored again under b.
    void commit() {
        if (pending_) out_.values[key_] = *pending_;
        pending_.reset();
    }

    std::string_view text_;
    const std::string& file_;
    PreferencesParse& out_;
    int depth_ = 0;
    std::string key_;
    std::optional<int> pending_;
    bool done_ = false; // the top-level object has closed
};

} // namespace

PreferencesParse parsePreferences(std::string_view text, const std::string& fileName) {
    PreferencesParse out;
    // Caught here because the parser would report a blank file as cut short.
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        out.problems.push_back(fileName + ": is empty");
        return out;
    }
    PreferencesReader reader(text, fileName, out);
    // The result can be ignored: whatever stops the parse has already added a problem to out.
    Json::sax_parse(text.begin(), text.end(), &reader);
    return out;
}

std::string formatPreferences(const std::map<std::string, int>& values) {
    // An empty map must print as {}, which parsePreferences accepts; a default Json would print as
    // null, which it refuses.
    Json j = Json::object();
    for (const auto& [key, value] : values)
        j[key] = value;
    // With replace, a key holding invalid UTF-8 is written with substitute characters; the default
    // handler would throw.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// ---- Writing ---------------------------------------------------------------------------

namespace {
// Reads errno, so it must run before another system call can change it.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Writes all of text to fd, through short writes and interruptions.
bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take only part: if 4096 of 10000 bytes went out, the next round starts at
        // the remaining 5904.
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}
} // namespace

std::string writeFileAtomically(const std::string& path, std::string_view text) {
    std::filesystem::path file(path);
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot make the folder: " + ec.message();
    // The process id keeps two processes from writing the same temporary file, and the shared
    // folder keeps the rename within one file system.
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return systemError("cannot create " + temp);
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // The text is made before close, which may change errno.
    std::string error = written ? std::string() : systemError("cannot write " + temp);
    if (::close(fd) != 0 && error.empty()) error = systemError("cannot write " + temp);
    if (error.empty() && std::rename(temp.c_str(), path.c_str()) != 0)
        error = systemError("cannot rename " + temp);
    if (!error.empty()) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk with the folder.
    std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
    // Failures here are not reported, since the new file is already in place under its name.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// ---- The store ---------------------------------------------------------------------------

int Preferences::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Preferences::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    // Setting the same value again costs no write. A key not yet present is stored even when the
    // value equals a caller's fallback.
    if (it != values_.end() && it->second == value) return;
    values_[key] = value;
    store(values_);
}

void Preferences::deleteKey(const std::string& key) {
    if (values_.erase(key)) store(values_);
}

std::vector<std::string> FilePreferences::load() {
    // Cleared first, so values from an earlier load do not survive a missing or unreadable file.
    values_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return {};
    std::ifstream in(path_, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad())
        return {path_ + ": cannot be read; the defaults are used and the file is left as it is"};
    PreferencesParse parsed = parsePreferences(text, path_);
    values_ = std::move(parsed.values);
    if (parsed.problems.empty()) return {};
    // Keep the broken file for whoever wants to look, and put a clean one in its place.
    std::filesystem::rename(path_, path_ + ".corrupt", ec);
    // ec now tells how the rename went, so the message mentions the .corrupt copy only if there is
    // one.
    parsed.problems.push_back(
        path_ + ": kept " + std::to_string(values_.size()) + " entr" +
        (values_.size() == 1 ? "y" : "ies") + ", the rest fall back to their defaults" +
        (ec ? std::string() : "; the broken file is kept as " + path_ + ".corrupt"));
    // Comes after the rename, which would otherwise move the clean file aside instead of the
    // broken one.
    store(values_);
    return parsed.problems;
}

void FilePreferences::store(const std::map<std::string, int>& values) {
    std::string error = writeFileAtomically(path_, formatPreferences(values));
    if (!error.empty())
        logOnce("preferences-file:" + path_, "Preferences: cannot save \"" + path_ + "\" (" +
                                                 error + "); changes last for this run only");
}

std::string preferencesFilePath(const EnvLookup& env) {
    std::string dir = userConfigDir(env);
    // Without this test an empty folder would give "/preferences.json", a file at the root.
    return dir.empty() ? std::string() : dir + "/preferences.json";
}

} // namespace paw
