// Containers and carriers: a container takes ten items at fixed places and lets only the
// top one out, its prop mask on while full and off again after; the washing machine's
// drum takes five, keeps them in the registry across loads and washes costumes; a trolley
// is taken by the handle by a doll with empty paws; a tray leaves one fresh tray.
#include "ItemHouse.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "props/MACHINE_Container.h"
#include "props/Prop_Container.h"
#include "props/Prop_Costume.h"
#include "props/Prop_Tray.h"
#include "props/Shop_Trolley.h"

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;

namespace {

struct Box {
    SceneObject* root;
    Prop_Container* container;
    BoxCollider2D* mask;
};

// A container trigger 1.2 by 0.8 at `at`, with a prop mask that starts switched off.
Box box(ItemHouse& h, Vec2 at) {
    Box b{};
    SceneObject& o = h.world.createObject("Toy box");
    o.setTag("Container");
    o.setPosition({at.x, at.y, 0});
    auto& c = o.add<BoxCollider2D>();
    c.isTrigger = true;
    c.size = {1.2f, 0.8f};
    c.offset = {0, 0.1f};
    SceneObject& mask = h.world.createObject("Mask", &o);
    mask.setTag("PropMask");
    b.mask = &mask.add<BoxCollider2D>();
    b.mask->isTrigger = true;
    b.mask->size = {1.2f, 2};
    b.mask->setEnabled(false);
    b.container = &o.add<Prop_Container>();
    b.container->myPropMask.reset(b.mask);
    h.world.activate(o);
    b.root = &o;
    return b;
}

} // namespace

TEST(Container, TenItemsTakeTheTenPlacesAndAnEleventhFallsPast) {
    const Vec3 places[] = {{-0.4f, 0.6f, -1}, {0, 0.6f, -2},    {0.4f, 0.6f, -3}, {-0.4f, 0.4f, -4},
                           {0, 0.3f, -5},     {0.4f, 0.4f, -6}, {0.2f, 0.4f, -7}, {-0.4f, 0.2f, -8},
                           {0, 0.2f, -9},     {0.4f, 0.2f, -10}};
    ItemHouse h;
    Box b = box(h, {0, 0});
    std::vector<SceneObject*> items;
    for (int i = 0; i < 11; ++i)
        items.push_back(&h.item("Item " + std::to_string(i), "Untagged", {10.0f + i, 5}));
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        h.drop(*items[i], {0, 0});
        h.frames(1);
        if (i < 10) {
            EXPECT_EQ(items[i]->parent(), b.root);
            EXPECT_TRUE(near(items[i]->localPosition(), places[i]));
            EXPECT_TRUE(ItemHouse::prop(*items[i]).inContainer);
            EXPECT_FALSE(items[i]->get<SortingGroup>()->enabled());
            const Vec2 offset = items[i]->get<BoxCollider2D>()->offset;
            EXPECT_NEAR(offset.x, -places[i].x, 1e-4f);
            EXPECT_NEAR(offset.y, 0.1f - places[i].y, 1e-4f);
            EXPECT_EQ(b.container->slotsFilled, i + 1);
        }
    }
    EXPECT_TRUE(b.container->containerIsFull);
    EXPECT_TRUE(b.mask->enabled());
    EXPECT_EQ(items[10]->parent(), &h.keeper->object());
    EXPECT_FALSE(ItemHouse::prop(*items[10]).inContainer);
    EXPECT_EQ(items[10]->get<Rigidbody2D>()->bodyType, BodyType::Dynamic);
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(items[i]->get<BoxCollider2D>()->enabled()) << i;
    EXPECT_TRUE(items[9]->get<BoxCollider2D>()->enabled());
}

TEST(Container, OnlyTheTopItemComesOutAndFreeingASlotSwitchesTheMaskOff) {
    ItemHouse h;
    Box b = box(h, {0, 0});
    std::vector<SceneObject*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(&h.item("Item " + std::to_string(i), "Untagged", {10.0f + i, 5}));
        h.drop(*items.back(), {0, 0});
    }
    ASSERT_TRUE(b.mask->enabled());
    // Not the top one: ignored.
    b.container->RemoveProp(items[4]);
    EXPECT_EQ(b.container->slotsFilled, 10);
    h.lift(*items[9]);
    EXPECT_EQ(b.container->slotsFilled, 9);
    EXPECT_FALSE(b.container->containerIsFull);
    EXPECT_FALSE(b.mask->enabled());
    EXPECT_TRUE(items[8]->get<BoxCollider2D>()->enabled());
    EXPECT_EQ(b.container->tenthProp.get(), nullptr);
    EXPECT_FALSE(ItemHouse::prop(*items[9]).inContainer);
}

TEST(Container, AContainerIsNotTakenIntoAnother) {
    ItemHouse h;
    Box b = box(h, {0, 0});
    SceneObject& inner = h.item("Basket", "Untagged", {6, 0}, [&](SceneObject& o) {
        SceneObject& opening = h.world.createObject("Opening", &o);
        opening.add<Prop_Container>();
    });
    h.drop(inner, {0, 0});
    EXPECT_EQ(b.container->slotsFilled, 0);
    EXPECT_EQ(inner.parent(), &h.keeper->object());
}

namespace {

// A drum in scene 1 where the shipped washing machine stands; rebuilt on every load of 1.
struct Laundry {
    ItemHouse& h;
    explicit Laundry(ItemHouse& house, Vec2 at = {58.8f, -12.26f}) : h(house) {
        h.scenes.builder = [at](World& w, int index) {
            if (index != 1) return;
            SceneObject& o = w.createObject("Drum");
            o.setTag("Machine");
            o.setPosition({at.x, at.y, 0});
            auto& c = o.add<BoxCollider2D>();
            c.isTrigger = true;
            c.size = {1.6f, 1.2f};
            o.add<MACHINE_Container>();
        };
        h.world.loadSceneNow(1);
        h.frames(1);
    }
    MACHINE_Container* drum() const {
        SceneObject* o = h.world.find("Drum");
        return o ? o->get<MACHINE_Container>() : nullptr;
    }
};

} // namespace

TEST(Drum, FiveItemsStayInTheDrumAcrossAVisitUpstairsAndASixthIsRefused) {
    ItemHouse h;
    Laundry laundry(h);
    std::vector<SceneObject*> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(&h.item("Sock " + std::to_string(i), "Untagged", {50.0f + i, 5}));
    for (int i = 0; i < 5; ++i)
        h.drop(*items[i], {58.8f, -12.3f});
    MACHINE_Container* drum = laundry.drum();
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->slotsFilled, 5);
    EXPECT_TRUE(drum->containerIsFull);
    EXPECT_EQ(h.registry->slotsFilled, 5);
    EXPECT_TRUE(near(items[2]->localPosition(), {59.2f, -13.26f, -3}));
    h.world.loadSceneNow(2);
    h.frames(2);
    h.world.loadSceneNow(1);
    h.frames(2);
    drum = laundry.drum();
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->slotsFilled, 5);
    EXPECT_TRUE(drum->containerIsFull);
    EXPECT_EQ(drum->fifthProp.get(), items[4]);
    EXPECT_EQ(ItemHouse::prop(*items[4]).machineGameobject.get(), &drum->object());
    // Shown again, only the top one can be touched.
    EXPECT_TRUE(items[4]->get<BoxCollider2D>()->enabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(items[i]->get<BoxCollider2D>()->enabled()) << i;
    h.drop(*items[5], {58.8f, -12.3f});
    EXPECT_FALSE(ItemHouse::prop(*items[5]).inMachine);
    // The top one comes out of the new drum, and the registry forgets it.
    h.lift(*items[4]);
    EXPECT_EQ(drum->slotsFilled, 4);
    EXPECT_EQ(h.registry->slotsFilled, 4);
    EXPECT_EQ(h.registry->fifthProp.get(), nullptr);
    EXPECT_TRUE(items[3]->get<BoxCollider2D>()->enabled());
}

// The slots' places are those of a drum at its home point; one standing elsewhere in the
// house keeps its items in its porthole, 1.0 below its point.
TEST(Drum, ItsPlacesFollowTheDrumWhereverItStands) {
    ItemHouse h;
    Laundry laundry(h, {63.5f, -3.93f});
    SceneObject& sock = h.item("Sock", "Untagged", {50, 5});
    SceneObject& shirt = h.item("Shirt", "Untagged", {52, 5});
    h.drop(sock, {63.5f, -3.95f});
    h.drop(shirt, {63.5f, -3.95f});
    EXPECT_TRUE(near(sock.position(), {63.1f, -4.93f, -1}));
    EXPECT_TRUE(near(shirt.position(), {63.5f, -4.93f, -2}));
}

TEST(Drum, WashingFoldsTheCostumesAndLogsEachSlot) {
    ItemHouse h;
    h.registry->foldedOutfitList = {"folded 0", "folded 1"};
    Laundry laundry(h);
    SceneObject& costume = h.item("Costume", "Costume", {50, 5}, [](SceneObject& o) {
        auto& c = o.add<Prop_Costume>();
        c.mySpriteRenderer.reset(o.get<SpriteRenderer>());
        c.costumeOutfitIndex = 1;
        c.isFolded = false;
    });
    h.drop(costume, {58.8f, -12.3f});
    costume.get<SpriteRenderer>()->sprite = "crumpled";
    laundry.drum()->WashProps();
    EXPECT_EQ(costume.get<SpriteRenderer>()->sprite, "folded 1");
    EXPECT_TRUE(costume.get<Prop_Costume>()->isFolded);
    const auto& lines = h.world.log().lines();
    for (const char* n : {"1", "2", "3", "4", "5"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), n), lines.end()) << n;
}

namespace {

// A doll's body trigger tagged "DollBody" and one paw, for the trolley.
struct Shopper {
    DollParts parts;
    SceneObject* body;
    Doll_Arm* paw;
};

Shopper shopper(ItemHouse& h) {
    Shopper s{};
    s.parts = h.doll({0, 0});
    SceneObject& body = h.world.createObject("Body", s.parts.root);
    body.setTag("DollBody");
    body.add<BoxCollider2D>().isTrigger = true;
    body.get<BoxCollider2D>()->size = {1, 1.4f};
    h.world.activate(body);
    s.body = &body;
    SceneObject& arm = h.world.createObject("Arm", s.parts.root);
    arm.setLayer(15);
    arm.setTag("DollArm");
    arm.setLocalPosition({-3, 0, 0});
    s.paw = &arm.add<Doll_Arm>();
    s.paw->thisArm = Doll_Arm::side::left;
    h.world.activate(arm);
    return s;
}

SceneObject& trolley(ItemHouse& h, Vec2 at) {
    return h.item("Trolley", "Trolley", at, [&](SceneObject& o) {
        SceneObject& handle = h.world.createObject("Handle", &o);
        handle.add<BoxCollider2D>().isTrigger = true;
        auto& t = handle.add<Shop_Trolley>();
        t.HandleBarRenderer.reset(&handle.add<SpriteRenderer>());
        t.heldHandleBarSprite = "held";
        t.unheldHandleBarSprite = "loose";
        t.pushedPosition = {1.1f, -0.2f, 0};
    });
}

} // namespace

TEST(Trolley, ADollWithEmptyPawsTakesItByTheHandle) {
    struct Case {
        const char* name;
        bool againstDoll = true, pawFull = false;
        bool taken;
    };
    const Case cases[] = {
        {.name = "against a doll", .taken = true},
        {.name = "paw full", .pawFull = true, .taken = false},
        {.name = "away from dolls", .againstDoll = false, .taken = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        Shopper s = shopper(h);
        if (c.pawFull) s.paw->UpdateHoldingStatus(true);
        SceneObject& t = trolley(h, {5, 0});
        h.drop(t, c.againstDoll ? Vec2{0.3f, 0} : Vec2{4, 0});
        auto* handle = t.getInChildren<Shop_Trolley>();
        if (c.taken) {
            EXPECT_EQ(t.parent(), s.parts.root);
            EXPECT_TRUE(near(t.localPosition(), {1.1f, -0.2f, 0}));
            EXPECT_EQ(handle->HandleBarRenderer->sprite, "held");
            EXPECT_TRUE(s.parts.doll->isPushingTrolley);
            h.lift(t);
            EXPECT_EQ(handle->HandleBarRenderer->sprite, "loose");
            EXPECT_FALSE(s.parts.doll->isPushingTrolley);
            EXPECT_EQ(t.parent(), &h.keeper->object());
        } else {
            EXPECT_EQ(t.parent(), &h.keeper->object());
            EXPECT_FALSE(s.parts.doll->isPushingTrolley);
        }
    }
}

TEST(Tray, TheFirstLiftLeavesOneFreshTrayWhereItStood) {
    ItemHouse h;
    int made = 0;
    auto tray = [&](Vec2 at) -> SceneObject& {
        return h.build("Tray", "Untagged", at, [&](SceneObject& o) {
            ItemHouse::prop(o).isTray = true;
            o.add<Prop_Tray>().clonedTray = "tray";
        });
    };
    h.scenes.maker = [&](World&, const std::string& name) -> SceneObject* {
        if (name != "tray") return nullptr;
        ++made;
        return &tray({0, 0});
    };
    SceneObject& first = tray({3, 1});
    h.world.activate(first);
    h.keeper->keepProp(first);
    h.frames(1);
    h.drop(first, {8, 1});
    EXPECT_EQ(made, 1);
    h.drop(first, {9, 1});
    EXPECT_EQ(made, 1);
    SceneObject* copy = h.keeper->allProps.back().get();
    ASSERT_NE(copy, &first);
    EXPECT_TRUE(near(copy->position(), {3, 1, 0}));
    EXPECT_EQ(copy->parent(), &h.keeper->object());
    EXPECT_EQ(ItemHouse::prop(*copy).propIsOnLevel, 1);
    h.frames(1);
    h.lift(*copy);
    EXPECT_EQ(made, 2);
}
