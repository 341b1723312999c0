// Tap dispatch: which target a fixture's tap reaches (the first set flag of the tap table),
// which target creation looks up (the same table with the scene-change rows before the
// star row), where each row looks (the object, or the object and its parents), and what a
// tap whose target is missing does. Every target class is played by a stand-in named like
// it in a registry of the test's own, so the table is checked row by row whatever classes
// the game has built so far.
#include "core/Animation.h"
#include "core/CoreTypes.h"
#include "core/World.h"
#include "fixtures/ENV_Lamp.h"
#include "input/Tap_Controller.h"
#include "tools/Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace paw;

namespace {

using Row = Tap_Controller::TapRow;
constexpr size_t kRows = Tap_Controller::kRows;

const Row& row(size_t i) {
    return Tap_Controller::table()[i];
}

size_t rowOf(std::string_view flag) {
    for (size_t i = 0; i < kRows; ++i)
        if (flag == row(i).flagName) return i;
    ADD_FAILURE() << "no row " << flag;
    return 0;
}

// The rows whose operation was called, in call order.
std::vector<size_t>& calls() {
    static std::vector<size_t> journal;
    return journal;
}

// Stands in for the target class of row R (and of every later row with the same class):
// named like it, it reflects those rows' operations, each of which notes its row.
template <size_t R> class StandIn : public Behaviour {
  public:
    static inline const char* kTypeName = nullptr;
    const char* typeName() const override { return kTypeName; }
    static void reflect(Reflector<StandIn>& r) { addOps(r, std::make_index_sequence<kRows>{}); }

  private:
    template <size_t... I> static void addOps(Reflector<StandIn>& r, std::index_sequence<I...>) {
        (addOp<I>(r), ...);
    }
    template <size_t I> static void addOp(Reflector<StandIn>& r) {
        if (row(I).operation && std::string_view(row(I).type) == kTypeName)
            r.op(row(I).operation, &StandIn::template hit<I>);
    }
    template <size_t I> void hit() { calls().push_back(I); }
};

// The first row with the same target class as row i.
size_t firstRowOfClass(size_t i) {
    for (size_t j = 0; j < i; ++j)
        if (std::string_view(row(j).type) == row(i).type) return j;
    return i;
}

// Adders of the stand-in for row i, and the registry that knows them all.
struct StandIns {
    TypeRegistry registry;
    std::vector<std::function<void(SceneObject&)>> adders;

    StandIns() {
        registerCoreTypes(registry);
        registry.add<Tap_Controller>();
        make(std::make_index_sequence<kRows>{});
    }
    template <size_t... R> void make(std::index_sequence<R...>) { (makeOne<R>(), ...); }
    template <size_t R> void makeOne() {
        StandIn<R>::kTypeName = row(R).type;
        adders.push_back([](SceneObject& o) { o.add<StandIn<R>>(); });
        if (firstRowOfClass(R) == R) registry.add<StandIn<R>>();
    }
    // Puts the target of row i on the object.
    void addTarget(size_t i, SceneObject& o) const { adders[firstRowOfClass(i)](o); }
};

const StandIns& standIns() {
    static const StandIns s;
    return s;
}

// A fixture on layer 8 with a parent; the targets go on the fixture or on its parent.
struct Fixture {
    World world;
    SceneObject* parent = nullptr;
    SceneObject* object = nullptr;
    Tap_Controller* tap = nullptr;

    // Targets for the rows in onObject go on the fixture, those in onParent on the parent.
    Fixture(std::vector<size_t> flags, std::vector<size_t> onObject,
            std::vector<size_t> onParent = {}) {
        world.setTypes(const_cast<TypeRegistry&>(standIns().registry));
        parent = &world.createObject("Cupboard");
        object = &world.createObject("Handle", parent);
        object->setLayer(8);
        for (size_t i : onParent)
            standIns().addTarget(i, *parent);
        for (size_t i : onObject)
            standIns().addTarget(i, *object);
        tap = &object->add<Tap_Controller>();
        for (size_t i : flags)
            tap->*row(i).flag = true;
        world.activate(*parent);
        calls().clear();
    }
    size_t missingLines() const {
        size_t n = 0;
        for (const std::string& l : world.log().lines())
            n += l.find("Tap_Controller on \"Cupboard/Handle\"") != std::string::npos;
        return n;
    }
};

} // namespace

TEST(TapController, EveryRowCallsItsTargetOperation) {
    for (size_t i = 0; i < kRows; ++i) {
        SCOPED_TRACE(row(i).flagName);
        Fixture f({i}, {i});
        EXPECT_EQ((f.tap->*row(i).target).get(), f.object) << "target looked up on creation";
        f.tap->OnTap();
        if (row(i).operation) {
            EXPECT_EQ(calls(), std::vector<size_t>{i});
        } else {
            EXPECT_TRUE(calls().empty()) << "a \"nothing\" row consumes the tap";
        }
        EXPECT_EQ(f.missingLines(), 0u);
        EXPECT_EQ(f.tap->tapCount, 1);
    }
}

TEST(TapController, FirstSetFlagInTableOrderDecides) {
    struct Case {
        const char* name;
        std::vector<const char*> flags;  // set on the fixture
        std::vector<const char*> called; // operations' rows, by flag
        bool missing = false;            // the deciding row's target was never looked up
    };
    const Case cases[] = {
        {.name = "one flag", .flags = {"triggerDoor"}, .called = {"triggerDoor"}},
        {.name = "two flags: the earlier row acts",
         .flags = {"triggerDoor", "triggerLamp"},
         .called = {"triggerLamp"}},
        {.name = "staircase and elevator share the target; the staircase row comes first",
         .flags = {"triggerElevator", "triggerStaircaseButton"},
         .called = {"triggerStaircaseButton"}},
        {.name = "a nothing row before an acting one consumes the tap",
         .flags = {"triggerToiletPaper", "triggerOpenBag"},
         .called = {}},
        {.name = "serving dish before the staircase",
         .flags = {"triggerStaircaseButton", "triggerXmasServingDish"},
         .called = {"triggerXmasServingDish"}},
        // Creation looks for the elevator's target before the star's, the tap tests the
        // star first: the star's target was never looked up.
        {.name = "star and elevator: the star decides, its target was not looked up",
         .flags = {"triggerElevator", "triggerStarCollection"},
         .called = {},
         .missing = true},
        {.name = "star and staircase: the staircase comes first both ways",
         .flags = {"triggerStarCollection", "triggerStaircaseButton"},
         .called = {"triggerStaircaseButton"}},
        {.name = "no flag: nothing", .flags = {}, .called = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> flags, expected;
        for (const char* f : c.flags)
            flags.push_back(rowOf(f));
        for (const char* f : c.called)
            expected.push_back(rowOf(f));
        Fixture fixture(flags, flags); // every set row has its target on the object
        fixture.tap->OnTap();
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(fixture.missingLines(), c.missing ? 1u : 0u);
    }
}

TEST(TapController, CreationLooksUpOnlyTheFirstSetFlagInCreationOrder) {
    struct Case {
        const char* name;
        std::vector<const char*> flags;
        const char* lookedUp; // the one target field filled
    };
    const Case cases[] = {
        {"table order before the scene-change rows",
         {"triggerRadio", "triggerLamp"},
         "triggerLamp"},
        {"elevator before star", {"triggerStarCollection", "triggerElevator"}, "triggerElevator"},
        {"staircase before star",
         {"triggerStarCollection", "triggerStaircaseButton"},
         "triggerStaircaseButton"},
        {"serving dish before the staircase",
         {"triggerStaircaseButton", "triggerXmasServingDish"},
         "triggerXmasServingDish"},
        {"star before the cash machine",
         {"triggerATM", "triggerStarCollection"},
         "triggerStarCollection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> flags;
        for (const char* f : c.flags)
            flags.push_back(rowOf(f));
        Fixture fixture(flags, flags);
        for (size_t i : flags) {
            bool filled = (fixture.tap->*row(i).target).get() != nullptr;
            bool shares = row(i).target == row(rowOf(c.lookedUp)).target;
            EXPECT_EQ(filled, shares) << row(i).targetName;
        }
    }
}

TEST(TapController, RowsLookOnTheObjectOrAlsoOnItsParents) {
    struct Case {
        const char* flag;
        bool parentCounts;
    };
    const Case cases[] = {
        {"triggerDoor", true},        {"triggerDoubleDoor", true}, {"triggerBathtub", true},
        {"triggerToiletPaper", true}, {"triggerOpenBag", true},    {"triggerLamp", false},
        {"triggerWindow", false},     {"triggerElevator", false},  {"triggerStarCollection", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        size_t i = rowOf(c.flag);
        Fixture f({i}, {}, {i}); // the target sits on the parent only
        EXPECT_EQ((f.tap->*row(i).target).get(), c.parentCounts ? f.parent : nullptr);
        f.tap->OnTap();
        f.tap->OnTap();
        bool acts = c.parentCounts && row(i).operation;
        EXPECT_EQ(calls().size(), acts ? 2u : 0u);
        EXPECT_EQ(f.missingLines(), c.parentCounts ? 0u : 1u) << "logged once, not per tap";
        EXPECT_EQ(f.tap->tapCount, 2);
    }
}

TEST(TapController, TargetMissingIsLoggedOnceAndTheTapIgnored) {
    struct Case {
        const char* name;
        bool targetMade, targetDestroyed;
        size_t calls, lines;
    };
    const Case cases[] = {
        {"target present", true, false, 3, 0},
        {"target never made", false, false, 0, 1},
        {"target destroyed after creation", true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t door = rowOf("triggerDoor");
        Fixture f({door}, {}, c.targetMade ? std::vector<size_t>{door} : std::vector<size_t>{});
        if (c.targetDestroyed) {
            // The door's parent goes; the handle is re-parented first so the fixture stays.
            f.object->setParent(nullptr);
            f.world.destroy(*f.parent);
            f.world.step(1.0f / 60);
        }
        for (int i = 0; i < 3; ++i)
            f.tap->OnTap();
        EXPECT_EQ(calls().size(), c.calls);
        size_t lines = 0;
        for (const std::string& l : f.world.log().lines())
            lines += l.find("triggerDoor is set but myDoor has no ENV_Door; the tap is ignored") !=
                     std::string::npos;
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(f.world.log().lines().size(), c.lines) << "nothing else is logged";
    }
}

TEST(TapController, LampFlipsWithEachTap) {
    registerAllTypes();
    World world;
    SceneObject& lamp = world.createObject("Lamp");
    lamp.setLayer(8);
    ENV_Lamp& env = lamp.add<ENV_Lamp>();
    Tap_Controller& tap = lamp.add<Tap_Controller>();
    tap.triggerLamp = true;
    world.activate(lamp);
    const bool expected[] = {true, false, true};
    for (bool on : expected) {
        tap.OnTap();
        EXPECT_EQ(env.lampOn, on);
    }
    EXPECT_TRUE(world.log().lines().empty());
}
