// The runtime's services: analytics events kept in memory and appended to a JSON-lines
// file, advertising requests and the message receiver's reports, the preference store and
// its file (atomic writes, broken files reported and replaced), the user's directories, and
// the state dump's lists. Files live in a temporary folder of each test, never in the
// user's home.
#include "core/Advertising.h"
#include "core/Analytics.h"
#include "core/Preferences.h"
#include "core/World.h"
#include "tools/Runner.h"
#include "tools/Session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace paw;
namespace fs = std::filesystem;

namespace {

// One step at 60 frames a second, about 0.0167 s. The rewarded-video test divides the
// placeholder's pause by it to learn how many steps the pause takes.
constexpr float kFrame = 1.0f / 60.0f;

// A fresh folder under the system's temporary directory, removed with its contents.
struct TempDir {
    fs::path path;
    // mkdtemp writes its unique letters over the six X's in place, so the pattern has to be a
    // string of our own that may be changed, and the result is copied into path before that string
    // goes.
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "pawhouse-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // The overload with an error code is used because an exception that leaves a destructor ends
    // the program; a folder that cannot be removed is left behind quietly.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Only joins the names and creates nothing. A name may hold slashes, as
    // "blocker/analytics.jsonl" does, and then points deeper into the folder.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

// Reads the bytes as they are, with no newline translation. A file that cannot be opened gives "",
// the same as an empty one, so a caller that must tell them apart has to look for expected text.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the missing parent folders first, since an ofstream creates none. The stream is a
// temporary that closes at the end of its statement, so the text is on disk when the function
// returns.
void writeFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Names of the files in a folder.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    // Folders are listed beside files, but their contents are not. The atomic write test relies on
    // both: it sees "taken" and not the "inside" below it.
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// An environment of the test's own.
EnvLookup envOf(std::map<std::string, std::string> vars) {
    // The map is moved into the closure because the lookup hands out pointers into its strings:
    // they have to outlive this call and last as long as the closure does.
    return [vars = std::move(vars)](const char* name) -> const char* {
        auto it = vars.find(name);
        // As with getenv, a name that is not set gives null while one set to nothing gives "". The
        // directory cases below use both.
        return it == vars.end() ? nullptr : it->second.c_str();
    };
}

// A search by piece of text in any position, for lists whose order or length a test does not want
// to fix.
bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// ---- The user's directories ----------------------------------------------------------------

TEST(Services, UserDirectoriesFollowXdgThenHome) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        // An empty string stands for "no such directory could be found", not for the current
        // folder.
        std::string config, data;
    };
    // The rows follow the order of choice: an absolute XDG value wins, then HOME with its usual
    // subfolder, then nothing. In the third row "conf" is relative and the data value is empty, so
    // both fall back and give /home/p/.config/pawhouse and /home/p/.local/share/pawhouse. A
    // relative HOME counts as no home.
    const Case cases[] = {
        {"XDG variables",
         {{"XDG_CONFIG_HOME", "/x/conf"}, {"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}},
         "/x/conf/pawhouse",
         "/x/data/pawhouse"},
        {"home only",
         {{"HOME", "/home/p"}},
         "/home/p/.config/pawhouse",
         "/home/p/.local/share/pawhouse"},
        {"a relative XDG value is ignored",
         {{"XDG_CONFIG_HOME", "conf"}, {"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
         "/home/p/.config/pawhouse",
         "/home/p/.local/share/pawhouse"},
        {"no home at all", {}, "", ""},
        {"a relative home", {{"HOME", "p"}}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(userConfigDir(envOf(c.env)), c.config);
        EXPECT_EQ(userDataDir(envOf(c.env)), c.data);
        // With no directory the file path has to be "" as well; gluing the name on regardless
        // would give "/preferences.json" at the root of the disk.
        EXPECT_EQ(preferencesFilePath(envOf(c.env)),
                  c.config.empty() ? "" : c.config + "/preferences.json");
        EXPECT_EQ(analyticsFilePath(envOf(c.env)),
                  c.data.empty() ? "" : c.data + "/analytics.jsonl");
    }
}

// A World built without further setup must be usable in tests without leaving traces, so its
// services are the in-memory and placeholder kinds. A dynamic_cast to the wrong type gives null,
// which is what fails here if a default changes.
TEST(Services, ANewWorldTouchesNoFile) {
    World world;
    EXPECT_NE(dynamic_cast<MemoryAnalytics*>(&world.analytics()), nullptr);
    EXPECT_NE(dynamic_cast<PlaceholderAdvertising*>(&world.ads()), nullptr);
    EXPECT_NE(dynamic_cast<MemoryPreferences*>(&world.preferences()), nullptr);
}

// ---- Analytics -----------------------------------------------------------------------------

TEST(Analytics, EventsAreKeptWithTheirDataAndGameTime) {
    World world;
    // Time moves before the first event so that a stamp of 0 would be noticed: the first event
    // gets 0.5, the next two 0.5 + 0.25 = 0.75. Both steps are exact in binary, so the sums carry
    // no rounding.
    world.step(0.5f);
    world.analytics().customEvent("SceneChange", {{"SceneIndex", 2}});
    world.step(0.25f);
    world.analytics().customEvent("FoodEaten", {{"food type", "Apple"}, {"time eaten", 0.75f}});
    world.analytics().customEvent("StarMeter_Filled");
    const auto& sent = world.analytics().sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].name, "SceneChange");
    EXPECT_DOUBLE_EQ(sent[0].time, 0.5);
    // A char pointer turns into bool by a built-in conversion, which can win over the one to
    // std::string. The held type is therefore checked directly.
    EXPECT_TRUE(std::holds_alternative<std::string>(sent[1].data[0].second))
        << "a string literal is a text, not a flag";
    EXPECT_EQ(analyticsEventJson(sent[1]),
              nlohmann::json::parse(R"({"event": "FoodEaten", "time": 0.75,
                                       "data": {"food type": "Apple", "time eaten": 0.75}})"));
    // An event sent without data still carries an empty object. A missing key would read as null
    // here and fail the comparison.
    EXPECT_EQ(analyticsEventJson(sent[2])["data"], nlohmann::json::object());
}

TEST(Analytics, JsonLinesFileGetsOneLinePerEvent) {
    TempDir dir;
    const std::string path = dir / "data/pawhouse/analytics.jsonl"; // its folder is made
    World world;
    world.setAnalytics(std::make_unique<JsonLinesAnalytics>(path));
    world.analytics().customEvent("SceneChange", {{"SceneIndex", 1}});
    world.analytics().customEvent("FreeStar_Collected");
    // The file is read while the world and its analytics are still alive, so this holds only if an
    // event has reached the file by the time customEvent returns, not at shutdown.
    std::istringstream lines(readFile(path));
    std::vector<nlohmann::json> parsed;
    // Each line is parsed by itself, and parse throws on a line that is not complete JSON. The
    // newline after the last event makes no extra empty line for getline.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0]["event"], "SceneChange");
    EXPECT_EQ(parsed[0]["data"]["SceneIndex"], 1);
    EXPECT_EQ(parsed[1]["event"], "FreeStar_Collected");
}

TEST(Analytics, AnUnwritableFileIsLoggedOnceAndEventsStayInMemory) {
    TempDir dir;
    // A regular file where a folder is needed makes the write fail for any user; taking away
    // permissions would not stop a test run as root.
    writeFile(dir / "blocker", "a file where a folder should be");
    const std::string path = dir / "blocker/analytics.jsonl";
    World world;
    world.setAnalytics(std::make_unique<JsonLinesAnalytics>(path));
    for (int i = 0; i < 3; ++i)
        world.analytics().customEvent("FreeStar_Collected");
    EXPECT_EQ(world.analytics().sent().size(), 3u);
    // The whole log is compared, so a second message for the second or third event fails the test
    // too.
    EXPECT_EQ(world.log().lines(), std::vector<std::string>{"Analytics: cannot write \"" + path +
                                                            "\"; events are kept in memory only"});
}

// ---- Advertising ---------------------------------------------------------------------------

TEST(Advertising, RequestsAreKeptInOrderWithTheirArguments) {
    World world;
    // Put in before the first request, so that all three go to the recorder and not to the
    // placeholder a World starts with.
    world.setAds(std::make_unique<RecordingAdvertising>());
    world.ads().showTreasureBox();
    world.step(0.5f);
    world.ads().showInterstitial();
    world.ads().showRewardedVideo({"id-1"});
    const auto& r = world.ads().requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].kind, AdKind::TreasureBox);
    EXPECT_EQ(r[1].kind, AdKind::Interstitial);
    EXPECT_TRUE(r[1].args.empty());
    // The time of a request is the game time when it was made: the half-second step lies between
    // the first request and this one.
    EXPECT_DOUBLE_EQ(r[1].time, 0.5);
    EXPECT_EQ(r[2].kind, AdKind::RewardedVideo);
    EXPECT_EQ(r[2].args, std::vector<std::string>{"id-1"});
}

// Handlers are kept by name and called in the order they were added. One of them may add, remove
// or replace handlers while a report is going round, and the table fixes who hears that report and
// who hears the one after it.
TEST(Advertising, ReportsReachEveryHandlerInOrder) {
    struct Case {
        const char* name;
        // What handler "b" does when it is called.
        enum class Act { Nothing, RemovesItself, RemovesC, AddsD, ReplacesC } act;
        // The names heard in the report during which "b" acts, then in the one after it, when "b"
        // only listens.
        std::vector<std::string> firstReport, secondReport;
    };
    using A = Case::Act;
    const Case cases[] = {
        {"plain", A::Nothing, {"a", "b", "c"}, {"a", "b", "c"}},
        {"a handler removes itself", A::RemovesItself, {"a", "b", "c"}, {"a", "c"}},
        {"a handler removed meanwhile is not called", A::RemovesC, {"a", "b"}, {"a", "b"}},
        {"one added meanwhile waits for the next report",
         A::AddsD,
         {"a", "b", "c"},
         {"a", "b", "c", "d"}},
        {"one replaced meanwhile waits for the next report",
         A::ReplacesC,
         {"a", "b"},
         {"a", "b", "c2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAdvertising ads;
        std::vector<std::string> heard;
        // Raised before each report, so "b" reads 1 in the first and 2 in the second; that is how
        // it knows to act once.
        int reports = 0;
        ads.addHandler("a", [&](const std::string&) { heard.push_back("a"); });
        ads.addHandler("b", [&](const std::string&) {
            heard.push_back("b");
            if (reports > 1) return; // acts in the first report only
            switch (c.act) {
            case A::Nothing:
                break;
            case A::RemovesItself:
                // The handler goes while it is still running. Nothing after this line reads its
                // captures, so the only demand left is on the service, which goes on to "c"
                // although the list has changed.
                ads.removeHandler("b");
                break;
            case A::RemovesC:
                ads.removeHandler("c");
                break;
            case A::AddsD:
                ads.addHandler("d", [&](const std::string&) { heard.push_back("d"); });
                break;
            case A::ReplacesC:
                // Adding under a name already in use replaces the handler. The old "c" is gone
                // before its turn and the new one has to wait, so the first report is heard by "a"
                // and "b" alone.
                ads.addHandler("c", [&](const std::string&) { heard.push_back("c2"); });
                break;
            }
        });
        ads.addHandler("c", [&](const std::string&) { heard.push_back("c"); });
        ++reports;
        ads.report("x");
        EXPECT_EQ(heard, c.firstReport);
        // Emptied so that the second list holds the second report only.
        heard.clear();
        ++reports;
        ads.report("x");
        EXPECT_EQ(heard, c.secondReport);
    }
}

TEST(Advertising, HandlersGetTheReportedId) {
    RecordingAdvertising ads;
    std::vector<std::string> ids;
    ads.addHandler("k", [&](const std::string& id) { ids.push_back(id); });
    EXPECT_TRUE(ads.hasHandler("k"));
    ads.report("one");
    ads.removeHandler("k");
    // Removing a name that was never added has to pass without any effect.
    ads.removeHandler("never there");
    ads.report("two");
    // "two" is reported after the removal and must reach nobody.
    EXPECT_EQ(ids, std::vector<std::string>{"one"});
    EXPECT_EQ(ads.handlerCount(), 0u);
}

// The placeholder shows no video: some game time after the request it reports the first argument
// to the handlers, as a finished video would, so the game's reward path can be played through.
TEST(Advertising, PlaceholderPaysOutARewardedVideoAfterItsPause) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string paid;
    };
    const Case cases[] = {
        {"its first argument", {"3f2a", "more"}, "3f2a"},
        {"no argument: an empty id", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        std::vector<std::string> ids;
        world.ads().addHandler("h", [&](const std::string& id) { ids.push_back(id); });
        // The two other kinds are requested as well to show that they pay nothing: with all three
        // asked for, one id still arrives.
        world.ads().showInterstitial();
        world.ads().showTreasureBox();
        world.ads().showRewardedVideo(c.args);
        // The quotient is cut to a whole number and may be off by one from rounding. The test
        // therefore expects nothing after one frame fewer and the payment after one frame more,
        // and does not name the exact frame.
        const int framesToPay = static_cast<int>(PlaceholderAdvertising::kRewardSeconds / kFrame);
        for (int i = 0; i < framesToPay - 1; ++i)
            world.step(kFrame);
        EXPECT_TRUE(ids.empty()) << "not before the pause is over";
        for (int i = 0; i < 2; ++i)
            world.step(kFrame);
        EXPECT_EQ(ids, std::vector<std::string>{c.paid}) << "once, and only for the video";
        // Two more seconds of play, to catch a reward that is paid again or one paid late for the
        // other requests.
        for (int i = 0; i < 120; ++i)
            world.step(kFrame);
        EXPECT_EQ(ids.size(), 1u);
    }
}

// ---- Preferences ---------------------------------------------------------------------------

TEST(Preferences, ParsingKeepsWholeEntriesAndNamesEveryProblem) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, int> kept;
        std::vector<std::string> problems; // each a piece of one problem, in order
    };
    // A number that touches the end of the text is dropped, because digits may be missing: in the
    // cut text ending in "20": 5 the 5 could have been 57, so only 1001 survives. Values must fit
    // an int: -2147483648 and 2147483647 are kept, one below the lower end is refused, and
    // 4294967296 is refused too, though cut to 32 bits it would pass as 0. A bad field costs only
    // itself; its neighbours are kept.
    const Case cases[] = {
        {"one entry", R"({"1001": 1})", {{"1001", 1}}, {}},
        {"empty object", "{}", {}, {}},
        {"int range ends",
         R"({"lo": -2147483648, "hi": 2147483647})",
         {{"lo", INT_MIN}, {"hi", INT_MAX}},
         {}},
        {"a repeated key: the last counts", R"({"a": 1, "a": 2})", {{"a", 2}}, {}},
        {"empty file", "", {}, {"prefs.json: is empty"}},
        {"only spaces", " \n ", {}, {"prefs.json: is empty"}},
        {"cut after an entry",
         R"({"1001": 1, "20": 5)",
         {{"1001", 1}},
         {"prefs.json: cut short at byte"}},
        {"cut inside a number keeps nothing of it",
         R"({"1001": 12)",
         {},
         {"prefs.json: cut short"}},
        {"cut inside a key", R"({"1001": 1, "co)", {{"1001", 1}}, {"prefs.json: cut short"}},
        {"a text value",
         R"({"1001": 1, "x": "yes", "y": 2})",
         {{"1001", 1}, {"y", 2}},
         {R"(prefs.json: field "x": expected a whole number, got the text "yes")"}},
        {"a fraction",
         R"({"a": 1.5, "b": 1})",
         {{"b", 1}},
         {R"(prefs.json: field "a": expected a whole number, got 1.5)"}},
        {"out of range",
         R"({"a": 4294967296, "b": -2147483649})",
         {},
         {R"(field "a": expected a whole number, got 4294967296, out of range)",
          R"(field "b": expected a whole number, got -2147483649, out of range)"}},
        {"null and flags",
         R"({"a": null, "b": true})",
         {},
         {R"(field "a": expected a whole number, got null)",
          R"(field "b": expected a whole number, got true)"}},
        {"a nested value is one problem",
         R"({"a": {"b": 1, "c": [2]}, "d": 3})",
         {{"d", 3}},
         {R"(prefs.json: field "a": expected a whole number, got an object)"}},
        {"a list at the top",
         "[1, 2]",
         {},
         {"prefs.json: expected an object of whole numbers by name, got a list"}},
        {"a number at the top",
         "7",
         {},
         {"prefs.json: expected an object of whole numbers by name, got 7"}},
        {"text after the object",
         R"({"a": 1} {"b": 2})",
         {{"a", 1}},
         {"prefs.json: unexpected text after the preferences at byte"}},
        {"not JSON at all", "\xff\xfe\x01garbage", {}, {"prefs.json: not valid JSON at byte"}},
        {"a bad byte inside a key",
         "{\"a\": 1, \"b\xff\": 2}",
         {{"a", 1}},
         {"prefs.json: not valid JSON"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreferencesParse p = parsePreferences(c.text, "prefs.json");
        EXPECT_EQ(p.values, c.kept);
        // The count is asserted first: a surplus problem fails the case, and the loop below cannot
        // index past the end.
        ASSERT_EQ(p.problems.size(), c.problems.size());
        for (size_t i = 0; i < c.problems.size(); ++i) {
            EXPECT_NE(p.problems[i].find(c.problems[i]), std::string::npos) << p.problems[i];
            // rfind with position 0 can match at the very start only, which makes it a "begins
            // with" test.
            EXPECT_EQ(p.problems[i].rfind("prefs.json: ", 0), 0u) << "names the file first";
        }
    }
}

// Keys that need escaping, an empty key and two-byte UTF-8 letters go through the writer and back,
// next to a negative value, zero and the largest int.
TEST(Preferences, FormattedValuesParseBackTheSame) {
    const std::map<std::string, int> values = {
        {"1001", 1}, {"with \"quotes\" and \\", -7}, {"", 0}, {"\xc3\xa9t\xc3\xa9", INT_MAX}};
    PreferencesParse p = parsePreferences(formatPreferences(values), "x");
    EXPECT_EQ(p.values, values);
    EXPECT_TRUE(p.problems.empty());
}

TEST(Preferences, StoreReadsAndWritesIntegersByKey) {
    MemoryPreferences prefs;
    EXPECT_EQ(prefs.getInt("1001"), 0) << "a key never set reads as 0";
    // The second argument is what a missing key reads as. It is not stored, as the hasKey check on
    // the next line shows.
    EXPECT_EQ(prefs.getInt("1001", 5), 5);
    EXPECT_FALSE(prefs.hasKey("1001"));
    prefs.setInt("1001", 1);
    prefs.setInt("1001", 1); // no change, nothing stored
    EXPECT_EQ(prefs.getInt("1001"), 1);
    EXPECT_EQ(prefs.storeCount(), 1);
    prefs.deleteKey("1001");
    prefs.deleteKey("1001");
    EXPECT_FALSE(prefs.hasKey("1001"));
    // One store for the set that changed something and one for the delete that did; the repeated
    // set and the repeated delete count nothing.
    EXPECT_EQ(prefs.storeCount(), 2);
}

TEST(Preferences, FileKeepsValuesAcrossRunsAndLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "config/pawhouse/preferences.json";
    {
        // The inner scope ends the first store's life before the second one opens the file, as two
        // runs of the game would. What was set has to be on disk by then.
        FilePreferences first(path);
        EXPECT_TRUE(first.load().empty()) << "no file yet is no problem";
        first.setInt("1001", 1);
        first.setInt("volume", -3);
    }
    FilePreferences second(path);
    EXPECT_TRUE(second.load().empty());
    EXPECT_EQ(second.values(), (std::map<std::string, int>{{"1001", 1}, {"volume", -3}}));
    // A leftover temporary file from the atomic write would show up here as a second name.
    EXPECT_EQ(filesIn(fs::path(path).parent_path()), std::vector<std::string>{"preferences.json"});
}

// Loading repairs the file itself: it keeps the whole entries, moves the broken text to a
// ".corrupt" file beside it and writes a clean file in its place, with no setInt needed.
TEST(Preferences, BrokenFileIsReportedAndReplacedKeepingWhatWasWhole) {
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, int> kept;
        std::string problem; // a piece of the first problem
    };
    const Case cases[] = {
        {"cut short", R"({"1001": 1, "coins": 25)", {{"1001", 1}}, "cut short at byte"},
        {"a bad field",
         R"({"1001": 1, "coins": "lots"})",
         {{"1001", 1}},
         R"(field "coins": expected a whole number)"},
        {"empty", "", {}, "is empty"},
        {"garbage", "\x7f\x45\x4c\x46\x02", {}, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the ".corrupt" file of one cannot satisfy the check of
        // the next.
        TempDir dir;
        const std::string path = dir / "preferences.json";
        writeFile(path, c.text);
        FilePreferences prefs(path);
        std::vector<std::string> problems = prefs.load();
        // At least two messages: what is wrong with the file, and where the broken one was put.
        ASSERT_GE(problems.size(), 2u);
        EXPECT_EQ(problems[0].rfind(path + ": ", 0), 0u) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        EXPECT_TRUE(anyContains(problems, "the broken file is kept as " + path + ".corrupt"));
        EXPECT_EQ(prefs.values(), c.kept);
        EXPECT_EQ(readFile(path + ".corrupt"), c.text) << "the broken file is kept aside";
        PreferencesParse again = parsePreferences(readFile(path), path);
        EXPECT_TRUE(again.problems.empty()) << "replaced by a clean file";
        EXPECT_EQ(again.values, c.kept);
        // A third reading, as the next start of the game: the clean file has nothing left to
        // report.
        FilePreferences next(path);
        EXPECT_TRUE(next.load().empty()) << "reported once, not at every start";
    }
}

TEST(Preferences, AFileThatCannotBeWrittenIsLoggedOnceAndValuesLastTheRun) {
    TempDir dir;
    writeFile(dir / "blocker", "a file where a folder should be");
    const std::string path = dir / "blocker/preferences.json";
    World world;
    auto owned = std::make_unique<FilePreferences>(path);
    // The reference is taken before ownership moves to the world. The object stays where it is, so
    // the reference holds while the world keeps these preferences.
    FilePreferences& prefs = *owned;
    world.setPreferences(std::move(owned));
    // Both sets try to save and both fail, yet one line is logged.
    prefs.setInt("1001", 1);
    prefs.setInt("volume", 2);
    EXPECT_EQ(prefs.getInt("1001"), 1);
    ASSERT_EQ(world.log().lines().size(), 1u);
    EXPECT_NE(world.log().lines()[0].find("Preferences: cannot save \"" + path + "\""),
              std::string::npos);
}

// writeFileAtomically returns "" for success and a message otherwise. The first call creates the
// file, the second replaces it.
TEST(Preferences, AtomicWriteLeavesTheOldFileWhenItCannotFinish) {
    TempDir dir;
    const std::string path = dir / "preferences.json";
    EXPECT_EQ(writeFileAtomically(path, "{\"a\": 1}\n"), "");
    EXPECT_EQ(readFile(path), "{\"a\": 1}\n");
    EXPECT_EQ(writeFileAtomically(path, "{\"a\": 2}\n"), "");
    EXPECT_EQ(readFile(path), "{\"a\": 2}\n");
    // A folder in the way of the rename: the write fails and leaves nothing behind.
    const std::string blocked = dir / "taken";
    // A file cannot be renamed over a directory, so this attempt gets as far as its last step and
    // then fails.
    fs::create_directories(blocked + "/inside");
    EXPECT_NE(writeFileAtomically(blocked, "x"), "");
    EXPECT_TRUE(fs::is_directory(blocked));
    // Whatever temporary name the failed write used would be listed here as a third entry.
    EXPECT_EQ(filesIn(dir.path), (std::vector<std::string>{"preferences.json", "taken"}));
}

// ---- The windowed game's services and the state dump ---------------------------------------

TEST(Services, UserServicesUseTheUserDirectoriesAndReportABrokenFile) {
    TempDir dir;
    const auto env = envOf({{"XDG_CONFIG_HOME", dir / "config"},
                            {"XDG_DATA_HOME", dir / "data"},
                            {"HOME", dir / "home"}});
    // The text stops before the value of "x", so 1001 is the one entry whole enough to keep.
    writeFile(dir / "config/pawhouse/preferences.json", R"({"1001": 1, "x": )");
    World world;
    // The lookup is passed in, so the test's own folders are used and not those of whoever runs
    // it.
    installUserServices(world, env);
    EXPECT_EQ(world.preferences().getInt("1001"), 1);
    EXPECT_TRUE(world.log().contains(dir / "config/pawhouse/preferences.json: cut short"));
    world.analytics().customEvent("SceneChange", {{"SceneIndex", 2}});
    EXPECT_NE(readFile(dir / "data/pawhouse/analytics.jsonl").find("\"SceneChange\""),
              std::string::npos);
    // HOME is set but both XDG variables take precedence, so nothing may even create the home
    // folder.
    EXPECT_FALSE(fs::exists(dir / "home"));
}

TEST(Services, StateDumpListsAnalyticsAndAdRequests) {
    World world;
    world.analytics().customEvent("SceneChange", {{"SceneIndex", 2}});
    world.ads().showInterstitial();
    world.ads().showRewardedVideo({"abc"});
    // No step was played, so all the times are 0.0. Requests without arguments are dumped with an
    // empty list, not without the field.
    Json d = stateDump(world);
    EXPECT_EQ(d["analytics"], Json::parse(R"([{"event": "SceneChange",
                                              "data": {"SceneIndex": 2}, "time": 0.0}])"));
    EXPECT_EQ(d["ads"], Json::parse(R"([{"request": "interstitial", "args": [], "time": 0.0},
                                        {"request": "rewardedVideo", "args": ["abc"],
                                         "time": 0.0}])"));
}
