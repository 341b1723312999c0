// Scene changes: the doll keeper's placement pass over growing numbers of kept dolls (empty
// scenes, so the pass and the load's own work are all that is measured), and a move between
// the two floors of the shipped house (building the scene from its content included).
#include "core/CoreTypes.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "tools/Session.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "world/Doll_Persistence.h"
#include "world/PERSIST_DOLLS.h"

#include <benchmark/benchmark.h>

using namespace paw;

namespace {

class EmptyScenes : public SceneSource {
  public:
    int sceneCount() const override { return 3; }
    std::string sceneName(int index) const override {
        return index >= 0 && index <= 2 ? "Scene " + std::to_string(index) : std::string{};
    }
    int sceneIndex(const std::string&) const override { return -1; }
    std::optional<std::string> buildScene(World&, int) override { return std::nullopt; }
    SceneObject* instantiateTemplate(World&, const std::string&) override { return nullptr; }
    std::string houseName() const override { return "empty"; }
};

} // namespace

// Half the dolls live on each floor: every load stows one half and takes the other out.
static void BM_KeeperPlacesKeptDolls(benchmark::State& state) {
    registerAllTypes();
    EmptyScenes scenes;
    World world;
    world.sortingLayers().setLayers({"Default", "Floor01", "Floor02", "CharacterDrawer"});
    world.setSceneSource(&scenes);
    SceneObject& keeper = world.createObject("PERSIST_DOLLS");
    auto& keep = keeper.add<PERSIST_DOLLS>();
    SceneObject& tab = world.createObject("Tab (1)", &keeper);
    tab.add<UI_CharacterDrawer_Tab>();
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& slot = world.createObject("Slot", &keeper);
        slot.add<UI_CharacterDrawer_Slot>();
        SceneObject& doll = world.createObject("Doll", &keeper);
        doll.setPosition({float(i), 0, 0});
        doll.add<Rigidbody2D>();
        doll.add<SortingGroup>().setSortingLayerName("Floor01");
        doll.add<Doll_Persistence>();
        auto& d = doll.add<Doll_Controller>();
        d.dollID = i;
        d.currentLevel = 1 + i % 2;
        d.myCharacterDrawerSlot.reset(&slot);
        d.myCharacterDrawerTab.reset(&tab);
        d.myRigidbody2D.reset(doll.get<Rigidbody2D>());
        keep.allDolls.emplace_back(&doll);
    }
    world.activate(keeper);
    world.step(1.0f / 60);
    int next = 1;
    for (auto _ : state) {
        auto err = world.loadSceneNow(next);
        benchmark::DoNotOptimize(err);
        next = 3 - next;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeeperPlacesKeptDolls)->Arg(10)->Arg(40)->Arg(160)->Arg(640)->Complexity();

// Downstairs to upstairs and back in the shipped house: each iteration is one load.
static void BM_ShippedHouseFloorChange(benchmark::State& state) {
    Session session;
    Session::Options options;
    options.seed = 1;
    if (session.open(options)) {
        state.SkipWithError("content did not open");
        return;
    }
    int next = 2;
    for (auto _ : state) {
        auto err = session.world().loadSceneNow(next);
        benchmark::DoNotOptimize(err);
        next = 3 - next;
    }
}
BENCHMARK(BM_ShippedHouseFloorChange)->Unit(benchmark::kMillisecond);
