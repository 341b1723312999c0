// The command line: modes, window options and the errors for bad ones.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using paw::app::CommandLine;

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, Modes) {
    struct Case {
        Args args;
        CommandLine::Mode mode;
    } cases[] = {
        {{}, CommandLine::Mode::Window},
        {{"--headless"}, CommandLine::Mode::Headless},
        {{"--headless", "--frames", "3"}, CommandLine::Mode::Headless},
        {{"--validate"}, CommandLine::Mode::Validate},
        {{"--help"}, CommandLine::Mode::Help},
    };
    for (const Case& c : cases) {
        CommandLine::Parsed p = CommandLine::parse(c.args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.mode, c.mode) << ::testing::PrintToString(c.args);
    }
}

TEST(CommandLine, HeadlessHandsOnEverythingAfterTheFlag) {
    CommandLine::Parsed p =
        CommandLine::parse({"--headless", "--screenshot", "/tmp/a.png", "--whatever"});
    EXPECT_EQ(p.rest, (Args{"--screenshot", "/tmp/a.png", "--whatever"}));
}

TEST(CommandLine, WindowOptions) {
    CommandLine::Parsed p = CommandLine::parse({"--content", "/c", "--house", "blue", "--scene",
                                                "2", "--seed", "42", "--resolution", "800x600"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.window.session.contentDir, "/c");
    EXPECT_EQ(p.window.session.house, "blue");
    EXPECT_EQ(p.window.session.scene, "2");
    EXPECT_EQ(p.window.session.seed, 42u);
    EXPECT_EQ(p.window.size.x, 800);
    EXPECT_EQ(p.window.size.y, 600);
}

TEST(CommandLine, ValidateTakesAContentFolder) {
    CommandLine::Parsed p = CommandLine::parse({"--validate", "--content", "/elsewhere"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.contentDir, "/elsewhere");
}

TEST(CommandLine, BadArgumentsAreNamedInTheError) {
    const std::pair<Args, const char*> cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"--scene"}, "--scene"},
        {{"--resolution", "800"}, "800"},
        {{"--resolution", "0x600"}, "0x600"},
        {{"--resolution", "800x600px"}, "800x600px"},
        {{"--seed", "-3"}, "-3"},
        {{"--seed", "abc"}, "abc"},
        {{"--scene", "1", "--headless"}, "--headless"},
        {{"--validate", "--house", "x"}, "--house"},
    };
    for (const auto& [args, named] : cases) {
        CommandLine::Parsed p = CommandLine::parse(args);
        EXPECT_NE(p.error.find(named), std::string::npos)
            << ::testing::PrintToString(args) << " -> " << p.error;
    }
}

} // namespace
