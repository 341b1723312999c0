// The draw pass on the software renderer at 1920x1080: N sprites of a few art sizes,
// a tenth of them turned, textures already cached (the steady-frame case).
#include "app/Offscreen.h"
#include "core/CoreTypes.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace paw;

void populate(World& world, int count) {
    registerCoreTypes();
    world.setResolution({1920, 1080});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -10});
    cam.add<Camera>().orthographicSize = 5.4f; // 100 pixels to a unit
    world.activate(cam);
    struct Kind {
        const char* sprite;
        float scale;
    };
    const Kind kinds[] = {{"cat_head", 0.5f}, {"chair", 0.6f}, {"plant", 0.5f}, {"lamp", 0.4f}};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-9.4f, 9.4f), y(-5.2f, 5.2f), turn(-30, 30);
    for (int i = 0; i < count; ++i) {
        const Kind& k = kinds[i % 4];
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition({x(rng), y(rng), float(i % 50)});
        o.setLocalScale({k.scale, k.scale, 1});
        if (i % 10 == 0) o.setLocalRotation(turn(rng));
        o.add<SpriteRenderer>().sprite = k.sprite;
        world.activate(o);
    }
}

void BM_DrawSprites(benchmark::State& state) {
    World world;
    populate(world, int(state.range(0)));
    app::Offscreen canvas(1920, 1080, PAWHOUSE_CONTENT_DIR "/art");
    if (!canvas.ok()) {
        state.SkipWithError(canvas.error().c_str());
        return;
    }
    canvas.draw(world); // rasterise once; every frame after is a steady one
    uint64_t rasterised = canvas.renderer().art().stats().rasterisations;
    for (auto _ : state) canvas.draw(world);
    if (canvas.renderer().art().stats().rasterisations != rasterised) state.SkipWithError("a steady frame rasterised");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawSprites)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The draw list alone, to tell sorting from pixel work.
void BM_BuildDrawList(benchmark::State& state) {
    World world;
    populate(world, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(buildDrawList(world));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildDrawList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
