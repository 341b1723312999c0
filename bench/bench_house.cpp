// The busy house, built here: six long floor triggers, 40 cats from the shipped template,
// 1,000 resting props and ten cats dragged back and forth, at 1, 5 and 25 houses side by
// side. A prop is a plain stand-in with a prop's parts: a kinematic body with a box on layer
// 17, a sprite, and a trigger foot whose behaviour listens for landing and leaving. In every
// house ten cats are picked up and moved among the props the way a drag moves them; ten
// more, held by real fingers through the touch path, sway in the open left of the houses
// (the same for any number of houses). Frames with one physics step and frames with none are timed
// apart (the latter with the rare step among them, and without it); "per house" is the time divided
// by the houses. Teardown (the world's end) and a scene unload of the same houses are timed too.
// Read the ratios, not the milliseconds.
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_FloorCollider.h"
#include "tools/Session.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace paw;

namespace {

constexpr int kFloors = 6;
constexpr float kFloorY[kFloors] = {-10.1f, -5.6f, -1.1f, 3.4f, 7.9f, 12.4f};
constexpr float kHouseWidth = 130;

class BenchPropFoot : public Behaviour {
    PAW_COMPONENT(BenchPropFoot)
  public:
    int floors = 0;
    void onTriggerEnter(Collider2D&) override { ++floors; }
    void onTriggerExit(Collider2D&) override { --floors; }
};
[[maybe_unused]] void BenchPropFoot::reflect(Reflector<BenchPropFoot>&) {}

struct BusyHouses {
    Session session;
    std::vector<SceneObject*> dragged; // cats moved by hand, ten a house
    std::vector<Vec3> draggedFrom;
    std::vector<Vec2> grips;
    int frame = 0;

    bool open(int houses, benchmark::State& state) {
        if (auto error = session.open({})) {
            state.SkipWithError(error->c_str());
            return false;
        }
        for (int h = 0; h < houses; ++h)
            if (!build(h, state)) return false;
        World& w = session.world();
        // Ten fingers on ten cats in the first house.
        for (int f = 0; f < 10; ++f) {
            SceneObject* cat = w.instantiate("cat");
            const Vec2 at{-9 + static_cast<float>(f) * 2, 1.5f};
            cat->setPosition({at.x, at.y, 0});
            Vec3 s = w.worldToScreen({at.x, at.y, 0});
            grips.push_back({s.x, s.y});
        }
        std::vector<Touch> touches;
        for (int f = 0; f < 10; ++f)
            touches.push_back({f, TouchPhase::Began, grips[f]});
        session.step(1 / 60.f, touches);
        for (int i = 0; i < 20; ++i)
            frameWith(0.02f);
        return true;
    }

    bool build(int h, benchmark::State& state) {
        World& w = session.world();
        const float x0 = 100 + static_cast<float>(h) * kHouseWidth;
        for (int level = 1; level <= kFloors; ++level) {
            SceneObject& floor = w.createObject("Floor " + std::to_string(level));
            floor.setLayer(10);
            floor.setPosition({x0 + kHouseWidth / 2, kFloorY[level - 1], 0});
            auto& box = floor.add<BoxCollider2D>();
            box.isTrigger = true;
            box.size = {kHouseWidth - 4, 0.6f};
            floor.add<ENV_FloorCollider>().floorColliderLevel = level;
            w.activate(floor);
        }
        for (int i = 0; i < 40; ++i) {
            SceneObject* cat = w.instantiate("cat");
            if (!cat) {
                state.SkipWithError("no cat template");
                return false;
            }
            cat->setPosition(
                {x0 + 4 + static_cast<float>(i / kFloors) * 15, kFloorY[i % kFloors] + 0.9f, 0});
            if (i < 10) {
                // Held as a finger holds a cat: picked up, then moved every frame.
                if (auto* doll = cat->get<Doll_Controller>()) doll->OnTouchBegan();
                dragged.push_back(cat);
                draggedFrom.push_back(cat->position() + Vec3{0, 4, 0});
            }
        }
        for (int i = 0; i < 1000; ++i) {
            SceneObject& prop = w.createObject("Prop");
            prop.setLayer(17);
            // 167 a floor, 0.72 apart: no two props overlap.
            const float x = x0 + 2 + static_cast<float>(i / kFloors) * 0.72f;
            prop.setPosition({x, kFloorY[i % kFloors] + 0.35f, 0});
            prop.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
            prop.add<BoxCollider2D>().size = {0.6f, 0.6f};
            prop.add<SpriteRenderer>().sortingOrder = i;
            SceneObject& foot = w.createObject("Foot", &prop);
            foot.setLayer(17);
            foot.setLocalPosition({0, -0.3f, 0});
            auto& box = foot.add<BoxCollider2D>();
            box.isTrigger = true;
            box.size = {0.4f, 0.1f};
            foot.add<BenchPropFoot>();
            w.activate(prop);
        }
        return true;
    }

    // One frame of dt: the fingers and the hand-moved cats sway back and forth.
    void frameWith(float dt) {
        const float sway = static_cast<float>(frame++ % 60 - 30);
        std::vector<Touch> touches;
        for (int f = 0; f < 10; ++f)
            touches.push_back({f, TouchPhase::Moved, {grips[f].x + sway, grips[f].y}});
        for (size_t i = 0; i < dragged.size(); ++i)
            dragged[i]->setPosition(draggedFrom[i] + Vec3{sway / 50, 0, 0});
        session.step(dt, touches);
    }
};

// dt 0.02 s: one physics step a frame. dt 0.0001 s: a physics step every 200 frames.
void houseFrame(benchmark::State& state, float dt) {
    const int houses = static_cast<int>(state.range(0));
    BusyHouses b;
    if (!b.open(houses, state)) return;
    for (auto _ : state)
        b.frameWith(dt);
    state.counters["houses"] = houses;
    state.counters["contacts"] = static_cast<double>(b.session.world().physics().contactCount());
}

void BM_BusyFrameWithStep(benchmark::State& state) {
    houseFrame(state, 0.02f);
}
BENCHMARK(BM_BusyFrameWithStep)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMicrosecond);

// Frames of dt 0.0001 s, timed all together: one in 200 has a physics step, so this is a
// still frame plus a two-hundredth of a step. BM_BusyFrameStill below times the frames
// without a step alone.
void BM_BusyFrameRareStep(benchmark::State& state) {
    houseFrame(state, 0.0001f);
}
BENCHMARK(BM_BusyFrameRareStep)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMicrosecond);

// Frames without a physics step alone (the one in 200 frames of dt 0.0001 s that steps is
// played untimed): what a still frame costs besides the steps it is between.
void BM_BusyFrameStill(benchmark::State& state) {
    const int houses = static_cast<int>(state.range(0));
    BusyHouses b;
    if (!b.open(houses, state)) return;
    const World& w = b.session.world();
    const double stepLength = w.physics().fixedStep;
    constexpr float dt = 0.0001f;
    double stepped = 0; // the world's physics time, followed by the world's own sums
    auto steps = [&](double time) {
        bool any = false;
        for (; stepped + stepLength <= time + 1e-9; any = true)
            stepped += stepLength;
        return any;
    };
    steps(w.timeExact());
    for (auto _ : state) {
        while (steps(w.timeExact() + static_cast<double>(dt))) {
            state.PauseTiming();
            b.frameWith(dt);
            state.ResumeTiming();
        }
        b.frameWith(dt);
    }
    state.counters["houses"] = houses;
}
BENCHMARK(BM_BusyFrameStill)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMicrosecond);

// The world's end with every house in it.
void BM_Teardown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BusyHouses>();
        if (!b->open(static_cast<int>(state.range(0)), state)) return;
        state.ResumeTiming();
        b.reset();
    }
}
BENCHMARK(BM_Teardown)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);

// Loading the scene again: every house leaves silently, the scene is built anew.
void BM_SceneUnload(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto b = std::make_unique<BusyHouses>();
        if (!b->open(static_cast<int>(state.range(0)), state)) return;
        state.ResumeTiming();
        b->session.world().loadSceneNow(1);
        state.PauseTiming();
        b.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneUnload)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
