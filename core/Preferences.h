// The preference store: integers by key, kept between runs (the player's consent under
// "1001"). A key never set reads as the fallback given, 0 by default.
//
// Providers:
//   MemoryPreferences  the test double and a new world's default: kept for the run only
//   FilePreferences    the windowed game's default: a JSON file (preferencesFilePath(), in
//                      the user's config directory), rewritten whenever a value changes
//
// The file is one JSON object of whole numbers by key: {"1001": 1}. It is written to a
// temporary file beside it, flushed to disk and renamed over the old one, so it is always
// either the old version or the new one. A file broken anyway (cut short by a full disk,
// edited by hand) is never fatal: every problem is logged with the file and the field,
// every entry that was whole is kept, anything else falls back to its default, the broken
// file is moved aside (".corrupt") and a clean one written in its place.
#pragma once

#include "Services.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace paw {

struct PreferencesParse {
    std::map<std::string, int> values;
    std::vector<std::string> problems; // each "<fileName>: field \"key\": ..." or similar
};

// Parses the text of a preferences file; fileName only names it in the problems. Any bytes
// are safe. Kept: every top-level entry that is a whole number in int range and complete
// (followed by ',' or '}'); a text cut short keeps the entries before the cut.
PreferencesParse parsePreferences(std::string_view text, const std::string& fileName);
// The file's text for these values: sorted by key, one entry a line.
std::string formatPreferences(const std::map<std::string, int>& values);

// Writes text to path so that the file is either the old one or the new one, never a mix:
// a temporary file in the same folder, flushed to disk, renamed over path. Creates the
// folder if needed. Returns "" or the reason it failed (the old file is then untouched).
std::string writeFileAtomically(const std::string& path, std::string_view text);

class Preferences : public Service {
  public:
    int getInt(const std::string& key, int fallback = 0) const;
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Sets a value; a change is stored at once.
    void setInt(const std::string& key, int value);
    void deleteKey(const std::string& key);
    const std::map<std::string, int>& values() const { return values_; }

  protected:
    // The provider's part: keep these values (called after every change).
    virtual void store(const std::map<std::string, int>& values) = 0;
    std::map<std::string, int> values_;
};

class MemoryPreferences : public Preferences {
  public:
    explicit MemoryPreferences(std::map<std::string, int> values = {}) {
        values_ = std::move(values);
    }
    int storeCount() const { return stores_; } // changes stored so far

  protected:
    void store(const std::map<std::string, int>&) override { ++stores_; }

  private:
    int stores_ = 0;
};

class FilePreferences : public Preferences {
  public:
    explicit FilePreferences(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // Reads the file (a missing one is an empty store, not a problem) and returns the
    // problems found. A file with problems is moved aside to path + ".corrupt" and
    // rewritten with what was kept.
    std::vector<std::string> load();

  protected:
    // Writes the file atomically; a failure is logged once and the values stay in memory.
    void store(const std::map<std::string, int>& values) override;

  private:
    std::string path_;
};

// preferences.json in the user's config directory; "" when there is none.
std::string preferencesFilePath(const EnvLookup& env = systemEnv);

} // namespace paw
