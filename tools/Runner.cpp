/*
 * Drives a game session from options and script lines: they are parsed, checked and played at a
 * fixed frame step, after which the world's state is written out. runHeadless takes that whole
 * path and turns its outcome into an exit code, while ScriptPlayback plays single lines through
 * the same parser and player. A line must pass checkCommand before ScriptPlayer runs it, since the
 * player converts arguments without checking them again. The content dump and the content check
 * share the option and output code but play no frames, and build each scene and template in a
 * world of its own.
 */
#include "tools/Runner.h"

#include "core/Media.h"
#include "dolls/Doll_Controller.h"
#include "props/Prop_Controller.h"
#include "tools/Invariants.h"
#include "tools/OutputFile.h"
#include "tools/Soak.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_PROPS.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace paw {

namespace {

// The object at a script's path: the one with that full path, or else the one object whose
// path ends in "/" + path ("Tom" for a doll under its keeper, "Main Camera" inside the kept
// bundle), so scripts need not follow where an object is parented at the moment.
SceneObject* findForScript(World& w, const std::string& path) {
    if (SceneObject* o = w.find(path)) return o;
    SceneObject* found = nullptr;
    int matches = 0;
    // The slash makes the match begin at a whole name: "Tom" finds "Keeper/Tom" but not
    // "Keeper/BigTom".
    const std::string tail = "/" + path;
    for (SceneObject* o : w.objects()) {
        const std::string p = o->path();
        if (p.size() > tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) {
            found = o;
            ++matches;
        }
    }
    // Two objects with the same ending count as none, so a command fails with a message instead of
    // acting on whichever came first.
    return matches == 1 ? found : nullptr;
}

// The step of every played frame except a `stall`. Waits are counted in these steps and not by a
// clock, so a script plays the same number of frames on any machine.
constexpr float kFrame = 1.0f / 60.0f;
// A run, and any one wait in it, lasts at most a day of game time: more is a slip of the
// keyboard (and would take days to play), never a reason to run nothing.
constexpr float kMaxSeconds = 24 * 60 * 60;
constexpr int kMaxFrames = 24 * 60 * 60 * 60; // a day of frames: 5,184,000
// Finger points (world units, or screen pixels) lie within this of the origin.
constexpr float kMaxCoordinate = 100000;
// A screen side in pixels, on the command line and in `resize`.
constexpr int kMinSide = 16, kMaxSide = 16384;

// Succeeds only when the number fills the whole string: "1.5" passes, "1.5s" does not. A value too
// large for a float comes back from strtof as infinity and is refused, as are "inf" and "nan". On
// failure out may already be changed.
bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// from_chars takes a leading minus but no plus sign or space, and reports a value beyond int as an
// error. For "12ab" it stores 12 and the end test then fails, so callers must not use out after a
// false.
bool parseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Well-formed UTF-8: what every text in the world, and so in the state dump, must be.
bool isUtf8(std::string_view s) {
    // Indexed by the number of continuation bytes: the smallest code point that needs that length.
    // The bytes C0 80 decode to 0, which is under 0x80, and are refused.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000}; // no overlong forms
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        // How many continuation bytes follow the lead byte; 4 marks a byte that cannot lead, such
        // as a stray 0x80.
        const size_t n = c < 0x80           ? 0
                         : (c >> 5) == 0x6  ? 1
                         : (c >> 4) == 0xE  ? 2
                         : (c >> 3) == 0x1E ? 3
                                            : 4;
        // i + n is the last byte of the sequence, so it has to lie inside the text before the loop
        // reads up to it.
        if (n == 4 || i + n >= s.size()) return false;
        // Keeps the payload bits of the lead byte; each following byte then adds six more. For C3
        // A9, n is 1: 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
        uint32_t code = n == 0 ? c : c & (0x3F >> n);
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = s[i + k];
            if ((d >> 6) != 0x2) return false;
            code = code << 6 | (d & 0x3F);
        }
        // Code points end at 10FFFF, and D800..DFFF are the surrogates of UTF-16, which have no
        // place in UTF-8.
        if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// One script line, split up. The line number starts at 1 in a script file and is 0 for a line
// given to ScriptPlayback, where an empty verb means there is nothing to play.
struct Command {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

// Splits a line into words; "double quotes" keep a path with spaces in one word.
std::vector<std::string> words(const std::string& line, std::string& error) {
    // A quote counts only at the start of a word, so a"b c" falls into the two words a"b and c",
    // and an empty pair of quotes gives an empty word. An unclosed quote returns no words, just as
    // a blank line does, so callers must look at error first.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size()) break;
        std::string w;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                error = "unclosed quote";
                return {};
            }
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        out.push_back(w);
    }
    return out;
}

// Lengths of game time, in a script line or on the command line: at most a day.
bool parseSeconds(const std::string& s, float& out) {
    return parseFloat(s, out) && out >= 0 && out <= kMaxSeconds;
}
bool parseFrames(const std::string& s, int& out) {
    return parseInt(s, out) && out >= 0 && out <= kMaxFrames;
}
// Built from the limits, so the messages follow them; the cast to int prints 86400 instead of
// 86400.000000.
const std::string kSecondsRange = "0.." + std::to_string(int(kMaxSeconds)) + " (a day)";
const std::string kFramesRange = "0.." + std::to_string(kMaxFrames) + " (a day)";

// Checks a command's shape; semantic checks (does the object exist?) come when it runs.
std::string checkCommand(const Command& c) {
    // Each helper returns a message, or "" when the argument is fine, so a branch can try them in
    // turn and stop at the first complaint. The count is tested first because the others index
    // into args.
    auto need = [&](size_t min, size_t max, const char* usage) -> std::string {
        if (c.args.size() < min || c.args.size() > max) return std::string("usage: ") + usage;
        return {};
    };
    // `cancel` in ScriptPlayer::run goes through the same ids 0..9, so the two ranges must change
    // together.
    auto finger = [&](const std::string& s) -> std::string {
        int f;
        if (!parseInt(s, f) || f < 0 || f > 9) return "finger must be 0..9, got \"" + s + "\"";
        return {};
    };
    auto coordinate = [&](const std::string& s) -> std::string {
        float v;
        if (!parseFloat(s, v) || std::fabs(v) > kMaxCoordinate)
            return "expected a coordinate within +-100000, got \"" + s + "\"";
        return {};
    };
    auto side = [&](const std::string& s) -> std::string {
        int n;
        if (!parseInt(s, n) || n < kMinSide || n > kMaxSide)
            return "expected a screen side of " + std::to_string(kMinSide) + ".." +
                   std::to_string(kMaxSide) + " pixels, got \"" + s + "\"";
        return {};
    };
    // A new verb needs a branch here and one in ScriptPlayer::run. Known only here, it would pass
    // the check and then do nothing, because run ends by returning "".
    const std::string& v = c.verb;
    if (v == "wait" || v == "stall") {
        if (auto e = need(1, 1, (v + " SECONDS").c_str()); !e.empty()) return e;
        float s;
        if (!parseSeconds(c.args[0], s))
            return "expected seconds " + kSecondsRange + ", got \"" + c.args[0] + "\"";
    } else if (v == "frames") {
        if (auto e = need(1, 1, "frames N"); !e.empty()) return e;
        int n;
        if (!parseFrames(c.args[0], n))
            return "expected a frame count " + kFramesRange + ", got \"" + c.args[0] + "\"";
    } else if (v == "down" || v == "move" || v == "sdown" || v == "smove") {
        if (auto e = need(3, 3, (v + " F X Y").c_str()); !e.empty()) return e;
        if (auto e = finger(c.args[0]); !e.empty()) return e;
        if (auto e = coordinate(c.args[1]); !e.empty()) return e;
        if (auto e = coordinate(c.args[2]); !e.empty()) return e;
    } else if (v == "up") {
        if (auto e = need(1, 1, "up F"); !e.empty()) return e;
        if (auto e = finger(c.args[0]); !e.empty()) return e;
    } else if (v == "cancel" || v == "restart") {
        if (auto e = need(0, 0, v.c_str()); !e.empty()) return e;
    } else if (v == "resize") {
        if (auto e = need(2, 2, "resize WIDTH HEIGHT"); !e.empty()) return e;
        if (auto e = side(c.args[0]); !e.empty()) return e;
        if (auto e = side(c.args[1]); !e.empty()) return e;
    } else if (v == "tap") {
        if (auto e = need(1, 1, "tap PATH"); !e.empty()) return e;
    } else if (v == "load") {
        if (auto e = need(1, 1, "load INDEX|NAME"); !e.empty()) return e;
    } else if (v == "call") {
        // Whether the fourth word suits the operation is known only in run, once the behaviour's
        // type has been looked up.
        if (auto e = need(3, 4, "call PATH BEHAVIOUR OPERATION [ARG]"); !e.empty()) return e;
    } else {
        return "unknown command \"" + v + "\"";
    }
    return {};
}

// Plays a script against a session, one command at a time.
class ScriptPlayer {
  public:
    // Keeps a reference, so the session must outlive the player.
    ScriptPlayer(Session& s) : session_(s) {}

    // Plays up to n frames, each one session step with the tracker's next set of touches. It stops
    // after the first frame that breaks a rule, or at frameLimit; the breaking frame still counts
    // in played_. Once broken is set, later calls play nothing, so one failure ends the whole run.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n && broken.empty() && played_ < frameLimit; ++i, ++played_) {
            session_.step(dt, tracker_.nextFrame());
            if (afterFrame) broken = afterFrame();
        }
    }
    // Counts over the player's whole life, not per call: with a limit of 100 and 80 frames played,
    // `frames 50` plays 20.
    long long frameLimit = std::numeric_limits<long long>::max();
    std::function<std::string()> afterFrame; // a broken rule, or ""
    std::function<void()> restarted;         // a new world after `restart`
    // Set by a broken rule and not cleared by the player, not even on `restart`. run can return ""
    // while this is set, so callers must look at both.
    std::string broken;

    // Plays one command and returns "" or why it could not be played. The command must have passed
    // checkCommand: stoi throws on text that is no number, and arguments are indexed without a
    // look at their count.
    std::string run(const Command& c) {
        // Taken before the command runs. `restart` gives the session a new world, so nothing after
        // reopen() may use this reference.
        World& w = session_.world();
        const auto& a = c.args;
        auto f = [&](size_t i) { return std::stoi(a[i]); };
        auto num = [&](size_t i) { return std::strtof(a[i].c_str(), nullptr); };
        if (c.verb == "wait") {
            // Rounds to the nearest frame: 0.5 seconds is 30 frames, 0.01 is 0.6 of a frame and
            // plays one, 0.008 is 0.48 of a frame and plays none.
            frames(static_cast<int>(std::lround(num(0) / kFrame)));
        } else if (c.verb == "frames") {
            frames(f(0));
        } else if (c.verb == "down" || c.verb == "move") {
            // The point goes through the camera as it stands now, and the tracker is given only
            // the screen point. If the camera moves later, the finger does not follow the spot in
            // the world; that takes another `move`.
            Vec3 s = w.worldToScreen({num(1), num(2), 0});
            if (c.verb == "down")
                tracker_.down(f(0), {s.x, s.y});
            else
                tracker_.move(f(0), {s.x, s.y});
        } else if (c.verb == "sdown") {
            // Already in pixels, so the camera plays no part.
            tracker_.down(f(0), {num(1), num(2)});
        } else if (c.verb == "smove") {
            tracker_.move(f(0), {num(1), num(2)});
        } else if (c.verb == "up") {
            tracker_.up(f(0));
        } else if (c.verb == "cancel") {
            // The window losing focus: every finger down is cancelled.
            for (int id = 0; id < 10; ++id)
                tracker_.cancel(id);
        } else if (c.verb == "stall") {
            // One frame after the game stood still that long, cut as the window cuts it.
            frames(1, std::min(num(0), kMaxFrameDt));
        } else if (c.verb == "resize") {
            session_.setResolution({num(0), num(1)});
        } else if (c.verb == "restart") {
            // The fingers that were down went with the old game.
            tracker_ = {};
            // A failure returns before the restarted hook, so the hook sees only a game that did
            // open.
            if (auto e = session_.reopen()) return *e;
            if (restarted) restarted();
        } else if (c.verb == "tap") {
            SceneObject* o = findForScript(w, a[0]);
            if (!o) return "no object at \"" + a[0] + "\"";
            auto* col = o->get<Collider2D>();
            if (!col) return "\"" + a[0] + "\" has no collider to tap";
            // Aims at the centre of the collider's bounds: for a box from (1, 2) to (3, 6) that is
            // (2, 4). The touch goes to that point on the screen, not to the object itself, so the
            // game decides what it hits.
            Aabb b = col->bounds();
            Vec3 s = w.worldToScreen({(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0});
            // Down and up are both given before a frame is stepped, so the game sees the tap only
            // in the frames that follow. The finger is the same one a script moves with `down 9`.
            tracker_.down(9, {s.x, s.y});
            tracker_.up(9);
        } else if (c.verb == "load") {
            // A number is taken as an index first, so a scene whose name is a number is reached
            // only by its index. "2nd" fails parseInt and is looked up as a name, which also
            // overwrites the 2 left behind in index.
            int index = -1;
            if (!parseInt(a[0], index)) index = session_.content().sceneIndex(a[0]);
            if (index < 0 || session_.content().sceneName(index).empty())
                return "no scene \"" + a[0] + "\"";
            // Happens between frames, so afterFrame does not run here; the callers of run check
            // the rules themselves after a load.
            if (auto e = w.loadSceneNow(index)) return *e;
        } else if (c.verb == "call") {
            // Object, type and operation are looked up in turn, so each missing one gets its own
            // message before anything is called.
            SceneObject* o = findForScript(w, a[0]);
            if (!o) return "no object at \"" + a[0] + "\"";
            const TypeInfo* info = w.types().find(a[1]);
            if (!info) return "unknown behaviour \"" + a[1] + "\"";
            const OperationInfo* op = info->operation(a[2]);
            if (!op) return a[1] + " has no operation \"" + a[2] + "\"";
            Value arg;
            // Without a fourth word the text is empty, and parseArgument decides whether the
            // operation accepts that. An argument that names an object is found by the same path
            // rule as PATH.
            std::string text = a.size() > 3 ? a[3] : "";
            if (auto e = parseArgument(op->arg, text, arg,
                                       [&](const std::string& p) { return findForScript(w, p); });
                !e.empty())
                return e;
            if (auto e = w.call(*o, a[1], a[2], arg); !e.empty()) return e;
        }
        return {};
    }

  private:
    Session& session_;
    TouchTracker tracker_;
    long long played_ = 0;
};

} // namespace

// Reads the options from left to right; a repeated option keeps its last value. After an error,
// out still holds what was read before it, so a caller must not run with it.
std::string parseRunOptions(const std::vector<std::string>& args, RunOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument, whatever it looks like, and moves i past it: in "--scene
        // --seed" the scene is "--seed". The message can still use a, which refers to the option's
        // own element and does not follow i.
        auto value = [&](std::string& v) -> std::string {
            if (i + 1 >= args.size()) return a + " needs a value";
            v = args[++i];
            return {};
        };
        std::string v;
        if (a == "--content") {
            if (auto e = value(out.session.contentDir); !e.empty()) return e;
        } else if (a == "--house") {
            if (auto e = value(out.session.house); !e.empty()) return e;
        } else if (a == "--scene") {
            if (auto e = value(out.session.scene); !e.empty()) return e;
        } else if (a == "--seed") {
            if (auto e = value(v); !e.empty()) return e;
            uint64_t s = 0;
            // Unsigned, so a minus sign is refused, and so is a number too large for 64 bits.
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size())
                return "--seed needs a whole number, got \"" + v + "\"";
            out.session.seed = s;
        } else if (a == "--resolution") {
            if (auto e = value(v); !e.empty()) return e;
            // Splits at the first x: 1280x720 gives 1280 and 720. A second x would land in the
            // height, which parseInt then refuses.
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w < kMinSide || h < kMinSide || w > kMaxSide ||
                h > kMaxSide)
                return "--resolution needs WIDTHxHEIGHT (16..16384), got \"" + v + "\"";
            out.session.resolution = {static_cast<float>(w), static_cast<float>(h)};
        } else if (a == "--script") {
            if (auto e = value(out.script); !e.empty()) return e;
        } else if (a == "--frames") {
            if (auto e = value(v); !e.empty()) return e;
            int n;
            if (!parseFrames(v, n))
                return "--frames needs a frame count " + kFramesRange + ", got \"" + v + "\"";
            out.frames = n;
        } else if (a == "--seconds") {
            if (auto e = value(v); !e.empty()) return e;
            float s;
            if (!parseSeconds(v, s))
                return "--seconds needs a number of seconds " + kSecondsRange + ", got \"" + v +
                       "\"";
            out.seconds = s;
        } else if (a == "--dump-state") {
            if (auto e = value(out.dumpState); !e.empty()) return e;
        } else if (a == "--dump-content") {
            if (auto e = value(out.dumpContent); !e.empty()) return e;
        } else if (a == "--screenshot") {
            if (auto e = value(out.screenshot); !e.empty()) return e;
        } else if (a == "--check-invariants") {
            out.checkInvariants = true;
        } else if (a == "--soak") {
            if (auto e = value(v); !e.empty()) return e;
            // Not held to the one-day limit of --frames, so a soak can run longer than a script.
            long long n = 0;
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || p != v.data() + v.size() || n < 1)
                return "--soak needs a frame count, got \"" + v + "\"";
            out.soak = n;
        } else if (a == "--failure-script") {
            if (auto e = value(out.failureScript); !e.empty()) return e;
        } else {
            return "unknown option \"" + a + "\"";
        }
    }
    // Tested after the loop, so the order of the two does not matter, and `--frames 0` counts as
    // given.
    if (out.frames && out.seconds) return "give --frames or --seconds, not both";
    return {};
}

namespace {

// Reads and checks the whole script, so that a bad line stops the run before it starts.
// Returns 0, or 2 with the message written.
int readScript(const std::string& path, std::vector<Command>& script, std::ostream& err) {
    std::error_code ec;
    // Opening a folder as a stream can succeed and then give no lines, which would pass for an
    // empty script.
    if (std::filesystem::is_directory(path, ec)) {
        err << "pawhouse: --script " << path << " is a folder, not a script\n";
        return 2;
    }
    std::ifstream in(path);
    if (!in) {
        err << path << ": cannot open the script\n";
        return 2;
    }
    std::string line;
    // Blank and comment lines are counted too, so the number in a message is the one an editor
    // shows.
    for (int n = 1; std::getline(in, line); ++n) {
        auto bad = [&](const std::string& why) {
            err << path << ":" << n << ": " << why << "\n";
            return 2;
        };
        // Cut before the UTF-8 test, so a comment may hold any bytes. A # inside quotes also
        // starts a comment, and the quote is then reported as unclosed.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        if (!isUtf8(line)) return bad("not UTF-8 text");
        std::string quoteError;
        auto w = words(line, quoteError);
        if (!quoteError.empty()) return bad(quoteError);
        if (w.empty()) continue;
        Command c{n, w[0], {w.begin() + 1, w.end()}};
        if (auto e = checkCommand(c); !e.empty()) return bad(e);
        script.push_back(std::move(c));
    }
    return 0;
}

// Writes the state dump and the screenshot that were asked for; each failure is named.
// Returns 0, or 1 if any output could not be written.
int writeOutputs(const RunOptions& options, World& world, const Screenshotter& screenshot,
                 std::ostream& err) {
    // A state dump that fails does not stop the screenshot, so one run reports both failures.
    int rc = 0;
    if (!options.dumpState.empty()) {
        std::string text = stateDump(world).dump(2) + "\n";
        if (auto e = writeFileReplacing(options.dumpState, text); !e.empty()) {
            err << "pawhouse: the state dump: cannot write " << options.dumpState << ": " << e
                << "\n";
            rc = 1;
        }
    }
    if (!options.screenshot.empty()) {
        // Without a screenshot function the request counts as a failure, because the caller asked
        // for a file that will not be there.
        std::string e = screenshot ? screenshot(world, options.screenshot)
                                   : std::string("this build cannot take screenshots");
        if (!e.empty()) {
            err << "pawhouse: the screenshot: " << e << "\n";
            rc = 1;
        }
    }
    return rc;
}

// The object and its subtree as the content dump lists them, depth first.
void dumpObject(World& w, const SceneObject& o, Json& objects) {
    Json components = Json::array();
    for (const auto& c : o.components()) {
        Json j = {{"type", c->typeName()}, {"enabled", c->enabled()}};
        // A type the registry does not know is listed with its name and enabled flag alone. Fields
        // are saved through the pointer from info->self, not through the component's own address.
        if (const TypeInfo* info = w.types().find(c->typeName())) {
            const void* self = info->self(*c);
            for (const FieldInfo& f : info->fields)
                j[f.name] = f.save(self);
        }
        components.push_back(std::move(j));
    }
    // Added before the children, so a parent comes ahead of its subtree. The components are moved
    // out here and must not be used afterwards.
    objects.push_back({{"path", o.path()},
                       {"name", o.name()},
                       {"tag", o.tag()},
                       {"layer", o.layer()},
                       {"active", o.activeSelf()},
                       {"position", Codec<Vec3>::save(o.localPosition())},
                       {"rotation", o.localRotation()},
                       {"scale", Codec<Vec3>::save(o.localScale())},
                       {"components", std::move(components)}});
    for (const SceneObject* child : o.children())
        dumpObject(w, *child, objects);
}

Json dumpWorld(World& w) {
    Json objects = Json::array();
    for (const SceneObject* root : w.roots())
        dumpObject(w, *root, objects);
    return objects;
}

// Nothing is written until the whole dump is built, so content that fails to load leaves an
// earlier dump as it was. Returns 0, or 1 with the message written.
int writeContentDump(const RunOptions& options, std::ostream& err) {
    Json dump;
    if (auto e = contentDump(options.session.contentDir, options.session.house, dump); !e.empty()) {
        err << "pawhouse: " << e << "\n";
        return 1;
    }
    if (auto e = writeFileReplacing(options.dumpContent, dump.dump(1) + "\n"); !e.empty()) {
        err << "pawhouse: the content dump: cannot write " << options.dumpContent << ": " << e
            << "\n";
        return 1;
    }
    return 0;
}

} // namespace

// Builds each scene and template in a fresh world, so nothing carries over from one to the next,
// and lists the objects as built, before any frame. The first error ends it and is returned as
// text; out may then hold a part of the dump.
std::string contentDump(const std::string& contentDir, const std::string& house, Json& out) {
    registerAllTypes();
    ContentPack pack;
    if (auto e = ContentPack::open(contentDir, house, pack)) return e->text();
    out = {{"house", pack.houseName()}, {"scenes", Json::array()}, {"templates", Json::object()}};
    for (int index : pack.sceneIndexes()) {
        World w;
        w.setSceneSource(&pack);
        pack.applySettings(w);
        if (auto e = pack.build(w, index)) return e->text();
        out["scenes"].push_back(
            {{"index", index}, {"name", pack.sceneName(index)}, {"objects", dumpWorld(w)}});
    }
    std::optional<ContentError> error;
    std::vector<std::string> names = pack.templateNames(error);
    if (error) return error->text();
    for (const std::string& t : names) {
        World w;
        w.setSceneSource(&pack);
        pack.applySettings(w);
        // The result tells only that the template failed; the reason is read from the last line of
        // the world's log.
        if (!pack.instantiateTemplate(w, t)) return w.log().lines().back();
        out["templates"][t] = dumpWorld(w);
    }
    return {};
}

// Returns the exit code: 0 when all went well, 1 when the session did not open or an output could
// not be written, 2 for a script that cannot be read or played, 3 for a broken invariant. A soak
// or a content dump takes the place of the run, the soak first, and the script is then not read
// here.
int runHeadless(const RunOptions& options, const Screenshotter& screenshot, std::ostream& err) {
    if (options.soak) return runSoak(options, std::cout, err);
    if (!options.dumpContent.empty()) return writeContentDump(options, err);
    std::vector<Command> script;
    if (!options.script.empty())
        if (int rc = readScript(options.script, script, err)) return rc;

    Session session;
    if (auto e = session.open(options.session)) {
        err << "pawhouse: " << *e << "\n";
        return 1;
    }
    ScriptPlayer player(session);
    Invariants invariants;
    // Without the option, afterFrame stays empty and no rule is checked. The hook asks the session
    // for its world each time, because `restart` replaces it.
    if (options.checkInvariants) {
        player.afterFrame = [&] { return firstBroken(invariants.check(session.world())); };
        // The checker keeps what it gathered from one check to the next, along with a reference to
        // its world, so a new game needs a new checker.
        player.restarted = [&] { invariants = Invariants(); };
    }
    int line = 0; // the script line being played
    for (const Command& c : script) {
        if (auto e = player.run(c); !e.empty()) {
            err << options.script << ":" << c.line << ": " << e << "\n";
            return 2;
        }
        // Set once the command has played. A rule that breaks in the frames after the script is
        // therefore reported with the last command's line, or with 0 when there was no script.
        line = c.line;
        // These two change the scene without playing a frame, so frames() has not checked the
        // result yet.
        if ((c.verb == "load" || c.verb == "restart") && player.afterFrame && player.broken.empty())
            player.broken = player.afterFrame();
        if (!player.broken.empty()) break;
    }
    // Frames played on top of the script's own. The default of 1 lets a touch on the last line
    // reach the game before the state is written; `--seconds 2.5` gives 150. After a broken rule,
    // frames() plays none of them.
    int tail = 1;
    if (options.frames)
        tail = *options.frames;
    else if (options.seconds)
        tail = static_cast<int>(std::lround(*options.seconds / kFrame));
    player.frames(tail);
    // Returns before writeOutputs, so a run that broke a rule writes neither the dump nor the
    // screenshot.
    if (!player.broken.empty()) {
        err << "pawhouse: frame " << session.world().frameCount() << ", line " << line << " of "
            << options.script << ": invariant broken: " << player.broken << "\n";
        return 3;
    }
    return writeOutputs(options, session.world(), screenshot, err);
}

// Describes the world as it stands, without playing a frame. What an object lacks (sorting, body,
// colliders, behaviours) is left out of its entry, while the analytics and ads lists are there
// even when empty.
Json stateDump(World& w) {
    Json d;
    d["scene"] = {{"index", w.activeSceneIndex()},
                  {"name", w.activeSceneName()},
                  {"house", w.sceneSource() ? w.sceneSource()->houseName() : ""}};
    d["time"] = w.timeExact();
    Json cam = Json::object();
    // With no main camera the keys stay, holding null, so a reader finds the same shape either
    // way.
    if (Camera* c = w.mainCamera()) {
        cam["position"] = Codec<Vec3>::save(c->object().position());
        cam["orthographicSize"] = c->orthographicSize;
    } else {
        cam["position"] = nullptr;
        cam["orthographicSize"] = nullptr;
    }
    cam["resolution"] = Json::array({w.resolution().x, w.resolution().y});
    d["camera"] = cam;
    Json objects = Json::array();
    for (SceneObject* o : w.objects()) {
        Json j;
        j["path"] = o->path();
        j["name"] = o->name();
        j["id"] = o->id();
        j["active"] = o->activeSelf();
        j["activeInHierarchy"] = o->activeInHierarchy();
        j["tag"] = o->tag();
        j["layer"] = o->layer();
        // Position and rotation are written in world space; the local values beside them are
        // relative to the parent.
        Pose p = o->worldPose();
        j["position"] = Codec<Vec3>::save(p.position);
        j["localPosition"] = Codec<Vec3>::save(o->localPosition());
        j["localScale"] = Codec<Vec3>::save(o->localScale());
        j["rotation"] = p.rotation;
        j["parent"] = o->parent() ? Json(o->parent()->path()) : Json(nullptr);
        if (const Sortable* s = drawSortableOf(*o)) {
            j["sortingLayer"] = s->sortingLayerName();
            j["sortingOrder"] = s->sortingOrder.get();
        }
        if (auto* b = o->get<Rigidbody2D>()) {
            // Indexed by the number of the body type, so the names must keep the enum's order, and
            // a new type needs its name here or the index runs past the end.
            static const char* types[] = {"dynamic", "kinematic", "static"};
            j["body"] = {{"type", types[static_cast<int>(b->bodyType.get())]},
                         {"simulated", b->simulated.get()},
                         {"velocity", Codec<Vec2>::save(b->velocity)}};
        }
        Json cols = Json::array();
        for (Collider2D* c : o->getAll<Collider2D>()) {
            // In the order of the shape enum, under the same rule as the body types.
            static const char* shapes[] = {"box", "circle", "capsule"};
            Aabb bb = c->bounds();
            cols.push_back({{"shape", shapes[static_cast<int>(c->shape())]},
                            {"trigger", c->isTrigger.get()},
                            {"enabled", c->enabled()},
                            {"min", Codec<Vec2>::save(bb.min)},
                            {"max", Codec<Vec2>::save(bb.max)}});
        }
        if (!cols.empty()) j["colliders"] = cols;
        Json behaviours = Json::object();
        for (auto& c : o->components()) {
            const TypeInfo* info = w.types().find(c->typeName());
            // Only behaviours are listed with their fields here; the content dump lists the other
            // components too.
            if (!info || !info->isBehaviour) continue;
            Json fields = Json::object();
            void* self = info->self(*c);
            for (const FieldInfo& f : info->fields)
                fields[f.name] = f.save(self);
            std::string key = info->name;
            // Keys must differ, or a second behaviour of the same type would replace the first.
            // The first keeps the plain name and the next ones get #2, #3 and so on.
            for (int n = 2; behaviours.contains(key); ++n)
                key = info->name + "#" + std::to_string(n);
            behaviours[key] = fields;
        }
        if (!behaviours.empty()) j["behaviours"] = behaviours;
        objects.push_back(std::move(j));
    }
    d["objects"] = objects;
    d["log"] = w.log().lines();
    d["analytics"] = Json::array();
    for (const AnalyticsEvent& e : w.analytics().sent())
        d["analytics"].push_back(analyticsEventJson(e));
    d["ads"] = Json::array();
    for (const AdRequest& r : w.ads().requests())
        d["ads"].push_back({{"request", adKindName(r.kind)}, {"args", r.args}, {"time", r.time}});
    return d;
}

namespace {

// The content check of one content folder, house by house; one line per problem.
class ContentChecker {
  public:
    // Keeps references to all three arguments, so they must outlive the checker.
    ContentChecker(const std::string& contentDir, const SoundCheck& soundExists, std::ostream& err)
        : contentDir_(contentDir), soundExists_(soundExists), err_(err) {}

    // Summed over all the houses checked. Scenes and templates that failed to build are counted as
    // well.
    int problems = 0, scenes = 0, templates = 0;

    void report(const ContentError& e) {
        err_ << e.text() << "\n";
        ++problems;
    }

    // A house that does not open is one problem, and its scenes, templates and assets are then not
    // looked at.
    void checkHouse(const std::string& house) {
        ContentPack pack;
        if (auto e = ContentPack::open(contentDir_, house, pack)) return report(*e);
        checkScenes(pack);
        checkTemplates(pack);
        checkAssets(pack);
    }

  private:
    void checkScenes(ContentPack& pack) {
        for (int index : pack.sceneIndexes()) {
            World w;
            w.setSceneSource(&pack);
            pack.applySettings(w);
            // The keeper checks need the scene's objects, so a scene that failed to build is
            // reported once and skips them.
            if (auto e = pack.build(w, index))
                report(*e);
            else
                checkKeepers(pack, w, index);
            ++scenes;
        }
    }

    // The game's lists that content must keep whole: the doll keeper's, by dollID, and the
    // prop keeper's, which must hold every item of an area scene that a pick-up keeps.
    void checkKeepers(const ContentPack& pack, World& w, int index) {
        for (SceneObject* o : w.objects())
            if (auto* keeper = o->get<PERSIST_DOLLS>())
                for (const std::string& p : keeper->listProblems())
                    report({pack.sceneFile(index), o->path(), "PERSIST_DOLLS.allDolls", p});
        checkLooseItems(pack, w, index);
    }

    // A pick-up hands an item to the prop keeper unless the item is of level 3, which stays
    // with its own scene; one placed in an area scene outside the keeper would be kept once
    // picked up, and every later load of that scene would make another. Items in a doll's
    // paw travel with her.
    void checkLooseItems(const ContentPack& pack, World& w, int index) {
        // Scenes with any other index are left alone, whatever items they hold.
        if (index < 1 || index > 4) return;
        const SceneObject* keeper = nullptr;
        // Found in a pass of its own, because an item may come before the keeper in the list.
        for (SceneObject* o : w.objects())
            if (o->get<PERSIST_PROPS>()) keeper = o;
        if (!keeper) return;
        for (SceneObject* o : w.objects()) {
            const auto* item = o->get<Prop_Controller>();
            if (!item || item->propIsOnLevel == Prop_Controller::kOwnLevelOnly) continue;
            bool kept = false;
            // Climbs from the item's parent towards the root until it meets the keeper or a doll,
            // so depth does not matter: a cup at keeper/shelf/cup is kept, one at shelf/cup is
            // not.
            for (const SceneObject* a = o->parent(); a && !kept; a = a->parent())
                kept = a == keeper || a->get<Doll_Controller>();
            if (!kept)
                report({pack.sceneFile(index), o->path(), "Prop_Controller.propIsOnLevel",
                        "an item of level " + std::to_string(item->propIsOnLevel) +
                            " outside the prop keeper \"" + keeper->path() +
                            "\": a pick-up keeps it and each later load of the scene adds "
                            "another; put it under the keeper"});
        }
    }

    void checkTemplates(ContentPack& pack) {
        std::optional<ContentError> error;
        std::vector<std::string> names = pack.templateNames(error);
        if (error) return report(*error);
        for (const std::string& t : names) {
            World w;
            w.setSceneSource(&pack);
            pack.applySettings(w);
            if (!pack.instantiateTemplate(w, t)) {
                // The log line serves as the whole message, so it is written as it is and counted
                // here instead of going through report().
                err_ << w.log().lines().back() << "\n";
                ++problems;
            }
            ++templates;
        }
    }

    // Every sprite a scene or template names is an SVG in art/; every sound, a sound.
    void checkAssets(const ContentPack& pack) {
        std::optional<ContentError> error;
        std::vector<AssetUse> uses = pack.assetUses(error);
        if (error) {
            // A file that cannot be read was reported by its scene or template already.
            if (!problems) report(*error);
            return;
        }
        // Sounds are looked up only when a soundExists function was given; without one they pass
        // unchecked.
        for (const AssetUse& u : uses) {
            if (u.kind == AssetUse::Kind::Sprite) {
                std::error_code ec;
                std::string art = "art/" + u.name + ".svg";
                // With an error code the test answers false instead of throwing, so a path that
                // cannot be looked at is reported as missing art too.
                if (!std::filesystem::is_regular_file(std::filesystem::path(contentDir_) / art, ec))
                    report(
                        {u.file, u.objectPath, u.field, "no art \"" + u.name + "\" (" + art + ")"});
            } else if (soundExists_ && !soundExists_(u.name)) {
                report({u.file, u.objectPath, u.field, "no sound \"" + u.name + "\""});
            }
        }
    }

    const std::string& contentDir_;
    const SoundCheck& soundExists_;
    std::ostream& err_;
};

} // namespace

// Goes on past each problem, so one run lists them all: the problems go to err and a single
// summary line to out. Returns 1 if there was any problem, otherwise 0.
int validateContent(const std::string& contentDir, const SoundCheck& soundExists, std::ostream& out,
                    std::ostream& err) {
    registerAllTypes();
    ContentChecker check(contentDir, soundExists, err);
    std::optional<ContentError> error;
    // An empty list is reported as a problem below; otherwise nothing would be checked and the
    // summary would read "all good".
    std::vector<std::string> houses = ContentPack::houseNames(contentDir, error);
    if (error)
        check.report(*error);
    else if (houses.empty())
        check.report({"houses.json", "", "houses", "lists no house"});
    for (const std::string& h : houses)
        check.checkHouse(h);
    out << "pawhouse: checked " << houses.size() << " house(s), " << check.scenes << " scene(s), "
        << check.templates << " template(s): "
        << (check.problems ? std::to_string(check.problems) + " problem(s)"
                           : std::string("all good"))
        << "\n";
    return check.problems ? 1 : 0;
}

} // namespace paw

namespace paw {

// Holds the ScriptPlayer, a type known only inside this source file, behind a pointer.
struct ScriptPlayback::Impl {
    explicit Impl(Session& s) : player(s) {}
    ScriptPlayer player;
};

// One player serves every line, so a finger put down by one line is still down for the next, and
// the frame count and a broken rule carry over as well.
ScriptPlayback::ScriptPlayback(Session& session) : impl_(std::make_unique<Impl>(session)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
ScriptPlayback::~ScriptPlayback() = default;

namespace {

// One line read and checked the way runHeadless reads a script; verb "" for a blank line.
std::string readLine(const std::string& text, Command& c) {
    // Without a # find() returns npos, and substr then takes the whole text.
    std::string line = text.substr(0, text.find('#'));
    if (!isUtf8(line)) return "not UTF-8 text";
    std::string error;
    auto w = words(line, error);
    if (!error.empty()) return error;
    // Leaves c untouched, so the caller must pass a fresh Command to see the empty verb.
    if (w.empty()) return {};
    c = {0, w[0], {w.begin() + 1, w.end()}};
    return checkCommand(c);
}

} // namespace

// Tests the shape alone and does not touch the session. A line that passes can still fail in
// play(), for instance when no object is at its path.
std::string ScriptPlayback::check(const std::string& text) {
    Command c;
    return readLine(text, c);
}

// Returns "" or why the line could not be played; a blank line does nothing. A broken rule is not
// returned here but kept for broken().
std::string ScriptPlayback::play(const std::string& text) {
    Command c;
    if (auto e = readLine(text, c); !e.empty() || c.verb.empty()) return e;
    ScriptPlayer& p = impl_->player;
    // Copied for each line, so a change to the hooks of this object takes effect from the next
    // call.
    p.afterFrame = afterFrame;
    p.restarted = restarted;
    std::string e = p.run(c);
    // A load or a restart between frames replaces the scene at once: the rules hold right
    // after it too.
    if (e.empty() && (c.verb == "load" || c.verb == "restart") && afterFrame && p.broken.empty())
        p.broken = afterFrame();
    return e;
}

// Plays frames between lines with the current hook; none are played once a rule is broken or the
// limit is reached.
void ScriptPlayback::frames(int n) {
    impl_->player.afterFrame = afterFrame;
    impl_->player.frames(n);
}

// The total includes frames already played, so a limit below that number stops all further frames.
void ScriptPlayback::limitFrames(long long total) {
    impl_->player.frameLimit = total;
}

// Empty until a rule breaks, then the text of that rule. The reference lasts only as long as this
// object.
const std::string& ScriptPlayback::broken() const {
    return impl_->player.broken;
}

} // namespace paw
