#include "tools/Runner.h"

#include "core/Media.h"
#include "tools/Invariants.h"
#include "tools/Soak.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace paw {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool parseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

struct Command {
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

// Splits a line into words; "double quotes" keep a path with spaces in one word.
std::vector<std::string> words(const std::string& line, std::string& error) {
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

// Checks a command's shape; semantic checks (does the object exist?) come when it runs.
std::string checkCommand(const Command& c) {
    auto need = [&](size_t min, size_t max, const char* usage) -> std::string {
        if (c.args.size() < min || c.args.size() > max) return std::string("usage: ") + usage;
        return {};
    };
    auto finger = [&](const std::string& s) -> std::string {
        int f;
        if (!parseInt(s, f) || f < 0 || f > 9) return "finger must be 0..9, got \"" + s + "\"";
        return {};
    };
    auto number = [&](const std::string& s) -> std::string {
        float v;
        if (!parseFloat(s, v)) return "expected a number, got \"" + s + "\"";
        return {};
    };
    const std::string& v = c.verb;
    if (v == "wait") {
        if (auto e = need(1, 1, "wait SECONDS"); !e.empty()) return e;
        float s;
        if (!parseFloat(c.args[0], s) || s < 0)
            return "expected seconds >= 0, got \"" + c.args[0] + "\"";
    } else if (v == "frames") {
        if (auto e = need(1, 1, "frames N"); !e.empty()) return e;
        int n;
        if (!parseInt(c.args[0], n) || n < 0)
            return "expected a frame count >= 0, got \"" + c.args[0] + "\"";
    } else if (v == "down" || v == "move" || v == "sdown" || v == "smove") {
        if (auto e = need(3, 3, (v + " F X Y").c_str()); !e.empty()) return e;
        if (auto e = finger(c.args[0]); !e.empty()) return e;
        if (auto e = number(c.args[1]); !e.empty()) return e;
        if (auto e = number(c.args[2]); !e.empty()) return e;
    } else if (v == "up") {
        if (auto e = need(1, 1, "up F"); !e.empty()) return e;
        if (auto e = finger(c.args[0]); !e.empty()) return e;
    } else if (v == "tap") {
        if (auto e = need(1, 1, "tap PATH"); !e.empty()) return e;
    } else if (v == "load") {
        if (auto e = need(1, 1, "load INDEX|NAME"); !e.empty()) return e;
    } else if (v == "call") {
        if (auto e = need(3, 4, "call PATH BEHAVIOUR OPERATION [ARG]"); !e.empty()) return e;
    } else {
        return "unknown command \"" + v + "\"";
    }
    return {};
}

// Plays a script against a session, one command at a time.
class ScriptPlayer {
  public:
    ScriptPlayer(Session& s) : session_(s) {}

    void frames(int n) {
        for (int i = 0; i < n && broken.empty(); ++i) {
            session_.step(kFrame, tracker_.nextFrame());
            if (afterFrame) broken = afterFrame();
        }
    }
    std::function<std::string()> afterFrame; // a broken rule, or ""
    std::string broken;

    std::string run(const Command& c) {
        World& w = session_.world();
        const auto& a = c.args;
        auto f = [&](size_t i) { return std::stoi(a[i]); };
        auto num = [&](size_t i) { return std::strtof(a[i].c_str(), nullptr); };
        if (c.verb == "wait") {
            frames(static_cast<int>(std::lround(num(0) / kFrame)));
        } else if (c.verb == "frames") {
            frames(f(0));
        } else if (c.verb == "down" || c.verb == "move") {
            Vec3 s = w.worldToScreen({num(1), num(2), 0});
            if (c.verb == "down")
                tracker_.down(f(0), {s.x, s.y});
            else
                tracker_.move(f(0), {s.x, s.y});
        } else if (c.verb == "sdown") {
            tracker_.down(f(0), {num(1), num(2)});
        } else if (c.verb == "smove") {
            tracker_.move(f(0), {num(1), num(2)});
        } else if (c.verb == "up") {
            tracker_.up(f(0));
        } else if (c.verb == "tap") {
            SceneObject* o = w.find(a[0]);
            if (!o) return "no object at \"" + a[0] + "\"";
            auto* col = o->get<Collider2D>();
            if (!col) return "\"" + a[0] + "\" has no collider to tap";
            Aabb b = col->bounds();
            Vec3 s = w.worldToScreen({(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, 0});
            tracker_.down(9, {s.x, s.y});
            tracker_.up(9);
        } else if (c.verb == "load") {
            int index = -1;
            if (!parseInt(a[0], index)) index = session_.content().sceneIndex(a[0]);
            if (index < 0 || session_.content().sceneName(index).empty())
                return "no scene \"" + a[0] + "\"";
            if (auto e = w.loadSceneNow(index)) return *e;
        } else if (c.verb == "call") {
            SceneObject* o = w.find(a[0]);
            if (!o) return "no object at \"" + a[0] + "\"";
            const TypeInfo* info = w.types().find(a[1]);
            if (!info) return "unknown behaviour \"" + a[1] + "\"";
            const OperationInfo* op = info->operation(a[2]);
            if (!op) return a[1] + " has no operation \"" + a[2] + "\"";
            Value arg;
            std::string text = a.size() > 3 ? a[3] : "";
            if (auto e = parseArgument(op->arg, text, arg,
                                       [&](const std::string& p) { return w.find(p); });
                !e.empty())
                return e;
            if (auto e = w.call(*o, a[1], a[2], arg); !e.empty()) return e;
        }
        return {};
    }

  private:
    Session& session_;
    TouchTracker tracker_;
};

} // namespace

std::string parseRunOptions(const std::vector<std::string>& args, RunOptions& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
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
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
            if (ec != std::errc() || p != v.data() + v.size())
                return "--seed needs a whole number, got \"" + v + "\"";
            out.session.seed = s;
        } else if (a == "--resolution") {
            if (auto e = value(v); !e.empty()) return e;
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) ||
                !parseInt(v.substr(x + 1), h) || w < 16 || h < 16 || w > 16384 || h > 16384)
                return "--resolution needs WIDTHxHEIGHT (16..16384), got \"" + v + "\"";
            out.session.resolution = {static_cast<float>(w), static_cast<float>(h)};
        } else if (a == "--script") {
            if (auto e = value(out.script); !e.empty()) return e;
        } else if (a == "--frames") {
            if (auto e = value(v); !e.empty()) return e;
            int n;
            if (!parseInt(v, n) || n < 0) return "--frames needs a frame count, got \"" + v + "\"";
            out.frames = n;
        } else if (a == "--seconds") {
            if (auto e = value(v); !e.empty()) return e;
            float s;
            if (!parseFloat(v, s) || s < 0)
                return "--seconds needs a number of seconds, got \"" + v + "\"";
            out.seconds = s;
        } else if (a == "--dump-state") {
            if (auto e = value(out.dumpState); !e.empty()) return e;
        } else if (a == "--screenshot") {
            if (auto e = value(out.screenshot); !e.empty()) return e;
        } else if (a == "--check-invariants") {
            out.checkInvariants = true;
        } else if (a == "--soak") {
            if (auto e = value(v); !e.empty()) return e;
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
    if (out.frames && out.seconds) return "give --frames or --seconds, not both";
    return {};
}

int runHeadless(const RunOptions& options, const Screenshotter& screenshot, std::ostream& err) {
    if (options.soak) return runSoak(options, std::cout, err);
    // Read and check the whole script first, so a bad line stops the run before it starts.
    std::vector<Command> script;
    if (!options.script.empty()) {
        std::ifstream in(options.script);
        if (!in) {
            err << options.script << ": cannot open the script\n";
            return 2;
        }
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
            std::string quoteError;
            auto w = words(line, quoteError);
            if (!quoteError.empty()) {
                err << options.script << ":" << n << ": " << quoteError << "\n";
                return 2;
            }
            if (w.empty()) continue;
            Command c{n, w[0], {w.begin() + 1, w.end()}};
            if (auto e = checkCommand(c); !e.empty()) {
                err << options.script << ":" << n << ": " << e << "\n";
                return 2;
            }
            script.push_back(std::move(c));
        }
    }

    Session session;
    if (auto e = session.open(options.session)) {
        err << "pawhouse: " << *e << "\n";
        return 1;
    }
    ScriptPlayer player(session);
    Invariants invariants;
    if (options.checkInvariants)
        player.afterFrame = [&] { return firstBroken(invariants.check(session.world())); };
    int line = 0; // the script line being played
    for (const Command& c : script) {
        if (auto e = player.run(c); !e.empty()) {
            err << options.script << ":" << c.line << ": " << e << "\n";
            return 2;
        }
        line = c.line;
        if (c.verb == "load" && player.afterFrame && player.broken.empty())
            player.broken = player.afterFrame();
        if (!player.broken.empty()) break;
    }
    int tail = 1;
    if (options.frames)
        tail = *options.frames;
    else if (options.seconds)
        tail = static_cast<int>(std::lround(*options.seconds / kFrame));
    player.frames(tail);
    if (!player.broken.empty()) {
        err << "pawhouse: frame " << session.world().frameCount() << ", line " << line << " of "
            << options.script << ": invariant broken: " << player.broken << "\n";
        return 3;
    }

    if (!options.dumpState.empty()) {
        std::ofstream out(options.dumpState);
        if (!out) {
            err << options.dumpState << ": cannot write the state dump\n";
            return 1;
        }
        out << stateDump(session.world()).dump(2) << "\n";
    }
    if (!options.screenshot.empty()) {
        if (!screenshot) {
            err << "pawhouse: this build cannot take screenshots\n";
            return 1;
        }
        if (auto e = screenshot(session.world(), options.screenshot); !e.empty()) {
            err << options.screenshot << ": " << e << "\n";
            return 1;
        }
    }
    return 0;
}

Json stateDump(World& w) {
    Json d;
    d["scene"] = {{"index", w.activeSceneIndex()},
                  {"name", w.activeSceneName()},
                  {"house", w.sceneSource() ? w.sceneSource()->houseName() : ""}};
    d["time"] = w.timeExact();
    Json cam = Json::object();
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
        Pose p = o->worldPose();
        j["position"] = Codec<Vec3>::save(p.position);
        j["localPosition"] = Codec<Vec3>::save(o->localPosition());
        j["localScale"] = Codec<Vec3>::save(o->localScale());
        j["rotation"] = p.rotation;
        j["parent"] = o->parent() ? Json(o->parent()->path()) : Json(nullptr);
        if (const Sortable* s = drawSortableOf(*o)) {
            j["sortingLayer"] = s->sortingLayerName();
            j["sortingOrder"] = s->sortingOrder;
        }
        if (auto* b = o->get<Rigidbody2D>()) {
            static const char* types[] = {"dynamic", "kinematic", "static"};
            j["body"] = {{"type", types[static_cast<int>(b->bodyType)]},
                         {"simulated", b->simulated},
                         {"velocity", Codec<Vec2>::save(b->velocity)}};
        }
        Json cols = Json::array();
        for (Collider2D* c : o->getAll<Collider2D>()) {
            static const char* shapes[] = {"box", "circle", "capsule"};
            Aabb bb = c->bounds();
            cols.push_back({{"shape", shapes[static_cast<int>(c->shape())]},
                            {"trigger", c->isTrigger},
                            {"enabled", c->enabled()},
                            {"min", Codec<Vec2>::save(bb.min)},
                            {"max", Codec<Vec2>::save(bb.max)}});
        }
        if (!cols.empty()) j["colliders"] = cols;
        Json behaviours = Json::object();
        for (auto& c : o->components()) {
            const TypeInfo* info = w.types().find(c->typeName());
            if (!info || !info->isBehaviour) continue;
            Json fields = Json::object();
            void* self = info->self(*c);
            for (const FieldInfo& f : info->fields)
                fields[f.name] = f.save(self);
            std::string key = info->name;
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
    d["ads"] = Json::array();
    return d;
}

int validateContent(const std::string& contentDir, std::ostream& out, std::ostream& err) {
    registerAllTypes();
    std::optional<ContentError> error;
    std::vector<std::string> houses = ContentPack::houseNames(contentDir, error);
    if (error) {
        err << error->text() << "\n";
        return 1;
    }
    int problems = 0, scenes = 0, templates = 0;
    for (const std::string& h : houses) {
        ContentPack pack;
        if (auto e = ContentPack::open(contentDir, h, pack)) {
            err << e->text() << "\n";
            ++problems;
            continue;
        }
        for (int index : pack.sceneIndexes()) {
            World w;
            w.setSceneSource(&pack);
            pack.applySettings(w);
            if (auto e = pack.build(w, index)) {
                err << e->text() << "\n";
                ++problems;
            }
            ++scenes;
        }
        for (const std::string& t : pack.templateNames()) {
            World w;
            w.setSceneSource(&pack);
            pack.applySettings(w);
            if (!pack.instantiateTemplate(w, t)) {
                err << w.log().lines().back() << "\n";
                ++problems;
            }
            ++templates;
        }
    }
    out << "pawhouse: checked " << houses.size() << " house(s), " << scenes << " scene(s), "
        << templates << " template(s): "
        << (problems ? std::to_string(problems) + " problem(s)" : std::string("all good")) << "\n";
    return problems ? 1 : 0;
}

} // namespace paw

namespace paw {

struct ScriptPlayback::Impl {
    explicit Impl(Session& s) : player(s) {}
    ScriptPlayer player;
};

ScriptPlayback::ScriptPlayback(Session& session) : impl_(std::make_unique<Impl>(session)) {}
ScriptPlayback::~ScriptPlayback() = default;

namespace {

// One line read and checked the way runHeadless reads a script; verb "" for a blank line.
std::string readLine(const std::string& text, Command& c) {
    std::string error;
    auto w = words(text.substr(0, text.find('#')), error);
    if (!error.empty()) return error;
    if (w.empty()) return {};
    c = {0, w[0], {w.begin() + 1, w.end()}};
    return checkCommand(c);
}

} // namespace

std::string ScriptPlayback::check(const std::string& text) {
    Command c;
    return readLine(text, c);
}

std::string ScriptPlayback::play(const std::string& text) {
    Command c;
    if (auto e = readLine(text, c); !e.empty() || c.verb.empty()) return e;
    ScriptPlayer& p = impl_->player;
    p.afterFrame = afterFrame;
    std::string e = p.run(c);
    // A load between frames replaces the scene at once: the rules hold right after it too.
    if (e.empty() && c.verb == "load" && afterFrame && p.broken.empty()) p.broken = afterFrame();
    return e;
}

void ScriptPlayback::frames(int n) {
    impl_->player.afterFrame = afterFrame;
    impl_->player.frames(n);
}

const std::string& ScriptPlayback::broken() const {
    return impl_->player.broken;
}

} // namespace paw
