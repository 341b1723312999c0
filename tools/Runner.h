// The headless runner: `pawhouse --headless ...` plays a script of touches against the
// content and writes a JSON state dump and, through the front-end, a PNG.
// See docs/scripting.md for the command line and the script format.
#pragma once

#include "tools/Session.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace paw {

struct RunOptions {
    Session::Options session;
    std::string script; // path of the script, "" for none
    std::optional<int> frames;
    std::optional<float> seconds;
    std::string dumpState;         // path of the state dump, "" for none
    std::string dumpContent;       // --dump-content FILE: the content dump instead of a run
    std::string screenshot;        // path of the PNG, "" for none
    bool checkInvariants = false;  // --check-invariants: exit 3 at the first broken rule
    std::optional<long long> soak; // --soak FRAMES: random play (Soak.h)
    std::string failureScript = "soak-failure.script"; // --failure-script FILE
};

// Parses the arguments that follow --headless; returns an error text or "".
std::string parseRunOptions(const std::vector<std::string>& args, RunOptions& out);

// Renders the world's current frame to a PNG; returns an error text or "". Supplied by
// the front-end, which owns all drawing.
using Screenshotter = std::function<std::string(World& world, const std::string& path)>;

// Runs the whole headless contract. Exit codes: 0 success, 1 content or I/O error (each
// output file that could not be written is named), 2 a script that cannot be read or a
// script line that is not right. Output files are replaced only once written in full.
int runHeadless(const RunOptions& options, const Screenshotter& screenshot, std::ostream& err);

// Plays script lines one at a time against an open session (the soak plays through it,
// so what it plays is exactly what its script says).
class ScriptPlayback {
  public:
    explicit ScriptPlayback(Session& session);
    ~ScriptPlayback();
    // Reads, checks and plays one line; "" or why it cannot be played.
    std::string play(const std::string& line);
    // Reads and checks one line without playing it; "" or why it is a bad line.
    static std::string check(const std::string& line);
    // Runs n frames (fewer when afterFrame reports).
    void frames(int n);
    // Runs no more frames, by any line, once this many have run in all (a fuzzer plays only
    // the first frames of each script it tries).
    void limitFrames(long long total);
    // Called after every frame; a non-empty answer is kept in broken() and stops the
    // frames still to come.
    std::function<std::string()> afterFrame;
    // Called when a `restart` line has made a new world (before the rules are checked on it).
    std::function<void()> restarted;
    const std::string& broken() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether a sound clip name plays a sound of its own. Supplied by the front-end, which
// makes the sounds.
using SoundCheck = std::function<bool(const std::string& clip)>;

// Checks every house, scene and template of a content folder, and that every sprite and
// sound they name exists (sounds only when soundExists is given); prints one line per
// problem. Returns 0 when all is well, 1 otherwise (also for a house list with no house).
int validateContent(const std::string& contentDir, const SoundCheck& soundExists, std::ostream& out,
                    std::ostream& err);

// The JSON state dump of the world (see docs/scripting.md).
Json stateDump(World& world);

// The content dump of a house: every object of every scene of its build list, and of a copy
// of every template, as the loader builds them (before a frame runs): path, tag, layer,
// active, local transform, and every component with every field. Two contents that build
// the same objects have the same dump, however their files are written (docs/content.md).
// Returns the error text, or "" with the dump in out.
std::string contentDump(const std::string& contentDir, const std::string& house, Json& out);

} // namespace paw
