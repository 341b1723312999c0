// The runtime's services: what the game asks of the platform beyond the scene.
//
//   Analytics.h    custom events with key-value data
//   Advertising.h  interstitial, treasure-box and rewarded-video requests; the message
//                  receiver that hands a paid-out reward back to the game
//   Preferences.h  integers by key, kept between runs
//
// Each is an interface with the runtime's own default and an in-memory test double. The
// world holds one of each; behaviours reach them as world().analytics(), world().ads() and
// world().preferences(). A new world holds what touches no file (memory analytics, memory
// preferences, placeholder advertising), so tests and headless runs never write into the
// user's home; the windowed game installs the file-backed defaults, which keep their files
// in the user's data and config directories below.
#pragma once

#include <functional>
#include <string>

namespace paw {

class World;

// The part every service shares: the world that holds it, for its log and game time.
class Service {
  public:
    Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    virtual ~Service() = default;

  protected:
    // Writes a line to the holding world's log the first time this key is seen (to stderr
    // while no world holds it).
    void logOnce(const std::string& key, std::string line) const;
    // The holding world's game time in seconds; 0 while no world holds it.
    double gameTime() const;

  private:
    friend class World;
    World* world_ = nullptr;
};

// Reads an environment variable; null when it is not set. A parameter so tests can give
// their own environment.
using EnvLookup = std::function<const char*(const char*)>;
const char* systemEnv(const char* name);

// Where the user's settings live: $XDG_CONFIG_HOME/pawhouse, else ~/.config/pawhouse.
// "" when neither gives an absolute path (a relative XDG value is ignored, as the XDG
// rules say).
std::string userConfigDir(const EnvLookup& env = systemEnv);
// Where the user's data lives: $XDG_DATA_HOME/pawhouse, else ~/.local/share/pawhouse.
std::string userDataDir(const EnvLookup& env = systemEnv);

} // namespace paw
