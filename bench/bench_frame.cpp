// The game's per-frame cost and the cost of one doll landing, with N dolls in the house.
//
// The house is the shipped first scene (camera, touch controller, its six dolls) plus N
// cats from the shipped template, resting two units apart on three long floors laid out
// beyond the house, so the number of dolls grows while their density stays that of a
// real floor. Read the ratios between sizes, not the absolute times.
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_FloorCollider.h"
#include "tools/Session.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace paw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFloorY[] = {-5.6f, -1.1f, 3.4f};
constexpr float kFloorsStartX = 100, kSpacing = 2;

struct BenchHouse {
    Session session;
    std::vector<Doll_Controller*> resting;

    // Opens scene 1 and lays n resting cats along three floors beyond the house.
    bool open(int n, benchmark::State& state) {
        if (auto error = session.open({})) {
            state.SkipWithError(error->c_str());
            return false;
        }
        World& w = session.world();
        const int perFloor = (n + 2) / 3;
        const float length = static_cast<float>(perFloor) * kSpacing + 4;
        for (int level = 1; level <= 3; ++level) {
            SceneObject& floor = w.createObject("Bench floor " + std::to_string(level));
            floor.setLayer(10);
            floor.setPosition({kFloorsStartX + length / 2, kFloorY[level - 1], 0});
            auto& box = floor.add<BoxCollider2D>();
            box.isTrigger = true;
            box.size = {length, 0.6f};
            box.offset = {0, -0.2f};
            floor.add<ENV_FloorCollider>().floorColliderLevel = level;
            w.activate(floor);
        }
        for (int i = 0; i < n; ++i) {
            SceneObject* cat = w.instantiate("cat");
            if (!cat) {
                state.SkipWithError("no cat template");
                return false;
            }
            const float x = kFloorsStartX + 2 + static_cast<float>(i / 3) * kSpacing;
            cat->setPosition({x, kFloorY[i % 3] + 0.9f, 0});
            resting.push_back(cat->get<Doll_Controller>());
        }
        step({}, 10); // every cat lands
        return true;
    }

    void step(std::vector<Touch> touches, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            session.step(kFrame, touches);
    }
    World& world() { return session.world(); }
};

} // namespace

// One logic frame (touch routing, physics steps due, per-frame calls, timed sequences)
// while ten fingers drag ten cats back and forth between the first floor and the attic
// and n cats rest on their floors.
static void BM_LogicFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchHouse house;
    if (!house.open(n, state)) return;
    World& w = house.world();
    std::vector<Vec2> grips;
    std::vector<Doll_Controller*> carried;
    for (int f = 0; f < 10; ++f) {
        SceneObject* cat = w.instantiate("cat");
        const Vec2 at{-9 + static_cast<float>(f) * 2, 1.5f};
        cat->setPosition({at.x, at.y, 0});
        carried.push_back(cat->get<Doll_Controller>());
        Vec3 s = w.worldToScreen({at.x, at.y, 0});
        grips.push_back({s.x, s.y});
    }
    std::vector<Touch> touches;
    for (int f = 0; f < 10; ++f)
        touches.push_back({f, TouchPhase::Began, grips[f]});
    house.step(touches);
    for (Doll_Controller* cat : carried)
        if (!cat->isSelected) {
            state.SkipWithError("a finger missed its cat");
            return;
        }
    int frame = 0;
    for (auto _ : state) {
        const float sway = static_cast<float>(frame++ % 60 - 30); // pixels, back and forth
        for (int f = 0; f < 10; ++f)
            touches[f] = {f, TouchPhase::Moved, {grips[f].x + sway, grips[f].y}};
        w.setTouches(touches);
        w.step(kFrame);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LogicFrame)->Arg(10)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);

// One landing: a cat whose feet stand in a floor settles (draw band, depth, front order)
// and raises the order event that every other awake doll answers by stepping back.
// Repeated landings soon bring the others down to order 0 and the back of their band,
// after which each one only checks; the event still reaches every one of them.
static void BM_Landing(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BenchHouse house;
    if (!house.open(n, state)) return;
    Doll_Controller& lander = *house.resting.front();
    for (auto _ : state) {
        lander.SetFloorLayer(ENV_FloorCollider::FloorCollidesWith::Both);
        benchmark::DoNotOptimize(lander.myOrderInLayer);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_Landing)->Arg(10)->Arg(100)->Arg(1000)->Complexity()->Unit(benchmark::kMicrosecond);
