#include "tools/Soak.h"

#include "core/Content.h"
#include "core/Physics.h"
#include "core/Ui.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_FloorMask.h"
#include "props/Prop_Controller.h"
#include "tools/Invariants.h"
#include "world/FSM.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace paw {

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

constexpr int kHands = 12; // fingers in play; the window gives ids to ten of them
constexpr int kFingerIds = 10;
constexpr int kShrinkSeconds = 120; // shrinking stops with the shortest script found by then

uint64_t mixSeed(uint64_t x) { // splitmix64
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

std::string fmt(const char* f, double a, double b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// A fresh run of the game: the draw-order counters start again, as in a new process.
void freshRun() {
    FSM::dollCount = 0;
    FSM::propCount = 0;
}

// What the monkey can aim at, looked up before each action.
struct Survey {
    Aabb view; // the screen, in world units
    std::vector<Aabb> dolls, heldDolls, fixtures, floors, masks, drawer, edges;
    std::vector<Aabb> props;     // items that show in this scene
    std::vector<Aabb> holders;   // what takes an item let go over it: paws, containers, plates...
    std::vector<Aabb> buttons;   // screen pixels
    std::vector<Aabb> furniture; // layer 0 things a tap or a doll goes to: hob, bin, bed, seat...
};

Aabb boundsOf(const SceneObject& o) {
    Aabb box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (Collider2D* c : o.getAll<Collider2D>()) {
        Aabb b = c->bounds();
        box.min = {std::min(box.min.x, b.min.x), std::min(box.min.y, b.min.y)};
        box.max = {std::max(box.max.x, b.max.x), std::max(box.max.y, b.max.y)};
    }
    return box;
}

// Whether a thing shows on the screen: a tap aimed at one off it would land on the edge.
bool onScreen(const Aabb& view, const Aabb& b) {
    return b.max.x > view.min.x && b.min.x < view.max.x && b.max.y > view.min.y &&
           b.min.y < view.max.y;
}

Survey survey(World& w) {
    Survey s;
    Vec3 lo = w.screenToWorld({0, 0, 0}),
         hi = w.screenToWorld({w.resolution().x, w.resolution().y, 0});
    s.view = {{lo.x, lo.y}, {hi.x, hi.y}};
    for (SceneObject* o : w.objects()) {
        if (!o->activeInHierarchy()) continue;
        if (auto* d = o->get<Doll_Controller>()) {
            (d->isSelected ? s.heldDolls : s.dolls).push_back(boundsOf(*o));
            continue;
        }
        if (auto* b = o->get<Button>(); b && b->interactable)
            if (auto* r = o->get<UiRect>()) {
                UiRect::Rect rect = r->screenRect(w.resolution());
                s.buttons.push_back({rect.min, rect.max});
            }
        if (o->getAll<Collider2D>().empty()) continue;
        const std::string& tag = o->tag();
        if (o->get<Prop_Controller>()) {
            auto* box = o->get<BoxCollider2D>();
            if (box && box->isActiveAndEnabled() && o->localScale().x != 0)
                s.props.push_back(boundsOf(*o));
            continue;
        }
        static const std::string holderTags[] = {"DollArm", "Container", "Plate",    "Machine",
                                                 "Bin",     "Toilet",    "DollHead", "DollFace"};
        if (std::find(std::begin(holderTags), std::end(holderTags), tag) != std::end(holderTags))
            s.holders.push_back(boundsOf(*o));
        if (o->layer() == 8 && onScreen(s.view, boundsOf(*o)))
            s.fixtures.push_back(boundsOf(*o));
        else if (o->layer() == 10 || o->layer() == 9)
            s.floors.push_back(boundsOf(*o));
        else if (o->get<ENV_FloorMask>() ||
                 (tag == "DollMask" && !o->getInParent<Doll_Controller>()))
            s.masks.push_back(boundsOf(*o));
        else if (tag == "CharacterDrawer")
            s.drawer.push_back(boundsOf(*o));
        else if (tag == "LeftEdge" || tag == "RightEdge")
            s.edges.push_back(boundsOf(*o));
        else if (o->layer() == 0 && onScreen(s.view, boundsOf(*o)) &&
                 !o->getInParent<Doll_Controller>() && !o->getInParent<Prop_Controller>() &&
                 !o->getInParent<Camera>())
            s.furniture.push_back(boundsOf(*o));
    }
    return s;
}

// The random player. Each action appends a few script lines.
class Monkey {
  public:
    explicit Monkey(uint64_t seed) : rng_(seed) {}

    Lines next(World& w, const std::vector<int>& sceneIndexes) {
        Survey s = survey(w);
        Lines out;
        const int down = handsDown();
        // Weights in a thousand; lifts grow with the fingers down.
        const std::pair<int, std::function<void()>> actions[] = {
            {260, [&] { grab(s, out, pickHand(false)); }},
            {220, [&] { drag(s, out); }},
            {std::min(220, 50 + 30 * down), [&] { lift(out); }},
            {240, [&] { tap(s, out); }},
            {25, [&] { downAgain(s, out); }},
            {20, [&] { burst(s, out); }},
            {40, [&] { moveMany(s, out); }},
            {30, [&] { liftMany(out); }},
            {30, [&] { downAndUp(s, out); }},
            {10, [&] { strayFinger(s, out); }},
            {10,
             [&] {
                 out.push_back("load " + std::to_string(sceneIndexes[below(sceneIndexes.size())]));
             }},
            {8, [&] { cancelAll(out); }},
            {8, [&] { stall(out); }},
            {5, [&] { resize(w, out); }},
            {3, [&] { restart(out); }},
            {60, [] {}}, // only a pause
        };
        int total = 0;
        for (const auto& a : actions)
            total += a.first;
        int r = below(static_cast<size_t>(total));
        for (const auto& a : actions) {
            if (r < a.first) {
                a.second();
                break;
            }
            r -= a.first;
        }
        pause(out);
        return out;
    }

  private:
    struct Hand {
        bool down = false;
        int id = -1; // -1: ignored, as the window ignores an eleventh finger
        Vec2 at;
    };

    int below(size_t n) {
        return static_cast<int>(std::uniform_int_distribution<size_t>(0, n - 1)(rng_));
    }
    float in(float a, float b) {
        return std::uniform_real_distribution<float>(a, std::max(a, b))(rng_);
    }
    Vec2 inside(const Aabb& b) { return {in(b.min.x, b.max.x), in(b.min.y, b.max.y)}; }
    Vec2 clampTo(const Aabb& b, Vec2 p) {
        return {std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y)};
    }
    int handsDown() const {
        return static_cast<int>(
            std::count_if(hands_.begin(), hands_.end(), [](const Hand& h) { return h.down; }));
    }
    // A hand that is up (free) or down; -1 if there is none.
    int pickHand(bool isDown) {
        std::vector<int> c;
        for (int i = 0; i < kHands; ++i)
            if (hands_[i].down == isDown) c.push_back(i);
        return c.empty() ? -1 : c[below(c.size())];
    }
    // The window's rule: the lowest id not in use and not lifted during this frame.
    int claimId() {
        for (int id = 0; id < kFingerIds; ++id)
            if (!idBusy_[id]) {
                idBusy_[id] = true;
                return id;
            }
        return -1;
    }

    // Where a finger goes down: most often on a doll, else on an item, a fixture, the sky,
    // the drawer or the screen's edge.
    Vec2 downPoint(const Survey& s) {
        int r = below(100);
        if (r < 40 && !s.dolls.empty()) return inside(s.dolls[below(s.dolls.size())]);
        if (r < 48 && !s.heldDolls.empty()) return inside(s.heldDolls[below(s.heldDolls.size())]);
        if (r < 65 && !s.props.empty()) return inside(s.props[below(s.props.size())]);
        if (r < 75 && !s.fixtures.empty()) return inside(s.fixtures[below(s.fixtures.size())]);
        if (r < 80 && !s.drawer.empty()) return inside(s.drawer[below(s.drawer.size())]);
        if (r < 85 && !s.edges.empty()) return inside(s.edges[below(s.edges.size())]);
        return inside(s.view);
    }
    // Where a drag heads: what takes an item (a paw, a container, a plate, the bin), a floor
    // or stair, the drawer, a mask, a screen edge, below the ground floor, beyond the drawer's
    // ends, or anywhere on the screen.
    Vec2 dragTarget(const Survey& s) {
        int r = below(100);
        if (r < 12 && !s.holders.empty()) return inside(s.holders[below(s.holders.size())]);
        if (r < 20 && !s.furniture.empty()) return inside(s.furniture[below(s.furniture.size())]);
        if (r < 45 && !s.floors.empty()) {
            Aabb f = s.floors[below(s.floors.size())];
            return {in(f.min.x, f.max.x), in(f.min.y, f.max.y + 2.5f)};
        }
        if (r < 55 && !s.drawer.empty()) return inside(s.drawer[below(s.drawer.size())]);
        if (r < 62 && !s.masks.empty()) return inside(s.masks[below(s.masks.size())]);
        if (r < 75) return {below(2) ? s.view.min.x : s.view.max.x, in(s.view.min.y, s.view.max.y)};
        if (r < 82) return {in(s.view.min.x, s.view.max.x), s.view.min.y};
        if (r < 87 && !s.drawer.empty()) {
            Aabb d = s.drawer.front();
            return {below(2) ? d.min.x - in(0, 3) : d.max.x + in(0, 3), in(d.min.y, d.max.y)};
        }
        return inside(s.view);
    }

    void fingerDown(Hand& h, Vec2 p, const Survey& s, Lines& out) {
        h.down = true;
        h.at = clampTo(s.view, p);
        h.id = claimId();
        if (h.id >= 0)
            out.push_back("down " + std::to_string(h.id) + fmt(" %.3f %.3f", h.at.x, h.at.y));
    }
    void fingerUp(Hand& h, Lines& out) {
        if (h.id >= 0) {
            out.push_back("up " + std::to_string(h.id));
            liftedThisFrame_.push_back(h.id);
        }
        h = {};
    }

    void grab(const Survey& s, Lines& out, int hand) {
        if (hand < 0) return;
        fingerDown(hands_[hand], downPoint(s), s, out);
    }
    void drag(const Survey& s, Lines& out) {
        int hand = pickHand(true);
        if (hand < 0) return grab(s, out, pickHand(false));
        Hand& h = hands_[hand];
        Vec2 to = dragTarget(s);
        int steps = 1 + below(5);
        Vec2 from = h.at;
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            h.at = clampTo(s.view, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
            if (h.id >= 0)
                out.push_back("move " + std::to_string(h.id) + fmt(" %.3f %.3f", h.at.x, h.at.y));
            frames(out, 1 + below(3));
        }
    }
    void lift(Lines& out) {
        int hand = pickHand(true);
        if (hand >= 0) fingerUp(hands_[hand], out);
    }
    // A tap on an on-screen button, a fixture, a thing of layer 0 (the hob, the bin, a seat,
    // a bed...) or a doll: down, a frame or two, up.
    void tap(const Survey& s, Lines& out) {
        int hand = pickHand(false);
        if (hand < 0) return;
        Hand& h = hands_[hand];
        int r = below(100);
        if (r < 35 && !s.buttons.empty()) {
            Vec2 p = inside(s.buttons[below(s.buttons.size())]);
            h.down = true;
            h.id = claimId();
            if (h.id < 0) return;
            out.push_back("sdown " + std::to_string(h.id) + fmt(" %.1f %.1f", p.x, p.y));
        } else if (r < 60 && !s.fixtures.empty()) {
            fingerDown(h, inside(s.fixtures[below(s.fixtures.size())]), s, out);
        } else if (r < 85 && !s.furniture.empty()) {
            fingerDown(h, inside(s.furniture[below(s.furniture.size())]), s, out);
        } else {
            fingerDown(h, downPoint(s), s, out);
        }
        frames(out, 1 + below(2));
        fingerUp(h, out);
    }
    // The same id put down again while it is down: the second down is a glitch to ignore.
    void downAgain(const Survey& s, Lines& out) {
        int hand = pickHand(true);
        if (hand < 0 || hands_[hand].id < 0) return;
        Vec2 p = clampTo(s.view, downPoint(s));
        out.push_back("down " + std::to_string(hands_[hand].id) + fmt(" %.3f %.3f", p.x, p.y));
    }
    // Many fingers at once: a fist on the screen.
    void burst(const Survey& s, Lines& out) {
        int n = 2 + below(kHands - 1);
        for (int i = 0; i < n; ++i)
            grab(s, out, pickHand(false));
    }
    // Two or more fingers down move in one frame, each its own way.
    void moveMany(const Survey& s, Lines& out) {
        std::vector<int> down;
        for (int i = 0; i < kHands; ++i)
            if (hands_[i].down && hands_[i].id >= 0) down.push_back(i);
        if (down.size() < 2) return burst(s, out);
        for (int step = 1 + below(4); step > 0; --step) {
            for (int i : down) {
                Hand& h = hands_[i];
                Vec2 to = dragTarget(s);
                float t = in(0.2f, 1);
                h.at =
                    clampTo(s.view, {h.at.x + (to.x - h.at.x) * t, h.at.y + (to.y - h.at.y) * t});
                out.push_back("move " + std::to_string(h.id) + fmt(" %.3f %.3f", h.at.x, h.at.y));
            }
            frames(out, 1 + below(2));
        }
    }
    // Two or more fingers lift in one frame (a hand taken off the screen).
    void liftMany(Lines& out) {
        for (int n = 2 + below(kHands - 1); n > 0; --n)
            lift(out);
    }
    // A finger down and up before the next frame: a touch too quick to see moving.
    void downAndUp(const Survey& s, Lines& out) {
        int hand = pickHand(false);
        if (hand < 0) return;
        fingerDown(hands_[hand], downPoint(s), s, out);
        fingerUp(hands_[hand], out);
    }
    // A lift or a move for a finger id that is not down.
    void strayFinger(const Survey& s, Lines& out) {
        std::vector<int> free;
        for (int id = 0; id < kFingerIds; ++id)
            if (!idBusy_[id]) free.push_back(id);
        if (free.empty()) return;
        const std::string id = std::to_string(free[below(free.size())]);
        Vec2 p = clampTo(s.view, downPoint(s));
        out.push_back(below(2) ? "up " + id : "move " + id + fmt(" %.3f %.3f", p.x, p.y));
    }
    // The window loses focus: every finger is cancelled; the hands on the glass are gone.
    void cancelAll(Lines& out) {
        out.push_back("cancel");
        for (Hand& h : hands_) {
            if (h.id >= 0) liftedThisFrame_.push_back(h.id);
            h = {};
        }
    }
    // The game stood still a while (a slow device, the window dragged): one long frame.
    void stall(Lines& out) {
        out.push_back(fmt("stall %.2f", below(2) ? in(0.05f, 0.5f) : in(0.5f, 30), 0));
    }
    // The screen changes size: a turn of the tablet, a window made bigger or smaller.
    void resize(World& w, Lines& out) {
        static const Vec2 shapes[] = {{1280, 720}, {1024, 768}, {2400, 1080}, {2732, 2048},
                                      {1600, 720}, {800, 600},  {640, 1136}};
        Vec2 now = w.resolution(), to = shapes[below(std::size(shapes))];
        int r = below(3);
        if (r == 0) to = {now.y, now.x}; // turned
        if (r == 1) to = {std::round(in(320, 2560)), std::round(in(240, 1600))};
        out.push_back(fmt("resize %.0f %.0f", to.x, to.y));
    }
    // The game closed and opened again, on the preferences it saved.
    void restart(Lines& out) {
        out.push_back("restart");
        hands_ = {};
        idBusy_ = {};
        liftedThisFrame_.clear();
    }
    // Frames between actions: mostly a few, sometimes a second, now and then a long hold.
    void pause(Lines& out) {
        int r = below(100);
        if (r < 72)
            frames(out, 1 + below(5));
        else if (r < 98)
            frames(out, 10 + below(50));
        else
            frames(out, 200 + below(600));
    }
    void frames(Lines& out, int n) {
        out.push_back("frames " + std::to_string(n));
        for (int id : liftedThisFrame_)
            idBusy_[id] = false;
        liftedThisFrame_.clear();
    }

    std::mt19937_64 rng_;
    std::array<Hand, kHands> hands_{};
    std::array<bool, kFingerIds> idBusy_{};
    std::vector<int> liftedThisFrame_;
};

int framesOf(const std::string& line) {
    return line.rfind("frames ", 0) == 0 ? std::atoi(line.c_str() + 7) : 0;
}

// Plays lines through the runner with the invariants after every frame; the first broken
// rule, or "". Stops early at maxFrames.
struct Played {
    std::string broken;
    size_t failedAt = 0; // index of the line whose frames broke the rule
};
// A restart makes a new world, checked by rules that start again with it.
Played play(ScriptPlayback& p, Session& session, Invariants& inv, const Lines& lines, size_t from,
            long long* frames = nullptr) {
    p.afterFrame = [&session, &inv, frames] { // the playback may run frames after this returns
        if (frames) ++*frames;
        return firstBroken(inv.check(session.world()));
    };
    p.restarted = [&inv] { inv = Invariants(); };
    for (size_t i = from; i < lines.size(); ++i) {
        if (auto e = p.play(lines[i]); !e.empty())
            return {"script: line \"" + lines[i] + "\": " + e, i};
        if (!p.broken().empty()) return {p.broken(), i};
    }
    return {};
}

} // namespace

std::vector<Lines> monkeyActions(World& world, uint64_t seed, int count) {
    Monkey monkey(seed);
    std::vector<int> scenes{world.activeSceneIndex()};
    std::vector<Lines> out;
    for (int i = 0; i < count; ++i)
        out.push_back(monkey.next(world, scenes));
    return out;
}

SoakSession playSoakSession(const Session::Options& options, long long maxFrames,
                            std::string& openError, std::ostream* journal,
                            std::optional<long long> framesBefore) {
    freshRun();
    Session session;
    SoakSession r;
    if (auto e = session.open(options)) {
        openError = *e;
        return r;
    }
    ScriptPlayback playback(session);
    Invariants invariants;
    Monkey monkey(options.seed.value_or(0));
    std::vector<int> scenes = session.content().sceneIndexes();
    // Frames played in all: a restart starts the world's own count again.
    r.frames = static_cast<long long>(session.world().frameCount());
    while (r.frames < maxFrames) {
        Lines action = monkey.next(session.world(), scenes);
        long long left = maxFrames - r.frames;
        for (std::string& l : action)
            if (int n = framesOf(l); n > left) l = "frames " + std::to_string(std::max(1LL, left));
        r.actions.push_back(action);
        if (journal) {
            if (framesBefore) *journal << "# " << *framesBefore + r.frames << " frames played\n";
            for (const std::string& l : action)
                *journal << l << "\n";
            *journal << "\n" << std::flush; // on disk before it plays
        }
        Played p = play(playback, session, invariants, action, 0, &r.frames);
        if (!p.broken.empty()) {
            r.broken = p.broken;
            r.actions.back().resize(p.failedAt + 1);
            break;
        }
    }
    return r;
}

namespace {

std::string argsLine(const Session::Options& o) {
    std::string a = "#args --house " + o.house + " --scene " + o.scene + " --seed " +
                    std::to_string(o.seed.value_or(0)) +
                    fmt(" --resolution %.0fx%.0f", o.resolution.x, o.resolution.y);
    if (o.contentDir != PAWHOUSE_CONTENT_DIR) a += " --content " + o.contentDir;
    return a + " --check-invariants";
}

bool writeScript(const std::string& path, const Session::Options& o, const std::string& header,
                 const Lines& lines) {
    std::ofstream out(path);
    out << header << argsLine(o) << "\n";
    for (const std::string& l : lines)
        out << l << "\n";
    return static_cast<bool>(out.flush());
}

Lines flatten(const std::vector<Lines>& actions) {
    Lines out;
    for (const Lines& a : actions)
        out.insert(out.end(), a.begin(), a.end());
    return out;
}

// Deletes chunks of units, halving the chunk size, while the script still fails.
template <class Unit, class Fails> void deleteChunks(std::vector<Unit>& units, Fails&& fails) {
    for (size_t chunk = std::max<size_t>(1, units.size() / 2);; chunk /= 2) {
        for (size_t at = 0; at + chunk <= units.size();) {
            std::vector<Unit> trial(units.begin(), units.begin() + static_cast<long>(at));
            trial.insert(trial.end(), units.begin() + static_cast<long>(at + chunk), units.end());
            if (fails(trial))
                units = std::move(trial);
            else
                at += chunk;
        }
        if (chunk <= 1) break;
    }
}

} // namespace

std::string brokenKind(const std::string& broken) {
    std::string out;
    bool quoted = false;
    int paren = 0;
    for (char c : broken) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == '(') ++paren;
        if (c == ')') {
            paren = std::max(0, paren - 1);
            continue;
        }
        if (quoted || paren || (c >= '0' && c <= '9')) continue;
        out += c;
    }
    return out;
}

std::string replayScript(const Session::Options& options, const Lines& lines) {
    freshRun();
    Session session;
    if (auto e = session.open(options)) return "open: " + *e;
    ScriptPlayback playback(session);
    Invariants invariants;
    Played p = play(playback, session, invariants, lines, 0);
    if (!p.broken.empty()) return p.broken;
    playback.frames(1);
    return playback.broken();
}

Lines shrinkScript(const Session::Options& options, std::vector<Lines> actions,
                   const std::string& broken, int maxReplays) {
    const std::string kind = brokenKind(broken);
    const auto deadline = Clock::now() + std::chrono::seconds(kShrinkSeconds);
    int replays = 0;
    auto failsLines = [&](const Lines& lines) {
        if (replays >= maxReplays || Clock::now() > deadline) return false;
        ++replays;
        return brokenKind(replayScript(options, lines)) == kind;
    };
    auto fails = [&](const std::vector<Lines>& a) { return failsLines(flatten(a)); };
    // A rule mostly breaks from what the last few actions did: try the shortest tails first.
    for (size_t keep = 1; keep < actions.size(); keep *= 2) {
        std::vector<Lines> tail(actions.end() - static_cast<long>(keep), actions.end());
        if (fails(tail)) {
            actions = std::move(tail);
            break;
        }
    }
    deleteChunks(actions, fails);
    Lines lines = flatten(actions);
    deleteChunks(lines, failsLines);
    // Shorter pauses: halve each "frames N" while the script still fails.
    for (size_t i = 0; i < lines.size(); ++i)
        for (int n = framesOf(lines[i]); n > 1;) {
            Lines trial = lines;
            trial[i] = "frames " + std::to_string(n / 2);
            if (!failsLines(trial)) break;
            lines = std::move(trial);
            n /= 2;
        }
    return lines;
}

namespace {

// The session a soak plays k-th on house h: its own seed and screen shape.
Session::Options sessionOptions(const RunOptions& options, const std::string& house, size_t h,
                                long long k) {
    static const Vec2 shapes[] = {
        {1280, 720}, {1024, 768}, {2400, 1080}, {2732, 2048}, {1600, 720}};
    Session::Options o = options.session;
    o.house = house;
    o.seed =
        mixSeed(mixSeed(mixSeed(options.session.seed.value_or(1)) + h) + static_cast<uint64_t>(k));
    o.resolution = shapes[*o.seed % std::size(shapes)];
    return o;
}

// Prints the broken rule with the seed, the session, the frame and the last actions.
void reportBroken(const RunOptions& options, const Session::Options& o, long long k,
                  const SoakSession& r, long long total, std::ostream& err) {
    err << "soak: invariant broken: " << r.broken << "\n"
        << "  seed " << options.session.seed.value_or(1) << ", house " << o.house << ", session "
        << k << " (session seed " << *o.seed << ", " << o.resolution.x << "x" << o.resolution.y
        << "), frame " << r.frames << ", action " << r.actions.size() << " (" << total
        << " frames played in all):\n";
    for (size_t a = r.actions.size() > 3 ? r.actions.size() - 3 : 0; a < r.actions.size(); ++a) {
        err << "    " << (a + 1 == r.actions.size() ? "> " : "  ");
        for (const std::string& l : r.actions[a])
            err << l << "; ";
        err << "\n";
    }
}

// Writes the whole session, replays it, shrinks it and writes the shrunk script. Returns 1.
int keepFailure(const RunOptions& options, const Session::Options& o, const SoakSession& r,
                std::ostream& err) {
    const std::string header =
        "# Found by pawhouse --headless --soak " + std::to_string(*options.soak) + " --seed " +
        std::to_string(options.session.seed.value_or(1)) + "\n# Broken: " + r.broken + "\n";
    writeScript(options.failureScript + ".full", o, header, flatten(r.actions));
    if (brokenKind(replayScript(o, flatten(r.actions))) != brokenKind(r.broken)) {
        err << "soak: the replay did not break the rule again; the whole session is in "
            << options.failureScript << ".full\n";
        return 1;
    }
    Lines shrunk = shrinkScript(o, r.actions, r.broken, 400);
    if (!writeScript(options.failureScript, o, header, shrunk)) {
        err << options.failureScript << ": cannot write the script\n";
        return 1;
    }
    err << "soak: shrunk to " << shrunk.size() << " lines in " << options.failureScript
        << "; replay: pawhouse --headless --script " << options.failureScript << " "
        << argsLine(o).substr(6) << "\n";
    return 1;
}

} // namespace

int runSoak(const RunOptions& options, std::ostream& out, std::ostream& err) {
    const auto started = Clock::now();
    std::vector<std::string> houses{options.session.house};
    if (houses.front().empty()) {
        std::optional<ContentError> e;
        houses = ContentPack::houseNames(options.session.contentDir, e);
        if (e) {
            err << "pawhouse: " << e->text() << "\n";
            return 2;
        }
    }
    long long total = 0, sessions = 0, actions = 0;
    // The session being played, for a crash or a hang, which no replay here can catch.
    const std::string journalPath = options.failureScript + ".playing";
    std::error_code ignored;
    for (size_t h = 0; h < houses.size(); ++h) {
        for (long long done = 0, k = 0; done < *options.soak; ++k) {
            Session::Options o = sessionOptions(options, houses[h], h, k);
            std::string openError;
            std::ofstream journal(journalPath);
            journal << "# Played by pawhouse --headless --soak " << *options.soak << " --seed "
                    << options.session.seed.value_or(1) << ", session " << k
                    << ": the actions up to the last one begun\n"
                    << argsLine(o) << "\n";
            SoakSession r = playSoakSession(o, std::min(kSessionFrames, *options.soak - done),
                                            openError, &journal, total);
            journal.close();
            if (!openError.empty()) {
                err << "pawhouse: " << openError << "\n";
                return 2;
            }
            done += r.frames;
            total += r.frames;
            ++sessions;
            actions += static_cast<long long>(r.actions.size());
            if (r.broken.empty()) continue;
            std::filesystem::remove(journalPath, ignored);
            reportBroken(options, o, k, r, total, err);
            return keepFailure(options, o, r, err);
        }
    }
    std::filesystem::remove(journalPath, ignored);
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    out << "soak: " << total << " frames, " << houses.size() << " house(s), " << sessions
        << " session(s), " << actions << " actions, seed " << options.session.seed.value_or(1)
        << ": every rule held (" << fmt("%.1f s", seconds, 0) << ")\n";
    return 0;
}

} // namespace paw
