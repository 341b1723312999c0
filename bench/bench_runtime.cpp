// The runtime's other hot paths: the touch pick under a finger among N colliders, and
// loading the shipped first scene.
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "tools/Session.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace paw;

// N sprites with colliders in a row, the finger over one of them in the middle.
static void BM_Pick(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        SceneObject& o = world.createObject("Item");
        o.setLayer(i % 3 == 0 ? 12 : 10);
        o.setPosition({static_cast<float>(i) * 0.5f, 0, -static_cast<float>(i % 7)});
        o.add<BoxCollider2D>().size = {1, 1};
        o.add<SpriteRenderer>().sortingOrder = i % 5;
        world.activate(o);
    }
    const Vec2 finger{static_cast<float>(n) * 0.25f, 0};
    for (auto _ : state)
        benchmark::DoNotOptimize(world.physics().pick(finger));
    state.SetComplexityN(n);
}
BENCHMARK(BM_Pick)->Arg(100)->Arg(1000)->Arg(10000)->Complexity();

// Loading scene 1 of the first house: parse, build, resolve references, run creation.
static void BM_LoadFirstScene(benchmark::State& state) {
    for (auto _ : state) {
        Session session;
        auto error = session.open({});
        if (error) state.SkipWithError(error->c_str());
        benchmark::DoNotOptimize(session.world().objectCount());
    }
}
BENCHMARK(BM_LoadFirstScene)->Unit(benchmark::kMillisecond);

// N of 2N objects (each with a sprite and a collider) destroyed in one frame: the end of
// the frame removes them in one pass, so the cost grows with N, not with N squared.
static void BM_DestroyHalfInOneFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        std::vector<SceneObject*> doomed;
        for (int i = 0; i < 2 * n; ++i) {
            SceneObject& o = world->createObject("Item");
            o.setPosition({static_cast<float>(i) * 2, 0, 0});
            o.add<BoxCollider2D>();
            o.add<SpriteRenderer>();
            world->activate(o);
            if (i % 2 == 0) doomed.push_back(&o);
        }
        for (SceneObject* o : doomed)
            world->destroy(*o);
        state.ResumeTiming();
        world->step(1 / 60.f);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_DestroyHalfInOneFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity();
