// The window's event loop.
#include "app/Window.h"

#include "app/Audio.h"
#include "app/FrameOverlay.h"
#include "app/Renderer.h"
#include "app/SdlPtr.h"
#include "app/TouchInput.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

namespace paw::app {

namespace {

// SDL's own subsystems for as long as the window is open.
class SdlVideo {
  public:
    SdlVideo() : ok_(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
    ~SdlVideo() {
        if (ok_) SDL_Quit();
    }
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

void fail(const std::string& message, SDL_Window* window) {
    std::cerr << "pawhouse: " << message << '\n';
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Pawhouse", message.c_str(), window);
}

SDL_Point drawableSize(SDL_Renderer* r) {
    SDL_Point p{1, 1};
    SDL_GetRendererOutputSize(r, &p.x, &p.y);
    return p;
}

SDL_Point windowSize(SDL_Window* w) {
    SDL_Point p{1, 1};
    SDL_GetWindowSize(w, &p.x, &p.y);
    return p;
}

} // namespace

namespace {

// SDL's software renderer on a plain memory surface (not one SDL would itself draw
// through a GPU texture).
RendererPtr softwareRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return RendererPtr(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
}

// Whether the system has a graphics device at all; without one an OpenGL renderer is
// drawn by the CPU anyway.
bool hasGraphicsDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    return std::filesystem::exists("/dev/dri", ec);
#else
    return true;
#endif
}

// Whether an OpenGL renderer is a CPU rasteriser (Mesa's llvmpipe, softpipe, swrast):
// slower than SDL's software renderer with the direct blend, and far larger (its shader
// compiler alone is tens of megabytes).
bool drawnByCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !SDL_strstr(info.name, "opengl")) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    return name && (SDL_strstr(name, "llvmpipe") || SDL_strstr(name, "softpipe") ||
                    SDL_strstr(name, "swrast"));
}

} // namespace

RendererPtr createWindowRenderer(SDL_Window* window) {
    // A driver the user named (SDL_RENDER_DRIVER) is taken as asked.
    const bool named = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!named && !hasGraphicsDevice()) return softwareRenderer(window);
    RendererPtr sdl(
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (sdl && !named && drawnByCpu(sdl.get())) sdl.reset();
    if (!sdl) sdl = softwareRenderer(window);
    return sdl;
}

SDL_Surface* windowCanvas(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE))
        return nullptr;
    // The software renderer of a window draws on this very surface.
    return SDL_GetWindowSurface(window);
}

int Window::run(const FrameHook& afterPresent) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Touches arrive as touches; mouse events SDL makes from them are ignored by
    // TouchInput. The mouse never pretends to be a touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    SdlVideo video;
    if (!video.ok()) {
        fail(std::string("cannot open a window: ") + SDL_GetError() +
                 " (--headless runs without a display)",
             nullptr);
        return 1;
    }
    // With no display SDL falls back to an invisible window; nobody could play in it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        fail("there is no display to open the window on (--headless runs without one)", nullptr);
        return 1;
    }
    WindowPtr window(SDL_CreateWindow("Pawhouse", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options_.size.x, options_.size.y,
                                      SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!window) {
        fail(std::string("cannot open the window: ") + SDL_GetError(), nullptr);
        return 1;
    }
    SDL_SetWindowMinimumSize(window.get(), 320, 240);
    RendererPtr sdl = createWindowRenderer(window.get());
    if (!sdl) {
        fail(std::string("cannot draw in the window: ") + SDL_GetError(), window.get());
        return 1;
    }

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl.get(), &info);
    // SDL's software renderer reports vsync it cannot always keep: the loop paces itself.
    const bool vsync =
        (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;

    SDL_Point drawable = drawableSize(sdl.get());
    Session session;
    Session::Options so = options_.session;
    so.resolution = {float(drawable.x), float(drawable.y)};
    so.userFiles = true; // the player's own analytics log and preferences
    if (auto error = session.open(so)) {
        fail(*error, window.get());
        return 1;
    }

    Renderer renderer(sdl.get(), so.contentDir + "/art",
                      ArtDiskCache(ArtDiskCache::userDirectory()));
    Audio audio;
    TouchTracker tracker;
    TouchInput input(tracker);
    FrameOverlay overlay;

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool running = true;
    for (int frame = 1; running; ++frame) {
        drawable = drawableSize(sdl.get());
        SDL_Point points = windowSize(window.get());
        input.setSizes(points, drawable);

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (input.handle(e)) continue;
            switch (e.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.cancelAll();
                // A resize, full screen or a return from hiding may give the window a
                // new surface.
                renderer.forgetCanvas();
                break;
            case SDL_KEYDOWN: {
                if (e.key.repeat) break;
                bool fullscreen = SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
                switch (e.key.keysym.sym) {
                case SDLK_F11:
                    SDL_SetWindowFullscreen(window.get(),
                                            fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                    break;
                case SDLK_ESCAPE:
                    if (fullscreen) SDL_SetWindowFullscreen(window.get(), 0);
                    break;
                case SDLK_m:
                    audio.toggleMute();
                    break;
                case SDLK_F3:
                    overlay.toggle();
                    break;
                default:
                    break;
                }
                break;
            }
            default:
                break;
            }
        }

        auto now = Clock::now();
        float elapsed = std::chrono::duration<float>(now - last).count();
        float dt = std::min(elapsed, kMaxFrameDt);
        last = now;

        World& world = session.world();
        world.setResolution({float(drawable.x), float(drawable.y)});
        session.step(dt, tracker.nextFrame());
        audio.update(session.world());
        double stepMs = std::chrono::duration<double, std::milli>(Clock::now() - now).count();

        renderer.setCanvas(windowCanvas(window.get(), sdl.get()));
        Renderer::Stats stats = renderer.draw(session.world());
        renderer.canvasDrawnOver(overlay.draw(sdl.get(), renderer.text(),
                                              float(drawable.y) / float(std::max(points.y, 1))));
        SDL_RenderPresent(sdl.get());
        overlay.record(elapsed * 1000.0, stepMs, stats.drawMs, session.world().objectCount());
        if (afterPresent && !afterPresent(frame)) running = false;

        // Without vsync (or while hidden, when presenting may not wait) keep to about 60
        // frames a second instead of spinning a core.
        bool hidden = SDL_GetWindowFlags(window.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN);
        if (!vsync || hidden) {
            auto spent = std::chrono::duration<double>(Clock::now() - now).count();
            if (spent < 1.0 / 60) SDL_Delay(Uint32((1.0 / 60 - spent) * 1000));
        }
    }
    return 0;
}

} // namespace paw::app
