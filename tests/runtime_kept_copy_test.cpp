// A scene load leaves out a top-level copy of a keep-alive singleton whose creation would
// only destroy it. Every case plays twice, once loading through the content pack (which
// leaves such copies out) and once through a scene source that builds every object as
// ContentPack::build does, and the two must give the same state dumps (object serials, log
// and all) and the same errors, step by step.
#include "core/Content.h"
#include "core/CoreTypes.h"
#include "core/KeepAlive.h"
#include "core/World.h"
#include "tools/Runner.h"
#include "tools/Session.h"
#include "tools/Soak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace paw;
namespace fs = std::filesystem;

namespace {

// The singleton: the first copy created is the instance and is kept; later copies destroy
// themselves as they are created.
class RtKeptRoot : public Behaviour {
    PAW_COMPONENT(RtKeptRoot)
  public:
    static inline RtKeptRoot* instance = nullptr;
    static inline int made = 0;
    RtKeptRoot() { ++made; }
    std::string label;
    Ref<SceneObject> target;
    void awake() override { claimKeepAliveInstance(instance, *this); }
    void onDestroy() override { releaseKeepAliveInstance(instance, *this); }
};
void RtKeptRoot::reflect(Reflector<RtKeptRoot>& r) {
    r.keptSingleton(instance);
    r.field("label", &RtKeptRoot::label);
    r.field("target", &RtKeptRoot::target);
}

// Notes what its reference names when it is created, and says so in the log.
class RtKeptPart : public Behaviour {
    PAW_COMPONENT(RtKeptPart)
  public:
    Ref<SceneObject> target;
    std::string seen;
    void awake() override {
        seen = target ? target->path() : "nothing";
        world().log().write(object().path() + " sees " + seen);
    }
};
void RtKeptPart::reflect(Reflector<RtKeptPart>& r) {
    r.field("target", &RtKeptPart::target);
    r.field("seen", &RtKeptPart::seen);
}

// Builds every object of a scene, as ContentPack::build does.
class BuiltInFull : public SceneSource {
  public:
    explicit BuiltInFull(ContentPack& pack) : pack_(pack) {}
    int sceneCount() const override { return pack_.sceneCount(); }
    std::string sceneName(int index) const override { return pack_.sceneName(index); }
    int sceneIndex(const std::string& name) const override { return pack_.sceneIndex(name); }
    std::optional<std::string> buildScene(World& world, int index) override {
        if (auto e = pack_.build(world, index)) return e->text();
        return std::nullopt;
    }
    SceneObject* instantiateTemplate(World& world, const std::string& name) override {
        return pack_.instantiateTemplate(world, name);
    }
    std::string houseName() const override { return pack_.houseName(); }

  private:
    ContentPack& pack_;
};

// The kept bundle's stand-in: a root with its settings (and a reference, if given), parts
// that refer to each other and a collider; and an object of the scene with a reference.
std::string kept(const std::string& settings = R"("label": "home")",
                 const std::string& rootTarget = "") {
    return R"({"name": "Kept", "components": [{"type": "RtKeptRoot", )" + settings +
           (rootTarget.empty() ? "" : R"(, "target": ")" + rootTarget + "\"") + R"(}],
        "children": [
          {"name": "Piece 1", "components": [{"type": "RtKeptPart", "target": "/Kept/Piece 2"}]},
          {"name": "Piece 2", "components": [{"type": "RtKeptPart", "target": "../Piece 1"}],
           "children": [{"name": "Leaf", "components": [{"type": "BoxCollider2D"}]}]}]})";
}
std::string room(const std::string& target = "") {
    return R"({"name": "Room", "components": [{"type": "RtKeptPart")" +
           (target.empty() ? "" : R"(, "target": ")" + target + "\"") + "}]}";
}
std::string scene(const std::vector<std::string>& objects) {
    std::string s = R"({"objects": [)";
    for (size_t i = 0; i < objects.size(); ++i)
        s += (i ? ", " : "") + objects[i];
    return s + "]}";
}

const std::map<int, std::string>& scenes() {
    static const std::map<int, std::string> s = {
        {1, scene({kept(), room()})},
        {2, scene({kept(R"("label": "other")"), room()})},
        {3, scene({kept(), room("/Kept/Piece 2")})}, // into the copy
        {4, scene({kept(), room("/Kept/Extra")})},  // only the kept instance has Extra
        {5, scene({kept(R"("label": "home")", "/Room"), room()})}, // the copy refers out
        {6, scene({room(), kept()})},
        {7, scene({R"({"name": "Kept", "active": false,
                       "components": [{"type": "RtKeptRoot", "label": "home"}]})",
                   room()})},
        {8, scene({kept(R"("label": 5)"), room()})},
        {9, scene({kept(), kept(), room()})},
    };
    return s;
}

// A house of the scenes above in a folder of its own.
class KeptHouse {
  public:
    KeptHouse() {
        std::string pattern = (fs::temp_directory_path() / "pawhouse-kept-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        write("houses.json", R"({"houses": ["h"]})");
        std::string list;
        for (const auto& [index, text] : scenes()) {
            const std::string file = "scenes/s" + std::to_string(index) + ".json";
            list += (list.empty() ? "" : ", ") + std::string(R"({"index": )") +
                    std::to_string(index) + R"(, "name": "S)" + std::to_string(index) +
                    R"(", "file": ")" + file + "\"}";
            write("houses/h/" + file, text);
        }
        write("houses/h/house.json", R"({"name": "h", "scenes": [)" + list + "]}");
    }
    ~KeptHouse() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const std::string& dir() const { return dir_; }

  private:
    void write(const std::string& relative, const std::string& text) {
        fs::path p = fs::path(dir_) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::string dir_;
};

void registerTypes() {
    registerCoreTypes();
    TypeRegistry::global().add<RtKeptRoot>();
    TypeRegistry::global().add<RtKeptPart>();
}

// What one step left: the state dump (or the error) and the singletons made during it.
struct Seen {
    std::string dump;
    int made = 0;
};

// Plays steps on a fresh world: "load N", "frames N", "extra" (a child Extra under the
// kept instance), "destroy" (the instance's object, then a frame), "destroy now" (the
// same, no frame), "restart" (a new world on the same pack).
std::vector<Seen> play(const std::string& dir, const std::vector<std::string>& steps, bool full) {
    ContentPack pack;
    EXPECT_EQ(ContentPack::open(dir, "", pack), std::nullopt);
    BuiltInFull inFull(pack);
    auto fresh = [&] {
        auto w = std::make_unique<World>();
        pack.applySettings(*w);
        w->setSceneSource(full ? static_cast<SceneSource*>(&inFull) : &pack);
        return w;
    };
    std::unique_ptr<World> w = fresh();
    std::vector<Seen> out;
    for (const std::string& step : steps) {
        const int before = RtKeptRoot::made;
        std::istringstream in(step);
        std::string verb;
        int n = 0;
        in >> verb >> n;
        std::string error;
        if (verb == "load") {
            if (auto e = w->loadSceneNow(n)) error = *e;
        } else if (verb == "frames") {
            for (int i = 0; i < n; ++i)
                w->step(1.0f / 60);
        } else if (verb == "extra") {
            w->createObject("Extra", &RtKeptRoot::instance->object());
        } else if (verb == "destroy") {
            w->destroy(RtKeptRoot::instance->object());
            if (step == "destroy") w->step(1.0f / 60);
        } else if (verb == "restart") {
            w.reset();
            w = fresh();
        }
        out.push_back(
            {error.empty() ? stateDump(*w).dump(1) : "error: " + error, RtKeptRoot::made - before});
    }
    return out;
}

// Where two dumps first differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    const size_t from = i < 300 ? 0 : i - 300;
    return "at " + std::to_string(i) + ":\n--- left out:\n" + a.substr(from, 400) +
           "\n--- built in full:\n" + b.substr(from, 400);
}

} // namespace

TEST(KeptCopyLoad, ALoadGivesWhatBuildingEveryObjectGives) {
    registerTypes();
    KeptHouse house;
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::vector<int> made; // singletons built at each step when copies are left out
    };
    const Case cases[] = {
        {.name = "a load while the instance lives leaves its copy out",
         .steps = {"load 1", "frames 2", "load 1", "load 1"},
         .made = {1, 0, 0, 0}},
        {.name = "a new world builds the copy and keeps it",
         .steps = {"load 1", "restart", "load 1", "load 1"},
         .made = {1, 0, 1, 0}},
        {.name = "after the instance went, the next copy is built and kept",
         .steps = {"load 1", "destroy", "load 1", "load 1"},
         .made = {1, 0, 1, 0}},
        {.name = "a load while the instance is being destroyed keeps neither",
         .steps = {"load 1", "destroy now", "load 1", "frames 1", "load 1"},
         .made = {1, 0, 0, 0, 1}},
        {.name = "a copy unlike the kept one is built once, then left out",
         .steps = {"load 1", "load 2", "load 2", "load 1"},
         .made = {1, 1, 0, 0}},
        {.name = "a reference of the scene into the copy has it built",
         .steps = {"load 1", "load 3", "frames 1", "load 3"},
         .made = {1, 1, 0, 1}},
        {.name = "a reference past the copy finds the kept instance's object",
         .steps = {"load 1", "extra", "load 4", "load 4"},
         .made = {1, 0, 0, 0}},
        {.name = "a reference to nothing fails the load either way",
         .steps = {"load 1", "load 4", "frames 1"},
         .made = {1, 0, 0}},
        {.name = "a copy referring out of itself is always built",
         .steps = {"load 5", "load 5", "load 1"},
         .made = {1, 1, 1}},
        {.name = "a copy after another object is built",
         .steps = {"load 1", "load 6"},
         .made = {1, 1}},
        {.name = "an inactive copy is built and stays",
         .steps = {"load 1", "load 7", "frames 1", "load 1"},
         .made = {1, 1, 0, 0}},
        {.name = "a copy with a bad field fails the load either way",
         .steps = {"load 1", "load 8", "frames 1"},
         .made = {1, 1, 0}},
        {.name = "a second copy of the name refers into the first: both are built",
         .steps = {"load 1", "load 9", "load 1"},
         .made = {1, 3, 0}}, // the second, then both again in full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Seen> leftOut = play(house.dir(), c.steps, false);
        const std::vector<Seen> inFull = play(house.dir(), c.steps, true);
        ASSERT_EQ(leftOut.size(), c.steps.size());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(c.steps[i]);
            EXPECT_TRUE(leftOut[i].dump == inFull[i].dump)
                << firstDifference(leftOut[i].dump, inFull[i].dump);
            EXPECT_EQ(leftOut[i].made, c.made[i]);
        }
        EXPECT_EQ(RtKeptRoot::instance, nullptr) << "the world's end lets the instance go";
    }
}

// Random play on the shipped house, loads of every scene among it: each round's state
// dump is the same whether the copies of the kept bundle are left out or built.
TEST(KeptCopyLoad, TheShippedHousePlaysTheSameWithItsCopiesLeftOut) {
    for (uint64_t seed : {3u, 17u}) {
        SCOPED_TRACE(seed);
        auto rounds = [seed](bool full) {
            Session session;
            Session::Options options;
            options.seed = seed;
            EXPECT_EQ(session.open(options), std::nullopt);
            BuiltInFull inFull(session.content());
            auto source = [&] {
                if (full) session.world().setSceneSource(&inFull);
            };
            source();
            ScriptPlayback playback(session);
            playback.restarted = source;
            const std::vector<int> indexes = session.content().sceneIndexes();
            std::vector<std::string> dumps;
            for (int round = 0; round < 8; ++round) {
                for (const auto& action : monkeyActions(session.world(), seed * 100 + round, 4))
                    for (const std::string& line : action)
                        playback.play(line);
                const int index = indexes[(seed + round) % indexes.size()];
                EXPECT_EQ(playback.play("load " + std::to_string(index)), "");
                playback.frames(3);
                dumps.push_back(stateDump(session.world()).dump(1));
            }
            return dumps;
        };
        const std::vector<std::string> leftOut = rounds(false), inFull = rounds(true);
        ASSERT_EQ(leftOut.size(), inFull.size());
        for (size_t i = 0; i < leftOut.size(); ++i)
            EXPECT_TRUE(leftOut[i] == inFull[i])
                << "round " << i << " " << firstDifference(leftOut[i], inFull[i]);
    }
}
