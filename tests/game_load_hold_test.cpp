// Loads in the shipped house that meet a doll or an item mid-play: a finger still holding a
// doll or an item when a load places it, and a doll who falls out of a scene in which she
// never rested. Every frame is checked against the soak's rules as well.
#include "props/Prop_Controller.h"
#include "tests/ShippedHouse.h"
#include "tools/Invariants.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSIST_PROPS.h"

#include <gtest/gtest.h>

#include <string>

using namespace paw;
using paw::testing::ShippedHouse;

namespace {

struct CheckedHouse : ShippedHouse {
    int countersReset = (FSM::dollCount = FSM::propCount = 0);
    Invariants rules;
    // Plays n frames and reports the first broken rule, "" when none.
    std::string play(int n, std::vector<Touch> touches = {}) {
        for (int i = 0; i < n; ++i) {
            frames(1, i == 0 ? touches : std::vector<Touch>{});
            if (std::string e = firstBroken(rules.check(world())); !e.empty()) return e;
        }
        return {};
    }
    bool fingerHoldsAnything(int id) { return input().touchedObjects[id].get() != nullptr; }
};

} // namespace

// A load that stows the doll takes her out of the finger: she is in her slot, not left drawn
// as held, and lifting the finger afterwards does nothing to her. A load of her own scene
// leaves her in the finger, and she lands where she is let go.
TEST(LoadWithAFingerDown, TheHeldDollIsLetGoWhenTheKeeperStowsHer) {
    struct Case {
        int scene;
        bool stowed; // in her drawer slot, else still held
    };
    const Case cases[] = {
        {.scene = 1, .stowed = false}, {.scene = 2, .stowed = true}, {.scene = 3, .stowed = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        CheckedHouse house;
        ASSERT_EQ(house.play(10), "");
        SceneObject& bun = house.object("Bun");
        auto* doll = bun.get<Doll_Controller>();
        const Vec3 rest = bun.get<Doll_Persistence>()->lastPosition;
        ASSERT_EQ(house.play(2, {house.finger(0, TouchPhase::Began, {rest.x, rest.y})}), "");
        ASSERT_TRUE(doll->isSelected);
        house.world().loadScene(c.scene);
        EXPECT_EQ(house.play(5), "");
        EXPECT_EQ(doll->isSelected, !c.stowed);
        EXPECT_EQ(house.fingerHoldsAnything(0), !c.stowed);
        if (c.stowed) {
            EXPECT_EQ(bun.parent(), doll->myCharacterDrawerSlot.get());
        }
        const Vec3 placed = bun.position();
        EXPECT_EQ(house.play(30, {house.finger(0, TouchPhase::Ended, {rest.x, rest.y})}), "");
        EXPECT_FALSE(doll->isSelected);
        const float expectedY = c.stowed ? placed.y : rest.y; // the lift moves a stowed doll not
        EXPECT_NEAR(bun.position().y, expectedY, 1e-3);
    }
}

// An item held through a load into another scene is let go before it is hidden, so no
// finger drags an item nobody can see.
TEST(LoadWithAFingerDown, TheHeldItemIsLetGoBeforeItIsHidden) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    // The first kept item of this scene that a finger picks up where it lies.
    Prop_Controller* item = nullptr;
    for (const Ref<SceneObject>& kept : PERSIST_PROPS::instance->allProps) {
        auto* p = kept ? kept->get<Prop_Controller>() : nullptr;
        if (!p || p->propIsOnLevel != 1 || !kept->activeInHierarchy()) continue;
        const Vec3 at = kept->position();
        house.frames(2, {house.finger(0, TouchPhase::Began, {at.x, at.y})});
        if (p->isSelected) {
            item = p;
            break;
        }
        house.frames(2, {house.finger(0, TouchPhase::Ended, {at.x, at.y})});
    }
    ASSERT_NE(item, nullptr);
    house.world().loadScene(2);
    house.frames(5);
    EXPECT_FALSE(item->isSelected);
    EXPECT_FALSE(house.fingerHoldsAnything(0));
    EXPECT_EQ(item->object().localScale().x, 0) << "not hidden";
}

// Her last rest was downstairs; in the garden that place is mid-air, so a fall there puts
// her into her drawer slot instead.
TEST(FallOutOfTheScene, ADollWhoNeverRestedInThisSceneGoesToHerDrawerSlot) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    house.world().loadScene(3);
    ASSERT_EQ(house.play(5), "");
    SceneObject& maple = house.object("Maple");
    auto* doll = maple.get<Doll_Controller>();
    ASSERT_EQ(maple.parent(), doll->myCharacterDrawerSlot.get()) << "not stowed in the garden";
    doll->OnTouchBegan();
    maple.setPosition({-5, -7.6f, maple.position().z});
    house.frames(2);
    doll->overCharacterDrawer = false; // let go below the lawn, clear of the drawer
    doll->OnTouchEnded();
    EXPECT_EQ(house.play(90), "");
    ASSERT_NE(maple.parent(), nullptr);
    EXPECT_EQ(maple.parent(), doll->myCharacterDrawerSlot.get()) << maple.parent()->path();
    EXPECT_TRUE(doll->isInCD);
}

namespace {

// The first kept item of this scene that finger 0 picks up where it lies; null if none.
Prop_Controller* pickAnItem(CheckedHouse& house) {
    for (const Ref<SceneObject>& kept : PERSIST_PROPS::instance->allProps) {
        auto* p = kept ? kept->get<Prop_Controller>() : nullptr;
        if (!p || p->propIsOnLevel != 1 || !kept->activeInHierarchy() || p->isChildedToDoll)
            continue;
        const Vec3 at = kept->position();
        house.frames(2, {house.finger(0, TouchPhase::Began, {at.x, at.y})});
        if (p->isSelected) return p;
        house.frames(2, {house.finger(0, TouchPhase::Ended, {at.x, at.y})});
    }
    return nullptr;
}

} // namespace

// A load of the scene the item lives in leaves it in the finger, as it leaves a doll.
TEST(LoadWithAFingerDown, AnItemHeldThroughALoadOfItsOwnSceneStaysInTheFinger) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    Prop_Controller* item = pickAnItem(house);
    ASSERT_NE(item, nullptr);
    house.world().loadScene(1);
    EXPECT_EQ(house.play(3), "");
    EXPECT_TRUE(item->isSelected);
    EXPECT_TRUE(house.fingerHoldsAnything(0));
}

// Held over a doll's paw when the load hides it: the old scene's paw contact is no reason to
// go into the paw, where the load would never show it again. Back home it is there to play.
TEST(LoadWithAFingerDown, AnItemHeldOverAPawIsNotLostToTheLoad) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    Prop_Controller* item = pickAnItem(house);
    ASSERT_NE(item, nullptr);
    const Vec3 paw = house.object("PERSISTENCE/PERSIST_DOLLS/Pip/RightArm").position();
    house.frames(4, {house.finger(0, TouchPhase::Moved, {paw.x, paw.y})});
    house.world().loadScene(2);
    house.frames(3);
    house.frames(2, {house.finger(0, TouchPhase::Ended, {paw.x, paw.y})});
    house.world().loadScene(1);
    EXPECT_EQ(house.play(90), "");
    EXPECT_FALSE(item->isChildedToDoll);
    EXPECT_EQ(item->object().localScale().x, item->OriginalScale.x) << "still hidden";
}

// A doll let go on the map keeps her level, so the next area scene still places her (a doll
// of level 0 would stand in every scene at once).
TEST(LoadWithAFingerDown, ADollLetGoOnTheMapKeepsHerLevel) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    SceneObject& tom = house.object("Tom");
    auto* doll = tom.get<Doll_Controller>();
    const Vec3 at = tom.position();
    house.frames(2, {house.finger(0, TouchPhase::Began, {at.x, at.y})});
    ASSERT_TRUE(doll->isSelected);
    house.world().loadScene(0);
    house.frames(3);
    house.frames(60, {house.finger(0, TouchPhase::Ended, {at.x, at.y})});
    EXPECT_EQ(doll->currentLevel, 1);
    house.world().loadScene(2);
    EXPECT_EQ(house.play(5), "");
    EXPECT_EQ(tom.parent(), doll->myCharacterDrawerSlot.get()) << "not stowed upstairs";
}

// The drawer's tab is changed while a doll flies into it: she ends where her tab's state is
// at her arrival (parked under a hidden tab, shown under the shown one).
TEST(DrawerFlight, ADollArrivesShownOrParkedByTheTabShownWhenSheArrives) {
    CheckedHouse house;
    ASSERT_EQ(house.play(10), "");
    house.camera().OpenCharacterDrawer();
    house.drawer().ActivateCharacterDrawer();
    ASSERT_EQ(house.play(60), "");
    SceneObject& mimi = house.object("Mimi");
    auto* doll = mimi.get<Doll_Controller>();
    const Aabb area = house.drawerArea();
    const Vec2 over{(area.min.x + area.max.x) / 2 + 6, (area.min.y + area.max.y) / 2};
    house.carry({mimi.position().x, mimi.position().y}, over);
    house.frames(2);
    house.world()
        .find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Tab (2)")
        ->get<UI_CharacterDrawer_Tab>()
        ->ShowPanel();
    EXPECT_EQ(house.play(90), "");
    ASSERT_EQ(mimi.parent(), doll->myCharacterDrawerSlot.get());
    EXPECT_NEAR(mimi.position().y, doll->myCharacterDrawerSlot->position().y - 13, 1e-3)
        << "shown under another tab";
}
