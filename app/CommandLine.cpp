// Argument parsing for the three modes.
#include "app/CommandLine.h"

#include <charconv>

namespace paw::app {

namespace {

// Turns the argument list into a Parsed value. The first argument may pick a mode with its own
// rules; otherwise everything is read as window options, each followed by a value. Parsing stops
// at the first bad argument with a message in error, and options read before it keep their values.
// The two helpers turn text into numbers and accept it only when the whole text is used.
bool parseSize(const std::string& text, SDL_Point& out) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    auto [pw, ew] = std::from_chars(text.data(), text.data() + x, w);
    auto [ph, eh] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
    // Each number must end exactly where its part does: "1280x720" passes, while "1280x720p" stops
    // before the p and "x720" has no width.
    if (ew != std::errc{} || eh != std::errc{} || pw != text.data() + x ||
        ph != text.data() + text.size())
        return false;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    out = {w, h};
    return true;
}

bool parseSeed(const std::string& text, uint64_t& out) {
    // An unsigned target makes from_chars refuse a minus sign, and a number over 64 bits comes
    // back as an error.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && p == text.data() + text.size() && !text.empty();
}

} // namespace

const char* CommandLine::usage() {
    return "usage: pawhouse [--content DIR] [--house NAME] [--scene N] [--seed N] [--resolution "
           "WxH]\n"
           "       pawhouse --headless [run options: see docs/scripting.md]\n"
           "       pawhouse --validate [--content DIR]\n"
           "       pawhouse --schema          (JSON Schema of scene and template files)\n"
           "In the window: F11 full screen, Escape leaves full screen, M mutes, F3 shows frame "
           "times.\n";
}

CommandLine::Parsed CommandLine::parse(const std::vector<std::string>& args) {
    Parsed p;
    if (!args.empty() && args[0] == "--headless") {
        p.mode = Mode::Headless;
        // Passed on unread, so mistakes in the run options are not reported here.
        p.rest.assign(args.begin() + 1, args.end());
        return p;
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        p.mode = Mode::Help;
        return p;
    }
    // Taken only when it stands alone; with anything after it, it reaches the window loop and is
    // reported as an unknown argument.
    if (args.size() == 1 && args[0] == "--schema") {
        p.mode = Mode::Schema;
        return p;
    }
    if (!args.empty() && args[0] == "--validate") {
        p.mode = Mode::Validate;
        for (size_t i = 1; i < args.size(); ++i) {
            // The next argument is taken as the value even if it looks like an option, and ++i
            // steps past it.
            if (args[i] == "--content" && i + 1 < args.size())
                p.contentDir = args[++i];
            else if (args[i] == "--content") {
                p.error = "--content needs a value";
                return p;
            } else {
                p.error = "unknown argument for --validate: " + args[i];
                return p;
            }
        }
        return p;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--content" || a == "--house" || a == "--scene" || a == "--seed" ||
                          a == "--resolution";
        if (!takesValue) {
            // The mode switches are recognised only as the first argument, so one found here gets
            // a message about its place.
            p.error = (a == "--headless" || a == "--validate") ? a + " must come first"
                                                               : "unknown argument: " + a;
            return p;
        }
        if (i + 1 >= args.size()) {
            p.error = a + " needs a value";
            return p;
        }
        const std::string& v = args[++i];
        // The directory, house and scene are stored as given, with no check here. An option given
        // twice keeps its last value.
        if (a == "--content")
            p.window.session.contentDir = v;
        else if (a == "--house")
            p.window.session.house = v;
        else if (a == "--scene")
            p.window.session.scene = v;
        else if (a == "--seed") {
            uint64_t seed = 0;
            if (!parseSeed(v, seed)) {
                p.error = "--seed needs a whole number, not \"" + v + "\"";
                return p;
            }
            p.window.session.seed = seed;
        } else {
            // parseSize writes only on success, so a bad value leaves the window size as it was.
            if (!parseSize(v, p.window.size)) {
                p.error = "--resolution needs WIDTHxHEIGHT, like 1280x720, not \"" + v + "\"";
                return p;
            }
        }
    }
    return p;
}

} // namespace paw::app
