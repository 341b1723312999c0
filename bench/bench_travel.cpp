// Scene changes: the doll keeper's placement pass over growing numbers of kept dolls (empty
// scenes, so the pass and the load's own work are all that is measured); a load with 40 kept
// dolls and a growing number of kept items, every keeper's pass included, in empty scenes
// (no content read) and in the shipped house (its scene and bundle read and built from their
// files on every load); a move between the two floors of the shipped house; and a load of
// each of its scenes.
#include "core/CoreTypes.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "props/Prop_Controller.h"
#include "tools/Session.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "world/Doll_Persistence.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_PROPS.h"

#include <benchmark/benchmark.h>

#include <string>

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

// Kept dolls, half of them living on each floor, under a kept doll keeper.
void addKeptDolls(World& world, int count) {
    SceneObject& keeper = world.createObject("PERSIST_DOLLS");
    auto& keep = keeper.add<PERSIST_DOLLS>();
    SceneObject& tab = world.createObject("Tab (1)", &keeper);
    tab.add<UI_CharacterDrawer_Tab>();
    for (int i = 0; i < count; ++i) {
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
}

// Kept items under a kept prop keeper, half of them living on each floor.
void addKeptProps(World& world, int count) {
    SceneObject& keeper = world.createObject("PERSIST_PROPS");
    keeper.add<PERSIST_PROPS>();
    for (int i = 0; i < count; ++i) {
        SceneObject& prop = world.createObject("Item " + std::to_string(i), &keeper);
        prop.setLayer(17);
        prop.setPosition({float(i % 100), -5.0f + float(i / 100) * 0.01f, 0});
        prop.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        prop.add<BoxCollider2D>().size = {0.5f, 0.5f};
        prop.add<SortingGroup>().setSortingLayerName("Floor01");
        prop.add<Prop_Controller>().propIsOnLevel = 1 + i % 2;
    }
    world.activate(keeper);
}

} // namespace

// Half the dolls live on each floor: every load stows one half and takes the other out.
static void BM_KeeperPlacesKeptDolls(benchmark::State& state) {
    registerAllTypes();
    EmptyScenes scenes;
    World world;
    world.sortingLayers().setLayers({"Default", "Floor01", "Floor02", "CharacterDrawer"});
    world.setSceneSource(&scenes);
    addKeptDolls(world, static_cast<int>(state.range(0)));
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

// Opens the shipped house with seed 1 in `session`; false (the benchmark skipped) when it
// does not open.
static bool openShippedHouse(Session& session, benchmark::State& state) {
    Session::Options options;
    options.seed = 1;
    if (!session.open(options)) return true;
    state.SkipWithError("content did not open");
    return false;
}

// Downstairs to upstairs and back in the shipped house: each iteration is one load.
static void BM_ShippedHouseFloorChange(benchmark::State& state) {
    Session session;
    if (!openShippedHouse(session, state)) return;
    int next = 2;
    for (auto _ : state) {
        auto err = session.world().loadSceneNow(next);
        benchmark::DoNotOptimize(err);
        next = 3 - next;
    }
}
BENCHMARK(BM_ShippedHouseFloorChange)->Unit(benchmark::kMillisecond);

// Each scene of the shipped house loaded again and again in a session that has played a
// frame (the kept bundle alive, so each area scene's own copy of it is a duplicate): the
// scene read, expanded and built, the old one removed, the new one created.
static void BM_ShippedSceneLoad(benchmark::State& state) {
    Session session;
    if (!openShippedHouse(session, state)) return;
    session.step(1.0f / 60, {});
    const int index = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto err = session.world().loadSceneNow(index);
        if (err) state.SkipWithError(err->c_str());
    }
    state.counters["objects"] = static_cast<double>(session.world().objectCount());
}
BENCHMARK(BM_ShippedSceneLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// 40 kept dolls and range(0) kept items, loads alternating between the floors: each load
// stows half the dolls, takes the other half out, hides half the items and shows the rest.
// The scenes are empty, so no content is read: the keepers' passes and the load's own work.
static void BM_KeptDollsAndItemsLoad(benchmark::State& state) {
    registerAllTypes();
    EmptyScenes scenes;
    World world;
    world.sortingLayers().setLayers({"Default", "Floor01", "Floor02", "CharacterDrawer"});
    world.setSceneSource(&scenes);
    addKeptDolls(world, 40);
    addKeptProps(world, static_cast<int>(state.range(0)));
    world.step(1.0f / 60);
    int next = 1;
    for (auto _ : state) {
        auto err = world.loadSceneNow(next);
        benchmark::DoNotOptimize(err);
        next = 3 - next;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeptDollsAndItemsLoad)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// The shipped house grown to 40 kept dolls and range(0) kept items (copies of its own doll
// and ball templates), loads alternating between its two floors: reading and building each
// scene and its copy of the kept bundle from the files, and every keeper's pass.
static void BM_ShippedHouseKeptLoad(benchmark::State& state) {
    Session session;
    if (!openShippedHouse(session, state)) return;
    World& w = session.world();
    PERSIST_DOLLS& dolls = *PERSIST_DOLLS::instance;
    SceneObject* slot = w.find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Slot 1");
    SceneObject* tab = w.find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Tab (4)");
    while (dolls.allDolls.size() < 40) {
        SceneObject* doll = session.content().instantiateTemplate(w, "cat");
        if (!doll) break;
        doll->setParent(&dolls.object());
        doll->setPosition({float(dolls.allDolls.size()), -4.65f, 0});
        auto* d = doll->get<Doll_Controller>();
        d->dollID = static_cast<int>(dolls.allDolls.size());
        d->currentLevel = 1 + d->dollID % 2;
        d->myCharacterDrawerSlot.reset(slot);
        d->myCharacterDrawerTab.reset(tab);
        dolls.allDolls.emplace_back(doll);
        w.activate(*doll);
    }
    PERSIST_PROPS& props = *PERSIST_PROPS::instance;
    for (int i = static_cast<int>(props.allProps.size()); i < state.range(0); ++i) {
        SceneObject* ball = session.content().instantiateTemplate(w, "ball");
        if (!ball) break;
        ball->setPosition({float(i % 90 - 20), -5.25f, 0});
        props.keepProp(*ball);
        ball->get<Prop_Controller>()->propIsOnLevel = 1 + i % 2;
        w.activate(*ball);
    }
    session.step(1.0f / 60, {});
    int next = 2;
    for (auto _ : state) {
        auto err = w.loadSceneNow(next);
        benchmark::DoNotOptimize(err);
        next = 3 - next;
    }
    state.counters["dolls"] = static_cast<double>(dolls.allDolls.size());
    state.counters["items"] = static_cast<double>(props.allProps.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ShippedHouseKeptLoad)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
