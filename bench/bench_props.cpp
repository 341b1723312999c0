// The cost of items: one landing with N items listening to the order event, and one logic
// frame of a busy house (dolls and real items resting, ten fingers dragging) at 1x, 5x
// and 25x its size.
//
// The house is the shipped first scene plus items copied from the shipped "block"
// template and cats from the "cat" template, resting on three long floors laid out beyond
// the house, one unit apart, so their number grows while their density stays that of a
// real floor. Every added item is kept by the prop keeper, as an item lifted in play is.
// Read the ratios between sizes, not the absolute times.
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_FloorCollider.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "tools/Session.h"
#include "world/PERSIST_PROPS.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace paw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kFloorY[] = {-5.6f, -1.1f, 3.4f};
constexpr float kFloorsStartX = 100;

struct PropBenchHouse {
    Session session;
    std::vector<Prop_Controller*> props;

    // Opens scene 1 and lays `items` resting blocks and `dolls` resting cats on three
    // floors beyond the house.
    bool open(int items, int dolls, benchmark::State& state) {
        if (auto error = session.open({})) {
            state.SkipWithError(error->c_str());
            return false;
        }
        World& w = session.world();
        const int perFloor = (items + dolls + 2) / 3 + 1;
        const float length = static_cast<float>(perFloor) * 1.5f + 4;
        for (int level = 1; level <= 3; ++level) {
            SceneObject& floor = w.createObject("Bench floor " + std::to_string(level));
            floor.setLayer(10);
            floor.setPosition({kFloorsStartX + length / 2, kFloorY[level - 1], 0});
            auto& box = floor.add<BoxCollider2D>();
            box.isTrigger = true;
            box.size = {length, 0.6f};
            box.offset = {0, -0.2f};
            floor.add<ENV_FloorCollider>().floorColliderLevel = level;
            w.activate(floor);
        }
        PERSIST_PROPS* keeper = PERSIST_PROPS::instance;
        if (!keeper) {
            state.SkipWithError("no prop keeper in the scene");
            return false;
        }
        for (int i = 0; i < items; ++i) {
            SceneObject* block = w.instantiate("block");
            if (!block) {
                state.SkipWithError("no block template");
                return false;
            }
            const float x = kFloorsStartX + 2 + static_cast<float>(i / 3) * 1.5f;
            block->setPosition({x, kFloorY[i % 3] + 0.28f, 0});
            keeper->keepProp(*block);
            props.push_back(block->get<Prop_Controller>());
        }
        for (int i = 0; i < dolls; ++i) {
            SceneObject* cat = w.instantiate("cat");
            const float x = kFloorsStartX + 2.75f + static_cast<float>(i / 3) * 1.5f;
            cat->setPosition({x, kFloorY[i % 3] + 0.9f, 0});
        }
        step({}, 10); // everything lands
        return true;
    }

    void step(std::vector<Touch> touches, int frames = 1) {
        for (int i = 0; i < frames; ++i)
            session.step(kFrame, touches);
    }
    World& world() { return session.world(); }
};

} // namespace

// One landing: an item whose foot stands in a floor settles (draw band, depth, front
// order) and raises the order event that every other enabled item answers by stepping
// back one order.
static void BM_PropLanding(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PropBenchHouse house;
    if (!house.open(n, 0, state)) return;
    Prop_Controller& lander = *house.props.front();
    if (!lander.collidingWithFloor) {
        state.SkipWithError("the item did not land");
        return;
    }
    for (auto _ : state) {
        lander.SetFloorLayer(ENV_FloorCollider::FloorCollidesWith::Both);
        benchmark::DoNotOptimize(lander.myOrderInLayer);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_PropLanding)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// One logic frame of a busy house: 40 x k dolls and 1,000 x k items resting on their
// floors while ten fingers drag five cats and five items back and forth over the house.
static void BM_BusyHouseFrame(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    PropBenchHouse house;
    if (!house.open(1000 * k, 40 * k - 10, state)) return; // ten more cats are carried
    World& w = house.world();
    std::vector<Vec2> grips;
    for (int f = 0; f < 10; ++f) {
        const bool doll = f % 2 == 0;
        SceneObject* held = w.instantiate(doll ? "cat" : "block");
        const Vec2 at{-9 + static_cast<float>(f) * 2, 1.5f};
        held->setPosition({at.x, at.y, 0});
        if (!doll) PERSIST_PROPS::instance->keepProp(*held);
        Vec3 s = w.worldToScreen({at.x, at.y, 0});
        grips.push_back({s.x, s.y});
    }
    std::vector<Touch> touches;
    for (int f = 0; f < 10; ++f)
        touches.push_back({f, TouchPhase::Began, grips[f]});
    house.step(touches);
    int frame = 0;
    for (auto _ : state) {
        const float sway = static_cast<float>(frame++ % 60 - 30); // pixels, back and forth
        for (int f = 0; f < 10; ++f)
            touches[f] = {f, TouchPhase::Moved, {grips[f].x + sway, grips[f].y}};
        w.setTouches(touches);
        w.step(kFrame);
    }
    state.SetComplexityN(1040 * k);
    state.counters["items"] = 1000 * k;
    state.counters["dolls"] = 40 * k;
}
BENCHMARK(BM_BusyHouseFrame)->Arg(1)->Arg(5)->Arg(25)->Unit(benchmark::kMicrosecond);

// One logic frame with 40 cats resting and 100 items on the floors, against the same frame
// where each cat holds an item in a paw and ten toy boxes hold ten items each (arg 1).
static void BM_HeldAndContainedFrame(benchmark::State& state) {
    const bool held = state.range(0) != 0;
    PropBenchHouse house;
    if (!house.open(100, 40, state)) return;
    World& w = house.world();
    if (held) {
        int next = 0;
        for (SceneObject* o : w.objects()) {
            auto* doll = o->get<Doll_Controller>();
            if (!doll || next >= 40) continue;
            if (doll->object().position().x < kFloorsStartX) continue;
            if (SceneObject* arm = doll->myLeftArm.get())
                house.props[static_cast<size_t>(next++)]->ChildPropToPaw(arm);
        }
        for (int b = 0; b < 10; ++b) {
            SceneObject* box = w.instantiate("toy_box");
            box->setPosition(
                {kFloorsStartX - 40 + static_cast<float>(b) * 2, kFloorY[0] + 0.45f, 0});
            PERSIST_PROPS::instance->keepProp(*box);
            auto* c = box->getInChildren<Prop_Container>();
            for (int i = 0; i < 10; ++i)
                c->AddProp(w.instantiate("block"));
        }
        house.step({}, 10);
    }
    for (auto _ : state)
        w.step(kFrame);
    state.counters["held"] = held ? 40 : 0;
    state.counters["contained"] = held ? 100 : 0;
}
BENCHMARK(BM_HeldAndContainedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
