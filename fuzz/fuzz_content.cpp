// Fuzzes one content file of fuzz/content (PAWHOUSE_FUZZ_FILE: the scene, a template, the
// house file or the list of houses), in process: the input is handed to the loader as the
// text of that file (the list of houses, read from disk, is written to a private copy).
//   scene     one pack, opened once, loads the input as its scene into a new world; the
//             templates the scene uses stay read between inputs
//   template  the same pack makes a copy of the input template into a new world
//   house     a new pack opens the input as house.json, then loads each scene file of its
//             build list once, each into a new world with the house's settings
//   houses    a new pack opens the first house the input lists
// Bad content must get one clear error naming its file; content the loader accepts must
// give a world that keeps the runtime's rules (finite poses, live links, sequences on live
// objects) for a few frames.
#include "core/Content.h"
#include "fuzz/FuzzSupport.h"
#include "tools/Invariants.h"
#include "tools/Session.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

const std::string kHouse = "small";
const std::string kHouseDir = "houses/" + kHouse + "/";
const std::string kFile = PAWHOUSE_FUZZ_FILE;
constexpr int kFrames = 3;
// The fuzz house has one scene file: an input listing it again under other indexes would
// only build the same scene again, so each file a house lists is loaded once, the first
// few files at most (another spelling of the same file builds it once more).
constexpr size_t kSceneFilesPerHouse = 3;

// What a load that failed reports: the file it names lies in the house, and a message follows.
void expectNamed(const std::string& error) {
    if (error.rfind(kHouseDir, 0) != 0 || error.find(": ") == std::string::npos ||
        error.back() == ' ')
        paw::fuzz::fail("an error not naming the file: " + error);
}

std::unique_ptr<paw::World> newWorld(paw::ContentPack& pack) {
    auto w = std::make_unique<paw::World>();
    w->setSceneSource(&pack);
    pack.applySettings(*w);
    return w;
}

void playFrames(paw::World& w) {
    paw::Invariants rules(paw::Invariants::Rules::Runtime);
    for (int frame = 0; frame < kFrames; ++frame) {
        w.step(1.0f / 60.0f);
        if (std::string broken = paw::firstBroken(rules.check(w)); !broken.empty())
            paw::fuzz::fail("accepted content breaks a rule: " + broken);
    }
}

// Loads a scene as play does and runs a few frames.
void loadAndPlay(paw::ContentPack& pack, int index) {
    auto w = newWorld(pack);
    if (auto e = w->loadSceneNow(index)) return expectNamed(*e);
    playFrames(*w);
}

// The fuzz house, opened once, its scene loaded once so that its templates are read.
paw::ContentPack& sharedPack() {
    static paw::ContentPack* pack = [] {
        paw::registerAllTypes();
        auto* p = new paw::ContentPack;
        if (auto e = paw::ContentPack::open(PAWHOUSE_FUZZ_CONTENT, kHouse, *p))
            paw::fuzz::fail("the fuzz house does not open: " + e->text());
        for (int index : p->sceneIndexes())
            if (auto e = newWorld(*p)->loadSceneNow(index))
                paw::fuzz::fail("the fuzz house does not load: " + *e);
        return p;
    }();
    return *pack;
}

int sceneIndexOf(paw::ContentPack& pack, const std::string& file) {
    for (int index : pack.sceneIndexes())
        if (pack.sceneFile(index) == file) return index;
    paw::fuzz::fail(file + " is no scene of the fuzz house");
}

void fuzzScene(const std::string& text) {
    paw::ContentPack& pack = sharedPack();
    static const int index = sceneIndexOf(pack, kFile);
    pack.setFileText(kFile, text);
    loadAndPlay(pack, index);
}

void fuzzTemplate(const std::string& text) {
    paw::ContentPack& pack = sharedPack();
    static const std::string name =
        kFile.substr(kHouseDir.size() + 10, kFile.size() - kHouseDir.size() - 15);
    pack.setFileText(kFile, text);
    auto w = newWorld(pack);
    if (!pack.instantiateTemplate(*w, name)) {
        const std::string prefix = "Cannot create a copy of template \"" + name + "\": ";
        const auto& lines = w->log().lines();
        if (lines.empty() || lines.back().rfind(prefix, 0) != 0)
            paw::fuzz::fail("template \"" + name + "\" failed without its message");
        return expectNamed(lines.back().substr(prefix.size()));
    }
    playFrames(*w);
}

void fuzzHouse(const std::string& text) {
    paw::registerAllTypes();
    paw::ContentPack pack;
    pack.setFileText(kFile, text);
    if (auto e = paw::ContentPack::open(PAWHOUSE_FUZZ_CONTENT, kHouse, pack))
        return expectNamed(e->text());
    std::set<std::string> files;
    for (int index : pack.sceneIndexes())
        if (files.size() < kSceneFilesPerHouse && files.insert(pack.sceneFile(index)).second)
            loadAndPlay(pack, index);
}

// The list of houses is read from the content folder itself, so the input is written into
// a private copy of the fuzz content; the house the list names first is opened (and no
// scene loaded: fuzz_house does that). An error names the list or the house file it led to.
void fuzzHouseList(const uint8_t* data, size_t size) {
    paw::fuzz::writeInput(kFile, data, size);
    paw::ContentPack pack;
    if (auto e = paw::ContentPack::open(paw::fuzz::workContent(), "", pack)) {
        const std::string text = e->text();
        if (text.rfind(kFile + ": ", 0) != 0 && text.rfind("houses/", 0) != 0)
            paw::fuzz::fail("an error not naming the file: " + text);
        return;
    }
    if (pack.houseName() != kHouse)
        paw::fuzz::fail("opened house \"" + pack.houseName() + "\", which is not in the folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (kFile == "houses.json") {
        fuzzHouseList(data, size);
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (kFile == kHouseDir + "house.json")
        fuzzHouse(text);
    else if (kFile.rfind(kHouseDir + "templates/", 0) == 0)
        fuzzTemplate(text);
    else
        fuzzScene(text);
    return 0;
}
