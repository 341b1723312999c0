// Fuzzes the runner's scripts in process. The input is a script, read and checked line by
// line as the runner reads it: a script with a bad line stops before it plays, the line
// named. A script that reads must play, on a session of the fuzz house opened once: each
// line plays or names what it cannot find (the runner's exit 2), the frames it asks for run
// up to the first kFrames, and the world it leaves has finite poses and gives a state dump
// that writes out as JSON (checked every few hundred inputs, and before a new world
// replaces it).
//
// Where the time goes, under the sanitizers: a scene load builds the scene again, but not
// the copy of the keep-alive bundle (every doll included: building it was about three
// quarters of a load), which the load leaves out while the bundle it would duplicate
// lives (a new world's first load builds it: docs/runtime.md); and the state dump of that
// world is 0.8 MB of JSON (200-400 ms), against about half a millisecond a frame. So an
// input plays two `load` or `restart` lines (a load after a load reaches code the first
// does not, a third nothing more), and the dump is written out every few hundred inputs;
// the frames stay: each of the first kFrames reaches code the ones before did not.
//
// Inputs play on one world, so each starts where the last left off, as a player's next
// touches do: fingers still down are lifted by the next script's fresh touch list. Only a
// script that leaves the start scene gives the next input a new world on the same content
// (Session::restart, which reads no house file again and costs what that load cost). A
// fault that needs an earlier input's state may not replay from its input alone;
// fuzz_script_session, which plays each input in a whole new session, tells.
#include "fuzz/FuzzSupport.h"
#include "tools/Runner.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long long kFrames = 5;
// The state dump is written out after every kInputsPerDump-th input, and in the first
// kInputsPerDump inputs (the seeds, and the whole of a bounded run) after every
// kInputsPerDumpAtFirst-th. The world's state carries over from input to input, so a state
// that spoils the dump is still there when it is next written out (a load replaces only
// the scene's own objects, which come from the content again).
constexpr int kInputsPerDump = 500;
constexpr int kInputsPerDumpAtFirst = 50;
// A scene load costs a hundred frames or more, a restart (a new world, the scene loaded in
// it) as much: an input of nothing but `load` or `restart` lines would run for seconds. An
// input plays this many of those lines, the others not.
constexpr int kLoadsPerInput = 2;

// Whether a line that reads builds the scene again: a `load` or a `restart` (its first
// word, quoted or not).
bool buildsScene(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb.size() > 2 && verb.front() == '"' && verb.back() == '"')
        verb = verb.substr(1, verb.size() - 2);
    return verb == "load" || verb == "restart";
}

std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return lines;
}

paw::Session& sharedSession() {
    static paw::Session* session = [] {
        auto* s = new paw::Session;
        paw::Session::Options options;
        options.contentDir = PAWHOUSE_FUZZ_CONTENT;
        if (auto e = s->open(options)) paw::fuzz::fail("the fuzz house does not open: " + *e);
        return s;
    }();
    return *session;
}

// Every pose stays finite, as the state dump shows it.
void checkPoses(paw::World& w) {
    for (paw::SceneObject* o : w.objects()) {
        paw::Pose p = o->worldPose();
        if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y) ||
            !std::isfinite(p.position.z) || !std::isfinite(p.rotation))
            paw::fuzz::fail("a pose is not finite: " + o->path());
    }
}

// What the runner writes as the state dump must write out as JSON.
void checkDump(paw::World& w) {
    try {
        (void)paw::stateDump(w).dump(2);
    } catch (const std::exception& e) {
        paw::fuzz::fail(std::string("the state dump does not write out: ") + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool restart = false;
    const std::vector<std::string> lines = linesOf(data, size);
    for (const std::string& line : lines)
        if (!paw::ScriptPlayback::check(line).empty()) return 0;
    paw::Session& session = sharedSession();
    if (restart)
        if (auto e = session.restart()) paw::fuzz::fail("the fuzz house does not load: " + *e);
    const int scene = session.world().activeSceneIndex();
    paw::ScriptPlayback playback(session);
    playback.limitFrames(kFrames);
    int loads = 0;
    for (const std::string& line : lines) {
        if (buildsScene(line) && ++loads > kLoadsPerInput) continue;
        if (!playback.play(line).empty()) break;
    }
    playback.frames(1); // the runner's last frame
    checkPoses(session.world());
    // A script's text is UTF-8 (a line that is not does not read), so only the world's own
    // state can spoil the dump; that state carries over, so a spoilt one is seen again.
    static int played = 0;
    ++played;
    const int every = played <= kInputsPerDump ? kInputsPerDumpAtFirst : kInputsPerDump;
    if (played % every == 0 || session.world().activeSceneIndex() != scene)
        checkDump(session.world());
    restart = session.world().activeSceneIndex() != scene;
    return 0;
}
