// pawhouse: the window by default; --headless runs a script without a display and
// --validate checks a content folder.
#include "app/CommandLine.h"
#include "app/Offscreen.h"
#include "app/Synth.h"
#include "app/Window.h"
#include "tools/Runner.h"
#include "tools/Schema.h"

#include <iostream>

int main(int argc, char** argv) {
    using paw::app::CommandLine;
    std::vector<std::string> args(argv + 1, argv + argc);
    CommandLine::Parsed cmd = CommandLine::parse(args);
    if (!cmd.error.empty()) {
        std::cerr << "pawhouse: " << cmd.error << '\n' << CommandLine::usage();
        return 2;
    }
    switch (cmd.mode) {
    case CommandLine::Mode::Help:
        std::cout << CommandLine::usage();
        return 0;
    case CommandLine::Mode::Schema:
        paw::registerAllTypes();
        std::cout << paw::contentSchema(paw::TypeRegistry::global()).dump(2) << '\n';
        return 0;
    case CommandLine::Mode::Validate: {
        // A clip plays its own sound when it names a recipe; anything else plays the
        // fallback, which is a slip in the content unless the clip asks for that one.
        paw::SoundCheck soundExists = [](const std::string& clip) {
            std::string recipe = paw::app::Synth::recipeFor(clip);
            return recipe != "pop" || clip.find("pop") != std::string::npos;
        };
        return paw::validateContent(cmd.contentDir, soundExists, std::cout, std::cerr);
    }
    case CommandLine::Mode::Headless: {
        paw::RunOptions options;
        if (std::string error = paw::parseRunOptions(cmd.rest, options); !error.empty()) {
            std::cerr << "pawhouse: " << error << '\n' << CommandLine::usage();
            return 2;
        }
        const std::string artDir = options.session.contentDir + "/art";
        paw::Screenshotter screenshot = [artDir](paw::World& world, const std::string& path) {
            return paw::app::takeScreenshot(world, path, artDir);
        };
        return paw::runHeadless(options, screenshot, std::cerr);
    }
    case CommandLine::Mode::Window:
        return paw::app::Window(cmd.window).run();
    }
    return 0;
}
