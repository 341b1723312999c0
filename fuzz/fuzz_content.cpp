// Fuzzes one content file (PAWHOUSE_FUZZ_FILE: the scene, a template or the house file of
// fuzz/content). The input replaces that file; the house is opened, every scene loaded and
// played for a few frames, and every template made. Bad content must get one clear error
// naming the file; content the loader accepts must give a world that keeps the runtime's
// rules (finite poses, live links, sequences on live objects).
#include "core/Content.h"
#include "fuzz/FuzzSupport.h"
#include "tools/Invariants.h"
#include "tools/Session.h"

#include <cstdint>

namespace {

void expectNamed(const paw::ContentError& e) {
    if (e.file.empty() || e.message.empty())
        paw::fuzz::fail("an error without a file: " + e.text());
}

// Loads a scene as play does and runs a few frames under the runtime's rules.
void playScene(paw::ContentPack& pack, int index) {
    paw::World w;
    w.setSceneSource(&pack);
    pack.applySettings(w);
    if (auto e = w.loadSceneNow(index)) {
        if (e->empty()) paw::fuzz::fail("a scene load failed without a message");
        return;
    }
    paw::Invariants rules(paw::Invariants::Rules::Runtime);
    for (int frame = 0; frame < 3; ++frame) {
        w.step(1.0f / 60.0f);
        if (std::string broken = paw::firstBroken(rules.check(w)); !broken.empty())
            paw::fuzz::fail("accepted content breaks a rule: " + broken);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    paw::registerAllTypes();
    const std::string& dir = paw::fuzz::workContent();
    paw::fuzz::writeInput(PAWHOUSE_FUZZ_FILE, data, size);
    paw::ContentPack pack;
    if (auto e = paw::ContentPack::open(dir, "small", pack)) {
        expectNamed(*e);
        return 0;
    }
    for (int index : pack.sceneIndexes()) {
        paw::World w;
        w.setSceneSource(&pack);
        pack.applySettings(w);
        if (auto e = pack.build(w, index))
            expectNamed(*e);
        else
            playScene(pack, index);
    }
    std::optional<paw::ContentError> listError;
    std::vector<std::string> templates = pack.templateNames(listError);
    if (listError) expectNamed(*listError);
    for (const std::string& t : templates) {
        paw::World w;
        w.setSceneSource(&pack);
        pack.applySettings(w);
        if (!pack.instantiateTemplate(w, t) && w.log().lines().empty())
            paw::fuzz::fail("template \"" + t + "\" failed without a message");
    }
    return 0;
}
