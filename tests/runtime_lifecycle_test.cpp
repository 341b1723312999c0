// The behaviour lifecycle and the frame order: creation, enable, first frame, per-step and
// per-frame calls, disable, destruction at the end of the frame.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

// Writes every lifecycle call it gets to a journal as "<label>.<call>".
class RtLifeProbe : public Behaviour {
    PAW_COMPONENT(RtLifeProbe)
  public:
    RtLifeProbe(Journal& j, std::string l) : journal(&j), label(std::move(l)) {}
    // Not owned. The world's end still calls onDestroy, which writes here, so the journal has to
    // be declared before the world in a test. With a null pointer the counters still run and
    // nothing is written.
    Journal* journal;
    std::string label; // the object's name when empty
    int awakes = 0, enables = 0, starts = 0, steps = 0, frames = 0, disables = 0, destroys = 0;
    // Sticky flags: once a call has come before start they stay true, so a test can check them
    // after many frames.
    bool steppedBeforeStart = false, updatedBeforeStart = false;

    void awake() override {
        ++awakes;
        note("awake");
    }
    void onEnable() override {
        ++enables;
        note("onEnable");
    }
    void start() override {
        ++starts;
        note("start");
    }
    void fixedUpdate() override {
        // Compares with zero before any counting, so a physics step that reaches the behaviour
        // ahead of its start is caught even if start follows later in the same frame.
        steppedBeforeStart |= starts == 0;
        ++steps;
        note("fixedUpdate");
    }
    void update() override {
        updatedBeforeStart |= starts == 0;
        ++frames;
        note("update");
    }
    void onDisable() override {
        ++disables;
        note("onDisable");
    }
    void onDestroy() override {
        ++destroys;
        note("onDestroy");
    }

    // The name is looked up at each call rather than stored, so an entry carries the name the
    // object has at that moment.
    void note(const std::string& what) {
        if (journal) journal->push_back((label.empty() ? object().name() : label) + "." + what);
    }
};

// The journal and label go in through the constructor because adding to a live object runs awake
// and onEnable before add returns. Fields set afterwards would miss those two entries.
RtLifeProbe& probe(SceneObject& o, Journal& j, std::string label = "") {
    return o.add<RtLifeProbe>(j, std::move(label));
}

} // namespace

TEST(Lifecycle, CallsComeInOrderFromCreationToDestruction) {
    Journal j;
    World w;
    SceneObject& o = w.createObject("A");
    probe(o, j);

    w.activate(o);
    // Activation runs creation and enabling inside the call, while start waits for the next frame.
    // That is why start opens the next expected journal.
    EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable"}));

    j.clear();
    w.step(0.02f); // one physics step per frame
    w.step(0.02f);
    // Two frames, but one start: the second frame adds just its physics step and its update.
    EXPECT_EQ(j, (Journal{"A.start", "A.fixedUpdate", "A.update", "A.fixedUpdate", "A.update"}));

    j.clear();
    w.destroy(o);
    EXPECT_TRUE(j.empty()) << "destruction waits for the end of the frame";
    w.step(0.02f);
    // The object gets neither fixedUpdate nor update in the frame that removes it, because
    // destruction was asked for before that frame began.
    EXPECT_EQ(j, (Journal{"A.onDisable", "A.onDestroy"}));

    j.clear();
    w.step(0.02f);
    EXPECT_TRUE(j.empty());
}

TEST(Lifecycle, PhysicsStepsFollowGameTimeOnTheFixedStep) {
    struct Case {
        int frames;
        float dt, fixedStep;
        int steps;
    };
    // The expected steps are the elapsed time divided by the step, with the remainder carried
    // over. Two frames of 1/60 s make about 0.033 s, which holds one step of 0.02 s and leaves
    // about 0.013 s. Rows that end exactly on a step also check that float rounding does not lose
    // the last one.
    const Case cases[] = {
        {60, 1 / 60.f, 0.02f, 50}, // a second of play at 60 frames per second
        {1, 1 / 60.f, 0.02f, 0},   // the first frame is shorter than one step
        {2, 1 / 60.f, 0.02f, 1},    {10, 0.02f, 0.02f, 10}, // frames exactly one step long
        {1, 0.1f, 0.02f, 5},        // a long frame catches up with several steps
        {60, 1 / 60.f, 0.01f, 100}, // the step is a setting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frames " + std::to_string(c.frames) + " of " + std::to_string(c.dt) +
                     " s, step " + std::to_string(c.fixedStep));
        Journal j; // outlives the world, whose end still calls the probes
        World w;
        w.physics().fixedStep = c.fixedStep;
        SceneObject& o = w.createObject("A");
        RtLifeProbe& p = probe(o, j);
        w.activate(o);
        for (int i = 0; i < c.frames; ++i)
            w.step(c.dt);
        EXPECT_EQ(p.steps, c.steps);
        EXPECT_EQ(p.frames, c.frames);
        // Holds for the row with no physics step too: start belongs to the first frame, not to the
        // first fixedUpdate.
        EXPECT_EQ(p.starts, 1);
        EXPECT_FALSE(p.steppedBeforeStart);
        EXPECT_FALSE(p.updatedBeforeStart);
    }
}

TEST(Lifecycle, AnObjectsBehavioursAreAllCreatedThenAllEnabledObjectByObject) {
    Journal j;
    World w;
    SceneObject& root = w.createObject("Root");
    SceneObject& child = w.createObject("Child", &root);
    probe(root, j, "Root.first");
    probe(root, j, "Root.second");
    probe(child, j);

    w.activate(root);
    // Both behaviours of Root are created before either is enabled, so onEnable may rely on its
    // neighbours' awake. Child is not touched until Root is finished, so Root's onEnable cannot
    // count on Child having been created.
    EXPECT_EQ(j, (Journal{"Root.first.awake", "Root.second.awake", "Root.first.onEnable",
                          "Root.second.onEnable", "Child.awake", "Child.onEnable"}));
}

TEST(Lifecycle, NothingRunsUntilTheObjectIsActiveInTheHierarchy) {
    struct Case {
        const char* name;
        bool parentActive, selfActive;
    };
    const Case cases[] = {{"inactive itself", true, false},
                          {"under an inactive parent", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal j;
        World w;
        SceneObject& parent = w.createObject("Parent");
        SceneObject& o = w.createObject("A", &parent);
        probe(o, j);
        parent.setActive(c.parentActive);
        o.setActive(c.selfActive);

        // Activating the parent does not force creation on an object that is inactive in the
        // hierarchy. It is put off until the last inactive flag above it, or its own, is cleared.
        w.activate(parent);
        w.step(0.02f);
        EXPECT_TRUE(j.empty());

        // Which of these two calls triggers creation depends on the case: the second one when the
        // object itself was off, the first one when its parent was. The other call changes
        // nothing, so the journal is the same for both and shows each creation call once.
        parent.setActive(true);
        o.setActive(true);
        EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable"}));
        j.clear();
        w.step(0.02f);
        EXPECT_EQ(j, (Journal{"A.start", "A.fixedUpdate", "A.update"}));
    }
}

TEST(Lifecycle, ADisabledBehaviourIsCreatedButNotEnabledOrStarted) {
    Journal j;
    World w;
    SceneObject& o = w.createObject("A");
    RtLifeProbe& p = probe(o, j);
    p.setEnabled(false);

    w.activate(o);
    w.step(0.02f);
    // The enabled flag of a behaviour holds back onEnable and start but not awake, unlike an
    // inactive object, which holds back all three.
    EXPECT_EQ(j, (Journal{"A.awake"}));

    j.clear();
    // Enabling calls onEnable at once, inside setEnabled, while the start that was held back still
    // waits for the next frame.
    p.setEnabled(true);
    EXPECT_EQ(j, (Journal{"A.onEnable"}));
    j.clear();
    w.step(0.02f);
    EXPECT_EQ(j, (Journal{"A.start", "A.fixedUpdate", "A.update"}));

    j.clear();
    p.setEnabled(false);
    w.step(0.02f);
    EXPECT_EQ(j, (Journal{"A.onDisable"}));
}

TEST(Lifecycle, ReactivationEnablesAgainWithoutNewCreationOrStart) {
    Journal j;
    World w;
    SceneObject& parent = w.createObject("Parent");
    SceneObject& child = w.createObject("Child", &parent);
    SceneObject& off = w.createObject("Off", &parent);
    probe(parent, j);
    probe(child, j);
    probe(off, j);
    // Switched off before the activation, so its probe is never created. Any entry from Off in
    // this test would mean that a parent's state had overridden the child's own.
    off.setActive(false);
    w.activate(parent);
    w.step(0.02f);

    j.clear();
    parent.setActive(false);
    // Disabling goes from parent to child inside setActive, without waiting for a frame, and
    // enabling below follows the same order.
    EXPECT_EQ(j, (Journal{"Parent.onDisable", "Child.onDisable"}));
    j.clear();
    w.step(0.02f);
    EXPECT_TRUE(j.empty()) << "inactive objects get no per-step or per-frame calls";

    parent.setActive(true);
    EXPECT_EQ(j, (Journal{"Parent.onEnable", "Child.onEnable"}))
        << "an object inactive itself stays off";
    j.clear();
    w.step(0.02f);
    // No start here, as it ran before the deactivation. All objects get their physics step before
    // the first update, rather than one object finishing both calls before the next begins.
    EXPECT_EQ(
        j, (Journal{"Parent.fixedUpdate", "Child.fixedUpdate", "Parent.update", "Child.update"}));
}

namespace {

// Destroys its target during its update, and looks at the handle right after.
class RtDestroyer : public Behaviour {
    PAW_COMPONENT(RtDestroyer)
  public:
    Ref<SceneObject> target;
    bool handleLiveAfterDestroy = false;
    void update() override {
        // Reads empty before a test sets the target, and again once the frame that destroyed it is
        // over, so destruction is asked for once.
        if (!target) return;
        world().destroy(*target);
        handleLiveAfterDestroy = static_cast<bool>(target);
    }
};

// Looks at a handle during its own update, later in the frame than the destroyer.
class RtWatcher : public Behaviour {
    PAW_COMPONENT(RtWatcher)
  public:
    Ref<SceneObject> watched;
    bool sawLive = false;
    // Overwritten every frame, so it tells about the latest frame alone. The test has to read it
    // right after the frame it is interested in.
    void update() override { sawLive = static_cast<bool>(watched); }
};

} // namespace

TEST(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
    Journal j;
    World w;
    SceneObject& killer = w.createObject("Killer");
    SceneObject& victim = w.createObject("Victim");
    SceneObject& victimChild = w.createObject("Leaf", &victim);
    SceneObject& watcher = w.createObject("Watcher");
    auto& d = killer.add<RtDestroyer>();
    probe(victim, j);
    probe(victimChild, j);
    auto& wt = watcher.add<RtWatcher>();
    // Killer is created and activated ahead of the other two, so its update runs first. Victim
    // then loses its update in that same frame, and Watcher looks at the handle after destruction
    // was asked for.
    w.activate(killer);
    w.activate(victim);
    w.activate(watcher);
    // A frame with no target yet gets the start calls out of the way, so the journal of the next
    // frame holds nothing but the effects of the destruction.
    w.step(0.02f);

    // Handles to the object, to its child and to a component, since all three have to read empty
    // once the object is gone. The child is never destroyed by name; it goes with its parent.
    Ref<SceneObject> victimRef(&victim), leafRef(&victimChild);
    Ref<RtLifeProbe> probeRef(victim.get<RtLifeProbe>());
    d.target = victimRef;
    wt.watched = victimRef;
    j.clear();
    w.step(0.02f);

    EXPECT_TRUE(d.handleLiveAfterDestroy);
    EXPECT_TRUE(wt.sawLive) << "the handle reads empty only after the frame";
    // Each object gets its onDisable and onDestroy together, the parent ahead of the child, rather
    // than all disables coming before all destroys.
    EXPECT_EQ(
        j,
        (Journal{"Victim.fixedUpdate", "Leaf.fixedUpdate", // the steps come before the frame calls
                 "Victim.onDisable", "Victim.onDestroy", "Leaf.onDisable", "Leaf.onDestroy"}))
        << "once destruction is asked for, no more per-frame calls";
    EXPECT_FALSE(victimRef);
    EXPECT_FALSE(leafRef);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(w.find("Victim"), nullptr);
    // Killer and Watcher are left. Leaf must have gone along with Victim, or the count would be 3.
    EXPECT_EQ(w.objectCount(), 2u);
}

TEST(Lifecycle, DestroyingBetweenFramesTakesEffectAtTheEndOfTheNextFrame) {
    Journal j;
    World w;
    SceneObject& o = w.createObject("A");
    probe(o, j);
    w.activate(o);
    w.step(0.02f);
    Ref<SceneObject> ref(&o);

    j.clear();
    w.destroy(o);
    w.destroy(o); // a second request changes nothing
    EXPECT_TRUE(ref);
    w.step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(j, (Journal{"A.onDisable", "A.onDestroy"}))
        << "no per-frame calls once destruction is asked for";
}

namespace {

// A keep-alive singleton: a second copy destroys its own object during creation.
class RtSingleton : public Behaviour {
    PAW_COMPONENT(RtSingleton)
  public:
    // Shared by all worlds and tests in the process. A pointer left over from an earlier world
    // would make the first copy of the next one take itself for a duplicate and destroy itself.
    static inline RtSingleton* instance = nullptr;
    // Used without a null check and set after add, so it must be assigned before the object is
    // activated. Adding this behaviour to a live object would run awake while it is still null.
    Journal* journal = nullptr;
    void awake() override {
        journal->push_back(object().name() + ".RtSingleton.awake");
        if (instance && instance != this) {
            world().destroy(object());
            return;
        }
        instance = this;
        world().keepAlive(object());
    }
    void onEnable() override { journal->push_back(object().name() + ".RtSingleton.onEnable"); }
    void onDestroy() override {
        journal->push_back(object().name() + ".RtSingleton.onDestroy");
        // The check lets the holder alone clear the pointer, so the end of some other copy could
        // not unset a living instance.
        if (instance == this) instance = nullptr;
    }
};

} // namespace

TEST(Lifecycle, AnObjectDestroyedDuringItsOwnCreationGetsNoFurtherCall) {
    Journal j;
    {
        World w;
        SceneObject& first = w.createObject("First");
        first.add<RtSingleton>().journal = &j;
        w.activate(first);

        SceneObject& dup = w.createObject("Dup");
        SceneObject& dupChild = w.createObject("DupChild", &dup);
        dup.add<RtSingleton>().journal = &j;
        // Placed after the singleton so that its creation is still pending when the singleton's
        // awake destroys the object. Its missing awake shows that creation stops midway through
        // the component list, and DupChild shows that it does not go on to the children.
        probe(dup, j); // after the singleton on the same object
        probe(dupChild, j);
        Ref<SceneObject> dupRef(&dup);
        j.clear();
        w.activate(dup);
        EXPECT_EQ(j, (Journal{"Dup.RtSingleton.awake"}));

        // The first frame removes the duplicate at its end; the second shows that no call arrives
        // late.
        w.step(0.02f);
        w.step(0.02f);
        EXPECT_EQ(j, (Journal{"Dup.RtSingleton.awake"}))
            << "no enable, start, update, disable or destroy call";
        EXPECT_FALSE(dupRef);
        EXPECT_EQ(RtSingleton::instance, first.get<RtSingleton>());
        j.clear();
    }
    // First has been enabled, but this behaviour does not override onDisable, so onDestroy is the
    // single entry it leaves.
    EXPECT_EQ(j, (Journal{"First.RtSingleton.onDestroy"}))
        << "the world's end destroys what is left";
    EXPECT_EQ(RtSingleton::instance, nullptr);
}

TEST(Lifecycle, BehavioursAheadOfTheSelfDestroyingOneAreCreatedButNeverEnabled) {
    // The duplicate's first behaviour was created before the singleton on the same object
    // destroyed it; it is never enabled, so it has nothing to undo and gets no further call.
    Journal j;
    {
        World w;
        SceneObject& first = w.createObject("First");
        first.add<RtSingleton>().journal = &j;
        w.activate(first);

        SceneObject& dup = w.createObject("Dup");
        probe(dup, j); // before the singleton
        dup.add<RtSingleton>().journal = &j;
        j.clear();
        w.activate(dup);
        w.step(0.02f);
        EXPECT_EQ(j, (Journal{"Dup.awake", "Dup.RtSingleton.awake"}));
        j.clear();
    }
    EXPECT_EQ(j, (Journal{"First.RtSingleton.onDestroy"}));
    RtSingleton::instance = nullptr;
}

namespace {

// Creates an object with a probe during its update, once.
class RtSpawner : public Behaviour {
    PAW_COMPONENT(RtSpawner)
  public:
    Journal* journal = nullptr;
    bool done = false;
    void update() override {
        if (done) return;
        // Set before anything is created, so a later frame cannot spawn a second object.
        done = true;
        SceneObject& o = world().createObject("Spawned");
        probe(o, *journal);
        world().activate(o);
    }
};

} // namespace

TEST(Lifecycle, AnObjectMadeDuringAFrameStartsBeforeItsFirstCallsOfTheNextFrame) {
    Journal j;
    World w;
    SceneObject& s = w.createObject("Spawner");
    s.add<RtSpawner>().journal = &j;
    w.activate(s);

    w.step(0.02f);
    // Creation and enabling happen inside activate, in the middle of Spawner's update. The new
    // object gets no start or update in that same frame, although the frame is still running its
    // update calls.
    EXPECT_EQ(j, (Journal{"Spawned.awake", "Spawned.onEnable"}));
    j.clear();
    w.step(0.02f);
    EXPECT_EQ(j, (Journal{"Spawned.start", "Spawned.fixedUpdate", "Spawned.update"}));
}

TEST(Lifecycle, ABehaviourAddedToALiveObjectIsCreatedAtOnce) {
    Journal j;
    World w;
    SceneObject& o = w.createObject("A");
    w.activate(o);
    w.step(0.02f);

    probe(o, j);
    EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable"}));
    // An object with a live parent needs no activate call, unlike the parentless ones in these
    // tests. The probe added next therefore runs its awake and onEnable at once.
    SceneObject& child = w.createObject("Child", &o); // a child of a live object joins at once
    probe(child, j);
    EXPECT_EQ(j, (Journal{"A.awake", "A.onEnable", "Child.awake", "Child.onEnable"}));
}

namespace {

// Records where each kind of call falls in one frame.
class RtFrameOrder : public Behaviour {
    PAW_COMPONENT(RtFrameOrder)
  public:
    Journal* journal = nullptr;
    Ref<SceneObject> victim;
    // Off during the first frame, so that what happens while the scene settles is not noted, and
    // so that Victim is not destroyed too early.
    bool recording = false;
    void awake() override { startSequence(everyFrame()); }
    void fixedUpdate() override { note("fixedUpdate"); }
    void update() override {
        note("update");
        if (recording && victim) world().destroy(*victim);
    }
    void onTriggerEnter(Collider2D&) override { note("triggerEnter"); }
    void Press() { note("press"); }
    // Waits before it notes, so each resumption writes one entry, and starting it in awake writes
    // none. The loop has no end of its own.
    Sequence everyFrame() {
        for (;;) {
            co_await nextFrame();
            note("sequence");
        }
    }
    void note(const char* what) {
        if (recording) journal->push_back(what);
    }
};
void RtFrameOrder::reflect(Reflector<RtFrameOrder>& r) {
    // Makes Press callable by name. The button's onPress below finds it through the strings
    // "RtFrameOrder" and "Press", which must match the type and this entry.
    r.op("Press", &RtFrameOrder::Press);
}

} // namespace

TEST(FrameOrder, InputThenPhysicsThenFrameCallsThenSequencesThenDestruction) {
    registerCoreTypes();
    TypeRegistry::global().add<RtFrameOrder>();
    Journal j;
    World w;
    // Without gravity the player's body does not fall during the first frame, so it still overlaps
    // the wall when the wall's collider is switched on.
    w.physics().gravity = 0;

    SceneObject& o = w.createObject("Player");
    o.add<UiRect>(); // 100 x 100 at the centre of the screen
    auto& order = o.add<RtFrameOrder>();
    order.journal = &j;
    Button& button = o.add<Button>();
    button.onPress = {Ref<SceneObject>(&o), "RtFrameOrder", "Press", {}};
    o.add<Rigidbody2D>();
    o.add<BoxCollider2D>().isTrigger = true;

    SceneObject& wall = w.createObject("Wall");
    auto& wallCollider = wall.add<BoxCollider2D>();
    // Off for the first frame so that the contact begins in the recorded one. If the colliders
    // already touched earlier, triggerEnter would fire while recording is off and be missing from
    // the journal.
    wallCollider.setEnabled(false);

    SceneObject& victim = w.createObject("Victim");
    probe(victim, j);
    order.victim = Ref<SceneObject>(&victim);
    w.activate(o);
    w.activate(wall);
    w.activate(victim);

    Vec2 centre = w.resolution() * 0.5f;
    // A press takes two frames here: the finger goes down on the button in this one and lifts over
    // it in the next, which is when Press is called.
    w.setTouches({{0, TouchPhase::Began, centre}});
    w.step(0.02f);

    // Next frame: the finger lifts over the button and the wall comes into contact.
    order.recording = true;
    // Victim's probe writes whether or not recording is on, so its entries from the first frame
    // have to be dropped.
    j.clear();
    wallCollider.setEnabled(true);
    w.setTouches({{0, TouchPhase::Ended, centre}});
    w.step(0.02f);
    // Victim has a fixedUpdate but no update, because physics steps come first and the player's
    // update then asks for its destruction. The sequence still runs before Victim is removed.
    EXPECT_EQ(j, (Journal{"press", "fixedUpdate", "Victim.fixedUpdate", "triggerEnter", "update",
                          "sequence", "Victim.onDisable", "Victim.onDestroy"}));
}

namespace {

// A probe that adds enough parts to its object to carry its component list past what the
// object holds inside itself: sprites when created, and when destroyed sprites and one
// more probe (on an object that is leaving).
class RtGrower : public RtLifeProbe {
    PAW_COMPONENT(RtGrower)
  public:
    using RtLifeProbe::RtLifeProbe;
    void awake() override {
        // The base call comes first so that this probe's own entry is written before the list
        // grows.
        RtLifeProbe::awake();
        addSprites();
    }
    void onDestroy() override {
        RtLifeProbe::onDestroy();
        addSprites();
        // Carries its own label, so any call it received would show up in the journal as a "Late"
        // entry.
        object().add<RtLifeProbe>(*journal, "Late");
    }
    void addSprites() {
        // Adds as many sprites as the object's inline storage can hold. Together with the parts
        // already there this must overflow it, so a walk that kept a pointer into the old storage
        // would break.
        for (uint32_t i = 0; i < SceneObject::kInlineComponents; ++i)
            object().add<SpriteRenderer>();
    }
};

// Keeps the entries whose call is in the list, in their original order. The dot is part of the
// match, so "P1.awake" is kept for "awake" while an entry whose call merely ended in those letters
// would not be. Naming a call twice in the list would duplicate its entries.
Journal only(const Journal& j, const std::vector<std::string>& calls) {
    Journal out;
    for (const auto& e : j)
        for (const auto& c : calls)
            if (e.size() > c.size() && e.ends_with("." + c)) out.push_back(e);
    return out;
}

} // namespace

// Parts added to an object while the runtime walks its components (creation, the leaving
// hooks) do not disturb the walk: every behaviour gets its calls once, in list order.
TEST(Lifecycle, PartsAddedWhileTheComponentsAreWalkedKeepTheOrder) {
    Journal j;
    World w;
    SceneObject& o = w.createObject("O");
    probe(o, j, "P1");
    o.add<RtGrower>(j, "Grower");
    // P2 and P3 stand behind Grower, so they are the ones still to be visited when its awake
    // enlarges the list. They would be the ones skipped or called twice if the walk lost its
    // place.
    probe(o, j, "P2");
    probe(o, j, "P3");
    w.activate(o);
    EXPECT_EQ(j, (Journal{"P1.awake", "Grower.awake", "P2.awake", "P3.awake", "P1.onEnable",
                          "Grower.onEnable", "P2.onEnable", "P3.onEnable"}));
    ASSERT_EQ(o.components().size(), 4 + SceneObject::kInlineComponents);
    // The list is P1, Grower, P2, P3, then the sprites. Index 2 agrees on both sides because
    // getAll counts Grower as a RtLifeProbe; without it the right-hand side would be P3.
    EXPECT_EQ(o.components()[2].get(), o.getAll<RtLifeProbe>()[2]) << "P2 still third";

    w.step(0.02f);
    j.clear();
    Ref<SceneObject> ref(&o);
    w.destroy(o);
    w.step(0.02f);
    EXPECT_FALSE(ref);
    // awake and onEnable are in the filter though neither is expected, so that a call to the late
    // probe would make the comparison fail.
    EXPECT_EQ(only(j, {"onDisable", "onDestroy", "awake", "onEnable"}),
              (Journal{"P1.onDisable", "P1.onDestroy", "Grower.onDisable", "Grower.onDestroy",
                       "P2.onDisable", "P2.onDestroy", "P3.onDisable", "P3.onDestroy"}))
        << "the probe added by a leaving hook gets no call";
}

namespace {

// Destroys two siblings and moves a third away when created.
class RtSiblingBreaker : public RtLifeProbe {
    PAW_COMPONENT(RtSiblingBreaker)
  public:
    using RtLifeProbe::RtLifeProbe;
    // These four pointers are not owned and are used without a check in awake, so the test has to
    // set them all before it activates the parent.
    SceneObject* destroyFirst = nullptr;
    SceneObject* destroySecond = nullptr;
    SceneObject* moveAway = nullptr;
    SceneObject* moveTo = nullptr;
    void awake() override {
        RtLifeProbe::awake();
        world().destroy(*destroyFirst);
        world().destroy(*destroySecond);
        moveAway->setParent(moveTo);
    }
};

} // namespace

// A child destroyed or moved away while its parent's subtree is being created gets no call
// there, and the parent's list lets it go in order.
TEST(Lifecycle, ChildrenDestroyedOrMovedDuringTheirParentsCreation) {
    // Two more children than fit inside the object, so its list has outgrown the inline storage.
    // With room for 4, for example, there would be c0 to c5: c2 and c5 are destroyed, c3 moves
    // away, and c0, c1 and c4 stay. The last index must differ from 3, so at least five children
    // are needed.
    constexpr int kKids = static_cast<int>(SceneObject::kInlineChildren) + 2;
    Journal j;
    World w;
    SceneObject& elsewhere = w.createObject("Elsewhere");
    // Already live before the move, so c3 is still created, as a child of this object.
    w.activate(elsewhere);
    SceneObject& parent = w.createObject("Parent");
    std::vector<SceneObject*> kids;
    for (int i = 0; i < kKids; ++i)
        kids.push_back(&w.createObject("c" + std::to_string(i), &parent));
    auto& breaker = kids[1]->add<RtSiblingBreaker>(j, "");
    breaker.destroyFirst = kids[2];
    breaker.destroySecond = kids[kKids - 1];
    breaker.moveAway = kids[3];
    breaker.moveTo = &elsewhere;
    // The breaker is itself a probe, so a second one on c1 would write each of its entries twice.
    for (int i = 0; i < kKids; ++i)
        if (i != 1) probe(*kids[i], j);
    w.activate(parent);
    // c3 comes after c1's onEnable although it was moved during c1's awake: its creation waits
    // until c1 is finished instead of running nested inside it. c2 and the last child are missing
    // because they were destroyed before their turn came.
    Journal expected = {"c0.awake",    "c0.onEnable", "c1.awake",
                        "c1.onEnable", "c3.awake",    "c3.onEnable"};
    for (int i = 4; i < kKids - 1; ++i)
        for (const char* call : {".awake", ".onEnable"})
            expected.push_back("c" + std::to_string(i) + call);
    EXPECT_EQ(j, expected);

    // Runs to the end of a frame, where the destroyed children are removed. The survivors must
    // keep their relative order in the parent's list.
    w.step(0.02f);
    std::vector<SceneObject*> left = {kids[0], kids[1]};
    for (int i = 4; i < kKids - 1; ++i)
        left.push_back(kids[i]);
    EXPECT_EQ(std::vector<SceneObject*>(parent.children().begin(), parent.children().end()), left);
    ASSERT_EQ(elsewhere.children().size(), 1u);
    EXPECT_EQ(elsewhere.children()[0], kids[3]);
}
