// Start to first frame and peak memory of the game, each run a fresh process: the window
// (SDL's "offscreen" driver, so no display is needed, with the renderer the game chooses
// on a machine without a graphics device; "gl" with the OpenGL renderer asked for by
// name, here Mesa's llvmpipe through EGL) and a headless screenshot, at 1280x720 and
// 1920x1080, with an empty art cache on disk
// ("cold", the first start on a machine) and with the cache a previous start left
// ("warm"). The time runs from just before the process is started to just after the
// window's first present (or the PNG is written); "peakMB" is the process's VmHWM: for
// the window after its first 60 frames, for the screenshot at its end.
//
// The program runs itself as the measured process: `bench_startup --child window W H`
// or `--child screenshot W H FILE`, which prints "first <ns>" (steady clock) and
// "peak <kB>" on stdout.
#include "app/Offscreen.h"
#include "app/Window.h"
#include "tools/Runner.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// VmHWM of this process in kB.
long peakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

int child(int argc, char** argv) {
    if (argc < 5) return 2;
    const std::string mode = argv[2];
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    if (mode == "window") {
        paw::app::WindowOptions options;
        options.size = {w, h};
        return paw::app::Window(options).run([](int frame) {
            if (frame == 1) std::printf("first %lld\n", (long long)nowNs());
            if (frame < 60) return true;
            std::printf("peak %ld\n", peakKb());
            return false;
        });
    }
    if (mode == "screenshot" && argc >= 6) {
        paw::RunOptions options;
        options.session.resolution = {float(w), float(h)};
        options.screenshot = argv[5];
        const std::string artDir = options.session.contentDir + "/art";
        int code = paw::runHeadless(
            options,
            [&](paw::World& world, const std::string& path) {
                return paw::app::takeScreenshot(world, path, artDir);
            },
            std::cerr);
        std::printf("first %lld\npeak %ld\n", (long long)nowNs(), peakKb());
        return code;
    }
    return 2;
}

struct ChildResult {
    double firstMs = 0;
    double peakMb = 0;
    std::string error;
};

// Starts this program as a child with the arguments and extra environment; reads its report.
ChildResult runChild(std::vector<std::string> args, const std::vector<std::string>& env) {
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e)
        envs.emplace_back(*e);
    envs.insert(envs.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return {0, 0, "no pipe"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int64_t start = nowNs();
    int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    ChildResult r;
    if (rc != 0) {
        close(out[0]);
        return {0, 0, std::string("cannot start: ") + std::strerror(rc)};
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long first = 0;
    long peak = 0;
    if (const char* f = std::strstr(text.c_str(), "first ")) first = std::atoll(f + 6);
    if (const char* p = std::strstr(text.c_str(), "peak ")) peak = std::atol(p + 5);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !first)
        return {0, 0, "the child failed: " + text};
    r.firstMs = double(first - start) / 1e6;
    r.peakMb = double(peak) / 1024;
    return r;
}

void BM_Start(benchmark::State& state, const char* mode, bool warm, bool gl = false) {
    const std::string w = std::to_string(state.range(0)), h = std::to_string(state.range(1));
    const fs::path dir =
        fs::temp_directory_path() / ("pawhouse_bench_start_" + std::to_string(getpid()));
    const std::string png = (dir / "shot.png").string();
    std::vector<std::string> args{"bench_startup", "--child", mode, w, h, png};
    std::vector<std::string> env{"XDG_CACHE_HOME=" + (dir / "cache").string(),
                                 "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    if (gl) env.push_back("SDL_RENDER_DRIVER=opengl");
    double peak = 0;
    auto fresh = [&] {
        fs::remove_all(dir);
        fs::create_directories(dir);
    };
    fresh();
    if (warm) runChild(args, env); // leaves the cache a start makes
    for (auto _ : state) {
        if (!warm) fresh();
        ChildResult r = runChild(args, env);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        state.SetIterationTime(r.firstMs / 1000);
        peak = std::max(peak, r.peakMb);
    }
    fs::remove_all(dir);
    state.counters["peakMB"] = peak;
}

void sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h"})
        ->Args({1280, 720})
        ->Args({1920, 1080})
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_Start, window_cold, "window", false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Start, window_warm, "window", true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Start, window_gl_cold, "window", false, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Start, window_gl_warm, "window", true, true)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Start, screenshot_cold, "screenshot", false)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Start, screenshot_warm, "screenshot", true)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return child(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
