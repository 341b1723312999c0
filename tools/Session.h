// A game session: the content pack, the world, and everything registered, ready to step.
// The window and the headless runner both play through one of these.
#pragma once

#include "core/Content.h"
#include "core/World.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace paw {

// Registers every runtime and game type with the global registry (once).
void registerAllTypes();

// Puts the file-backed analytics and preferences into a world, with their files in the
// user's data and config directories (left in memory where there is no such directory).
// Problems with the preferences file go to the world's log.
void installUserServices(World& world, const EnvLookup& env = systemEnv);

// The longest step a frame takes: after a stall the game slows down for a moment rather
// than jumping ahead. The window cuts every frame to this; so does the runner's `stall`.
constexpr float kMaxFrameDt = 1.0f / 20.0f;

class Session {
  public:
    struct Options {
        std::string contentDir = PAWHOUSE_CONTENT_DIR;
        std::string house;       // "" = the first house
        std::string scene = "1"; // build index or scene name
        std::optional<uint64_t> seed;
        Vec2 resolution{1280, 720};
        // Analytics and preferences in files in the user's data and config directories
        // (the windowed game); otherwise in memory only (headless runs and tests).
        bool userFiles = false;
    };
    // Opens the content and loads the scene; the error names file, object and field.
    std::optional<std::string> open(const Options& options);
    // A new world on the content already open, its scene loaded again as open() did: a fresh
    // start that reads no house file again and keeps the templates read so far.
    // The draw-order counters start again, as in a new process.
    std::optional<std::string> restart();
    // The game closed and opened again: restart(), on the preferences the old world saved
    // (read from the file again with userFiles, else carried over from memory).
    std::optional<std::string> reopen();
    // The screen's new size in pixels (the window resized or turned): this world's and the
    // next restart's.
    void setResolution(Vec2 pixels);

    World& world() { return *world_; }
    ContentPack& content() { return content_; }
    // One frame of dt seconds with this frame's touch list.
    void step(float dt, std::vector<Touch> touches);

  private:
    std::optional<std::string> start(const std::map<std::string, int>* saved);
    Options options_;
    ContentPack content_;
    std::unique_ptr<World> world_;
};

} // namespace paw
