// Items carried by what holds them: a box's contents travel with the box, through a doll's
// paw and across scene loads; a trolley goes with the doll who pushes it; an item a
// container took is left alone by the paws and heads under it; a box turned in a right paw
// leaves the pictures of what it carries alone.
#include "ItemHouse.h"
#include "dolls/Doll_Arm.h"
#include "props/Prop_Container.h"
#include "props/Prop_Hat.h"
#include "props/Shop_Trolley.h"

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;

namespace {

using Side = Doll_Arm::side;

// A paw of the doll, on the arm layer, at `local` from her root.
Doll_Arm& arm(ItemHouse& h, DollParts& d, Vec2 local, Side side = Side::left) {
    SceneObject& a = h.world.createObject("Arm", d.root);
    a.setLayer(15);
    a.setTag("DollArm");
    a.setLocalPosition({local.x, local.y, 0});
    a.add<CircleCollider2D>().isTrigger = true;
    a.get<CircleCollider2D>()->radius = 0.3f;
    auto& paw = a.add<Doll_Arm>();
    paw.thisArm = side;
    h.world.activate(a);
    return paw;
}

// A basket item whose opening (a "Container" trigger) lies 0.5 above its point.
SceneObject& basket(ItemHouse& h, Vec2 at, Prop_Container** opening) {
    return h.item("Basket", "Untagged", at, [&](SceneObject& o) {
        SceneObject& top = h.world.createObject("Opening", &o);
        top.setTag("Container");
        top.setLocalPosition({0, 0.5f, 0});
        auto& c = top.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = {1.0f, 0.4f};
        *opening = &top.add<Prop_Container>();
    });
}

// A container fixed in the house (not an item), a trigger 1.2 by 0.8 at `at`.
Prop_Container& toyBox(ItemHouse& h, Vec2 at) {
    SceneObject& o = h.trigger("Toy box", "Container", at, {1.2f, 0.8f});
    return o.add<Prop_Container>();
}

SceneObject& trolley(ItemHouse& h, Vec2 at) {
    return h.item("Trolley", "Trolley", at, [&](SceneObject& o) {
        SceneObject& handle = h.world.createObject("Handle", &o);
        handle.add<BoxCollider2D>().isTrigger = true;
        auto& t = handle.add<Shop_Trolley>();
        t.HandleBarRenderer.reset(&handle.add<SpriteRenderer>());
        t.pushedPosition = {1.1f, -0.2f, 0};
    });
}

void addBody(ItemHouse& h, DollParts& d) {
    SceneObject& body = h.world.createObject("Body", d.root);
    body.setTag("DollBody");
    body.add<BoxCollider2D>().isTrigger = true;
    body.get<BoxCollider2D>()->size = {1, 1.4f};
    h.world.activate(body);
}

bool shown(SceneObject& o) {
    return o.localScale() == ItemHouse::prop(o).OriginalScale &&
           o.get<BoxCollider2D>()->enabled() && o.get<Rigidbody2D>()->simulated;
}

bool hidden(SceneObject& o) {
    return o.localScale() == Vec3{0, 0, 0} && !o.get<BoxCollider2D>()->enabled();
}

} // namespace

// A doll of scene 1 goes to scene 2 with what she carries: the item in her paw, the item in
// the box in her paw, the trolley she pushes all arrive with her as they were.
TEST(CarriedItems, WhatADollCarriesArrivesWithHerInTheNextScene) {
    enum class Holder { paw, boxInPaw, trolley };
    struct Case {
        const char* name;
        Holder holder;
    };
    const Case cases[] = {
        {.name = "an item in her paw", .holder = Holder::paw},
        {.name = "an item in the box in her paw", .holder = Holder::boxInPaw},
        {.name = "the trolley she pushes", .holder = Holder::trolley},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        h.world.keepAlive(*d.root);
        SceneObject* watched = nullptr;
        if (c.holder == Holder::trolley) {
            addBody(h, d);
            watched = &trolley(h, {5, 0});
            h.drop(*watched, {0.3f, 0});
            ASSERT_EQ(watched->parent(), d.root);
        } else {
            Doll_Arm& paw = arm(h, d, {1.5f, 0.5f});
            watched = &h.item("Apple", "Untagged", {14, 0});
            if (c.holder == Holder::paw) {
                h.drop(*watched, {1.5f, 0.5f});
                ASSERT_EQ(watched->parent(), &paw.object());
            } else {
                Prop_Container* opening = nullptr;
                SceneObject& box = basket(h, {10, 0}, &opening);
                h.drop(*watched, {10, 0.5f});
                ASSERT_EQ(watched->parent(), &opening->object());
                h.drop(box, {1.5f, 0.5f});
                ASSERT_EQ(box.parent(), &paw.object());
            }
        }
        h.world.loadSceneNow(2);
        h.frames(2);
        EXPECT_TRUE(shown(*watched));
        EXPECT_TRUE(h.world.isAlive(watched->handleId()));
    }
}

// The box carried to scene 2 and put down there belongs to scene 2 with its contents: both
// are hidden in scene 1 and shown again in scene 2, where the item can be taken out.
TEST(CarriedItems, ABoxsContentsAreHiddenAndShownWithTheBox) {
    ItemHouse h;
    DollParts d = h.doll({0, 0});
    h.world.keepAlive(*d.root);
    arm(h, d, {1.5f, 0.5f});
    Prop_Container* opening = nullptr;
    SceneObject& box = basket(h, {10, 0}, &opening);
    SceneObject& apple = h.item("Apple", "Untagged", {14, 0});
    h.drop(apple, {10, 0.5f});
    h.drop(box, {1.5f, 0.5f});
    h.world.loadSceneNow(2);
    h.frames(2);
    h.drop(box, {20, 0});
    h.frames(2);
    h.world.loadSceneNow(1);
    h.frames(2);
    EXPECT_TRUE(hidden(box));
    EXPECT_TRUE(hidden(apple));
    h.world.loadSceneNow(2);
    h.frames(2);
    EXPECT_TRUE(shown(box));
    EXPECT_TRUE(shown(apple));
    h.lift(apple);
    EXPECT_EQ(opening->slotsFilled, 0);
    EXPECT_EQ(apple.parent(), &h.keeper->object());
}

// Let go over a container and a paw (or a head) at once, an item the container takes stays
// in it: the paw under a basket she holds does not make it fall, an empty paw or a head
// under a toy box does not take it as well.
TEST(CarriedItems, AnItemTheContainerTookIsLeftAloneByThePawOrHeadUnderIt) {
    enum class Under { fullPawHoldingTheBasket, emptyPaw, head };
    struct Case {
        const char* name;
        Under under;
        const char* tag = "Untagged";
    };
    const Case cases[] = {
        {.name = "a basket in her paw", .under = Under::fullPawHoldingTheBasket},
        {.name = "a toy box over her empty paw", .under = Under::emptyPaw},
        {.name = "a hat, a toy box over her head", .under = Under::head, .tag = "Hat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        h.floor(1, {0, -3}, 30);
        DollParts d = h.doll({0, 0});
        Doll_Arm& paw = arm(h, d, {1.5f, 0.5f});
        Prop_Container* container = nullptr;
        SceneObject* held = nullptr;
        Vec2 at{1.5f, 0.5f};
        if (c.under == Under::fullPawHoldingTheBasket) {
            held = &basket(h, {10, 0}, &container);
            h.drop(*held, at);
            ASSERT_EQ(held->parent(), &paw.object());
            const Vec3 top = container->object().position();
            at = {top.x, top.y};
        } else {
            if (c.under == Under::head) at = {0, 1};
            container = &toyBox(h, at);
        }
        SceneObject& item = h.item("Item", c.tag, {14, 0}, [&](SceneObject& o) {
            if (std::string(c.tag) == "Hat") o.add<Prop_Hat>();
        });
        Prop_Controller& p = ItemHouse::prop(item);
        h.lift(item);
        h.moveTo(item, at);
        ASSERT_TRUE(p.overContainer);
        ASSERT_TRUE(c.under == Under::head ? p.overDollHead : p.overLeftPaw);
        h.letGo(item);
        const Vec3 placed = item.localPosition();
        h.seconds(1.0f);
        EXPECT_EQ(item.parent(), &container->object());
        EXPECT_EQ(container->slotsFilled, 1);
        EXPECT_TRUE(p.inContainer);
        EXPECT_FALSE(p.isChildedToDoll);
        EXPECT_TRUE(item.get<Rigidbody2D>()->isKinematic());
        EXPECT_TRUE(near(item.localPosition(), placed));
        EXPECT_EQ(paw.itemBeingHeld.get(), held);
        EXPECT_EQ(paw.currentlyHoldingProp, held != nullptr);
        EXPECT_FALSE(d.head->isWearingHat);
        EXPECT_EQ(d.head->mySpriteRenderer->sprite, "ears up");
        // It comes out again as the top item.
        h.lift(item);
        EXPECT_EQ(container->slotsFilled, 0);
        EXPECT_EQ(item.parent(), &h.keeper->object());
    }
}

// A box in a right paw is shown turned (mirrored). What it carries keeps its own pictures:
// once the box leaves the paw, nothing in it is left mirrored, whether it went in before
// the box went into the paw or while the box was in it.
TEST(CarriedItems, NothingInABoxIsLeftMirroredOnceTheBoxLeavesARightPaw) {
    for (bool putInWhileInPaw : {false, true}) {
        SCOPED_TRACE(putInWhileInPaw ? "put in while in the paw" : "in the box before");
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        Doll_Arm& paw = arm(h, d, {1.5f, 0.5f}, Side::right);
        Prop_Container* opening = nullptr;
        SceneObject& box = basket(h, {10, 0}, &opening);
        SceneObject& apple = h.item("Apple", "Untagged", {14, 0});
        auto* boxArt = box.get<SpriteRenderer>();
        auto* appleArt = apple.get<SpriteRenderer>();
        if (!putInWhileInPaw) h.drop(apple, {10, 0.5f});
        h.drop(box, {1.5f, 0.5f});
        ASSERT_EQ(box.parent(), &paw.object());
        EXPECT_TRUE(boxArt->flipX);
        if (putInWhileInPaw) {
            const Vec3 top = opening->object().position();
            // Away from the paw: only the box's opening takes it.
            h.lift(apple);
            h.moveTo(apple, {top.x, top.y});
            ItemHouse::prop(apple).overRightPaw = false;
            h.letGo(apple);
            ASSERT_EQ(apple.parent(), &opening->object());
        }
        h.drop(box, {6, 0});
        EXPECT_FALSE(boxArt->flipX);
        EXPECT_FALSE(appleArt->flipX);
    }
}
