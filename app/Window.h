// The game window: SDL window and renderer, the event loop, and one Session played
// frame by frame with the mouse and touch as fingers, drawn by the Renderer and heard
// through Audio.
//
// Keys: F11 full screen on and off, Escape leaves full screen, M mutes, F3 frame-time
// overlay.
#pragma once

#include "app/CommandLine.h"
#include "app/SdlPtr.h"

#include <functional>

namespace paw::app {

// The renderer the game draws a window with: accelerated with vsync where the system has
// a graphics device that draws it, else SDL's software renderer on the window's surface
// (also when the accelerated one turns out to be a CPU rasteriser). SDL_RENDER_DRIVER,
// when set, is followed as SDL follows it.
RendererPtr createWindowRenderer(SDL_Window* window);

// The surface a software window renderer draws on, for Renderer::setCanvas; null for any
// other renderer. It changes when the window is resized: ask again each frame.
SDL_Surface* windowCanvas(SDL_Window* window, SDL_Renderer* renderer);

class Window {
  public:
    explicit Window(WindowOptions options) : options_(std::move(options)) {}
    // Called after each present with the frame's number (1 for the first); returning false
    // closes the window, as the user closing it would. For measuring start-up and memory.
    using FrameHook = std::function<bool(int frame)>;
    // Opens the window and plays until it is closed; returns the process exit code.
    int run(const FrameHook& afterPresent = {});

  private:
    WindowOptions options_;
};

} // namespace paw::app
