// Fuzzes the runner's scripts deeply: the input is a script, played by `pawhouse --headless` on the
// fuzz house with a state dump. A bad line must stop the run with exit code 2 before it
// plays; a script that reads must play (exit 0, or 2 for a command that names nothing) and
// leave a dump that reads back as JSON with finite positions. Scripts that ask for more
// frames than a fuzzer's run can afford are read and checked only.
#include "fuzz/FuzzSupport.h"
#include "tools/Runner.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr double kMaxFrames = 1200;

// Frames the lines ask for, as far as a quick reading tells; a huge number when unsure.
double framesAskedFor(const std::string& script, bool& allRead) {
    std::istringstream in(script);
    std::string line;
    double frames = 0;
    allRead = true;
    while (std::getline(in, line)) {
        if (!paw::ScriptPlayback::check(line).empty()) allRead = false;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string verb, arg;
        words >> verb >> arg;
        double n = std::strtod(arg.c_str(), nullptr);
        if (verb == "wait") frames += n * 60;
        if (verb == "frames") frames += n;
        if (!std::isfinite(frames)) frames = 1e30;
    }
    return frames;
}

void checkDump(const std::string& path) {
    std::ifstream in(path);
    paw::Json dump;
    try {
        dump = paw::Json::parse(in);
    } catch (const std::exception& e) {
        paw::fuzz::fail(std::string("the state dump does not read back: ") + e.what());
    }
    for (const paw::Json& o : dump["objects"])
        for (const paw::Json& v : o["position"])
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                paw::fuzz::fail("a position in the dump is not finite: " + o["path"].dump());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = paw::fuzz::workContent();
    paw::fuzz::writeInput("input.script", data, size);
    bool allRead = false;
    double frames = framesAskedFor(std::string(reinterpret_cast<const char*>(data), size), allRead);
    if (allRead && frames > kMaxFrames) return 0;
    paw::RunOptions options;
    options.session.contentDir = dir;
    options.script = dir + "/input.script";
    options.dumpState = dir + "/dump.json";
    std::filesystem::remove(options.dumpState);
    std::ostringstream err;
    int rc = paw::runHeadless(options, {}, err);
    if (!allRead && rc != 2)
        paw::fuzz::fail("a bad line did not stop the run: exit " + std::to_string(rc));
    if (rc == 2 && err.str().empty()) paw::fuzz::fail("exit 2 without a message");
    if (rc != 0 && rc != 2) paw::fuzz::fail("exit " + std::to_string(rc) + ": " + err.str());
    if (rc == 0) checkDump(options.dumpState);
    return 0;
}
