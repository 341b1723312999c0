// Travel between scenes: where the doll keeper and the per-doll keepers put each doll after a
// load (by the loaded scene, the doll's level, the drawer and the staircase), the staircase
// carry-over, the bed table's look-ups, and the scene-change buttons (curtain, sound pause,
// report, advertisement, one move at a time) and the elevator.
#include "core/Advertising.h"
#include "core/Analytics.h"
#include "core/Animation.h"
#include "core/CoreTypes.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_Elevator.h"
#include "fixtures/ENV_FloorCollider.h"
#include "input/Tap_Controller.h"
#include "tools/Session.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_SceneChange.h"
#include "ui/UI_SceneChange_School.h"
#include "world/Doll_Persistence.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_Doll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using namespace paw;

namespace {

// Waits in these tests are counted in steps of this length, so half a second is about 30 steps.
constexpr float kFrame = 1.0f / 60.0f;

// Scenes 0 to 4, each empty unless a case fills it.
class EmptyScenes : public SceneSource {
  public:
    // Looked up each time a scene is built, so a case may add or change an entry after the world
    // exists, as long as it does so before the load. The functions often capture the fixture or
    // locals by reference, so those must still be alive when the scene is built.
    std::map<int, std::function<void(World&)>> fill;
    int sceneCount() const override { return 5; }
    std::string sceneName(int index) const override {
        return index >= 0 && index <= 4 ? "Scene " + std::to_string(index) : std::string{};
    }
    // No name is known here, so scenes in these tests can be reached by number only.
    int sceneIndex(const std::string&) const override { return -1; }
    // An index without an entry still loads and gives an empty scene. The lookup uses find because
    // operator[] would insert an empty std::function, and calling that throws. The empty result
    // means success, which is what Travel::load asserts.
    std::optional<std::string> buildScene(World& world, int index) override {
        if (auto it = fill.find(index); it != fill.end()) it->second(world);
        return std::nullopt;
    }
    SceneObject* instantiateTemplate(World&, const std::string&) override { return nullptr; }
    std::string houseName() const override { return "empty"; }
};

// A kept registry with a curtain and a reward meter, a kept doll keeper with two dolls and
// a drawer slot for each, in empty scenes.
struct Travel {
    // Declared before world on purpose: the world is given a pointer to this source, and members
    // are destroyed in reverse order, so the source outlives the world that points to it.
    EmptyScenes scenes;
    World world;
    // The raw pointers below are borrowed; the objects are created in the world.
    SceneObject* keeper = nullptr;
    SceneObject* curtain = nullptr;
    UI_Reward_Meter* meter = nullptr;
    Doll_Controller* dolls[2] = {};

    // With perDollKeepers the dolls carry the per-doll keepers PERSIST_Doll_01 and
    // PERSIST_Doll_02 instead of a Doll_Persistence (the doll keeper then passes them over).
    explicit Travel(bool perDollKeepers = false) {
        registerAllTypes();
        // The layer list is set before the first SortingGroup names its layer further down. The
        // names the cases compare, Floor02, Floor03 and CharacterDrawer, have to be among them.
        world.sortingLayers().setLayers({"Default", "HiddenDoll", "Staircase01", "Staircase02",
                                         "Staircase03", "Floor01", "Floor02", "Floor03",
                                         "CharacterDrawer", "Selected"});
        world.setSceneSource(&scenes);
        SceneObject& reg = world.createObject("PERSISTENCE");
        auto& registry = reg.add<PERSISTENCE>();
        curtain = &world.createObject("Loading Curtain", &reg);
        // The curtain starts hidden, so a case that finds it active after a press knows that the
        // press raised it.
        curtain->setActive(false);
        meter = &world.createObject("Reward Meter", &reg).add<UI_Reward_Meter>();
        registry.LoadingCurtain.reset(curtain);
        registry.myRewardMeter.reset(meter);
        // The references are filled in before activation, so whatever the registry does on waking
        // already finds its curtain and meter. The keeper below is put together in the same order:
        // parts and references first, activate last.
        world.activate(reg);

        keeper = &world.createObject("PERSIST_DOLLS");
        auto& keep = keeper->add<PERSIST_DOLLS>();
        SceneObject& tab = world.createObject("Tab (1)", keeper);
        auto& tabC = tab.add<UI_CharacterDrawer_Tab>();
        for (int i = 0; i < 2; ++i) {
            SceneObject& slot = world.createObject("Slot " + std::to_string(i + 1), keeper);
            // The slots lie at x 0 and x 3, far below the dolls' starting place at y -2, so a
            // stowed doll cannot be mistaken for one that has not moved.
            slot.setPosition({3.0f * i, -12, 0});
            slot.add<UI_CharacterDrawer_Slot>();
            SceneObject& doll = world.createObject("Doll " + std::to_string(i), keeper);
            // This place and the Floor03 layer below are what the keepers record as a doll's first
            // resting place; later cases expect exactly {4, -2, 0} and Floor03.
            doll.setPosition({4, -2, 0});
            doll.add<Rigidbody2D>();
            doll.add<SortingGroup>().setSortingLayerName("Floor03");
            if (!perDollKeepers) doll.add<Doll_Persistence>();
            auto& d = doll.add<Doll_Controller>();
            if (perDollKeepers && i == 0) doll.add<PERSIST_Doll_01>().MyDoll.reset(&d);
            if (perDollKeepers && i == 1) doll.add<PERSIST_Doll_02>().MyDoll.reset(&d);
            d.dollID = i;
            // Both dolls belong to level 1 unless a case says otherwise, so a load of scene 1
            // counts as coming home and a load of scene 2 does not.
            d.currentLevel = 1;
            d.myCharacterDrawerSlot.reset(&slot);
            d.myCharacterDrawerTab.reset(&tab);
            d.myRigidbody2D.reset(doll.get<Rigidbody2D>());
            SceneObject& feet = world.createObject("Feet", &doll);
            // The feet are a thin trigger centred 0.9 below the doll. With a height of 0.2 they
            // span from 1.0 to 0.8 below her position.
            feet.setLocalPosition({0, -0.9f, 0});
            auto& foot = feet.add<BoxCollider2D>();
            foot.size = {0.7f, 0.2f};
            foot.isTrigger = true;
            d.myFeet.reset(&feet);
            // Doll 0 goes in before doll 1. The case with a destroyed doll depends on this order,
            // since it checks that a lost first entry does not stop the second from being placed.
            keep.allDolls.emplace_back(&doll);
            dolls[i] = &d;
        }
        (void)tabC;
        world.activate(*keeper);
        // One frame passes before a case gets the fixture. By then the keepers have recorded the
        // dolls' starting places, which some cases read straight away.
        world.step(kFrame);
    }
    Doll_Controller& doll(int i = 0) { return *dolls[i]; }
    // Valid only for a fixture made without per-doll keepers; with them the dolls carry no
    // Doll_Persistence and this would dereference null.
    Doll_Persistence& rest(int i = 0) { return *dolls[i]->object().get<Doll_Persistence>(); }
    // The fixture never sets mySortingGroup itself, so this relies on the controller having found
    // the group on its own object during start-up.
    std::string layer(int i = 0) { return dolls[i]->mySortingGroup->sortingLayerName(); }
    // Gives a scene one stair floor of a carrying level, wide enough for every carried place.
    void stairIn(int index) {
        // One floor of level 55 serves the cases for stairs 54 and 56 too. The box reaches 100 to
        // either side and 10 up and down, so both x 10 and x 33.32 lie on it, feet included.
        scenes.fill[index] = [](World& w) {
            SceneObject& stair = w.createObject("Stair");
            stair.setLayer(10);
            stair.add<ENV_FloorCollider>().floorColliderLevel = 55;
            auto& box = stair.add<BoxCollider2D>();
            box.size = {200, 20};
            box.isTrigger = true;
        };
    }
    // Loads scene index as the scene after previous.
    void load(int index, int previous) {
        // The keeper takes its thisScene as the scene being left, so writing it first lets a case
        // pretend to come from a scene that was never loaded. The load then happens at once,
        // without a button's half-second delay. A failed ASSERT leaves this function only, and the
        // calling case goes on.
        PERSIST_DOLLS::instance->thisScene = previous;
        ASSERT_EQ(world.loadSceneNow(index), std::nullopt);
    }
};

// The tolerance has to stay well below 0.02, the gap between the carried x of scene 2 (33.32) and
// that of scene 3 (33.3); a looser one could not tell the two apart.
void expectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

} // namespace

// The table pins down the rule. In scenes 1 and 2 a doll of that level comes out of the drawer or
// is put back at her resting place, and a doll of another known level is stowed. Scene 3 stows the
// dolls tried there, while the map (scene 0) and scene 4 leave them alone. Levels 0 and 7 belong
// to no scene the keeper places dolls for, so nothing happens to them.
TEST(DollKeeper, PlacesEachDollByTheLoadedSceneItsLevelAndTheDrawer) {
    // TakeOut and PutBack both end at the saved resting place. TakeOut also demands that the doll
    // has left her slot and that the slot is free again.
    enum class Outcome { Nothing, Stow, TakeOut, PutBack };
    struct Case {
        const char* name;
        int active;
        int level;
        bool overDrawer = false;
        // Marks a doll the player put in the drawer by hand. She stays there even when her own
        // level is loaded, while a doll stowed by a scene change comes out.
        bool isInCD = false;
        Outcome outcome;
    };
    using O = Outcome;
    const Case cases[] = {
        {.name = "drawer: scene 1, its level",
         .active = 1,
         .level = 1,
         .overDrawer = true,
         .outcome = O::TakeOut},
        {.name = "drawer: scene 1, put there by hand",
         .active = 1,
         .level = 1,
         .overDrawer = true,
         .isInCD = true,
         .outcome = O::Nothing},
        {.name = "drawer: scene 1, level 2",
         .active = 1,
         .level = 2,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 1, level 4",
         .active = 1,
         .level = 4,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 1, level 7",
         .active = 1,
         .level = 7,
         .overDrawer = true,
         .outcome = O::Nothing},
        {.name = "drawer: scene 2, its level",
         .active = 2,
         .level = 2,
         .overDrawer = true,
         .outcome = O::TakeOut},
        {.name = "drawer: scene 2, put there by hand",
         .active = 2,
         .level = 2,
         .overDrawer = true,
         .isInCD = true,
         .outcome = O::Nothing},
        {.name = "drawer: scene 2, level 1",
         .active = 2,
         .level = 1,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 3, level 3",
         .active = 3,
         .level = 3,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 4",
         .active = 4,
         .level = 4,
         .overDrawer = true,
         .outcome = O::Nothing},
        {.name = "drawer: the map",
         .active = 0,
         .level = 1,
         .overDrawer = true,
         .outcome = O::Nothing},
        {.name = "floor: scene 1, its level", .active = 1, .level = 1, .outcome = O::PutBack},
        {.name = "floor: scene 1, level 2", .active = 1, .level = 2, .outcome = O::Stow},
        {.name = "floor: scene 1, level 3", .active = 1, .level = 3, .outcome = O::Stow},
        {.name = "floor: scene 1, level 0", .active = 1, .level = 0, .outcome = O::Nothing},
        {.name = "floor: scene 2, its level", .active = 2, .level = 2, .outcome = O::PutBack},
        {.name = "floor: scene 2, level 1", .active = 2, .level = 1, .outcome = O::Stow},
        {.name = "floor: scene 3, level 1", .active = 3, .level = 1, .outcome = O::Stow},
        {.name = "floor: scene 4", .active = 4, .level = 1, .outcome = O::Nothing},
        {.name = "floor: the map", .active = 0, .level = 2, .outcome = O::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case, because the keepers are singletons with remembered state
        // that would otherwise leak from one row into the next.
        Travel t;
        Doll_Controller& d = t.doll();
        d.currentLevel = c.level;
        // Place and layer both differ from where the doll was made ({4, -2, 0}, Floor03), so a
        // doll returned to her resting place can be told from one that never moved. They are
        // written before the stowing call, which must leave them as they are.
        t.rest().lastPosition = {7, -1, -12.5f};
        t.rest().lastSortingLayer = "Floor02";
        if (c.overDrawer) d.DollInCDOnSceneChange();
        // Set after the stowing call, so the load sees the case's own value whatever that call
        // left in the flag.
        d.isInCD = c.isInCD;
        // Taken after any stowing, so for a doll in the drawer "nothing" means she stays in her
        // slot, not that she returns to the floor.
        Vec3 before = d.object().position();
        std::string layerBefore = t.layer();
        SceneObject* parentBefore = d.object().parent();
        t.load(c.active, 1);
        switch (c.outcome) {
        case O::Nothing:
            expectNear(d.object().position(), before);
            EXPECT_EQ(t.layer(), layerBefore);
            EXPECT_EQ(d.object().parent(), parentBefore);
            break;
        case O::Stow:
            EXPECT_TRUE(d.overCharacterDrawer);
            EXPECT_EQ(t.layer(), "CharacterDrawer");
            EXPECT_EQ(d.object().parent(), d.myCharacterDrawerSlot.get());
            break;
        case O::TakeOut:
            EXPECT_FALSE(d.overCharacterDrawer);
            EXPECT_EQ(d.object().parent(), nullptr) << "lifted out of the slot";
            expectNear(d.object().position(), {7, -1, -12.5f});
            expectNear(d.object().localScale(), {1, 1, 0});
            EXPECT_EQ(t.layer(), "Floor02");
            // Moving the doll out is not enough; the slot keeps its own record of who is in it,
            // per tab, and that has to be cleared as well.
            EXPECT_FALSE(d.myCDSlot_Component->isOccupiedOnTab(1)) << "her slot is free";
            break;
        case O::PutBack:
            expectNear(d.object().position(), {7, -1, -12.5f});
            expectNear(d.object().localScale(), {1, 1, 0});
            EXPECT_EQ(t.layer(), "Floor02");
            break;
        }
        // The keeper notes the doll's level even when it does not move her: level 7 in scene 1
        // gives 7. The map is left out because the note is not expected there.
        if (c.active != 0) {
            EXPECT_EQ(t.rest().dollIsOnLevel, c.level);
        }
    }
}

// A carried doll gets a new x from the distance between the two scenes' staircases, and a y and z
// fixed by the loaded scene and her stair. From scene 1 to 2 that distance is 23.32, so x 10
// becomes 33.32; on stair 55 her y becomes -0.92 and her z -3, whatever they were before.
TEST(DollKeeper, CarriesAStaircaseDollOntoTheSameStairOfTheNewScene) {
    struct Case {
        const char* name;
        int active;
        // Passed to load as the scene being left. It decides the shift only when stairScene is
        // unknown.
        int previous;
        int floor;
        float x = 10;
        // False means her position must stay exactly as set, unless stowed is true; then the
        // position is not checked at all.
        bool moves = true;
        Vec3 want{};
        bool stowed = false;
        bool stairs = true;  // the loaded scene has a stair floor where she is carried
        int stairScene = -1; // the scene whose stairs she stands on, -1 not known
    };
    // Rows with a stairScene show why the previous scene alone will not do. Coming from the map,
    // previous is 0 and says nothing about stairs, but stairScene 2 still gives the shift: 33.32 -
    // 23.32 = 10 in scene 1. If the stair's scene is loaded again the shift is zero, so x 10 stays
    // 10 and only y and z settle on the stair.
    const Case cases[] = {
        {.name = "1 to 2 on stair 55",
         .active = 2,
         .previous = 1,
         .floor = 55,
         .want = {33.32f, -0.92f, -3}},
        {.name = "1 to 2 on stair 56",
         .active = 2,
         .previous = 1,
         .floor = 56,
         .want = {33.32f, -1.25f, -3}},
        {.name = "1 to 2 on stair 54",
         .active = 2,
         .previous = 1,
         .floor = 54,
         .want = {33.32f, -0.62f, -3}},
        {.name = "2 to 1 on stair 55",
         .active = 1,
         .previous = 2,
         .floor = 55,
         .x = 33.32f,
         .want = {10, -0.98f, -3}},
        {.name = "2 to 1 on stair 56",
         .active = 1,
         .previous = 2,
         .floor = 56,
         .x = 33.32f,
         .want = {10, -1.29f, -3}},
        {.name = "3 to 1 on stair 54",
         .active = 1,
         .previous = 3,
         .floor = 54,
         .x = 33.3f,
         .want = {10, -0.66f, -3}},
        {.name = "into 3 on stair 55",
         .active = 3,
         .previous = 1,
         .floor = 55,
         .want = {33.3f, -0.91f, -3}},
        {.name = "map to 1: no move", .active = 1, .previous = 0, .floor = 55, .moves = false},
        {.name = "from 2's stairs into 3: the same stair",
         .active = 3,
         .previous = 2,
         .floor = 55,
         .x = 33.32f,
         .want = {33.3f, -0.91f, -3},
         .stairScene = 2},
        {.name = "2's stairs, the map, then 1",
         .active = 1,
         .previous = 0,
         .floor = 55,
         .x = 33.32f,
         .want = {10, -0.98f, -3},
         .stairScene = 2},
        {.name = "2's stairs, the map, then 2 again",
         .active = 2,
         .previous = 0,
         .floor = 54,
         .x = 33.32f,
         .want = {33.32f, -0.62f, -3},
         .stairScene = 2},
        {.name = "1's stairs, the map, then 2",
         .active = 2,
         .previous = 0,
         .floor = 56,
         .want = {33.32f, -1.25f, -3},
         .stairScene = 1},
        // The same scene loaded again: its stairs are where they were, and so is she.
        {.name = "2 again: her place on the stair",
         .active = 2,
         .previous = 2,
         .floor = 55,
         .want = {10, -0.92f, -3},
         .stairScene = 2},
        {.name = "1 again: her place on the stair",
         .active = 1,
         .previous = 1,
         .floor = 56,
         .want = {10, -1.29f, -3},
         .stairScene = 1},
        {.name = "3 again: her place on the stair",
         .active = 3,
         .previous = 3,
         .floor = 54,
         .want = {10, -0.59f, -3},
         .stairScene = 3},
        {.name = "a floor that is no stair",
         .active = 2,
         .previous = 1,
         .floor = 2,
         .moves = false},
        {.name = "into 4: stowed",
         .active = 4,
         .previous = 1,
         .floor = 55,
         .moves = false,
         .stowed = true},
        {.name = "into a scene with no stair there: stowed",
         .active = 2,
         .previous = 1,
         .floor = 55,
         .moves = false,
         .stowed = true,
         .stairs = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Travel t;
        // Without this the loaded scene is empty and a carried doll would hang in the air, which
        // is the case that expects her in the drawer.
        if (c.stairs)
            for (int scene : {1, 2, 3})
                t.stairIn(scene);
        Doll_Controller& d = t.doll();
        d.isOnStaircase = true;
        d.FloorLayer = c.floor;
        // The y and z match no stair value in the table, so a carry that forgot either of them
        // would show.
        d.object().setPosition({c.x, -1.5f, -64.1f});
        // Written by hand because the doll was never really carried here; -1 makes the keeper fall
        // back on the previous scene.
        t.rest().stairScene = c.stairScene;
        t.load(c.active, c.previous);
        if (c.moves) expectNear(d.object().position(), c.want);
        if (!c.moves && !c.stowed) expectNear(d.object().position(), {c.x, -1.5f, -64.1f});
        EXPECT_EQ(d.overCharacterDrawer, c.stowed);
        // For a staircase doll the working level follows the loaded scene, unlike a doll on a
        // floor, whose working level is her own. Her home level in currentLevel must not change
        // with it, or a later load would treat the wrong scene as her home.
        EXPECT_EQ(t.rest().dollIsOnLevel, c.active);
        EXPECT_EQ(d.currentLevel, 1) << "her level stays";
    }
}

// No stairScene is set by hand here, so the keeper has to keep it up to date across six loads. Her
// x runs 10, 33.32, 10, 33.32, stays so over the map, then 33.3 and 10 again; a shift measured
// from the wrong scene would leave her off by 0.02 or by a whole staircase.
TEST(DollKeeper, StaircaseDollThereAndBackStandsWhereSheStarted) {
    Travel t;
    for (int scene : {1, 2, 3})
        t.stairIn(scene);
    Doll_Controller& d = t.doll();
    d.isOnStaircase = true;
    d.FloorLayer = 55;
    d.object().setPosition({10, -0.98f, -3});
    t.load(2, 1);
    expectNear(d.object().position(), {33.32f, -0.92f, -3});
    t.load(1, 2);
    expectNear(d.object().position(), {10, -0.98f, -3});
    // Up again, then by the map and the garden home: each move starts from her stairs.
    t.load(2, 1);
    // The map has no stairs, yet she is neither stowed nor moved there. The next load comes from
    // scene 0, so her shift must be measured from the remembered scene 2.
    t.load(0, 2);
    t.load(3, 0);
    expectNear(d.object().position(), {33.3f, -0.91f, -3});
    t.load(1, 3);
    expectNear(d.object().position(), {10, -0.98f, -3});
}

TEST(DollKeeper, PassesOverDollsALoadHasDestroyed) {
    Travel t;
    // The keeper's allDolls still has an entry for this doll, and the step lets the destruction
    // finish, so the next load meets an entry whose object is gone.
    t.world.destroy(t.doll(0).object());
    t.world.step(kFrame);
    Doll_Controller& other = t.doll(1);
    // Level 2 in scene 1 means she must be stowed, so her being in the drawer proves the loop got
    // past the first entry.
    other.currentLevel = 2;
    t.load(1, 2);
    EXPECT_TRUE(other.overCharacterDrawer) << "the dolls after the lost one are still placed";
}

// The resting place is filled in at start-up from the doll's own place and layer. Without that
// first record, a doll stowed before she ever rested would come out at whatever default the fields
// hold.
TEST(DollKeeper, ADollTakenOutBeforeSheEverRestedAppearsWhereSheWasMade) {
    Travel t;
    Doll_Controller& d = t.doll();
    EXPECT_EQ(t.rest().lastSortingLayer, "Floor03");
    expectNear(t.rest().lastPosition, {4, -2, 0});
    d.DollInCDOnSceneChange();
    t.load(1, 2);
    expectNear(d.object().position(), {4, -2, 0});
    EXPECT_EQ(t.layer(), "Floor03");
}

// As a child of the kept keeper she survives loads through her parent. Once she is taken out she
// has no parent, so she must be kept in her own right or the next load would destroy her with the
// scene.
TEST(DollKeeper, ADollLiftedOffTheKeeperOutlivesTheNextLoad) {
    Travel t;
    Doll_Controller& d = t.doll();
    d.DollInCDOnSceneChange();
    t.load(1, 2); // taken out of her slot: a top-level object now
    ASSERT_EQ(d.object().parent(), nullptr);
    // The check goes through a Ref because it can tell whether its object still exists; the plain
    // reference d would dangle if the load had destroyed her.
    Ref<SceneObject> doll(&d.object());
    t.load(2, 1);
    EXPECT_TRUE(doll);
}

// Dolls are numbered from 0, so a doll number alone cannot tell "nobody" from doll 0; the look-up
// has to ask whether the bed is occupied too. Beds start at 1, which leaves 0 free to mean that no
// bed was found.
TEST(BedTable, ABedIsFoundOnlyByTheDollSleepingInIt) {
    struct Case {
        const char* name;
        int bed;     // the bed made occupied, 0 for none
        int sleeper; // its doll number
        int doll;    // the doll looked up
        int wantBed;
    };
    const Case cases[] = {
        {.name = "a free bed is not doll 0", .bed = 0, .sleeper = 0, .doll = 0, .wantBed = 0},
        {.name = "doll 0 asleep in bed 3", .bed = 3, .sleeper = 0, .doll = 0, .wantBed = 3},
        {.name = "doll 4 asleep in bed 6", .bed = 6, .sleeper = 4, .doll = 4, .wantBed = 6},
        {.name = "another doll's bed", .bed = 2, .sleeper = 4, .doll = 1, .wantBed = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Travel t;
        PERSISTENCE& reg = *PERSISTENCE::instance;
        // Bed 0 has no table entry and its pointers are null, so the free-bed row must not write
        // through them.
        if (c.bed) {
            *reg.isOccupiedBed(c.bed) = true;
            *reg.dollInBed(c.bed) = c.sleeper;
        }
        EXPECT_EQ(reg.bedOfDoll(c.doll), c.wantBed);
    }
    Travel t;
    // Numbers just outside the table, 0 and 7, give null instead of a neighbouring bed, so callers
    // must check before they dereference.
    EXPECT_EQ(PERSISTENCE::instance->isOccupiedBed(0), nullptr);
    EXPECT_EQ(PERSISTENCE::instance->dollInBed(7), nullptr);
}

namespace {

// A scene with one staircase button set to scene 2.
struct Stairs : Travel {
    // Set when scene 1 is built and valid only while that scene is loaded; after the move to scene
    // 2 the button is gone.
    UI_SceneChange* button = nullptr;
    Stairs() {
        // The function captures this, so it must be in place before the load below and the fixture
        // must not be copied or moved.
        scenes.fill[1] = [this](World& w) {
            SceneObject& o = w.createObject("Stairs button");
            o.add<AudioSource>().clip = "click";
            button = &o.add<UI_SceneChange>();
            button->SceneIndex = 2;
            button->myAudioSource.reset(o.get<AudioSource>());
        };
        load(1, 0);
        world.step(kFrame);
    }
    // Always runs whole frames, so the wait can overshoot by about a frame. The cases leave
    // margins of a few frames around the moments they test for this reason.
    void seconds(float s) {
        for (float t = 0; t < s; t += kFrame)
            world.step(kFrame);
    }
};

} // namespace

// The checks before the first wait run without a single frame in between, so the report, the ad
// request, the click, the curtain and the sound pause must all happen inside the call. Only the
// load itself is put off.
TEST(SceneChange, AStaircaseButtonReportsAsksForAnAdAndLoadsHalfASecondLater) {
    Stairs s;
    s.button->ChangeScene();
    auto& events = s.world.analytics().sent();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "SceneChange");
    ASSERT_EQ(events[0].data.size(), 1u);
    EXPECT_EQ(events[0].data[0].first, "SceneIndex");
    EXPECT_EQ(std::get<int>(events[0].data[0].second), 2);
    ASSERT_EQ(s.world.ads().requests().size(), 1u);
    EXPECT_EQ(s.world.ads().requests()[0].kind, AdKind::Interstitial);
    EXPECT_EQ(s.button->myAudioSource->playCount(), 1u);
    EXPECT_TRUE(s.curtain->activeSelf());
    EXPECT_TRUE(s.world.audioPaused());
    // The load is due at 0.5 s: after 0.45 s scene 1 must still be there, and after about 0.55 s
    // scene 2 must have taken its place.
    s.seconds(0.45f);
    EXPECT_EQ(s.world.activeSceneIndex(), 1);
    s.seconds(0.1f);
    EXPECT_EQ(s.world.activeSceneIndex(), 2);
    EXPECT_TRUE(s.curtain->activeSelf()) << "scene 2 has no button to lower it";
}

TEST(SceneChange, APressWhileALoadIsPendingIsIgnored) {
    Stairs s;
    // Added after the fixture has already loaded scene 1, which works because the entry is read
    // only when scene 2 is built. Without a stair there she would be stowed, and her x would prove
    // nothing.
    s.stairIn(2);
    Doll_Controller& d = s.doll();
    d.isOnStaircase = true;
    d.FloorLayer = 55;
    d.object().setPosition({10, -0.98f, -3});
    s.button->ChangeScene();
    s.seconds(0.2f);
    s.button->ChangeScene();
    // Long enough for a load started by the second press, due about 0.7 s after the first one, to
    // have happened if it had been accepted.
    s.seconds(1.0f);
    EXPECT_EQ(s.world.analytics().sent().size(), 1u);
    EXPECT_EQ(s.world.ads().requests().size(), 1u);
    EXPECT_EQ(PERSIST_DOLLS::instance->thisScene, 2);
    // A second load of scene 2 would have moved 2 into lastScene, so a 1 here shows that the scene
    // was loaded just once.
    EXPECT_EQ(PERSIST_DOLLS::instance->lastScene, 1) << "one load";
    EXPECT_NEAR(d.object().position().x, 33.32f, 1e-4f) << "carried once";
    // The flag is shared by all buttons of the class. Left set, it would make the buttons of the
    // next scene ignore their presses too.
    EXPECT_FALSE(UI_SceneChange::sceneLoadPending) << "the next scene may move again";
}

TEST(SceneChange, TheNewScenesButtonLowersTheCurtainUnlessARewardDeliveryKeepsItUp) {
    for (bool delivery : {false, true}) {
        SCOPED_TRACE(delivery ? "reward delivery" : "plain move");
        Stairs s;
        // Lowering the curtain is the work of a button in the arriving scene, so scene 2 needs one
        // here; an empty scene leaves the curtain up.
        s.scenes.fill[2] = [](World& w) { w.createObject("Down").add<UI_SceneChange>(); };
        s.meter->rewardMeterIsChangingScene = delivery;
        s.button->ChangeScene();
        s.seconds(0.6f);
        ASSERT_EQ(s.world.activeSceneIndex(), 2);
        // One more frame, so the new scene's button has surely started before its effects are
        // checked.
        s.world.step(kFrame);
        // The sound comes back in both cases; only the curtain waits for the reward delivery.
        EXPECT_FALSE(s.world.audioPaused());
        EXPECT_EQ(s.curtain->activeSelf(), delivery);
    }
}

// Scenes 1 and 2 count as the house and lead to scene 3; scenes 3 and 4 lead to scene 1. Unlike
// the staircase button, this one must send no report and ask for no advertisement.
TEST(SceneChange, TheSchoolButtonGoesToTheGardenFromTheHouseAndHomeFromElsewhere) {
    struct Case {
        int from;
        int to;
    };
    for (const Case& c : {Case{1, 3}, Case{2, 3}, Case{3, 1}, Case{4, 1}}) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        Travel t;
        UI_SceneChange_School* school = nullptr;
        // Only the starting scene gets the button. The pointer is filled in when the scene is
        // built and must not be used after the move, when the button has gone with its scene.
        t.scenes.fill[c.from] = [&](World& w) {
            school = &w.createObject("School").add<UI_SceneChange_School>();
        };
        t.load(c.from, 0);
        t.world.step(kFrame);
        school->ChangeScene();
        EXPECT_TRUE(t.curtain->activeSelf());
        // 40 frames are about 0.67 s, enough for a move that takes half a second.
        for (int i = 0; i < 40; ++i)
            t.world.step(kFrame);
        EXPECT_EQ(t.world.activeSceneIndex(), c.to);
        EXPECT_TRUE(t.world.analytics().sent().empty());
        EXPECT_TRUE(t.world.ads().requests().empty());
    }
}

// ---- The per-doll keepers -----------------------------------------------------------------

TEST(PerDollKeeper, PlacesItsDollInScenesOneAndTwoByHerLevelAndTheDrawer) {
    // Narrower than the doll keeper's rule: only levels 1 and 2 in scenes 1 and 2 are handled.
    // Where the doll keeper stows a doll of level 3 or 4 in scene 1, or any of the dolls tried in
    // scene 3, this keeper leaves her where she is.
    enum class Outcome { Nothing, Stow, TakeOut, PutBack };
    struct Case {
        const char* name;
        int active;
        int level;
        bool overDrawer = false;
        bool isInCD = false;
        Outcome outcome;
    };
    using O = Outcome;
    const Case cases[] = {
        {.name = "drawer: scene 1, its level",
         .active = 1,
         .level = 1,
         .overDrawer = true,
         .outcome = O::TakeOut},
        {.name = "drawer: scene 1, put there by hand",
         .active = 1,
         .level = 1,
         .overDrawer = true,
         .isInCD = true,
         .outcome = O::Nothing},
        {.name = "drawer: scene 1, level 2",
         .active = 1,
         .level = 2,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 1, level 3",
         .active = 1,
         .level = 3,
         .overDrawer = true,
         .outcome = O::Nothing},
        {.name = "drawer: scene 2, its level",
         .active = 2,
         .level = 2,
         .overDrawer = true,
         .outcome = O::TakeOut},
        {.name = "drawer: scene 2, level 1",
         .active = 2,
         .level = 1,
         .overDrawer = true,
         .outcome = O::Stow},
        {.name = "drawer: scene 3",
         .active = 3,
         .level = 3,
         .overDrawer = true,
         .outcome = O::Nothing},
        {.name = "floor: scene 1, its level", .active = 1, .level = 1, .outcome = O::PutBack},
        {.name = "floor: scene 1, level 2", .active = 1, .level = 2, .outcome = O::Stow},
        {.name = "floor: scene 1, level 4", .active = 1, .level = 4, .outcome = O::Nothing},
        {.name = "floor: scene 2, its level", .active = 2, .level = 2, .outcome = O::PutBack},
        {.name = "floor: scene 2, level 1", .active = 2, .level = 1, .outcome = O::Stow},
        {.name = "floor: scene 3", .active = 3, .level = 1, .outcome = O::Nothing},
        {.name = "floor: scene 4", .active = 4, .level = 4, .outcome = O::Nothing},
        {.name = "floor: the map", .active = 0, .level = 1, .outcome = O::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Travel t(true);
        Doll_Controller& d = t.doll();
        // Doll 0 carries PERSIST_Doll_01, so this is the keeper of the doll under test.
        PERSIST_Doll_01& keep = *PERSIST_Doll_01::instance;
        d.currentLevel = c.level;
        // The doll was made in layer Floor03. When she is taken out Floor02 is expected, so the
        // layer has to follow from this floor number and not from the layer she started with.
        d.FloorLayer = 2;
        d.object().setPosition({7, -1, -12.5f}); // where she was left
        if (c.overDrawer) d.DollInCDOnSceneChange();
        d.isInCD = c.isInCD;
        // Deliberately another place than {7, -1, -12.5}. A doll taken out must go to this one,
        // while a doll who stood on her floor must stay at the other, so using the wrong record
        // shows up. It is written after the stowing call so that the call cannot overwrite it.
        keep.lastPosition = {5, -4, -11.5f}; // where she was last stowed from
        Vec3 before = d.object().position();
        SceneObject* parentBefore = d.object().parent();
        t.load(c.active, 1);
        switch (c.outcome) {
        case O::Nothing:
            expectNear(d.object().position(), before);
            EXPECT_EQ(d.object().parent(), parentBefore);
            break;
        case O::Stow:
            EXPECT_TRUE(d.overCharacterDrawer);
            EXPECT_EQ(t.layer(), "CharacterDrawer");
            EXPECT_EQ(d.object().parent(), d.myCharacterDrawerSlot.get());
            expectNear(keep.lastPosition, before); // the place she left
            break;
        case O::TakeOut:
            EXPECT_FALSE(d.overCharacterDrawer);
            EXPECT_EQ(d.object().parent(), nullptr) << "lifted out of the slot";
            expectNear(d.object().position(), {5, -4, -11.5f});
            expectNear(d.object().localScale(), {1, 1, 0});
            EXPECT_EQ(t.layer(), "Floor02") << "drawn in her floor's band, not the drawer's";
            EXPECT_FALSE(d.myCDSlot_Component->isOccupiedOnTab(1)) << "her slot is free";
            break;
        case O::PutBack:
            expectNear(d.object().position(), {7, -1, -12.5f}); // where she was left
            expectNear(d.object().localScale(), {1, 1, 0});
            break;
        }
        // The working level is looked at in the two scenes this keeper handles; elsewhere it does
        // not take over the doll's level.
        if (c.active == 1 || c.active == 2) {
            EXPECT_EQ(keep.dollIsOnLevel, c.level);
        }
    }
}

TEST(PerDollKeeper, CarriesAStaircaseDollByItsOwnStairTable) {
    struct Case {
        int active;
        int floor;
        Vec3 want;
        // Starts from the same row's active, so most rows need not name it. The scene 3 row does,
        // because the keeper leaves its working level at 0 there.
        int keptLevel = active; // the keeper's working level afterwards
        bool stairs = true;     // the loaded scene has a stair under her carried place
        bool stowed = false;
    };
    // Floor 2 is no stair, so she keeps her place although scene 2 is handled; in scene 3 even
    // stair 55 moves nothing.
    const Case cases[] = {
        {.active = 1, .floor = 56, .want = {10 - 9.05f, -1.53f, -3}},
        {.active = 1, .floor = 55, .want = {10 - 8.42f, -0.39f, -3}},
        {.active = 1, .floor = 54, .want = {10 - 7.82f, 0.56f, -3}},
        {.active = 2, .floor = 56, .want = {10 + 9.05f, -2.34f, -3}},
        {.active = 2, .floor = 55, .want = {10 + 8.42f, -1.86f, -3}},
        {.active = 2, .floor = 54, .want = {10 + 7.82f, -1.34f, -3}},
        {.active = 2, .floor = 2, .want = {10, -1.5f, -64.1f}},
        {.active = 3, .floor = 55, .want = {10, -1.5f, -64.1f}, .keptLevel = 0},
        // Carried where the scene has no stair: into her drawer, not left in the air.
        {.active = 2, .floor = 55, .keptLevel = 2, .stairs = false, .stowed = true},
        {.active = 1, .floor = 54, .keptLevel = 1, .stairs = false, .stowed = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.active) + ", floor " + std::to_string(c.floor) +
                     (c.stairs ? "" : ", no stair"));
        Travel t(true);
        if (c.stairs)
            for (int scene : {1, 2, 3})
                t.stairIn(scene);
        Doll_Controller& d = t.doll();
        d.isOnStaircase = true;
        d.FloorLayer = c.floor;
        d.object().setPosition({10, -1.5f, -64.1f});
        t.load(c.active, 1);
        // A stowed doll sits in her slot, and those rows carry no wanted place.
        if (!c.stowed) expectNear(d.object().position(), c.want);
        EXPECT_EQ(d.overCharacterDrawer, c.stowed);
        EXPECT_EQ(PERSIST_Doll_01::instance->dollIsOnLevel, c.keptLevel);
    }
}

// A doll with a per-doll keeper who stays on her floor while the map is visited comes back
// where she was left, not where she was made.
TEST(PerDollKeeper, ADollLeftOnHerFloorComesBackWhereSheWasLeft) {
    Travel t(true);
    Doll_Controller& d = t.doll();
    // Makes sure the recorded place differs from the one she is moved to next; otherwise the final
    // check would pass even if she were sent back to her starting place.
    expectNear(PERSIST_Doll_01::instance->lastPosition, {4, -2, 0}); // where she was made
    d.object().setPosition({9, -1, -12.5f});
    // On the map the keeper must leave her alone, and coming back to scene 1, her own level, must
    // not fall back on the start-up record.
    t.load(0, 1);
    t.load(1, 0);
    expectNear(d.object().position(), {9, -1, -12.5f});
}

// Each of the six classes is a singleton of its own: one keeper of each kind at a time, and
// a later copy of a kind takes its object with it.
TEST(PerDollKeeper, EachClassKeepsOneDollOfItsOwn) {
    // The fixture is made without per-doll keepers, since with them the first two classes would
    // already have an instance and the new ones would be the copies. No MyDoll is set on the six,
    // so the load at the end also runs them without a doll.
    Travel t;
    World& w = t.world;
    SceneObject* kept[6];
    for (int i = 0; i < 6; ++i)
        kept[i] = &w.createObject("Kept " + std::to_string(i + 1));
    kept[0]->add<PERSIST_Doll_01>();
    kept[1]->add<PERSIST_Doll_02>();
    kept[2]->add<PERSIST_Doll_03>();
    kept[3]->add<PERSIST_Doll_04>();
    kept[4]->add<PERSIST_Doll_05>();
    kept[5]->add<PERSIST_Doll_06>();
    // Activated after the six, because the first one to wake becomes the instance; activated
    // earlier, the copy would win and the original would be removed.
    SceneObject& copy = w.createObject("Copy of 3");
    copy.add<PERSIST_Doll_03>();
    for (SceneObject* o : kept)
        w.activate(*o);
    w.activate(copy);
    // Gives the removal of the copy a frame to take effect before the object is searched for.
    w.step(kFrame);
    const Behaviour* instances[] = {PERSIST_Doll_01::instance, PERSIST_Doll_02::instance,
                                    PERSIST_Doll_03::instance, PERSIST_Doll_04::instance,
                                    PERSIST_Doll_05::instance, PERSIST_Doll_06::instance};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kPerDollKeeperNames[i]);
        ASSERT_NE(instances[i], nullptr);
        // Comparing the objects, not just checking for an instance, shows that the third class
        // kept its original and that no class took over another's instance.
        EXPECT_EQ(&instances[i]->object(), kept[i]);
        EXPECT_STREQ(instances[i]->typeName(), kPerDollKeeperNames[i]);
    }
    EXPECT_EQ(w.find("Copy of 3"), nullptr);
    ASSERT_EQ(w.loadSceneNow(1), std::nullopt);
    EXPECT_NE(w.find("Kept 6"), nullptr) << "kept across the load";
}

// ---- The elevator ---------------------------------------------------------------------------

namespace {

// Scene 1 holds an elevator whose doors take 0.8 s to close, with an up button (scene 2)
// and a down button (scene 3), each tapped through its tap controller.
struct Lift : Travel {
    // These pointers are filled in when scene 1 is built and go stale once another scene is
    // loaded. downTap stays null in a fixture without a down button.
    ENV_Elevator* elevator = nullptr;
    Animator* doors = nullptr;
    Tap_Controller* upTap = nullptr;
    Tap_Controller* downTap = nullptr;
    explicit Lift(bool withDownButton = true) {
        // withDownButton is captured by value because the function outlives the constructor's
        // parameter.
        scenes.fill[1] = [this, withDownButton](World& w) {
            SceneObject& e = w.createObject("Elevator");
            doors = &e.add<Animator>();
            doors->states = {{.name = "Open"}, {.name = "Closing", .clip = "close"}};
            doors->transitions = {{.from = "Open", .to = "Closing", .trigger = "Close"}};
            // The clip drives the move: its event at 0.8 s, the very end, calls ChangeScene on the
            // elevator by type and method name. The event must be added before the clip is copied
            // into the animator below, or the copy would lack it.
            AnimationClip close{.name = "close", .length = 0.8f};
            close.events.push_back(
                {.time = 0.8f, .call = {Ref<SceneObject>(&e), "ENV_Elevator", "ChangeScene", {}}});
            doors->clips = {close};
            // Must come before the buttons are made, since the helper below reads this member to
            // link them to the elevator.
            elevator = &e.add<ENV_Elevator>();
            elevator->myAnimator.reset(doors);
            upTap = button(w, e, "Up", 2, UI_SceneChange::ElevatorDirection::up);
            if (withDownButton)
                downTap = button(w, e, "Down", 3, UI_SceneChange::ElevatorDirection::down);
        };
        load(1, 0);
        world.step(kFrame);
    }
    // Links both ways: the button knows its elevator, so a tap can close the doors first, and the
    // elevator knows the button for each direction, so it can start that button's move once they
    // are shut.
    Tap_Controller* button(World& w, SceneObject& e, const char* name, int scene,
                           UI_SceneChange::ElevatorDirection way) {
        SceneObject& o = w.createObject(name, &e);
        auto& b = o.add<UI_SceneChange>();
        b.SceneIndex = scene;
        b.Elevator.reset(elevator);
        b.ButtonDirection = way;
        auto& tap = o.add<Tap_Controller>();
        // Sends the tap to the elevator's doors instead of starting the scene change directly.
        tap.triggerElevator = true;
        auto& slot = way == UI_SceneChange::ElevatorDirection::up ? elevator->UpButton
                                                                  : elevator->DownButton;
        slot.reset(&b);
        return &tap;
    }
    void seconds(float s) {
        for (float t = 0; t < s; t += kFrame)
            world.step(kFrame);
    }
};

} // namespace

// Two delays follow one another: 0.8 s for the doors, then half a second between the button's move
// and the load. Nothing of the move, neither report, ad nor curtain, may show before the first has
// passed.
TEST(Elevator, ItsButtonClosesTheDoorsFirstAndTheMoveStartsWhenTheyAreShut) {
    struct Case {
        const char* name;
        bool up;
        int wantScene;
    };
    const Case cases[] = {{"up", true, 2}, {"down", false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lift lift;
        (c.up ? lift.upTap : lift.downTap)->OnTap();
        lift.world.step(kFrame);
        EXPECT_EQ(lift.doors->currentState, "Closing");
        EXPECT_EQ(static_cast<int>(lift.elevator->direction), c.up ? 0 : 1);
        // With the frame above about 0.72 s have gone, short of the 0.8 s; the next wait reaches
        // about 0.87 s, just past the event. A further 0.6 s goes beyond 1.3 s, when the load is
        // due.
        lift.seconds(0.7f);
        EXPECT_TRUE(lift.world.analytics().sent().empty()) << "the doors are still closing";
        EXPECT_TRUE(lift.world.ads().requests().empty());
        EXPECT_FALSE(lift.curtain->activeSelf());
        lift.seconds(0.15f);
        ASSERT_EQ(lift.world.analytics().sent().size(), 1u) << "shut: the button's move";
        EXPECT_EQ(std::get<int>(lift.world.analytics().sent()[0].data[0].second), c.wantScene);
        EXPECT_EQ(lift.world.ads().requests().size(), 1u);
        EXPECT_TRUE(lift.curtain->activeSelf());
        lift.seconds(0.6f);
        EXPECT_EQ(lift.world.activeSceneIndex(), c.wantScene);
    }
}

// The taps come at 0, 0.3 and 1.0 s, so the second falls while the doors close and the third after
// they have shut at 0.8 s but before the load at about 1.3 s. The elevator is still in the scene
// at the third tap, so its pointer is valid.
TEST(Elevator, ASecondPressWhileTheDoorsCloseMovesOnce) {
    Lift lift;
    lift.upTap->OnTap();
    lift.seconds(0.3f);
    lift.upTap->OnTap();
    lift.seconds(0.7f);
    lift.upTap->OnTap(); // in the half second before the load
    lift.seconds(1.0f);
    EXPECT_EQ(lift.world.activeSceneIndex(), 2);
    EXPECT_EQ(lift.world.analytics().sent().size(), 1u);
    EXPECT_EQ(PERSIST_DOLLS::instance->lastScene, 1) << "one load";
}

// The direction arrives as a plain number, 0 for up and 1 for down, so it can name a missing
// button or no direction at all. The doors still close and their event still fires, but it must
// find nothing to start.
TEST(Elevator, AWayWithoutAButtonClosesTheDoorsAndMovesNobody) {
    struct Case {
        const char* name;
        int way;
    };
    for (const Case& c : {Case{"down, and the scene has no down button", 1},
                          Case{"a way that is neither up nor down", 7}}) {
        SCOPED_TRACE(c.name);
        Lift lift(false);
        lift.elevator->CloseDoors(c.way);
        // Well past the 1.3 s a real move would need, so a late load would be seen.
        lift.seconds(2.0f);
        EXPECT_EQ(lift.doors->currentState, "Closing");
        EXPECT_EQ(lift.world.activeSceneIndex(), 1);
        EXPECT_TRUE(lift.world.analytics().sent().empty());
        // A pending mark without a load behind it would never be cleared by one, and later presses
        // would be ignored.
        EXPECT_FALSE(UI_SceneChange::sceneLoadPending);
    }
}
