// The command line: modes, window options and the errors for bad ones; the headless
// runner's limits on its options and script lines; and its output files, which are
// whole or not there at all.
#include "app/CommandLine.h"
#include "app/Offscreen.h"
#include "tools/OutputFile.h"
#include "tools/Runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using paw::app::CommandLine;
namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// An empty argument list means the window. The case with --frames shows that the arguments after
// --headless do not change the mode.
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
    // An empty error is how parse reports success, so it is checked along with the mode. The
    // printed arguments say which case failed.
    for (const Case& c : cases) {
        CommandLine::Parsed p = CommandLine::parse(c.args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.mode, c.mode) << ::testing::PrintToString(c.args);
    }
}

// Only the flag itself is dropped. What follows is kept in its order and not judged here, so the
// unknown --whatever is no error at this stage.
TEST(CommandLine, HeadlessHandsOnEverythingAfterTheFlag) {
    CommandLine::Parsed p =
        CommandLine::parse({"--headless", "--screenshot", "/tmp/a.png", "--whatever"});
    EXPECT_EQ(p.rest, (Args{"--screenshot", "/tmp/a.png", "--whatever"}));
}

TEST(CommandLine, WindowOptions) {
    CommandLine::Parsed p = CommandLine::parse({"--content", "/c", "--house", "blue", "--scene",
                                                "2", "--seed", "42", "--resolution", "800x600"});
    // The options are only worth reading once parsing has succeeded, so a failure stops the test
    // here. The scene stays text even when it looks like a number, while the seed and both sides
    // of the resolution become numbers.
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
    // Each case pairs the arguments with the text its error must quote: the option when it is
    // unknown, misplaced or lacks its value, and the value when that is malformed. 0x600 has a
    // zero side, 800 has only one side and 800x600px has text after a valid size. --headless is
    // refused once another option has come before it.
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
        {{"--validate", "--content"}, "--content needs a value"},
    };
    for (const auto& [args, named] : cases) {
        CommandLine::Parsed p = CommandLine::parse(args);
        // A wrongly accepted argument fails here too: its error would be empty, and no name can be
        // found in an empty text.
        EXPECT_NE(p.error.find(named), std::string::npos)
            << ::testing::PrintToString(args) << " -> " << p.error;
    }
}

// ---- The headless runner -----------------------------------------------------------------

// A folder for one test's files, removed afterwards.
class Scratch {
  public:
    Scratch() {
        // mkdtemp writes the unique name over the six X's in this very buffer, so it has to be a
        // modifiable string. The result is copied into dir_ before the buffer goes away.
        std::string pattern = (fs::temp_directory_path() / "pawhouse-cli-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
    }
    ~Scratch() {
        // With an error code, a failed removal is reported in ec instead of thrown; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // An empty name gives the folder itself with a slash at the end, which the tests use where a
    // folder stands in place of a file.
    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before anyone gets its path. Binary mode keeps CR LF and NUL bytes as they
        // are.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty text, so a comparison with the expected
        // contents fails rather than the read.
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Every name in the folder, temporary files included.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to compare with a
        // fixed list. Expected lists must be in sorted order as well.
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::string dir_;
};

TEST(RunnerOptions, ALengthOfGameTimeIsAtMostADay) {
    // Both limits are the same length: 86400 seconds at 60 frames a second are 5184000 frames. The
    // cases take the limit itself, a little more (86400.5 and 5184001), and values far too large
    // or infinite.
    const struct {
        Args args;
        std::string error; // "" when the options are fine
    } cases[] = {
        {{"--seconds", "86400"}, ""},
        {{"--frames", "5184000"}, ""},
        {{"--seconds", "1e30"}, "--seconds needs a number of seconds 0..86400"},
        {{"--seconds", "4e7"}, "--seconds needs"},
        {{"--seconds", "86400.5"}, "--seconds needs"},
        {{"--seconds", "inf"}, "--seconds needs"},
        {{"--frames", "5184001"}, "--frames needs a frame count 0..5184000"},
        {{"--frames", "99999999999"}, "--frames needs"},
    };
    for (const auto& c : cases) {
        paw::RunOptions options;
        std::string error = paw::parseRunOptions(c.args, options);
        // The empty case needs an exact comparison: searching for an empty text succeeds in any
        // string and would let every error through.
        if (c.error.empty())
            EXPECT_EQ(error, "") << ::testing::PrintToString(c.args);
        else
            EXPECT_NE(error.find(c.error), std::string::npos)
                << ::testing::PrintToString(c.args) << " -> " << error;
    }
}

TEST(RunnerScript, ABadLineStopsTheRunWithItsNumberBeforeAnythingIsWritten) {
    // The text in says follows the line number in the message. Some cases give the full wording
    // with its limits, others only the start that is enough to tell which check refused the line.
    const struct {
        const char* name;
        std::string line, says;
    } cases[] = {
        {"a wait longer than a day", "wait 40000000", "expected seconds 0..86400"},
        {"a wait far longer than a day", "wait 1e30", "expected seconds 0..86400"},
        {"frames for longer than a day", "frames 5184001", "expected a frame count 0..5184000"},
        {"a point beyond the house", "down 0 100001 0", "expected a coordinate within +-100000"},
        {"a point far below the house", "move 0 0 -1e30", "expected a coordinate"},
        {"a point that is not finite", "down 0 nan 0", "expected a coordinate"},
        {"a screen point beyond any screen", "sdown 1 5 2e5", "expected a coordinate"},
        {"a stall longer than a day", "stall 1e30", "expected seconds 0..86400"},
        {"a stall of no length given", "stall", "usage: stall SECONDS"},
        {"a screen smaller than any window", "resize 8 600", "expected a screen side of 16..16384"},
        {"a screen wider than any window", "resize 20000 600", "expected a screen side"},
        {"a screen side that is not whole", "resize 800.5 600", "expected a screen side"},
        {"a screen with one side", "resize 800", "usage: resize WIDTH HEIGHT"},
        {"a cancel of one finger", "cancel 3", "usage: cancel"},
        {"a restart into another scene", "restart 2", "usage: restart"},
        {"an argument that is not UTF-8", "call \"House/Lamp 1/Glow\" Animator Play \xff",
         "not UTF-8 text"},
        {"an overlong UTF-8 form", "tap \xc0\xaf", "not UTF-8 text"},
        {"a UTF-16 surrogate", "tap \xed\xa0\x80", "not UTF-8 text"},
        {"a sequence cut short", "tap Mimi\xe2\x82", "not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        paw::RunOptions options;
        options.script = scratch.write("s.script", "frames 1\n" + c.line + "\nframes 1\n");
        options.dumpState = scratch.path("dump.json");
        std::ostringstream err;
        // Exit code 2 stands for bad input, unlike the 1 that a failed output gives in the tests
        // further down. No screenshot is asked for, so no function to take one is passed.
        EXPECT_EQ(paw::runHeadless(options, nullptr, err), 2);
        // The search starts at the file name because the folder before it differs on each run.
        EXPECT_NE(err.str().find("s.script:2: " + c.says), std::string::npos) << err.str();
        EXPECT_FALSE(fs::exists(options.dumpState)) << "no dump, not even an empty one";
    }
}

TEST(RunnerScript, LineEndsAndStrayBytes) {
    using namespace std::string_literals;
    // The s suffix builds the string from the literal's full length. Without it the text would end
    // at the first NUL, and the byte under test would never reach the script.
    const struct {
        const char* name;
        std::string script;
        int rc;
        std::string says = ""; // on the error stream
    } cases[] = {
        {"lines ended by CR LF", "# a script from another system\r\nframes 1\r\nwait 0.1\r\n", 0},
        {"a NUL byte in a number", "frames 1\nwait 1\0\n"s, 2, "s.script:2: expected seconds"},
        {"a NUL byte in a coordinate", "down 0 1\0 2\n"s, 2, "s.script:1: expected a coordinate"},
        {"a NUL byte in a frame count", "frames 1\0\n"s, 2, "s.script:1: expected a frame count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        paw::RunOptions options;
        options.script = scratch.write("s.script", c.script);
        options.dumpState = scratch.path("dump.json");
        std::ostringstream err;
        EXPECT_EQ(paw::runHeadless(options, nullptr, err), c.rc) << err.str();
        // The good script has an empty says, which any output contains; for that case the exit
        // code and the dump are the real checks.
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_EQ(fs::exists(options.dumpState), c.rc == 0);
    }
}

TEST(RunnerScript, AScriptThatIsAFolderIsABadArgument) {
    Scratch scratch;
    paw::RunOptions options;
    // The empty name yields the scratch folder itself, which exists but cannot be read as a
    // script.
    options.script = scratch.path("");
    std::ostringstream err;
    EXPECT_EQ(paw::runHeadless(options, nullptr, err), 2);
    EXPECT_NE(err.str().find("is a folder, not a script"), std::string::npos) << err.str();
}

TEST(OutputFile, IsWholeOrNotThereAtAll) {
    Scratch scratch;
    const std::string target = scratch.path("out.json");
    // writeFileReplacing returns the error as text, and an empty text means the file was written.
    EXPECT_EQ(paw::writeFileReplacing(target, "new"), "");
    EXPECT_EQ(scratch.read("out.json"), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_read, fs::perms::owner_read);
    // The second write goes over an existing file and must replace its contents, not append to
    // them.
    EXPECT_EQ(paw::writeFileReplacing(target, "newer"), "");
    EXPECT_EQ(scratch.read("out.json"), "newer");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.json"})) << "no temporary file left";

    // /dev/full can be opened, but every write to it fails for lack of space, so this error comes
    // from the writing. In the next two cases the target's folder is missing or the target is
    // itself a folder.
    EXPECT_NE(paw::writeFileReplacing("/dev/full", "x"), "");
    EXPECT_NE(paw::writeFileReplacing(scratch.path("no/such/folder.json"), "x"), "");
    EXPECT_NE(paw::writeFileReplacing(scratch.path(""), "x"), "") << "a folder";
    // The failed writes must leave neither a temporary file nor a change to the list of names.
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"out.json"}));
}

// Runs body in a child process whose files may grow to at most fileLimit bytes (0: no
// limit), as on a disk that is nearly full; returns what the child exits with.
int inChild(rlim_t fileLimit, const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit fails instead
        if (fileLimit) {
            rlimit limit{fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent, and the child never returns into the test framework. The body must therefore
        // close its own streams before it returns.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal number, so a crash cannot pass for the
    // expected 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The two outputs are independent: when one fails the run ends with 1, yet the other is still
// written, whichever of them it is.
TEST(RunnerOutputs, AFailedWriteFailsTheRunSaysWhichAndLeavesNoPartialFile) {
    // Fields a case does not name keep their defaults: an empty dump or screenshot is not asked
    // for, a fileLimit of 0 sets no limit, and an empty left means the folder must end up empty.
    const struct {
        const char* name;
        std::string dump, screenshot; // names in the scratch folder, or absolute paths
        rlim_t fileLimit = 0;
        int rc = 0;
        std::string says;                // on the error stream
        std::vector<std::string> left{}; // the scratch folder's files afterwards
    } cases[] = {
        {.name = "both written",
         .dump = "d.json",
         .screenshot = "s.png",
         .left = {"d.json", "s.png"}},
        {.name = "a dump to a full device",
         .dump = "/dev/full",
         .rc = 1,
         .says = "the state dump: cannot write /dev/full: No space left on device"},
        {.name = "a dump that fills the disk keeps the old dump",
         .dump = "old.json",
         .fileLimit = 4096,
         .rc = 1,
         .says = "the state dump: cannot write",
         .left = {"old.json"}},
        {.name = "a screenshot that fills the disk",
         .screenshot = "s.png",
         .fileLimit = 4096,
         .rc = 1,
         .says = "the screenshot: cannot write"},
        {.name = "the screenshot fails, the dump is written",
         .dump = "d.json",
         .screenshot = "missing/s.png",
         .rc = 1,
         .says = "the screenshot: cannot write",
         .left = {"d.json"}},
        {.name = "the dump fails, the screenshot is written",
         .dump = "/dev/full",
         .screenshot = "s.png",
         .rc = 1,
         .says = "the state dump",
         .left = {"s.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch scratch;
        // An empty name has to stay empty, since joining it to the folder would ask for an output
        // at the folder's own path. Absolute names such as /dev/full pass unchanged.
        auto place = [&](const std::string& n) {
            return n.empty() || n[0] == '/' ? n : scratch.path(n);
        };
        // The old dump is 8194 bytes, more than the 4096 the child may write, so it could not be
        // put back once damaged. The parent writes it, outside the limit.
        std::string old = std::string(8192, ' ') + "{}";
        if (c.dump == "old.json") scratch.write("old.json", old);
        paw::RunOptions options;
        options.session.resolution = {160, 90};
        options.dumpState = place(c.dump);
        options.screenshot = place(c.screenshot);
        // The messages go to a folder of their own, so err.txt does not turn up among the names
        // compared with left.
        Scratch logs;
        const std::string errFile = logs.path("err.txt");
        int rc = inChild(c.fileLimit, [&] {
            // The child has its own copy of memory, so a string stream filled there would stay
            // empty in the parent; a file carries the messages across. This stream is closed when
            // the lambda returns, before _exit could lose what it still buffers.
            std::ofstream err(errFile);
            return paw::runHeadless(
                options,
                [](paw::World& w, const std::string& path) {
                    return paw::app::takeScreenshot(w, path, PAWHOUSE_CONTENT_DIR "/art");
                },
                err);
        });
        std::ifstream in(errFile);
        std::string said{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(rc, c.rc) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(scratch.names(), c.left);
        if (c.dump == "old.json") {
            EXPECT_EQ(scratch.read("old.json"), old) << "the old dump is whole";
        }
        // A dump cut short would not parse as JSON, so parsing it without an exception shows that
        // its end was written too.
        if (fs::exists(scratch.path("d.json"))) {
            EXPECT_NO_THROW(paw::Json::parse(scratch.read("d.json"))) << "the dump is whole";
        }
    }
}

} // namespace
