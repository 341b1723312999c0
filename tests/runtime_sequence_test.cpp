// Timed sequences: coroutines owned by a behaviour, resumed once per frame after the
// per-frame calls, stopped for good when their object is deactivated or destroyed.
#include "core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

// Sets a flag when a coroutine frame is destroyed (its locals go with it).
struct FrameGuard {
    // Written from the destructor, so the flag must outlive the coroutine frame, even when that
    // frame only goes with the world.
    bool* gone;
    ~FrameGuard() { *gone = true; }
};

// Each test coroutine lives here, so starting one through startSequence ties it to this behaviour
// and its object. The bodies report through the journal, and hits counts the resumes that got past
// a wait.
class RtSequencer : public Behaviour {
    PAW_COMPONENT(RtSequencer)
  public:
    explicit RtSequencer(Journal& j) : journal(&j) {}
    Journal* journal;
    int hits = 0; // written after each wait: a resume on a dead object touches freed memory

    // What the update does in the frame the test picks.
    enum class Act {
        None,
        Deactivate,
        Destroy,
        DeactivateParent,
        DestroyParent,
        StartOnce,
        StartTicking
    };
    Act act = Act::None;
    // Compared with frameCount() inside update(), where the first step is already frame 1. Setting
    // 2 therefore acts in the second step.
    uint64_t actInFrame = 0;
    float startSeconds = 0;
    void update() override {
        // The frame must match exactly, so the action happens in one update and is not repeated in
        // later ones.
        if (act == Act::None || world().frameCount() != actInFrame) return;
        switch (act) {
        case Act::None:
            break;
        case Act::Deactivate:
            object().setActive(false);
            break;
        case Act::Destroy:
            world().destroy(object());
            break;
        case Act::DeactivateParent:
            object().parent()->setActive(false);
            break;
        case Act::DestroyParent:
            // Needs an object with a parent, which Rig provides. Destroying the parent takes this
            // behaviour's object with it.
            world().destroy(*object().parent());
            break;
        case Act::StartOnce:
            startSequence(waitThenNote(startSeconds));
            break;
        case Act::StartTicking:
            startSequence(everyFrame(2));
            break;
        }
    }

    void note(std::string s) {
        // The frame number makes timing part of the text: an entry written before any step ends in
        // "@0". Tests can then compare order and timing in a single journal comparison.
        journal->push_back(std::move(s) + " @" + std::to_string(world().frameCount()));
    }

    Sequence waitThenNote(float seconds) {
        note("begin");
        co_await waitSeconds(seconds);
        ++hits;
        note("end");
    }
    Sequence noWait() {
        note("ran");
        co_return;
    }
    // Started in frame s, it ticks in s to s + frames - 1 and notes "done" in s + frames. With 3
    // frames from frame 0: ticks at 0, 1 and 2, done at 3.
    Sequence everyFrame(int frames) {
        for (int i = 0; i < frames; ++i) {
            note("tick");
            co_await nextFrame();
            ++hits;
        }
        note("done");
    }
    Sequence outer(float innerSeconds) {
        // The inner sequence runs to its own first wait inside this call, so its "begin" is
        // journalled before the outer one suspends.
        SequenceId inner = startSequence(waitThenNote(innerSeconds));
        co_await waitFor(inner);
        note("outer end");
    }
    Sequence waitForId(SequenceId other) {
        co_await waitFor(other);
        note("resumed");
    }
    // Has no end of its own, so the flag can only be set by destroying the suspended frame and,
    // with it, the guard.
    Sequence guarded(bool* gone) {
        FrameGuard g{gone};
        for (;;) {
            co_await nextFrame();
            ++hits;
        }
    }
    Sequence deactivateSelf() {
        co_await nextFrame();
        // The coroutine is running while it stops its own object, so its frame has to survive this
        // call: the next note still executes. The stop takes effect at the following co_await.
        object().setActive(false);
        note("after deactivating");
        co_await nextFrame();
        ++hits;
        note("resumed after deactivating");
    }
    // A local that touches the behaviour when the frame goes.
    struct ClearBusy {
        RtSequencer* self;
        // Writes through self, so the frame must be destroyed while the behaviour still exists. In
        // the other order this would write to freed memory.
        ~ClearBusy() { self->busy = false; }
    };
    bool busy = false;
    Sequence busyFor(float seconds) {
        busy = true;
        ClearBusy clear{this};
        co_await waitSeconds(seconds);
        ++hits;
    }
    Sequence fanOut(int count) {
        co_await nextFrame();
        // Each start runs the new sequence up to its first wait, so count ticks are journalled and
        // count sequences are added before this coroutine continues.
        for (int i = 0; i < count; ++i)
            startSequence(everyFrame(2));
        ++hits;
        note("fanned out");
    }

    // Notes its name after each of its waits: seconds, or a frame when seconds < 0.
    Sequence named(std::string name, float seconds, int rounds) {
        // The name is a by-value parameter, so it lives in the coroutine frame across the waits. A
        // reference would dangle, because callers pass a temporary string built from a literal.
        for (int i = 0; i < rounds; ++i) {
            if (seconds < 0)
                co_await nextFrame();
            else
                co_await waitSeconds(seconds);
            ++hits;
            note(name);
        }
    }

    // Carries no frame number, unlike entries made by note(), so it is compared as plain
    // "onDisable".
    void onDisable() override { journal->push_back("onDisable"); }
};

// Journal entries whose text starts with what.
int count(const Journal& j, const std::string& what) {
    int n = 0;
    // rfind with position 0 can match only at the start. Counting "end" therefore finds "end @3"
    // but not "outer end @4".
    for (const std::string& e : j)
        n += e.rfind(what, 0) == 0;
    return n;
}

// Builds the active hierarchy Parent/A with one sequencer on A. The three pointers do not own
// anything: once a test destroys an object, the pointers to it and its behaviour must not be used.
struct Rig {
    // Declared before world because members are destroyed in reverse order, and the behaviours in
    // the world keep a raw pointer to this journal.
    Journal journal; // outlives the world
    World world;
    SceneObject* parent;
    SceneObject* object;
    RtSequencer* seq;
    Rig() {
        parent = &world.createObject("Parent");
        object = &world.createObject("A", parent);
        seq = &object->add<RtSequencer>(journal);
        // Activating the parent makes A active too, and a sequence is refused on an inactive
        // object.
        world.activate(*parent);
    }
    void run(int frames, float dt = 0.1f) {
        for (int i = 0; i < frames; ++i)
            world.step(dt);
    }
};

} // namespace

TEST(Sequence, StartingRunsItAtOnceUpToItsFirstWait) {
    Rig rig;
    SequenceId id = rig.seq->startSequence(rig.seq->waitThenNote(1));
    EXPECT_EQ(rig.journal, (Journal{"begin @0"}));
    EXPECT_TRUE(rig.seq->isSequenceRunning(id));

    SequenceId quick = rig.seq->startSequence(rig.seq->noWait());
    EXPECT_EQ(rig.journal.back(), "ran @0");
    // A sequence that has already finished still gets a real id. Zero is what a refused start
    // returns.
    EXPECT_NE(quick, 0u);
    EXPECT_FALSE(rig.seq->isSequenceRunning(quick))
        << "a sequence with no wait has ended when start returns";
    EXPECT_EQ(rig.world.runningSequenceCount(), 1u);
}

TEST(Sequence, WaitSecondsResumesInTheFirstFrameAtOrAfterTheTime) {
    struct Case {
        float dt;
        int framesBefore; // frames played before the sequence starts
        float seconds;
        uint64_t endFrame;
    };
    // The end frame is framesBefore plus seconds / dt rounded up, and at least one frame. For 0.25
    // s at 0.1 s that is 2.5, so frame 3; for 0.5 s started after 7 frames it is 7 + 5 = 12.
    const Case cases[] = {
        {0.1f, 0, 0.0f, 1}, // a zero wait still yields to the next frame
        {0.1f, 0, 0.25f, 3},     {0.1f, 0, 0.5f, 5},
        {0.1f, 7, 0.5f, 12},                         // counted from the time it started
        {1 / 60.f, 0, 0.5f, 30}, {0.5f, 0, 0.1f, 1}, // a long frame passes a short wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("wait " + std::to_string(c.seconds) + " s after " +
                     std::to_string(c.framesBefore) + " frames of " + std::to_string(c.dt) + " s");
        Rig rig;
        rig.run(c.framesBefore, c.dt);
        rig.seq->startSequence(rig.seq->waitThenNote(c.seconds));
        // Plays on to three frames past the expected end, so a second resume would show in hits.
        // For the start after 7 frames this is 12 + 3 - 7 = 8 more steps.
        rig.run(static_cast<int>(c.endFrame) + 3 - c.framesBefore, c.dt);
        EXPECT_EQ(rig.journal.back(), "end @" + std::to_string(c.endFrame));
        EXPECT_EQ(rig.seq->hits, 1);
    }
}

TEST(Sequence, NextFrameResumesOncePerFrameAndNeverInTheFrameItWaitedIn) {
    Rig rig;
    rig.seq->startSequence(rig.seq->everyFrame(3));
    rig.run(5);
    EXPECT_EQ(rig.journal, (Journal{"tick @0", "tick @1", "tick @2", "done @3"}));

    // Started during an update: the sequences of that frame are resumed after the update,
    // but a wait that began in this frame is not over yet.
    struct Case {
        RtSequencer::Act act;
        Journal journal;
    };
    // Both start in the update of frame 2. If the resume pass of that same frame ended their wait,
    // the second tick would read "@2" instead of "@3", and "end" would come one frame early.
    const Case cases[] = {{RtSequencer::Act::StartTicking, {"tick @2", "tick @3", "done @4"}},
                          {RtSequencer::Act::StartOnce, {"begin @2", "end @3"}}}; // waitSeconds(0)
    for (const Case& c : cases) {
        Rig during;
        during.seq->act = c.act;
        during.seq->actInFrame = 2;
        during.seq->startSeconds = 0;
        during.run(5);
        EXPECT_EQ(during.journal, c.journal);
    }
}

TEST(Sequence, WaitForResumesOnceTheOtherSequenceHasEnded) {
    Rig rig;
    rig.seq->startSequence(rig.seq->outer(0.3f));
    // Steps one frame at a time so that the order can be checked after each. The inner wait of 0.3
    // s ends in frame 3, which leaves room for the outer one to follow before frame 6.
    for (int frame = 1; frame <= 6; ++frame) {
        rig.run(1);
        bool innerDone = count(rig.journal, "end") == 1;
        bool outerDone = count(rig.journal, "outer end") == 1;
        EXPECT_FALSE(outerDone && !innerDone) << "frame " << frame;
    }
    ASSERT_EQ(count(rig.journal, "outer end"), 1);
    // The outer sequence goes on in the frame the inner one ends, or the next.
    auto frameOf = [&](const std::string& what) {
        // Takes the first entry with this prefix and parses the number after '@', so "outer end
        // @4" gives 4. It returns -1 when there is no such entry.
        for (const std::string& e : rig.journal)
            if (e.rfind(what, 0) == 0) return std::stoi(e.substr(e.find('@') + 1));
        return -1;
    };
    EXPECT_LE(frameOf("outer end") - frameOf("end"), 1);

    // Waiting for a sequence that has already ended, or never existed, ends at the next frame.
    Rig ended;
    // Has no wait, so it is over before the next line uses its id.
    SequenceId done = ended.seq->startSequence(ended.seq->noWait());
    ended.seq->startSequence(ended.seq->waitForId(done));
    ended.seq->startSequence(ended.seq->waitForId(987654));
    ended.run(1);
    EXPECT_EQ(count(ended.journal, "resumed @1"), 2);
}

TEST(Sequence, WaitForASequenceStoppedWithItsObjectEnds) {
    Journal j;
    World w;
    SceneObject& a = w.createObject("A");
    SceneObject& b = w.createObject("B");
    auto& sa = a.add<RtSequencer>(j);
    auto& sb = b.add<RtSequencer>(j);
    w.activate(a);
    w.activate(b);
    // Ten seconds cannot pass in two steps of 0.1 s, so the waiting sequence can only resume
    // because this one was stopped with its object.
    SequenceId other = sb.startSequence(sb.waitThenNote(10));
    sa.startSequence(sa.waitForId(other));
    w.step(0.1f);
    b.setActive(false);
    w.step(0.1f);
    EXPECT_EQ(count(j, "resumed"), 1);
}

TEST(Sequence, StopsForGoodWhenItsObjectIsDeactivatedOrDestroyed) {
    using Act = RtSequencer::Act;
    struct Case {
        const char* name;
        Act act;
        bool inTheFrameItWouldResume; // acted in the update just before the resume
    };
    const Case cases[] = {
        {"deactivated between frames", Act::Deactivate, false},
        {"destroyed between frames", Act::Destroy, false},
        {"parent deactivated", Act::DeactivateParent, false},
        {"parent destroyed", Act::DestroyParent, false},
        {"deactivated in the frame it would resume", Act::Deactivate, true},
        {"destroyed in the frame it would resume", Act::Destroy, true},
        {"parent destroyed in the frame it would resume", Act::DestroyParent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Tested before the raw pointers in rig are used again, since destroying A or its parent
        // leaves them dangling.
        Ref<SceneObject> obj(rig.object);
        SequenceId id = rig.seq->startSequence(rig.seq->waitThenNote(0.3f)); // would end in frame 3
        rig.run(1);
        if (c.inTheFrameItWouldResume) {
            // The update of frame 3 comes before the sequences are resumed in that frame, so the
            // stop arrives when the wait is already over but the body has not continued.
            rig.seq->act = c.act;
            rig.seq->actInFrame = 3;
        } else {
            switch (c.act) {
            case Act::Deactivate:
                rig.object->setActive(false);
                break;
            case Act::Destroy:
                rig.world.destroy(*rig.object);
                break;
            case Act::DeactivateParent:
                rig.parent->setActive(false);
                break;
            case Act::DestroyParent:
                rig.world.destroy(*rig.parent);
                break;
            default:
                break;
            }
            // A stop made between frames shows at once, without waiting for the next step.
            EXPECT_FALSE(rig.world.isSequenceRunning(id));
        }
        // Plays frames 2 to 4, which includes frame 3, where the wait would have ended or the
        // update acts.
        rig.run(3);
        EXPECT_FALSE(rig.world.isSequenceRunning(id));
        if (obj) { // reactivating does not bring it back
            // Both are switched on because a case may have deactivated either one. The ten frames
            // that follow would let a merely paused sequence finish.
            rig.parent->setActive(true);
            rig.object->setActive(true);
        }
        rig.run(10);
        EXPECT_EQ(count(rig.journal, "end"), 0);
        if (obj) {
            EXPECT_EQ(rig.seq->hits, 0);
        }
        EXPECT_EQ(rig.world.runningSequenceCount(), 0u);
    }
}

TEST(Sequence, DisablingTheBehaviourAloneDoesNotStopIt) {
    Rig rig;
    SequenceId id = rig.seq->startSequence(rig.seq->waitThenNote(0.3f));
    // Only the behaviour is disabled here while its object stays active, and it is the object's
    // state that decides whether a sequence goes on.
    rig.seq->setEnabled(false);
    rig.run(4);
    EXPECT_EQ(count(rig.journal, "end @3"), 1);
    EXPECT_FALSE(rig.world.isSequenceRunning(id));
}

TEST(Sequence, ASequenceThatDeactivatesItsObjectRunsToItsNextWaitAndStops) {
    Rig rig;
    rig.seq->startSequence(rig.seq->deactivateSelf());
    rig.run(1);
    // setActive(false) calls onDisable before it returns, so that entry precedes the note the
    // coroutine writes afterwards.
    EXPECT_EQ(rig.journal, (Journal{"onDisable", "after deactivating @1"}));
    rig.object->setActive(true);
    rig.run(5);
    EXPECT_EQ(count(rig.journal, "resumed after deactivating"), 0);
    EXPECT_EQ(rig.seq->hits, 0);
}

TEST(Sequence, CannotStartOnAnInactiveObject) {
    Rig rig;
    rig.object->setActive(false);
    // Drops the "onDisable" entry from the deactivation, so an empty journal later shows that the
    // body did not run.
    rig.journal.clear();
    // Calling the coroutine function only creates the Sequence. Its body starts inside
    // startSequence, so a refused start leaves no "begin".
    SequenceId id = rig.seq->startSequence(rig.seq->waitThenNote(0));
    SequenceId again = rig.seq->startSequence(rig.seq->waitThenNote(0));
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(again, 0u);
    EXPECT_TRUE(rig.journal.empty()) << "the body never runs";
    // Two starts were refused, but only one line about this object may appear in the log.
    int lines = 0;
    for (const std::string& l : rig.world.log().lines())
        lines += l.find("inactive object \"Parent/A\"") != std::string::npos;
    EXPECT_EQ(lines, 1) << "logged once";
}

TEST(Sequence, AStoppedSequenceIsFreedByTheEndOfTheFrame) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*stop)(Rig&);
    };
    const Case cases[] = {
        {"deactivated", [](Rig& r) { r.object->setActive(false); }},
        {"destroyed", [](Rig& r) { r.world.destroy(*r.object); }},
        {"stopped by its behaviour", [](Rig& r) { r.seq->stopAllSequences(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        bool gone = false;
        rig.seq->startSequence(rig.seq->guarded(&gone));
        rig.run(2);
        EXPECT_FALSE(gone);
        c.stop(rig);
        // One step is allowed for the release: a stopped frame need not be gone when the stop call
        // returns, only by the end of the next frame.
        rig.run(1);
        EXPECT_TRUE(gone);
    }

    // The world's end frees the sequences still running.
    bool gone = false;
    {
        Rig rig;
        rig.seq->startSequence(rig.seq->guarded(&gone));
        rig.run(1);
    }
    EXPECT_TRUE(gone);
}

TEST(Sequence, AStoppedSequenceGoesBeforeItsBehaviour) {
    // The frame's locals may still touch the behaviour as they are destroyed.
    struct Case {
        const char* name;
        bool duringTheFrame;
    };
    const Case cases[] = {{"destroyed between frames", false}, {"destroyed in its update", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Five seconds is far longer than the few steps played, so the frame is still suspended,
        // with its ClearBusy alive, when the object goes.
        rig.seq->startSequence(rig.seq->busyFor(5));
        rig.run(1);
        if (c.duringTheFrame) {
            rig.seq->act = RtSequencer::Act::Destroy;
            rig.seq->actInFrame = 2;
        } else {
            rig.world.destroy(*rig.object);
        }
        rig.run(2);
        EXPECT_EQ(rig.world.find("Parent/A"), nullptr);
    }
    // Outlives the world in the block below, whose end destroys the behaviour and its waiting
    // sequence together.
    Journal j;
    {
        World w;
        SceneObject& o = w.createObject("A");
        auto& s = o.add<RtSequencer>(j);
        w.activate(o);
        s.startSequence(s.busyFor(5));
        w.step(0.1f);
    } // the world's end
}

TEST(Sequence, StopAllSequencesStopsOnlyThatBehavioursOwn) {
    Rig rig;
    // A second behaviour of the same type on the same object, so ownership of a sequence can only
    // be told by the behaviour, not by type or object.
    auto& other = rig.object->add<RtSequencer>(rig.journal);
    SequenceId mine = rig.seq->startSequence(rig.seq->waitThenNote(0.2f));
    SequenceId theirs = other.startSequence(other.waitThenNote(0.2f));
    rig.seq->stopAllSequences();
    EXPECT_FALSE(rig.world.isSequenceRunning(mine));
    EXPECT_TRUE(rig.world.isSequenceRunning(theirs));
    rig.run(3);
    EXPECT_EQ(rig.seq->hits, 0);
    EXPECT_EQ(other.hits, 1);
}

TEST(Sequence, StartingManySequencesFromARunningOneIsSafe) {
    Rig rig;
    rig.seq->startSequence(rig.seq->fanOut(64)); // grows the world's list while it is being walked
    // The 64 sequences start in frame 1, tick again in frame 2 and are done in frame 3, so four
    // frames let them all finish.
    rig.run(4);
    EXPECT_EQ(count(rig.journal, "fanned out"), 1);
    EXPECT_EQ(count(rig.journal, "done"), 64);
    EXPECT_EQ(rig.world.runningSequenceCount(), 0u);
}

TEST(Sequence, SequencesDueInOneFrameResumeInTheOrderTheyStarted) {
    struct Wait {
        const char* name;
        float seconds; // < 0: the next frame
        int rounds = 1;
    };
    struct Case {
        const char* name;
        float dt;
        std::vector<Wait> waits; // started in this order before the first frame
        Journal journal;
    };
    // Start order decides within a frame, not the due time or when the current wait began. In the
    // last case "twice" begins its second wait in frame 2, after "once" began its own, yet comes
    // first in frame 4. The steps and waits are exact binary fractions, so no rounding shifts a
    // frame.
    const Case cases[] = {
        {.name = "a shorter wait started later",
         .dt = 0.5f,
         .waits = {{"long", 0.375f}, {"short", 0.125f}},
         .journal = {"long @1", "short @1"}},
        {.name = "time and frame waits together",
         .dt = 0.5f,
         .waits = {{"time", 0.25f}, {"frame", -1}, {"early", 0.0f}, {"later", 2.0f}},
         .journal = {"time @1", "frame @1", "early @1", "later @4"}},
        {.name = "a wait taken again meets a later one",
         .dt = 0.25f,
         .waits = {{"twice", 0.5f, 2}, {"once", 1.0f}, {"frames", -1, 5}},
         .journal = {"frames @1", "twice @2", "frames @2", "frames @3", "twice @4", "once @4",
                     "frames @4", "frames @5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const Wait& w : c.waits)
            rig.seq->startSequence(rig.seq->named(w.name, w.seconds, w.rounds));
        rig.run(6, c.dt);
        EXPECT_EQ(rig.journal, c.journal);
    }
}

TEST(Sequence, ManyLongWaitsStoppedEarlyLeaveTheOthersOnTime) {
    Rig rig;
    auto& stopped = rig.object->add<RtSequencer>(rig.journal);
    rig.seq->startSequence(rig.seq->named("kept", 0.5f, 1));
    // These waits run from 0.3 s to 0.599 s and so fall due on both sides of "kept" at 0.5 s.
    // Removing them must not disturb the waits left among them.
    for (int i = 0; i < 300; ++i)
        stopped.startSequence(stopped.named("stopped", 0.3f + 0.001f * static_cast<float>(i), 1));
    rig.seq->startSequence(rig.seq->named("late", 0.7f, 1));
    rig.run(1);
    stopped.stopAllSequences();
    rig.run(1); // the stopped ones are freed
    // Two frames of 0.1 s have passed, so this is due at 0.35 s and resumes in frame 4, ahead of
    // the older "kept" in frame 5.
    rig.seq->startSequence(rig.seq->named("new", 0.15f, 1));
    rig.run(8);
    EXPECT_EQ(stopped.hits, 0);
    EXPECT_EQ(rig.journal, (Journal{"new @4", "kept @5", "late @7"}));
    EXPECT_EQ(rig.world.runningSequenceCount(), 0u);
}
