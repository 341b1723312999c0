// The trigger step side by side with Box2D 2.4.1 on the same sensor workload: 450 resting
// triggers in a field (boxes with no body) and 150 moving ones (dynamic bodies without
// gravity, moving along the rows at their own speeds and turning back every 100 steps),
// all of them sensors, 600 in all. Each engine is stepped alone (its physics step: move the
// bodies, find what overlaps, report begins and ends), and each counts the begins it
// reports, so the two can be seen to do the same work. Box2D is a yardstick here and
// nowhere else; the build makes this program only when it finds the library. Read the
// ratio of the two times, not the milliseconds.
#include "core/World.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

using namespace paw;

namespace {

constexpr int kColumns = 30, kRows = 15; // the resting field, 2 units apart
constexpr int kMovers = 150;
constexpr float kStep = 0.02f;
constexpr int kTurnEvery = 100; // steps

Vec2 restingAt(int i) {
    return {static_cast<float>(i % kColumns) * 2, static_cast<float>(i / kColumns) * 2};
}
Vec2 moverStart(int i) {
    return {static_cast<float>(i % 10) * 6, static_cast<float>(i / 10) * 2 + 0.5f};
}
float moverSpeed(int i) {
    return static_cast<float>(1 + i % 5) * (i % 2 ? -1.0f : 1.0f);
}

class BeginCounter : public Behaviour {
    PAW_COMPONENT(BeginCounter)
  public:
    long* begins = nullptr;
    // A contact of two movers is heard by both; it counts once, from the older side.
    void onTriggerEnter(Collider2D& other) override {
        if (!other.attachedBody() || object().id() < other.object().id()) ++*begins;
    }
};
[[maybe_unused]] void BeginCounter::reflect(Reflector<BeginCounter>&) {}

void BM_TriggerStep(benchmark::State& state) {
    World world;
    world.physics().gravity = 0;
    long begins = 0;
    for (int i = 0; i < kColumns * kRows; ++i) {
        SceneObject& o = world.createObject("Resting");
        o.setPosition({restingAt(i).x, restingAt(i).y, 0});
        o.add<BoxCollider2D>().isTrigger = true;
        world.activate(o);
    }
    std::vector<Rigidbody2D*> movers;
    for (int i = 0; i < kMovers; ++i) {
        SceneObject& o = world.createObject("Mover");
        o.setPosition({moverStart(i).x, moverStart(i).y, 0});
        auto& body = o.add<Rigidbody2D>();
        body.gravityScale = 0;
        body.velocity = {moverSpeed(i), 0};
        auto& box = o.add<BoxCollider2D>();
        box.isTrigger = true;
        box.size = {0.8f, 0.8f};
        o.add<BeginCounter>().begins = &begins;
        world.activate(o);
        movers.push_back(&body);
    }
    long steps = 0;
    for (auto _ : state) {
        if (++steps % kTurnEvery == 0)
            for (Rigidbody2D* b : movers)
                b->velocity = b->velocity * -1.0f;
        world.physics().step(kStep);
    }
    state.counters["beginsPerStep"] = static_cast<double>(begins) / static_cast<double>(steps);
    state.counters["contacts"] = static_cast<double>(world.physics().contactCount());
}
BENCHMARK(BM_TriggerStep)->Unit(benchmark::kMicrosecond);

class Box2DBeginCounter : public b2ContactListener {
  public:
    long begins = 0;
    long touching = 0;
    void BeginContact(b2Contact*) override {
        ++begins;
        ++touching;
    }
    void EndContact(b2Contact*) override { --touching; }
};

void BM_Box2DSensorStep(benchmark::State& state) {
    b2World world({0, 0});
    Box2DBeginCounter counter;
    world.SetContactListener(&counter);
    b2PolygonShape resting;
    resting.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < kColumns * kRows; ++i) {
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(restingAt(i).x, restingAt(i).y);
        b2FixtureDef fixture;
        fixture.shape = &resting;
        fixture.isSensor = true;
        world.CreateBody(&def)->CreateFixture(&fixture);
    }
    b2PolygonShape moving;
    moving.SetAsBox(0.4f, 0.4f);
    std::vector<b2Body*> movers;
    for (int i = 0; i < kMovers; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.gravityScale = 0;
        def.position.Set(moverStart(i).x, moverStart(i).y);
        def.linearVelocity.Set(moverSpeed(i), 0);
        b2FixtureDef fixture;
        fixture.shape = &moving;
        fixture.isSensor = true;
        fixture.density = 1;
        b2Body* body = world.CreateBody(&def);
        body->CreateFixture(&fixture);
        movers.push_back(body);
    }
    long steps = 0;
    for (auto _ : state) {
        if (++steps % kTurnEvery == 0)
            for (b2Body* b : movers)
                b->SetLinearVelocity(-b->GetLinearVelocity());
        world.Step(kStep, 8, 3);
    }
    state.counters["beginsPerStep"] =
        static_cast<double>(counter.begins) / static_cast<double>(steps);
    state.counters["contacts"] = static_cast<double>(counter.touching);
}
BENCHMARK(BM_Box2DSensorStep)->Unit(benchmark::kMicrosecond);

} // namespace
