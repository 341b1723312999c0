// The draw pass on the headless software canvas at 1920x1080 over the sprite field of
// SpriteField.h, textures already cached (the steady-frame case). The "Mpx" counter is the
// sprite area drawn per frame in millions of pixels (1920x1080 is 2.07).
#include "app/Offscreen.h"
#include "bench/SpriteField.h"

#include <benchmark/benchmark.h>

namespace {

using namespace paw;

using bench::populateSprites;

void BM_DrawSprites(benchmark::State& state) {
    World world;
    double area = populateSprites(world, int(state.range(0)), float(state.range(1)));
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
    populateSprites(world, 0, 0);
    app::Offscreen canvas(1920, 1080, PAWHOUSE_CONTENT_DIR "/art");
    for (auto _ : state)
        canvas.draw(world);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

// The draw list alone, to tell sorting from pixel work.
void BM_BuildDrawList(benchmark::State& state) {
    World world;
    populateSprites(world, int(state.range(0)), 64);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildDrawList(world));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildDrawList)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The draw list into a list kept from frame to frame, as the renderer builds it; with
// "changing" sprites in a thousand taking a new depth every frame (so the order is sorted
// again: those that changed are sorted and merged into the rest).
void BM_BuildDrawListKept(benchmark::State& state) {
    World world;
    populateSprites(world, int(state.range(0)), 64);
    std::vector<SceneObject*> changing;
    const std::vector<SceneObject*>& objects = world.creationOrder();
    const size_t every = state.range(1) > 0 ? size_t(1000 / state.range(1)) : 0;
    for (size_t i = 1; every > 0 && i < objects.size(); i += every)
        changing.push_back(objects[i]);
    std::vector<DrawItem> list;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (SceneObject* o : changing) {
            Vec3 p = o->localPosition();
            o->setLocalPosition({p.x, p.y, float((int(p.z) + frame) % 50)});
        }
        buildDrawList(world, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildDrawListKept)
    ->ArgNames({"sprites", "changing"})
    ->ArgsProduct({{2000, 20000}, {0, 10}})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The front-end's own walk over the draw list, without pixels: the same field with the
// camera turned away, so every sprite is looked at and culled. Less BM_BuildDrawList,
// this is what the renderer adds to the list per sprite.
void BM_DrawListWalk(benchmark::State& state) {
    World world;
    populateSprites(world, int(state.range(0)), 48);
    world.mainCamera()->object().setLocalPosition({1000, 1000, -10});
    app::Offscreen canvas(1920, 1080, PAWHOUSE_CONTENT_DIR "/art");
    for (auto _ : state)
        canvas.renderer().draw(world);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawListWalk)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
