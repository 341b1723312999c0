// Animation controllers: key frames sampled over time, parameters moving between states,
// and events calling the game.
#include "core/Animation.h"
#include "core/CoreTypes.h"
#include "core/Rendering.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace paw;

namespace {

// Counts the calls an animation event makes.
class EventCounter : public Behaviour {
    PAW_COMPONENT(EventCounter)
  public:
    int calls = 0;
    // Starts at -1, a value no event here passes, so it also tells that HitWith has not been
    // called.
    int lastArgument = -1;
    void Hit() { ++calls; }
    void HitWith(int n) {
        ++calls;
        lastArgument = n;
    }
};
// Events find their operation by these strings, so a name changed here must change in the events
// of the tests below too.
void EventCounter::reflect(Reflector<EventCounter>& r) {
    r.op("Hit", &EventCounter::Hit);
    r.op("HitWith", &EventCounter::HitWith);
}

// Number curves fill v, with one value for rotation or active and three for position. Sprite
// curves pass an empty v and give the sprite's name instead.
AnimationKey key(float t, std::vector<float> v, std::string sprite = "") {
    return {t, std::move(v), std::move(sprite)};
}

// Types are registered before any object is made. The object's name "Child" matters, as curves
// find their target by it. The root is left inactive: each test fills in clips, states and
// transitions first and then activates it, so the animator starts with its setup complete.
struct Rig {
    World world;
    SceneObject* root;
    SceneObject* child;
    Animator* animator;
    Rig() {
        registerCoreTypes();
        TypeRegistry::global().add<EventCounter>();
        root = &world.createObject("Root");
        child = &world.createObject("Child", root);
        child->add<SpriteRenderer>().sprite = "a";
        animator = &root->add<Animator>();
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i)
            world.step(0.1f);
    }
};

} // namespace

TEST(Animation, KeysInterpolateNumbersAndStepSpritesAndActive) {
    Rig rig;
    AnimationClip clip;
    clip.name = "move";
    clip.length = 1;
    clip.curves = {{"Child", "position", {key(0, {0, 0, 0}), key(1, {2, 4, 0})}},
                   {"Child", "sprite", {key(0, {}, "a"), key(0.5f, {}, "b")}},
                   {"Child", "rotation", {key(0, {0}), key(1, {90})}}};
    rig.animator->clips = {clip};
    // No default state is named, so the animator is expected to start in the one state there is.
    rig.animator->states = {{"Idle", "move"}};
    rig.world.activate(*rig.root);

    struct Case {
        int frames;
        float x, y, rotation;
        const char* sprite;
    };
    // Frames of 0.1 s; the first update samples at 0.1 s.
    const Case cases[] = {{2, 0.4f, 0.8f, 18, "a"},
                          {3, 1.0f, 2.0f, 45, "b"},
                          {5, 2.0f, 4.0f, 90, "b"},
                          {5, 2.0f, 4.0f, 90, "b"}};
    for (const Case& c : cases) {
        rig.run(c.frames);
        EXPECT_NEAR(rig.child->localPosition().x, c.x, 1e-4);
        EXPECT_NEAR(rig.child->localPosition().y, c.y, 1e-4);
        EXPECT_NEAR(rig.child->localRotation(), c.rotation, 1e-3);
        EXPECT_EQ(rig.child->get<SpriteRenderer>()->sprite, c.sprite);
    }
}

TEST(Animation, TransitionsFollowTriggersBooleansAndClipEnds) {
    Rig rig;
    AnimationClip on{"on", 0.3f, false, {{"Child", "active", {key(0, {1})}}}, {}};
    AnimationClip off{"off", 0.3f, false, {{"Child", "active", {key(0, {0})}}}, {}};
    rig.animator->clips = {on, off};
    rig.animator->states = {{"Off", "off"}, {"On", "on"}, {"Done", "off"}};
    // Each row reads from, to, trigger, boolean, the boolean's wanted value, and whether to wait
    // for the clip's end. So "On" goes to "Off" as soon as "lit" is false, and to "Done" once its
    // clip has played out.
    rig.animator->transitions = {{"Off", "On", "activate", "", true, false},
                                 {"On", "Off", "", "lit", false, false},
                                 {"On", "Done", "", "", true, true}};
    rig.animator->defaultState = "Off";
    rig.world.activate(*rig.root);
    // An unset "lit" would not hold "On" in place, so it is set to true before that state is
    // entered; otherwise the way back to "Off" could win over the clip's end.
    rig.animator->SetBool("lit", true);

    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "Off");
    EXPECT_FALSE(rig.child->activeSelf());

    rig.animator->SetTrigger("activate");
    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "On");
    // The "off" clip has made the child inactive, so this also shows that a curve can still find
    // and revive an inactive object.
    EXPECT_TRUE(rig.child->activeSelf());
    EXPECT_TRUE(rig.animator->triggers.empty())
        << "a trigger is consumed by the transition it fires";

    rig.run(4); // the clip ends: "atEnd" moves on
    EXPECT_EQ(rig.animator->currentState, "Done");

    // Play jumps straight to "On" though no transition leads there from "Done". With "lit" now
    // false, one frame is enough to reach "Off", well before the clip's 0.3 s are up.
    rig.animator->Play("On");
    rig.animator->SetBool("lit", false);
    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "Off");
}

TEST(Animation, EventsCallTheBoundOperationOncePerPass) {
    Rig rig;
    auto& counter = rig.root->add<EventCounter>();
    AnimationClip clip{"loop", 0.5f, true, {}, {}};
    // At 0.25 s this falls between the frames at 0.2 and 0.3 s, and the other event at 0.45 s
    // between 0.4 and 0.5 s. An event must therefore fire when its time is passed, not when a
    // frame lands on it.
    AnimationEvent plain{0.25f, {}};
    plain.call.target.reset(rig.root);
    plain.call.behaviour = "EventCounter";
    plain.call.operation = "Hit";
    AnimationEvent withArg{0.45f, {}};
    withArg.call.target.reset(rig.root);
    withArg.call.behaviour = "EventCounter";
    withArg.call.operation = "HitWith";
    withArg.call.argument = 7;
    clip.events = {plain, withArg};
    rig.animator->clips = {clip};
    rig.animator->states = {{"Loop", "loop"}};
    rig.world.activate(*rig.root);

    rig.run(5); // 0.5 s: one pass
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(counter.lastArgument, 7);
    rig.run(5); // a second pass, across the loop's wrap
    // Two events over two passes make four calls. A higher count would mean an event repeating
    // within a pass, a lower one an event lost at the wrap.
    EXPECT_EQ(counter.calls, 4);
}

TEST(Animation, ACurveNamingAMissingObjectIsLoggedOnceAndPlayGoesOn) {
    Rig rig;
    AnimationClip clip{"bad", 1, false, {{"Nobody", "position", {key(0, {1, 1, 0})}}}, {}};
    rig.animator->clips = {clip};
    rig.animator->states = {{"S", "bad"}};
    rig.world.activate(*rig.root);
    rig.run(3);
    int lines = 0;
    // Three frames have sampled the broken curve, so logging it on each of them would give at
    // least three lines instead of one.
    for (const std::string& l : rig.world.log().lines())
        lines += l.find("Nobody") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

namespace {

// Never leaves the per-frame calls: what a sleeping animator must match frame by frame.
class AwakeAnimator : public Animator {
  public:
    // The wake comes after the base call because that call may have just put the animator to
    // sleep; waking first would be undone.
    void update() override {
        Animator::update();
        wakeUpdates();
    }
};

// Sets the animator's parameters from its own per-frame call, as game behaviours do: one
// poker comes before the animator in the order of calls, one after it.
class Poker : public Behaviour {
    PAW_COMPONENT(Poker)
  public:
    Animator* target = nullptr;
    // Not owned: the list must outlive the poker. It must also be set and not empty before the
    // first update, since the modulo is taken even when there is no target.
    const std::vector<int>* plan = nullptr; // an action a frame
    int frame = 0;
    void update() override {
        const int action = (*plan)[frame++ % plan->size()];
        if (!target) return;
        static const char* const kTriggers[] = {"wave", "hold", "free", "nothing"};
        // Actions 0 to 3 set a trigger, 4 flips the boolean, and anything from 5 up leaves the
        // frame quiet. The trigger "nothing" is taken by no transition, so it tests that a useless
        // trigger changes nothing.
        if (action < 4) target->SetTrigger(kTriggers[action]);
        if (action == 4) target->SetBool("spin", !target->GetBool("spin"));
    }
};
void Poker::reflect(Reflector<Poker>&) {}

// An animator with clip-less states (where it sleeps), a clip that ends, a looping clip and
// events, poked by behaviours on both sides of it in the order of calls.
struct PokedRig {
    World world;
    SceneObject *root, *child;
    Animator* animator;
    EventCounter* counter;
    Poker *before, *after;
    // Both plans are kept by address, so callers must pass named vectors that live as long as the
    // rig, not temporaries. The objects are made and activated in the order Before, Root, After,
    // which puts one poker on each side of the animator.
    PokedRig(bool sleeps, const std::vector<int>& planBefore, const std::vector<int>& planAfter) {
        registerCoreTypes();
        TypeRegistry::global().add<EventCounter>();
        TypeRegistry::global().add<Poker>();
        SceneObject& first = world.createObject("Before");
        before = &first.add<Poker>();
        root = &world.createObject("Root");
        child = &world.createObject("Child", root);
        animator = sleeps ? &root->add<Animator>() : &root->add<AwakeAnimator>();
        counter = &root->add<EventCounter>();
        SceneObject& last = world.createObject("After");
        after = &last.add<Poker>();
        before->target = after->target = animator;
        before->plan = &planBefore;
        after->plan = &planAfter;

        AnimationClip wave{"wave", 0.35f, false, {}, {}};
        wave.curves = {{"Child", "position", {key(0, {0, 0, 0}), key(0.35f, {3, 1, 0})}}};
        AnimationEvent hit{0.2f, {}};
        hit.call.target.reset(root);
        hit.call.behaviour = "EventCounter";
        hit.call.operation = "Hit";
        wave.events = {hit};
        AnimationClip spin{
            "spin", 0.5f, true, {{"Child", "rotation", {key(0, {0}), key(0.5f, {180})}}}, {}};
        animator->clips = {wave, spin};
        animator->states = {{"Idle", ""}, {"Wave", "wave"}, {"Spin", "spin"}, {"Hold", ""}};
        // "*" lets "wave" interrupt whatever state is playing. "Spin" follows the boolean both
        // ways, "Wave" returns to "Idle" at its clip's end, and "Hold" is left by "free" or by
        // "wave". "Idle" and "Hold" name no clip, so pokes arriving there test waking.
        animator->transitions = {
            {"*", "Wave", "wave", "", true, false},     {"Idle", "Spin", "", "spin", true, false},
            {"Spin", "Idle", "", "spin", false, false}, {"Wave", "Idle", "", "", true, true},
            {"Idle", "Hold", "hold", "", true, false},  {"Hold", "Idle", "free", "", true, false}};
        for (SceneObject* o : {&first, root, &last})
            world.activate(*o);
    }
};

} // namespace

TEST(Animation, ASleepingAnimatorMatchesOneThatIsCalledEveryFrame) {
    // A fixed seed gives the same plans on each run, so a failing frame can be reached again.
    std::mt19937 rng(7);
    // A larger quiet makes pokes rarer: with 60, numbers run from 0 to 66 and only 0 to 4 do
    // something, about one frame in thirteen. That leaves gaps long enough to sleep in.
    auto plan = [&](int quiet) {
        std::vector<int> p(3000);
        for (int& a : p)
            a = std::uniform_int_distribution<int>(0, quiet + 6)(rng); // 0..5: an action
        return p;
    };
    const std::vector<int> planBefore = plan(60), planAfter = plan(60);
    // Both rigs share the plans, but each poker counts its own frames, so the two worlds receive
    // the same pokes at the same time and differ only in the kind of animator.
    PokedRig sleeping(true, planBefore, planAfter), awake(false, planBefore, planAfter);
    int asleepFrames = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // Steps run from 0.01 to 0.07 s in a cycle of seven, so clip ends and events fall at
        // varying points within a frame.
        const float dt = 0.01f + 0.01f * static_cast<float>(frame % 7);
        // Happens at frames 400, 801, 1202 and so on. The interval is odd, so even and odd frames
        // alternate, giving "Spin" first, then "Hold", then "Spin" again.
        if (frame % 401 == 400)
            for (PokedRig* r : {&sleeping, &awake})
                r->animator->Play(frame % 2 ? "Hold" : "Spin"); // between frames
        sleeping.world.step(dt);
        awake.world.step(dt);
        asleepFrames += sleeping.animator->updatesAsleep();
        const Animator &s = *sleeping.animator, &a = *awake.animator;
        ASSERT_EQ(s.currentState, a.currentState) << "frame " << frame;
        // Times are compared exactly, without a tolerance: sleeping must not even change how the
        // floats add up. Asserting each frame stops at the first difference, before it spreads.
        ASSERT_EQ(s.stateTime, a.stateTime) << "frame " << frame;
        ASSERT_EQ(s.triggers, a.triggers) << "frame " << frame;
        ASSERT_EQ(sleeping.child->localPosition(), awake.child->localPosition()) << frame;
        ASSERT_EQ(sleeping.child->localRotation(), awake.child->localRotation()) << frame;
        ASSERT_EQ(sleeping.counter->calls, awake.counter->calls) << "frame " << frame;
    }
    // Without these two counts the comparison could pass emptily, with an animator that never
    // slept or a clip whose event never fired.
    EXPECT_GT(asleepFrames, 1000) << "an animator in a clip-less state with nothing to take sleeps";
    EXPECT_GT(sleeping.counter->calls, 10);
}

TEST(Animation, AnIdleAnimatorSleepsUntilATriggerABooleanOrPlayWakesIt) {
    Rig rig;
    AnimationClip nod{
        "nod", 0.2f, false, {{"Child", "rotation", {key(0, {0}), key(0.2f, {30})}}}, {}};
    rig.animator->clips = {nod};
    rig.animator->states = {{"Idle", ""}, {"Nod", "nod"}};
    rig.animator->transitions = {{"Idle", "Nod", "nod", "", true, false},
                                 {"Idle", "Nod", "", "nodding", true, false},
                                 {"Nod", "Idle", "", "", true, true}};
    rig.world.activate(*rig.root);
    struct Case {
        const char* name;
        std::function<void(Animator&)> wake;
    };
    const Case cases[] = {
        {"trigger", [](Animator& a) { a.SetTrigger("nod"); }},
        {"boolean", [](Animator& a) { a.SetBool("nodding", true); }},
        {"play", [](Animator& a) { a.Play("Nod"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The boolean case leaves this true, which would send "Idle" straight back to "Nod" and
        // keep the next case from settling.
        rig.animator->SetBool("nodding", false);
        // Five frames are 0.5 s, enough for a 0.2 s nod left over from the case before to end and
        // for the animator to fall asleep in "Idle".
        rig.run(5);
        ASSERT_EQ(rig.animator->currentState, "Idle");
        EXPECT_TRUE(rig.animator->updatesAsleep());
        rig.animator->SetTrigger("unused"); // no transition takes it: still nothing to do
        rig.run(1);
        EXPECT_TRUE(rig.animator->updatesAsleep());
        rig.animator->ResetTrigger("unused");
        c.wake(*rig.animator);
        // Checked before the next frame runs: the call itself must wake the animator, as a
        // sleeping one gets no update in which to notice the change.
        EXPECT_FALSE(rig.animator->updatesAsleep());
        rig.run(1);
        EXPECT_EQ(rig.animator->currentState, "Nod");
        EXPECT_GT(rig.child->localRotation(), 0);
        rig.child->setLocalRotation(0);
    }
}
