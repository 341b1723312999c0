// Loads in the shipped house that meet a doll or an item mid-play: a finger still holding a
// doll or an item when a load places it, and a doll who falls out of a scene in which she
// never rested. Every frame is checked against the soak's rules as well.
#include "props/Prop_Controller.h"
#include "tests/ShippedHouse.h"
#include "tools/Invariants.h"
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
    for (auto* d : house.dolls())
        std::printf("%s <- %s\n", d->object().path().c_str(), d->object().parent() ? "p" : "-");
    ASSERT_EQ(maple.parent(), doll->myCharacterDrawerSlot.get())
        << house.world().activeSceneIndex() << " stair " << doll->isOnStaircase << " over "
        << doll->overCharacterDrawer << " layer " << doll->FloorLayer;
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
