// The draw pass on the software renderer at 1920x1080: N sprites drawn from four SVGs of
// different shapes, their longer side a given number of pixels on screen, a tenth of
// them turned, textures already cached (the steady-frame case). The "Mpx" counter is the
// sprite area drawn per frame in millions of pixels (1920x1080 is 2.07).
#include "app/Offscreen.h"
#include "core/CoreTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

using namespace paw;

double populate(World& world, int count, float sidePixels) {
    registerCoreTypes();
    world.setResolution({1920, 1080});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.setLocalPosition({0, 0, -10});
    cam.add<Camera>().orthographicSize = 5.4f; // 100 pixels to a unit
    world.activate(cam);
    // Art sizes in SVG pixels (100 to a unit; the camera shows 100 screen pixels a unit).
    struct Kind {
        const char* sprite;
        float w, h;
    };
    const Kind kinds[] = {
        {"cat_head", 130, 130}, {"chair", 100, 150}, {"plant", 120, 170}, {"lamp", 90, 230}};
    double area = 0;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-9.4f, 9.4f), y(-5.2f, 5.2f), turn(-30, 30);
    for (int i = 0; i < count; ++i) {
        const Kind& k = kinds[i % 4];
        float scale = sidePixels / std::max(k.w, k.h);
        area += k.w * k.h * scale * scale;
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition({x(rng), y(rng), float(i % 50)});
        o.setLocalScale({scale, scale, 1});
        if (i % 10 == 0) o.setLocalRotation(turn(rng));
        o.add<SpriteRenderer>().sprite = k.sprite;
        world.activate(o);
    }
    return area;
}

void BM_DrawSprites(benchmark::State& state) {
    World world;
    double area = populate(world, int(state.range(0)), float(state.range(1)));
    app::Offscreen canvas(1920, 1080, PAWHOUSE_CONTENT_DIR "/art");
    if (!canvas.ok()) {
        state.SkipWithError(canvas.error().c_str());
        return;
    }
    // Art is rasterised in the first frames (turned pictures once their turn has held a
    // few frames); every frame after is a steady one.
    for (int i = 0; i < 5; ++i)
        canvas.draw(world);
    uint64_t rasterised = canvas.renderer().art().stats().rasterisations;
    for (auto _ : state)
        canvas.draw(world);
    if (canvas.renderer().art().stats().rasterisations != rasterised)
        state.SkipWithError("a steady frame rasterised");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["Mpx"] = area / 1e6;
}
BENCHMARK(BM_DrawSprites)
    ->ArgNames({"sprites", "side"})
    ->ArgsProduct({{200, 2000, 20000}, {24, 48, 96}})
    ->Unit(benchmark::kMillisecond);

// A frame with nothing but the camera: clearing 1920x1080 and presenting.
void BM_EmptyFrame(benchmark::State& state) {
    World world;
    populate(world, 0, 0);
    app::Offscreen canvas(1920, 1080, PAWHOUSE_CONTENT_DIR "/art");
    for (auto _ : state)
        canvas.draw(world);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

// The draw list alone, to tell sorting from pixel work.
void BM_BuildDrawList(benchmark::State& state) {
    World world;
    populate(world, int(state.range(0)), 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildDrawList(world));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildDrawList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
