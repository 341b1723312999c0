// The command line: which mode to run (window, headless run, content check) and the
// window's own options.
#pragma once

#include "tools/Session.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace paw::app {

struct WindowOptions {
    Session::Options session;
    SDL_Point size{1280, 720}; // the window's size in points
};

class CommandLine {
  public:
    enum class Mode { Window, Headless, Validate, Schema, Help };
    struct Parsed {
        Mode mode = Mode::Window;
        WindowOptions window;          // Mode::Window
        std::vector<std::string> rest; // Mode::Headless: the arguments after --headless
        std::string contentDir = PAWHOUSE_CONTENT_DIR; // Mode::Validate
        std::string error;                             // "" when the arguments made sense
    };
    static Parsed parse(const std::vector<std::string>& args);
    static const char* usage();
};

} // namespace paw::app
