/*
 * Gives a service its log and clock through the world that holds it, with fallbacks while none
 * does, and derives the user's directories from a caller-supplied environment lookup.
 */
#include "Services.h"

#include "World.h"

#include <cstdlib>
#include <iostream>

namespace paw {

void Service::logOnce(const std::string& key, std::string line) const {
    // Without a world no key is remembered, so repeated calls print the line again each time.
    if (world_)
        world_->log().writeOnce(key, std::move(line));
    else
        std::cerr << line << '\n';
}

double Service::gameTime() const {
    return world_ ? world_->timeExact() : 0.0;
}

const char* systemEnv(const char* name) {
    return std::getenv(name);
}

namespace {
// $xdgVariable/pawhouse when it is an absolute path, else $HOME/fallback/pawhouse.
std::string userDir(const EnvLookup& env, const char* xdgVariable, const char* fallback) {
    const char* xdg = env(xdgVariable);
    // Testing the first character also rejects an empty value, which falls through to HOME like an
    // unset one.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/pawhouse";
    const char* home = env("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + fallback + "/pawhouse";
    return {};
}
} // namespace

std::string userConfigDir(const EnvLookup& env) {
    return userDir(env, "XDG_CONFIG_HOME", ".config");
}

std::string userDataDir(const EnvLookup& env) {
    return userDir(env, "XDG_DATA_HOME", ".local/share");
}

} // namespace paw
