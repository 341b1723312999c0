// Animation controllers: key frames sampled over time, parameters moving between states,
// and events calling the game.
#include "core/Animation.h"
#include "core/CoreTypes.h"
#include "core/Rendering.h"
#include "core/World.h"

#include <gtest/gtest.h>

using namespace paw;

namespace {

// Counts the calls an animation event makes.
class EventCounter : public Behaviour {
    PAW_COMPONENT(EventCounter)
  public:
    int calls = 0;
    int lastArgument = -1;
    void Hit() { ++calls; }
    void HitWith(int n) {
        ++calls;
        lastArgument = n;
    }
};
void EventCounter::reflect(Reflector<EventCounter>& r) {
    r.op("Hit", &EventCounter::Hit);
    r.op("HitWith", &EventCounter::HitWith);
}

AnimationKey key(float t, std::vector<float> v, std::string sprite = "") {
    return {t, std::move(v), std::move(sprite)};
}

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
    rig.animator->transitions = {{"Off", "On", "activate", "", true, false},
                                 {"On", "Off", "", "lit", false, false},
                                 {"On", "Done", "", "", true, true}};
    rig.animator->defaultState = "Off";
    rig.world.activate(*rig.root);
    rig.animator->SetBool("lit", true);

    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "Off");
    EXPECT_FALSE(rig.child->activeSelf());

    rig.animator->SetTrigger("activate");
    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "On");
    EXPECT_TRUE(rig.child->activeSelf());
    EXPECT_TRUE(rig.animator->triggers.empty())
        << "a trigger is consumed by the transition it fires";

    rig.run(4); // the clip ends: "atEnd" moves on
    EXPECT_EQ(rig.animator->currentState, "Done");

    rig.animator->Play("On");
    rig.animator->SetBool("lit", false);
    rig.run(1);
    EXPECT_EQ(rig.animator->currentState, "Off");
}

TEST(Animation, EventsCallTheBoundOperationOncePerPass) {
    Rig rig;
    auto& counter = rig.root->add<EventCounter>();
    AnimationClip clip{"loop", 0.5f, true, {}, {}};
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
    for (const std::string& l : rig.world.log().lines())
        lines += l.find("Nobody") != std::string::npos;
    EXPECT_EQ(lines, 1);
}
