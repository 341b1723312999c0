// The game window: SDL window and renderer, the event loop, and one Session played
// frame by frame with the mouse and touch as fingers, drawn by the Renderer and heard
// through Audio.
//
// Keys: F11 full screen on and off, Escape leaves full screen, M mutes, F3 frame-time
// overlay.
#pragma once

#include "app/CommandLine.h"

namespace paw::app {

class Window {
  public:
    explicit Window(WindowOptions options) : options_(std::move(options)) {}
    // Opens the window and plays until it is closed; returns the process exit code.
    int run();

    // The longest step a frame takes: after a stall the game slows down for a moment
    // rather than jumping ahead.
    static constexpr float kMaxFrameDt = 1.0f / 20.0f;

  private:
    WindowOptions options_;
};

} // namespace paw::app
