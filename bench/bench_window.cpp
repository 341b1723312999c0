// The window's own renderer drawing the sprite field of SpriteField.h at 1920x1080, art
// already cached (the steady-frame case), on two of SDL's drivers that need no display:
// "offscreen" with the OpenGL renderer asked for by name (here Mesa's llvmpipe through
// EGL; a desktop with a graphics card gets the same renderer on its GPU) and "dummy"
// (SDL's software renderer on the window's surface, what the window takes on a machine
// without a graphics device). The time is the whole drawing of the frame
// up to but not including the present: Renderer::draw, then SDL_RenderFlush and (OpenGL)
// glFinish, so the work SDL queues is done too. "queueMs" is Renderer::draw alone;
// "presentMs" is what the present then took; "cpuMs" is the CPU time of the whole
// process during the drawing (every thread, the band helpers too): the manual time is
// the wall time, and google-benchmark's CPU column the calling thread's time alone.
// "moving" is the share of the sprites (in percent) that move a pixel every frame: the
// software window leaves alone the parts of its canvas that show what they showed, so a
// steady frame costs far less than one in which everything moves.
#include "app/CanvasBlend.h"
#include "app/Renderer.h"
#include "app/Window.h"
#include "bench/SpriteField.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <time.h>
#include <vector>

namespace {

using namespace paw;
using Clock = std::chrono::steady_clock;
using bench::populateSprites;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The CPU time of every thread of the process, in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_WindowDraw(benchmark::State& state, const char* driver, const char* renderDriver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, renderDriver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        World world;
        populateSprites(world, int(state.range(0)), float(state.range(1)));
        // Every k-th sprite moves (the camera is the first object).
        std::vector<SceneObject*> moving;
        const int share = int(state.range(2));
        const std::vector<SceneObject*>& objects = world.creationOrder();
        for (size_t i = 1; share > 0 && i < objects.size(); ++i)
            if ((i * size_t(share)) % 100 < size_t(share)) moving.push_back(objects[i]);
        int step = 0;
        auto move = [&] {
            // A pixel right (100 pixels to a unit), back after 16 frames.
            const float dx = (++step / 16) % 2 ? -0.01f : 0.01f;
            for (SceneObject* o : moving)
                o->setLocalPosition(o->localPosition() + Vec3{dx, 0, 0});
        };
        app::WindowPtr window(SDL_CreateWindow("bench", 0, 0, 1920, 1080, SDL_WINDOW_HIDDEN));
        app::RendererPtr sdl = window ? app::createWindowRenderer(window.get()) : nullptr;
        if (!sdl) {
            state.SkipWithError(SDL_GetError());
        } else {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(sdl.get(), &info);
            state.SetLabel(info.name);
            app::Renderer renderer(sdl.get(), PAWHOUSE_CONTENT_DIR "/art");
            using Finish = void (*)();
            auto finish = std::string(info.name) == "opengl"
                              ? reinterpret_cast<Finish>(SDL_GL_GetProcAddress("glFinish"))
                              : nullptr;
            struct Times {
                double queue, draw, present, cpu;
            };
            auto frame = [&] {
                move();
                renderer.setCanvas(app::windowCanvas(window.get(), sdl.get()));
                const double cpuStart = processCpuMs();
                auto start = Clock::now();
                renderer.draw(world);
                Times t{msSince(start), 0, 0, 0};
                SDL_RenderFlush(sdl.get());
                if (finish) finish();
                t.draw = msSince(start);
                t.cpu = processCpuMs() - cpuStart;
                start = Clock::now();
                SDL_RenderPresent(sdl.get());
                t.present = msSince(start);
                return t;
            };
            for (int i = 0; i < 5; ++i)
                frame();
            uint64_t rasterised = renderer.art().stats().rasterisations;
            double queue = 0, present = 0, cpu = 0;
            for (auto _ : state) {
                Times t = frame();
                state.SetIterationTime(t.draw / 1000);
                queue += t.queue;
                present += t.present;
                cpu += t.cpu;
            }
            if (renderer.art().stats().rasterisations != rasterised)
                state.SkipWithError("a steady frame rasterised");
            const double n = double(std::max<int64_t>(state.iterations(), 1));
            state.counters["queueMs"] = queue / n;
            state.counters["presentMs"] = present / n;
            state.counters["cpuMs"] = cpu / n;
            state.SetItemsProcessed(state.iterations() * state.range(0));
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
// The blend loops alone (CanvasBlend), on a canvas of 256x128 that stays in the cache: a
// round picture of `side` pixels, opaque inside, a soft edge two pixels wide and clear
// corners, as the art is, blended at 64 places. Loop 0 is the widest the processor has
// (AVX2), 1 four pixels at a time (SSE2), 2 one at a time.
void BM_CanvasBlend(benchmark::State& state) {
    const auto loop = app::BlendLoop(state.range(0));
    const int side = int(state.range(1));
    std::vector<uint32_t> picture(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float r = std::hypot(float(x) + 0.5f - side / 2.f, float(y) + 0.5f - side / 2.f);
            const float a = std::clamp((side / 2.f - r) / 2, 0.f, 1.f);
            picture[size_t(y) * side + x] = uint32_t(std::lround(a * 255)) << 24 | 0x80c040;
        }
    const int width = 256, height = 128;
    std::vector<uint32_t> canvas(size_t(width) * height, 0xff204060);
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            const int x = (i * 37) % (width - side), y = (i * 23) % (height - side);
            app::blendBlock(picture.data(), side, canvas.data() + size_t(y) * width + x, width,
                            side, side, loop);
        }
        benchmark::DoNotOptimize(canvas.data());
    }
    state.SetItemsProcessed(state.iterations() * 64 * side * side);
}
BENCHMARK(BM_CanvasBlend)->ArgNames({"loop", "side"})->ArgsProduct({{0, 1, 2}, {19, 48, 96}});

BENCHMARK_CAPTURE(BM_WindowDraw, gl, "offscreen", "opengl")
    ->ArgNames({"sprites", "side", "moving"})
    ->ArgsProduct({{200, 2000, 20000}, {48}, {0, 10, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowDraw, software, "dummy", nullptr)
    ->ArgNames({"sprites", "side", "moving"})
    ->ArgsProduct({{200, 2000, 20000}, {48}, {0, 10, 100}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
