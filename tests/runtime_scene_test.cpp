// Scene loading: the old scene goes (silently for trigger contacts), the new one is created
// and enabled, the scene-loaded notification follows, then first frames; keep-alive objects
// and their timed sequences carry on.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

// A build list whose scenes are made in code.
class CodeScenes : public SceneSource {
  public:
    // Keyed by build index, so numbers may have gaps and need not start at 0; the tests here start
    // at 1. Each value pairs the scene's name with the function that fills the world when the
    // scene is loaded.
    std::map<int, std::pair<std::string, std::function<void(World&)>>> scenes;
    int sceneCount() const override { return static_cast<int>(scenes.size()); }
    std::string sceneName(int index) const override {
        auto it = scenes.find(index);
        // An index outside the list gives an empty name instead of an exception, unlike buildScene
        // below.
        return it == scenes.end() ? std::string{} : it->second.first;
    }
    int sceneIndex(const std::string& name) const override {
        for (auto& [i, s] : scenes)
            if (s.first == name) return i;
        return -1;
    }
    std::optional<std::string> buildScene(World& world, int index) override {
        // at() throws for an index that is not in the map, so the index has to be checked before
        // this call. Returning nullopt reports success.
        scenes.at(index).second(world);
        return std::nullopt;
    }
    SceneObject* instantiateTemplate(World&, const std::string&) override { return nullptr; }
    std::string houseName() const override { return "code"; }
};

// Writes its lifecycle calls to a shared journal as "name.call", so a test can compare one list to
// check both which calls came and in what order. The fields below switch on extra actions. Scene
// functions set them right after adding the probe, and awake reads several of them, so they must
// be set before the object is brought to life.
class RtSceneProbe : public Behaviour {
    PAW_COMPONENT(RtSceneProbe)
  public:
    explicit RtSceneProbe(Journal& j) : journal(&j) {}
    // Not owned. The journal must outlive the world, because probes still write to it while the
    // world is being torn down.
    Journal* journal;
    int loadAt = -1;                        // asks for this scene during its first update
    int loadWhenDestroyed = -1;             // asks for this scene as it is destroyed
    int loadWhenCreated = -1;               // asks for this scene during its creation
    const char* destroyOnDisable = nullptr; // destroys this object (".": its own) when disabled
    bool listen = false;                    // listens for the scene-loaded notification
    // Asked for from this probe's own object, but it holds for the tree that object belongs to: a
    // child with this flag keeps its root too.
    bool keep = false;                      // keeps its object alive
    bool singleton = false;                 // a second copy destroys itself during creation
    bool listenWhenEnabled = false;         // listens from onEnable to onDisable instead
    const char* spawn = nullptr;            // makes an object of this name during its creation
    std::string label;                      // the object's name when empty
    // Shared by all probes in the test program, so it outlives any one world. onDestroy clears it;
    // otherwise a later test's first singleton would take itself for a duplicate.
    static inline RtSceneProbe* instance = nullptr;
    int hits = 0;

    void awake() override {
        // Written before the singleton check, so a duplicate that is about to go still leaves one
        // "awake" entry.
        note("awake");
        if (loadWhenCreated >= 0) world().loadScene(loadWhenCreated);
        if (singleton) {
            if (instance && instance != this) {
                // Returning here matters as much as the destroy: the duplicate must not reach the
                // lines below, where it would be kept alive, listen for loads or spawn something.
                world().destroy(object());
                return;
            }
            instance = this;
        }
        if (keep) world().keepAlive(object());
        if (listen) listenForLoads();
        if (spawn) {
            // The probe is added before activate, so the new object's awake and onEnable run
            // inside this awake. The journal then reads Spawner.awake, Newcomer.awake,
            // Newcomer.onEnable, Spawner.onEnable.
            SceneObject& o = world().createObject(spawn);
            o.add<RtSceneProbe>(*journal);
            world().activate(o);
        }
    }
    void onEnable() override {
        note("onEnable");
        if (listenWhenEnabled) listenForLoads();
    }
    void listenForLoads() {
        // The behaviour is passed as the owner of the callback, and offSceneLoaded takes the same
        // pointer to remove it. The lambda captures this, so it must not be called once the probe
        // is gone.
        world().onSceneLoaded(this, [this](int index) { note("loaded " + std::to_string(index)); });
    }
    void start() override { note("start"); }
    void update() override {
        note("update");
        // exchange resets the field to -1 as it reads it, so the request is made once even if the
        // probe is kept and updated again after the load.
        if (loadAt >= 0) world().loadScene(std::exchange(loadAt, -1));
    }
    void onDisable() override {
        note("onDisable");
        if (listenWhenEnabled) world().offSceneLoaded(this);
        // Runs after the journal entry, so anything the destroy sets off is written after this
        // probe's own onDisable.
        if (destroyOnDisable) {
            // The string_view makes this a comparison of text rather than of pointers. Other names
            // are looked up at the moment of disabling, and a name that finds nothing is skipped.
            SceneObject* o = std::string_view(destroyOnDisable) == "."
                                 ? &object()
                                 : world().find(destroyOnDisable);
            if (o) world().destroy(*o);
        }
    }
    void onDestroy() override {
        note("onDestroy");
        if (loadWhenDestroyed >= 0) world().loadScene(loadWhenDestroyed);
        if (listen) world().offSceneLoaded(this);
        // The check matters with duplicates: one that goes must not clear the pointer to the first
        // copy, which is still in use.
        if (instance == this) instance = nullptr;
    }
    void onTriggerExit(Collider2D&) override { note("exit"); }
    void onTriggerEnter(Collider2D&) override { note("enter"); }

    // Counts sequence frames destroyed, whether they ran to their end or were dropped while
    // waiting. hits goes up just for those that ran to their end, so the two together tell the
    // cases apart.
    int framesFreed = 0;
    // Its destructor writes through self, so a sequence's frame must be freed while its behaviour
    // still exists. If the behaviour went first, this would write to freed memory.
    struct OnFree { // touches the behaviour as the sequence's frame goes
        RtSceneProbe* self;
        ~OnFree() { ++self->framesFreed; }
    };
    Sequence waitThenCount(float seconds) {
        // A local of the coroutine lives in its frame, so it is destroyed either at the closing
        // brace or when a suspended frame is thrown away.
        OnFree onFree{this};
        // A sequence stopped during this wait skips the two lines below, yet onFree still counts
        // it.
        co_await waitSeconds(seconds);
        ++hits;
        note("sequence end");
    }
    void note(const std::string& what) {
        // The label is needed when one object carries two probes, whose entries would otherwise
        // look the same.
        journal->push_back((label.empty() ? object().name() : label) + "." + what);
    }
};

// The order of the members matters. They are destroyed in reverse, so the world goes first, while
// the journal its probes write to and the scene source it was given still exist. The world is
// handed the address of scenes, so a Rig has to stay where it was made.
struct Rig {
    Journal journal;
    CodeScenes scenes;
    World world;
    Rig() { world.setSceneSource(&scenes); }
    // Returns the probe rather than the object so that the caller can set its fields before the
    // object's awake.
    RtSceneProbe& make(World& w, const char* name, SceneObject* parent = nullptr) {
        return w.createObject(name, parent).add<RtSceneProbe>(journal);
    }
};

} // namespace

TEST(SceneLoad, OldSceneGoesThenNewObjectsAreCreatedThenNotifiedThenStarted) {
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                RtSceneProbe& keeper = rig.make(w, "Keeper");
                                // Both flags sit on the one object that outlives the next load, so
                                // it can report when the notification comes in relation to the new
                                // objects' calls.
                                keeper.keep = keeper.listen = true;
                                rig.make(w, "Old");
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World& w) {
                                SceneObject& a = rig.make(w, "A").object();
                                rig.make(w, "Child", &a);
                                rig.make(w, "B");
                            }};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    // One frame gets the start calls of the first scene out of the way. That is why Keeper has an
    // update but no start in the last check.
    rig.world.step(0.1f);

    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    // Each object gets awake and onEnable together before the next one begins, with a parent ahead
    // of its child and siblings in creation order. Keeper gets neither onDisable nor onEnable, and
    // hears of the load after the last new object is enabled but before any start.
    EXPECT_EQ(rig.journal,
              (Journal{"Old.onDisable", "Old.onDestroy", "A.awake", "A.onEnable", "Child.awake",
                       "Child.onEnable", "B.awake", "B.onEnable", "Keeper.loaded 2"}));
    EXPECT_EQ(rig.world.activeSceneIndex(), 2);
    EXPECT_EQ(rig.world.activeSceneName(), "Two");

    rig.journal.clear();
    rig.world.step(0.1f);
    // All the new objects start before anything updates. Keeper updates first, as it is older than
    // the objects of the new scene.
    EXPECT_EQ(rig.journal, (Journal{"A.start", "Child.start", "B.start", "Keeper.update",
                                    "A.update", "Child.update", "B.update"}));
}

TEST(SceneLoad, ALoadAskedForDuringAFrameHappensAtItsEnd) {
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                // Loader is updated before Late, so Late.update shows that the
                                // rest of the frame still runs after the request.
                                rig.make(w, "Loader").loadAt = 2;
                                rig.make(w, "Late");
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World& w) { rig.make(w, "New"); }};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    rig.journal.clear();
    rig.world.step(0.1f);
    // New is created and enabled in this frame but has no start here: that waits for the next
    // step.
    EXPECT_EQ(rig.journal, (Journal{"Loader.start", "Late.start", "Loader.update", "Late.update",
                                    "Loader.onDisable", "Loader.onDestroy", "Late.onDisable",
                                    "Late.onDestroy", "New.awake", "New.onEnable"}));
    EXPECT_EQ(rig.world.activeSceneIndex(), 2);

    // By name too; an unknown name is logged and changes nothing.
    rig.world.loadScene("Nowhere");
    EXPECT_TRUE(rig.world.log().contains("\"Nowhere\" is not in the build list"));
    EXPECT_EQ(rig.world.activeSceneIndex(), 2);
    // No step follows before the checks: outside a frame the request takes effect before loadScene
    // returns.
    rig.world.loadScene("One");
    EXPECT_EQ(rig.world.activeSceneIndex(), 1);
    EXPECT_NE(rig.world.find("Loader"), nullptr);
}

TEST(SceneLoad, KeepAliveObjectsSurviveAndEverythingElseIsDestroyed) {
    Rig rig;
    SceneObject* keptRoot = nullptr;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                keptRoot = &w.createObject("Kept");
                                // The request comes from the child, while the root it hangs from
                                // has no probe at all.
                                rig.make(w, "KeptChild", keptRoot).keep =
                                    true; // keeps its whole tree
                                rig.make(w, "Gone");
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World&) {}};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    // These refs are taken while both objects exist. A Ref turns false when its object is
    // destroyed, so it can be tested after the load, where a plain pointer would dangle.
    Ref<SceneObject> kept(keptRoot), gone(rig.world.find("Gone"));
    rig.world.step(0.1f);

    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    EXPECT_TRUE(kept);
    EXPECT_FALSE(gone);
    EXPECT_EQ(rig.journal, (Journal{"Gone.onDisable", "Gone.onDestroy"}))
        << "kept objects get no calls";
    EXPECT_NE(rig.world.find("Kept/KeptChild"), nullptr);
    // The two are Kept and KeptChild; scene 2 creates nothing.
    EXPECT_EQ(rig.world.objectCount(), 2u);

    // Loading the same scene again brings back a fresh copy of what was not kept.
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    // The name is found again, yet the old ref checked next stays empty: the new Gone is a
    // different object, not the old one brought back.
    EXPECT_NE(rig.world.find("Gone"), nullptr);
    EXPECT_FALSE(gone);
}

TEST(SceneLoad, AnObjectDetachedFromAKeptTreeStaysKept) {
    // A doll lifted off the doll keeper becomes a top-level object; it must still outlive
    // the next load. An object of the scene that was never under a kept parent goes.
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                SceneObject& keeper = w.createObject("Keeper");
                                // Only the parent is marked, and before its children exist. Doll
                                // and Hand have to get their kept state from the tree they are in.
                                w.keepAlive(keeper);
                                SceneObject& doll = w.createObject("Doll", &keeper);
                                w.createObject("Hand", &doll);
                                w.createObject("Loose");
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World&) {}};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    SceneObject* doll = rig.world.find("Keeper/Doll");
    ASSERT_NE(doll, nullptr);
    // Nothing marks the doll again after this, so its kept state has to survive the move to the
    // top level.
    doll->setParent(nullptr);
    // The path is now "Doll/Hand", without "Keeper/", because the doll has become a root.
    Ref<SceneObject> kept(doll), hand(rig.world.find("Doll/Hand"));
    ASSERT_TRUE(hand);
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    EXPECT_TRUE(kept) << "the detached doll is kept";
    EXPECT_TRUE(hand) << "with its own subtree";
    EXPECT_EQ(rig.world.find("Loose"), nullptr);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->keptAlive());
}

TEST(SceneLoad, TheDuplicateOfAKeptSingletonGoesBeforeTheFirstFrame) {
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                RtSceneProbe& m = rig.make(w, "Manager");
                                m.singleton = m.keep = true;
                                // A child without flags of its own. In the duplicate it must go
                                // with its parent before it gets any call.
                                rig.make(w, "Helper", &m.object());
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World&) {}};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    RtSceneProbe* first = RtSceneProbe::instance;
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    rig.world.step(0.1f);

    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt); // scene 1 holds a second Manager
    // The duplicate's awake is the whole journal: it was never enabled, so it gets no onDisable or
    // onDestroy either, and its Helper does not even reach awake.
    EXPECT_EQ(rig.journal, (Journal{"Manager.awake"}));
    int managers = 0;
    // Counted over all the roots because find returns a single object and would not reveal a
    // second Manager.
    for (SceneObject* o : rig.world.roots())
        managers += o->name() == "Manager";
    EXPECT_EQ(managers, 1);
    // Compares addresses, so a duplicate that had replaced or cleared the shared pointer would be
    // noticed.
    EXPECT_EQ(RtSceneProbe::instance, first);

    rig.journal.clear();
    rig.world.step(0.1f);
    EXPECT_EQ(rig.journal, (Journal{"Manager.update", "Helper.update"}))
        << "only the first copy plays";
}

TEST(SceneLoad, TheDuplicateOfAKeptSingletonHearsNothingOfTheLoad) {
    // A behaviour ahead of the singleton on the duplicate's object listens for loads, from
    // its creation or from its enable (as the camera does); neither is heard.
    struct Case {
        const char* name;
        bool listenFromCreation;
    };
    const Case cases[] = {{"listening from creation", true}, {"listening when enabled", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.scenes.scenes[1] = {"One", [&](World& w) {
                                    SceneObject& m = w.createObject("Manager");
                                    // Added ahead of the singleton so that its awake runs first.
                                    // When it listens from creation, it has already registered by
                                    // the time the singleton destroys the object.
                                    auto& listener = m.add<RtSceneProbe>(rig.journal);
                                    listener.label = "Manager.listener";
                                    listener.listen = c.listenFromCreation;
                                    // Exactly one of the two ways is on in each case.
                                    listener.listenWhenEnabled = !c.listenFromCreation;
                                    auto& single = m.add<RtSceneProbe>(rig.journal);
                                    single.label = "Manager.singleton";
                                    single.singleton = single.keep = true;
                                }};
        ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
        SceneObject* first = rig.world.find("Manager");
        // The first copy's probes are renamed so that their entries can be told from those of
        // later copies, which are again labelled "Manager.". getAll gives the probes in the order
        // they were added.
        first->getAll<RtSceneProbe>()[0]->label = "First.listener";
        first->getAll<RtSceneProbe>()[1]->label = "First.singleton";
        rig.world.step(0.1f);

        rig.journal.clear();
        ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt); // brings a second Manager
        // Neither duplicate probe has an onDestroy entry, so the probe's own offSceneLoaded call
        // there never runs. The world itself has to drop the registration made during awake. The
        // single "loaded" entry is the first copy's.
        EXPECT_EQ(rig.journal, (Journal{"Manager.listener.awake", "Manager.singleton.awake",
                                        "First.listener.loaded 1"}));
        rig.journal.clear();
        rig.world.step(0.1f);
        // rfind with position 0 looks for the prefix at the very start, so this is a "does not
        // begin with" test.
        for (const std::string& e : rig.journal)
            EXPECT_EQ(e.rfind("Manager.", 0), std::string::npos) << e;
        rig.journal.clear();
        ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt); // and a third
        EXPECT_EQ(rig.journal, (Journal{"Manager.listener.awake", "Manager.singleton.awake",
                                        "First.listener.loaded 1"}))
            << "no listener of an earlier duplicate is left behind";
        EXPECT_EQ(rig.world.roots(), (std::vector<SceneObject*>{first}));
    }
}

TEST(SceneLoad, ADestroyRequestGoesWithTheObjectThatAnUnloadRemoves) {
    // The request is asked for between frames (as the runner's calls are), so it is still
    // waiting when a load removes its object with the old scene; an object made during the new
    // scene's creation may then take the removed one's memory, and must not be destroyed for it.
    Rig rig;
    // The inner make runs first: Room is created, then Doomed as its child.
    rig.scenes.scenes[1] = {
        "One", [&](World& w) { rig.make(w, "Doomed", &rig.make(w, "Room").object()); }};
    rig.scenes.scenes[2] = {"Two", [&](World& w) { rig.make(w, "Spawner").spawn = "Newcomer"; }};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    rig.world.step(0.1f);
    // Between frames this is just a request; with no step before the load, Doomed is still in the
    // world when its scene is unloaded.
    rig.world.destroy(*rig.world.find("Room/Doomed"));

    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    rig.world.step(0.1f);
    // Doomed's two calls come once, from the unload, and not again in the step that follows.
    // Newcomer reaching start and update shows that the old request did not fall on it.
    EXPECT_EQ(rig.journal,
              (Journal{"Room.onDisable", "Room.onDestroy", "Doomed.onDisable", "Doomed.onDestroy",
                       "Spawner.awake", "Newcomer.awake", "Newcomer.onEnable", "Spawner.onEnable",
                       "Spawner.start", "Newcomer.start", "Spawner.update", "Newcomer.update"}));
    EXPECT_NE(rig.world.find("Newcomer"), nullptr);
}

TEST(SceneLoad, ALoadAskedForDuringALoadOrARemovalWaitsForItsEnd) {
    // A behaviour asks for a load as it is destroyed or created. Never in the middle of
    // another load or removal pass: during a frame, at the frame's end; between frames, at
    // the end of the next frame; at the world's end, never (nothing new is built that would
    // never be disabled or destroyed).
    enum class Then { Nothing, OneFrame, WorldEnds };
    struct Case {
        const char* name;
        // Zero can stand for none because no scene here has that index.
        int loadNow;        // loaded between frames (0: none)
        bool destroyLeaver; // Leaver is destroyed before the frame
        Then then;
        Journal journal;
        int sceneAfter; // -1: the world has ended
    };
    // In the last case two requests meet. Loading scene 4 destroys Leaver, which asks for scene 2,
    // and then creates Asker, which asks for scene 3. The later request replaces the earlier one,
    // so the next frame ends with Third and New is never built. After still gets its awake and
    // onEnable, because the load in progress is finished first.
    const Case cases[] = {
        {"destroyed during a frame",
         0,
         true,
         Then::OneFrame,
         {"Leaver.onDisable", "Leaver.onDestroy", "Stay.onDisable", "Stay.onDestroy", "New.awake",
          "New.onEnable"},
         2},
        {"at the world's end",
         0,
         false,
         Then::WorldEnds,
         {"Leaver.onDisable", "Leaver.onDestroy", "Stay.onDisable", "Stay.onDestroy"},
         -1},
        {"unloaded by a load between frames",
         3,
         false,
         Then::Nothing,
         {"Leaver.onDisable", "Leaver.onDestroy", "Stay.onDisable", "Stay.onDestroy", "Third.awake",
          "Third.onEnable"},
         3},
        {"unloaded by a load between frames, then a frame",
         3,
         false,
         Then::OneFrame,
         {"Leaver.onDisable", "Leaver.onDestroy", "Stay.onDisable", "Stay.onDestroy", "Third.awake",
          "Third.onEnable", "Third.onDisable", "Third.onDestroy", "New.awake", "New.onEnable"},
         2},
        {"created by a load between frames, then a frame",
         4,
         false,
         Then::OneFrame,
         {"Leaver.onDisable", "Leaver.onDestroy", "Stay.onDisable", "Stay.onDestroy", "Asker.awake",
          "Asker.onEnable", "After.awake", "After.onEnable", "Asker.onDisable", "Asker.onDestroy",
          "After.onDisable", "After.onDestroy", "Third.awake", "Third.onEnable"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        CodeScenes scenes;
        // Takes the world as a parameter and does without Rig, because this world is held by
        // pointer and may be ended in the middle of the test.
        auto make = [&](World& w, const char* name) -> RtSceneProbe& {
            return w.createObject(name).add<RtSceneProbe>(journal);
        };
        scenes.scenes[1] = {"One", [&](World& w) {
                                make(w, "Leaver").loadWhenDestroyed = 2;
                                make(w, "Stay");
                            }};
        scenes.scenes[2] = {"Two", [&](World& w) { make(w, "New"); }};
        scenes.scenes[3] = {"Three", [&](World& w) { make(w, "Third"); }};
        scenes.scenes[4] = {"Four", [&](World& w) {
                                make(w, "Asker").loadWhenCreated = 3;
                                make(w, "After");
                            }};
        // Declared after the journal and the scenes, so it also goes before them when a case
        // leaves it alive.
        auto world = std::make_unique<World>();
        world->setSceneSource(&scenes);
        ASSERT_EQ(world->loadSceneNow(1), std::nullopt);
        world->step(0.02f);
        journal.clear();
        if (c.loadNow) {
            ASSERT_EQ(world->loadSceneNow(c.loadNow), std::nullopt);
        }
        // Carried out by the step below. Leaver's onDestroy then asks for scene 2 within that
        // frame, and the load follows at the frame's end.
        if (c.destroyLeaver) world->destroy(*world->find("Leaver"));
        if (c.then == Then::OneFrame) world->step(0.02f);
        if (c.then == Then::WorldEnds) world.reset();
        // Frame calls are taken out so that the tables list just creation and removal, whether or
        // not a case steps.
        std::erase_if(journal, [](const std::string& s) {
            return s.ends_with(".update") || s.ends_with(".start");
        });
        EXPECT_EQ(journal, c.journal);
        // A world that has ended has no index to ask for, so -1 stands in for it, as in the table.
        EXPECT_EQ(world ? world->activeSceneIndex() : -1, c.sceneAfter);
        if (world) {
            EXPECT_EQ(world->roots().size(), 1u) << "one scene's objects, no more";
        }
    }
}

TEST(Teardown, ObjectsDestroyedFromTheirOwnOnDisableGetEachCallOnce) {
    // "A" destroys an object from its onDisable: itself, or one that stays, or one leaving
    // in the same pass. Whatever removes A, every object goes once, with one onDisable and
    // one onDestroy per behaviour.
    struct Case {
        const char* name;
        const char* target;
        // A plain function pointer: the lambdas capture nothing and get the world as their
        // argument.
        void (*remove)(World& w);
        Journal journal;
        std::vector<std::string> left; // top-level objects afterwards
    };
    const Case cases[] = {
        {"put away, destroys itself",
         ".",
         [](World& w) {
             // onDisable comes from this call, and in it A asks for its own destruction. The step
             // then removes an object that is already disabled, so onDisable must not come a
             // second time.
             w.find("A")->setActive(false);
             w.step(0.02f);
         },
         {"A.onDisable", "A.onDestroy"},
         {"B", "Keeper"}},
        {"destroyed, destroys itself again",
         ".",
         [](World& w) {
             // The step disables A as part of destroying it, and A's onDisable asks for the same
             // destruction again; the second request must add no calls.
             w.destroy(*w.find("A"));
             w.step(0.02f);
         },
         {"A.onDisable", "A.onDestroy"},
         {"B", "Keeper"}},
        {"destroyed, destroys one that stays",
         "B",
         [](World& w) {
             // B is asked for while A is being removed. It goes in the same step, but after A's
             // own onDestroy.
             w.destroy(*w.find("A"));
             w.step(0.02f);
         },
         {"A.onDisable", "A.onDestroy", "B.onDisable", "B.onDestroy"},
         {"Keeper"}},
        {"unloaded, destroys one unloaded with it",
         "B",
         [](World& w) { ASSERT_EQ(w.loadSceneNow(2), std::nullopt); },
         {"A.onDisable", "A.onDestroy", "B.onDisable", "B.onDestroy"},
         {"Keeper"}},
        {"unloaded, destroys a kept object",
         "Keeper",
         [](World& w) { ASSERT_EQ(w.loadSceneNow(2), std::nullopt); },
         {"A.onDisable", "A.onDestroy", "B.onDisable", "B.onDestroy", "Keeper.onDisable",
          "Keeper.onDestroy"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.scenes.scenes[1] = {"One", [&](World& w) {
                                    rig.make(w, "A").destroyOnDisable = c.target;
                                    rig.make(w, "B");
                                    rig.make(w, "Keeper").keep = true;
                                }};
        rig.scenes.scenes[2] = {"Two", [](World&) {}};
        ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
        rig.world.step(0.02f);
        rig.journal.clear();
        // The two unload cases take no step of their own, so the journal check below needs
        // everything, even the kept Keeper, to be gone when loadSceneNow returns.
        c.remove(rig.world);
        // Start calls need no filter: they came in the step before the journal was cleared.
        std::erase_if(rig.journal, [](const std::string& s) { return s.ends_with(".update"); });
        EXPECT_EQ(rig.journal, c.journal);
        std::vector<std::string> left;
        for (SceneObject* o : rig.world.roots())
            left.push_back(o->name());
        EXPECT_EQ(left, c.left);
        // One more frame with no check of its own, so that a request left waiting for an object
        // already gone would be acted on inside the test.
        rig.world.step(0.02f);
    }
}

TEST(SceneLoad, SequencesOfKeptObjectsGoOnAndTheRestStop) {
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                rig.make(w, "Kept").keep = true;
                                rig.make(w, "Gone");
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World&) {}};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    auto* kept = rig.world.find("Kept")->get<RtSceneProbe>();
    auto* gone = rig.world.find("Gone")->get<RtSceneProbe>();
    // Three steps of 0.1 s pass before the check that it is still running, with two loads among
    // them. Four more bring the total to 0.7 s, a step beyond the 0.6 s wait, so rounding in the
    // sums does not matter.
    SequenceId keptSeq = kept->startSequence(kept->waitThenCount(0.6f));
    gone->startSequence(gone->waitThenCount(0.6f)); // would touch its freed behaviour if resumed
    rig.world.step(0.1f);

    rig.world.loadScene(2); // between frames: at once
    rig.world.step(0.1f);
    // Scene 1 comes back at the end of the next step and brings new objects named Kept and Gone.
    // The pointer kept still means the first one, and no sequence is started on the new ones.
    kept->loadAt = 1; // and one asked for during a frame
    rig.world.step(0.1f);
    EXPECT_TRUE(rig.world.isSequenceRunning(keptSeq));
    for (int i = 0; i < 4; ++i)
        rig.world.step(0.1f);
    EXPECT_EQ(kept->hits, 1);
    // Exactly one: the frame was freed at its end, and neither load freed it early or a second
    // time.
    EXPECT_EQ(kept->framesFreed, 1);
    EXPECT_FALSE(rig.world.isSequenceRunning(keptSeq));
    // Counted over the whole journal, so an end written by Gone's sequence would show up as well.
    int ends = 0;
    for (const std::string& e : rig.journal)
        ends += e.find("sequence end") != std::string::npos;
    EXPECT_EQ(ends, 1);
}

TEST(SceneLoad, ContactsWithUnloadedObjectsAreDroppedWithoutEndCalls) {
    registerCoreTypes();
    Rig rig;
    // The doll must stay where it is, so that the overlap can end through the unload alone.
    rig.world.physics().gravity = 0;
    rig.scenes.scenes[1] = {"One", [&](World& w) {
                                RtSceneProbe& doll = rig.make(w, "Doll");
                                doll.keep = true;
                                doll.object().add<Rigidbody2D>().bodyType = BodyType::Kinematic;
                                doll.object().add<BoxCollider2D>();
                                // Neither object is moved from where it was created, so the two
                                // boxes overlap from the first step.
                                rig.make(w, "Bed").object().add<BoxCollider2D>().isTrigger = true;
                            }};
    rig.scenes.scenes[2] = {"Two", [&](World&) {}};
    rig.scenes.scenes[3] = {"Three", [&](World& w) {
                                rig.make(w, "Rug").object().add<BoxCollider2D>().isTrigger = true;
                            }};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    rig.world.step(0.02f);
    auto has = [&](const char* e) {
        return std::find(rig.journal.begin(), rig.journal.end(), e) != rig.journal.end();
    };
    // An ASSERT, because without a contact to begin with the missing "exit" below would prove
    // nothing.
    ASSERT_TRUE(has("Bed.enter"));

    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(2), std::nullopt);
    // Two steps, so that an end call delivered a frame late would be caught too.
    rig.world.step(0.02f);
    rig.world.step(0.02f);
    for (const std::string& e : rig.journal)
        EXPECT_EQ(e.find("exit"), std::string::npos) << e;
    EXPECT_EQ(rig.world.physics().contactCount(), 0u);

    // An overlap in the next scene begins afresh.
    rig.journal.clear();
    ASSERT_EQ(rig.world.loadSceneNow(3), std::nullopt);
    rig.world.step(0.02f);
    // The journal was cleared before this load, so the entry comes from the overlap with Rug and
    // not from the earlier one with Bed.
    EXPECT_TRUE(has("Doll.enter"));
}

TEST(SceneLoad, AFailedLoadLogsTheErrorAndKeepsTheOldIndex) {
    Rig rig;
    rig.scenes.scenes[1] = {"One", [&](World& w) { rig.make(w, "A"); }};
    ASSERT_EQ(rig.world.loadSceneNow(1), std::nullopt);
    auto error = rig.world.loadSceneNow(7);
    // An ASSERT because the next line reads through the optional, which must not be done when it
    // is empty.
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("scene 7 is not in the build list"), std::string::npos) << *error;
    EXPECT_EQ(rig.world.activeSceneIndex(), 1);

    rig.world.loadScene(7); // asked for, not forced: the error goes to the log
    // loadScene has no result to hand back, so the same kind of error is found in the log, behind
    // the prefix "Scene load failed: ".
    EXPECT_TRUE(rig.world.log().contains("Scene load failed: scene 7"));
}

namespace {

// Looks objects up from its leaving calls and writes what it found.
class RtLookupProbe : public Behaviour {
    PAW_COMPONENT(RtLookupProbe)
  public:
    // The three ways to reach objects: by path, through the top-level list, and through the list
    // of all objects. Each must hide the leaving ones by itself.
    enum class Lookup { Find, Roots, Objects };
    RtLookupProbe(Journal& j, Lookup l) : journal(&j), lookup(l) {}
    Journal* journal;
    Lookup lookup;
    void onDisable() override { note("onDisable"); }
    void onDestroy() override { note("onDestroy"); }
    void note(const char* call) {
        std::string found;
        // Joins the paths with single spaces and puts none before the first, so a lookup that
        // finds nothing leaves an empty string.
        auto add = [&](const SceneObject* o) { found += (found.empty() ? "" : " ") + o->path(); };
        switch (lookup) {
        case Lookup::Find:
            // Every path the test's scene creates, so any object that can still be found shows up
            // in the entry.
            for (const char* path : {"A", "A/Child", "B", "Keeper"})
                if (SceneObject* o = world().find(path)) add(o);
            break;
        case Lookup::Roots:
            for (SceneObject* o : world().roots())
                add(o);
            break;
        case Lookup::Objects:
            for (SceneObject* o : world().objects())
                add(o);
            break;
        }
        // For example "Child.onDisable: Keeper" while Keeper stays, or "Child.onDisable: " with
        // nothing after the space at the world's end.
        journal->push_back(object().name() + "." + call + ": " + found);
    }
};

} // namespace

TEST(Teardown, LeavingBehavioursThatLookObjectsUpSeeOnlyWhatStays) {
    // Several objects leave in one pass while their behaviours look objects up: none of the
    // leaving objects is found, whatever order they go in, and nothing crashes.
    using Lookup = RtLookupProbe::Lookup;
    struct Case {
        const char* name;
        // Takes the owning pointer by reference so that the last case can end the world itself.
        void (*leave)(std::unique_ptr<World>& w);
        std::vector<const char*> leavingOrder;
        const char* stays;
    };
    const Case cases[] = {
        {"destroyed in one frame",
         [](std::unique_ptr<World>& w) {
             // Both requests are made before the step. While A is leaving, B has had no calls yet
             // but must already be hidden.
             w->destroy(*w->find("A"));
             w->destroy(*w->find("B"));
             w->step(0.02f);
         },
         {"A", "Child", "B"},
         "Keeper"},
        {"a child asked for before its parent",
         [](std::unique_ptr<World>& w) {
             // The child goes first because it was asked for first, and A's later removal must not
             // give it its calls again.
             w->destroy(*w->find("A/Child"));
             w->destroy(*w->find("B"));
             w->destroy(*w->find("A"));
             w->step(0.02f);
         },
         {"Child", "B", "A"},
         "Keeper"},
        {"a scene unload",
         [](std::unique_ptr<World>& w) { ASSERT_EQ(w->loadSceneNow(2), std::nullopt); },
         {"A", "Child", "B"},
         "Keeper"},
        {"the world's end", [](std::unique_ptr<World>& w) { w.reset(); }, {"A", "Child", "B"}, ""},
    };
    const std::pair<Lookup, const char*> lookups[] = {
        {Lookup::Find, "find"}, {Lookup::Roots, "roots"}, {Lookup::Objects, "objects"}};
    // Runs every way of leaving with every way of looking up: three lookups by four cases, twelve
    // worlds in all.
    for (auto [lookup, lookupName] : lookups)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", looking up with " + lookupName);
            Journal journal;
            CodeScenes scenes;
            scenes.scenes[1] = {"One", [&](World& w) {
                                    SceneObject& a = w.createObject("A");
                                    a.add<RtLookupProbe>(journal, lookup);
                                    w.createObject("Child", &a).add<RtLookupProbe>(journal, lookup);
                                    w.createObject("B").add<RtLookupProbe>(journal, lookup);
                                    // Carries no probe, so it adds no entries of its own. At the
                                    // world's end it must be hidden as well, although it is kept
                                    // alive, which is why that case expects an empty result.
                                    w.keepAlive(w.createObject("Keeper"));
                                }};
            scenes.scenes[2] = {"Two", [](World&) {}};
            auto world = std::make_unique<World>();
            world->setSceneSource(&scenes);
            ASSERT_EQ(world->loadSceneNow(1), std::nullopt);
            world->step(0.02f);

            c.leave(world);
            Journal expected;
            // Builds two entries per leaving object, onDisable then onDestroy, before the next
            // object's. For the first case that begins with "A.onDisable: Keeper", "A.onDestroy:
            // Keeper", "Child.onDisable: Keeper".
            for (const char* name : c.leavingOrder)
                for (const char* call : {"onDisable", "onDestroy"})
                    expected.push_back(std::string(name) + "." + call + ": " + c.stays);
            EXPECT_EQ(journal, expected);
        }
}
