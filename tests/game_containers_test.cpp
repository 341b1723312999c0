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
#include "props/Prop_DeliveryBox.h"
#include "props/Prop_Food_PizzaSlice.h"
#include "props/Prop_GroceryBag.h"
#include "props/Prop_GroceryBag_SCHOOL.h"
#include "props/Prop_PizzaBox_Closed.h"
#include "props/Prop_PizzaBox_Open.h"
#include "props/Prop_ShoppingBag.h"
#include "props/Prop_Tray.h"
#include "props/Shop_Trolley.h"

#include <functional>

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;

namespace {

// Plain pointers into objects made in the house's world, for a test to read; the struct owns none
// of them.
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
    // The offset is not zero so that the test of the ten places can tell whether an item's
    // collider is shifted by the container's offset as well as by the item's own place.
    c.offset = {0, 0.1f};
    SceneObject& mask = h.world.createObject("Mask", &o);
    mask.setTag("PropMask");
    b.mask = &mask.add<BoxCollider2D>();
    b.mask->isTrigger = true;
    b.mask->size = {1.2f, 2};
    b.mask->setEnabled(false);
    b.container = &o.add<Prop_Container>();
    b.container->myPropMask.reset(b.mask);
    // Activated last, so that whatever runs on activation finds the trigger, the mask and the
    // container's link to it already in place.
    h.world.activate(o);
    b.root = &o;
    return b;
}

} // namespace

// Drops eleven items on the same point one after another. The order of dropping alone decides the
// slot, and each slot's place has a z one lower than the slot before it.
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
            // An item's collider is moved back over the container's own trigger, wherever its
            // picture lies: container offset minus place. The first item, at (-0.4, 0.6), gets
            // (0.4, 0.1 - 0.6) = (0.4, -0.5).
            const Vec2 offset = items[i]->get<BoxCollider2D>()->offset;
            EXPECT_NEAR(offset.x, -places[i].x, 1e-4f);
            EXPECT_NEAR(offset.y, 0.1f - places[i].y, 1e-4f);
            EXPECT_EQ(b.container->slotsFilled, i + 1);
        }
    }
    EXPECT_TRUE(b.container->containerIsFull);
    EXPECT_TRUE(b.mask->enabled());
    // The refused item ends like one let go over nothing: under the keeper, with a dynamic body so
    // that it can fall.
    EXPECT_EQ(items[10]->parent(), &h.keeper->object());
    EXPECT_FALSE(ItemHouse::prop(*items[10]).inContainer);
    EXPECT_EQ(items[10]->get<Rigidbody2D>()->bodyType, BodyType::Dynamic);
    // Only the top item keeps its collider on. The nine below it are switched off, so a touch on
    // the shared spot can reach the tenth alone.
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(items[i]->get<BoxCollider2D>()->enabled()) << i;
    EXPECT_TRUE(items[9]->get<BoxCollider2D>()->enabled());
}

// Fills all ten slots, then tries the two ways out: a direct RemoveProp for an item in the middle,
// which must change nothing, and a lift of the top item, which must undo what filling the last
// slot did.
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
    // With the tenth gone the ninth is the top item, so its collider has to come back on;
    // otherwise nothing in the container could be lifted any more.
    EXPECT_TRUE(items[8]->get<BoxCollider2D>()->enabled());
    EXPECT_EQ(b.container->tenthProp.get(), nullptr);
    EXPECT_FALSE(ItemHouse::prop(*items[9]).inContainer);
}

TEST(Container, AContainerIsNotTakenIntoAnother) {
    ItemHouse h;
    Box b = box(h, {0, 0});
    // The Prop_Container sits on a child and not on the item itself, so the refusal has to hold
    // for an item that is a container only through one of its children.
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
    // Loads scene 1 itself, so the drum stands as soon as the constructor returns. The builder
    // must be set before that load, since the load is what calls it.
    explicit Laundry(ItemHouse& house, Vec2 at = {58.8f, -12.26f}) : h(house) {
        // The point is captured by value because the builder is kept in the house and runs again
        // on later loads, long after the constructor's argument is gone. Scenes other than 1 get
        // no drum.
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
    // Looks the drum up by name on each call, because a load of scene 1 builds a new one. A
    // pointer taken before a load must not be used after it. Null while the loaded scene has no
    // drum.
    MACHINE_Container* drum() const {
        SceneObject* o = h.world.find("Drum");
        return o ? o->get<MACHINE_Container>() : nullptr;
    }
};

} // namespace

// Fills the drum, goes to scene 2 and back, and expects the rebuilt drum to hold the same items in
// the same slots. The registry keeps the slots while no drum stands, so its count has to match the
// drum's at each step.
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
    // The third place, 0.4 to the right of the drum's point and 1.0 below it: 58.8 + 0.4 = 59.2
    // and -12.26 - 1.0 = -13.26. The item's local position is already in house coordinates, so it
    // is not relative to the drum.
    EXPECT_TRUE(near(items[2]->localPosition(), {59.2f, -13.26f, -3}));
    h.world.loadSceneNow(2);
    h.frames(2);
    h.world.loadSceneNow(1);
    h.frames(2);
    // Fetched again, since the pointer from before the two loads belongs to the drum of the
    // earlier visit.
    drum = laundry.drum();
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->slotsFilled, 5);
    EXPECT_TRUE(drum->containerIsFull);
    EXPECT_EQ(drum->fifthProp.get(), items[4]);
    // The item has to point at the new drum too; the lift further down depends on the item and the
    // drum agreeing about who holds whom.
    EXPECT_EQ(ItemHouse::prop(*items[4]).machineGameobject.get(), &drum->object());
    // Shown again, only the top one can be touched.
    EXPECT_TRUE(items[4]->get<BoxCollider2D>()->enabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(items[i]->get<BoxCollider2D>()->enabled()) << i;
    // Five slots are full again after the load, so the sixth must be refused by the rebuilt drum
    // just as it would be by the first one.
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
    // Slot one lies 0.4 to the left of the drum's point and slot two straight below it, so a drum
    // at (63.5, -3.93) puts the sock at (63.5 - 0.4, -3.93 - 1.0) = (63.1, -4.93) and the shirt at
    // (63.5, -4.93).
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
    // The costume's costumeOutfitIndex of 1 picks the second entry. Two different names make a
    // wash that used the wrong index show up.
    h.registry->foldedOutfitList = {"folded 0", "folded 1"};
    Laundry laundry(h);
    SceneObject& costume = h.item("Costume", "Costume", {50, 5}, [](SceneObject& o) {
        auto& c = o.add<Prop_Costume>();
        c.mySpriteRenderer.reset(o.get<SpriteRenderer>());
        c.costumeOutfitIndex = 1;
        c.isFolded = false;
    });
    h.drop(costume, {58.8f, -12.3f});
    // Set after the drop and just before the wash, so that the folded picture found afterwards can
    // only have come from WashProps.
    costume.get<SpriteRenderer>()->sprite = "crumpled";
    laundry.drum()->WashProps();
    EXPECT_EQ(costume.get<SpriteRenderer>()->sprite, "folded 1");
    EXPECT_TRUE(costume.get<Prop_Costume>()->isFolded);
    const auto& lines = h.world.log().lines();
    // Only slot one is filled, yet a line for each of the five must be in the log, so empty slots
    // are logged as well. The match is on whole lines.
    for (const char* n : {"1", "2", "3", "4", "5"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), n), lines.end()) << n;
}

namespace {

// The items the game itself takes out of play, each made loose at (50, 5): `open` is what
// happens before it is let go into a holder (a package is lifted once to collect it, and
// the lift that carries it there opens it), `end` what then takes it out of play.
struct GoneKind {
    // One row of the table below. The test calls make, then open, drops the item into a holder,
    // and calls end. The defaults suit a package that opens by being lifted; a row replaces only
    // the steps that differ.
    const char* name;
    std::function<SceneObject&(ItemHouse&)> make;
    std::function<void(ItemHouse&, SceneObject&)> open = [](ItemHouse&, SceneObject&) {};
    std::function<void(ItemHouse&, SceneObject&)> end = [](ItemHouse& h, SceneObject&) {
        h.seconds(1.1f); // an opened package goes a second after opening
    };
};

// Makes any of the package types. They name their list differently, so each branch is compiled
// only for a type that has that member, and a type with neither simply gets no list.
template <class P> SceneObject& package(ItemHouse& h, const char* tag) {
    return h.item(tag, tag, {50, 5}, [](SceneObject& o) {
        auto& p = o.add<P>();
        if constexpr (requires { p.PresentList; })
            p.PresentList = {"a", "b", "c", "d", "e", "f", "g", "h"};
        if constexpr (requires { p.GroceryList; })
            p.GroceryList = {"a", "b", "c", "d", "e", "f", "g", "h"};
    });
}

void collect(ItemHouse& h, SceneObject& o) {
    h.lift(o);
    h.letGo(o);
}

// An open pizza box with its last slice in it; the slice is lifted out to end it.
SceneObject& lastSlice(ItemHouse& h) {
    SceneObject& box = h.item("Pizza box", "Untagged", {50, 5}, [](SceneObject& o) {
        o.add<Prop_PizzaBox_Open>().numberOfServings = 1;
    });
    // Built without being activated, unlike the box, so that the slice is already linked to its
    // box and lying in it when it becomes active.
    SceneObject& slice = h.build("Slice", "Food", {0, 0}, [&](SceneObject& o) {
        ItemHouse::prop(o).isSliceOfPizza = true;
        o.add<Prop_Food_PizzaSlice>().PizzaBox.reset(&box);
    });
    slice.setParent(&box, false);
    slice.setLocalPosition({0, 0, -0.5f});
    h.world.activate(slice);
    h.frames(1);
    // The box is returned and not the slice, because the box is what the test puts into a holder
    // and what goes out of play once its one serving is taken.
    return box;
}

void takeLastSlice(ItemHouse& h, SceneObject& box) {
    for (SceneObject* c : box.children())
        if (c->get<Prop_Food_PizzaSlice>()) {
            // (40, 5) is clear of the container, the drum and the doll, so the slice lands loose.
            // The loop has to stop here, as lifting the slice out changes the list of children
            // being walked.
            h.drop(*c, {40, 5});
            break;
        }
    h.frames(1);
}

// The first four rows are collected beforehand and use the default wait as their end. The last two
// need no opening and end by an act of their own: taking the slice, or emptying the bag.
const GoneKind kGoneKinds[] = {
    {.name = "delivery box",
     .make = [](ItemHouse& h) -> SceneObject& {
         return package<Prop_DeliveryBox>(h, "DeliveryBox");
     },
     .open = collect},
    {.name = "grocery bag",
     .make = [](ItemHouse& h) -> SceneObject& { return package<Prop_GroceryBag>(h, "GroceryBag"); },
     .open = collect},
    {.name = "school grocery bag",
     .make = [](ItemHouse& h) -> SceneObject& {
         return package<Prop_GroceryBag_SCHOOL>(h, "GroceryBag");
     },
     .open = collect},
    {.name = "closed pizza box",
     .make = [](ItemHouse& h) -> SceneObject& {
         return package<Prop_PizzaBox_Closed>(h, "PizzaBox");
     },
     .open = collect},
    {.name = "open pizza box, last slice taken", .make = lastSlice, .end = takeLastSlice},
    {.name = "shopping bag tipped out",
     .make = [](ItemHouse& h) -> SceneObject& {
         return h.item("Shopping bag", "Untagged", {50, 5},
                       [](SceneObject& o) { o.add<Prop_ShoppingBag>().AddItemToBag("apple"); });
     },
     .end = [](ItemHouse&, SceneObject& o) { o.get<Prop_ShoppingBag>()->RemoveItemsFromBag(); }},
};

// A paw with a trigger, on a doll standing at (30, 0).
Doll_Arm& pawAt(ItemHouse& h, DollParts& d) {
    // The paw is given no local position, so it lies on the doll's own point and a drop at (30, 0)
    // falls within its trigger of radius 0.3.
    SceneObject& a = h.world.createObject("Arm", d.root);
    a.setLayer(15);
    a.setTag("DollArm");
    a.add<CircleCollider2D>().isTrigger = true;
    a.get<CircleCollider2D>()->radius = 0.3f;
    auto& paw = a.add<Doll_Arm>();
    paw.thisArm = Doll_Arm::side::left;
    h.world.activate(a);
    return paw;
}

} // namespace

// An item the game takes out of play while a container, the drum or a paw holds it leaves
// it first: no slot stays counted for it, the item under it can be lifted, an item over it
// moves down into its slot, and the paw is empty again.
TEST(ItemsOutOfPlay, LeaveTheHolderThatHoldsThem) {
    // Runs each of the six kinds against each of the six holder cases, 36 runs in all, every one
    // in a fresh house. Whatever the kind, the holder must end up in the same state, so the checks
    // depend on the holder alone.
    enum class Holder { container, drum, paw };
    const struct {
        const char* name;
        Holder holder;
        bool under = false;    // another item lies on top of it
        bool overLoad = false; // it goes while the house is upstairs
    } holders[] = {
        {.name = "on top in a container", .holder = Holder::container},
        {.name = "under another in a container", .holder = Holder::container, .under = true},
        {.name = "on top in the drum", .holder = Holder::drum},
        {.name = "under another in the drum", .holder = Holder::drum, .under = true},
        {.name = "under another in the drum, gone during a visit upstairs",
         .holder = Holder::drum,
         .under = true,
         .overLoad = true},
        {.name = "in a paw", .holder = Holder::paw},
    };
    // The three points lie far apart, so a drop at one of them can reach only the holder meant.
    const Vec2 kBox{0, 0}, kDrum{58.8f, -12.3f}, kDoll{30, 0};
    for (const GoneKind& kind : kGoneKinds)
        for (const auto& c : holders) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            ItemHouse h;
            // The laundry comes first because its constructor loads scene 1; the box and the doll
            // are then made in the scene that stays loaded.
            Laundry laundry(h);
            Box b = box(h, kBox);
            DollParts d = h.doll(kDoll);
            Doll_Arm& paw = pawAt(h, d);
            const Vec2 at = c.holder == Holder::paw    ? kDoll
                            : c.holder == Holder::drum ? kDrum
                                                       : kBox;
            SceneObject& other = h.item("Block", "Untagged", {45, 5});
            // The order of the drops decides who lies on top. Dropped here, the block takes slot
            // one and the item slot two; dropped after the item, further down, the block takes
            // slot two. With a paw it stays loose at (45, 5).
            if (c.holder != Holder::paw && !c.under) h.drop(other, at);
            SceneObject& item = kind.make(h);
            // The id is taken while the item is surely alive. Afterwards the item may be
            // destroyed, so the reference is used only once isAlive has said yes for this id.
            const ObjectId id = item.handleId();
            kind.open(h, item);
            h.drop(item, at);
            if (c.under) h.drop(other, at);
            // Comes between the opening and the end, so the item goes while scene 2 is loaded and
            // no drum stands. The registry's slot has to be freed then, or the drum rebuilt on the
            // way back would count an item that is gone.
            if (c.overLoad) h.world.loadSceneNow(2);
            kind.end(h, item);
            h.frames(1);
            if (c.overLoad) {
                h.world.loadSceneNow(1);
                h.frames(2);
            }
            EXPECT_TRUE(!h.world.isAlive(id) || !item.activeSelf()) << "it is out of play";
            // An item may go by being destroyed or by being switched off. One that is only
            // switched off must also have left the keeper's list.
            if (h.world.isAlive(id)) {
                EXPECT_FALSE(h.keeper->isKept(item));
            }
            switch (c.holder) {
            case Holder::container:
                // One item is left in both orders: the block either never moved from slot one or
                // came down from slot two, at (0, 0.6, -2), to the first place.
                EXPECT_EQ(b.container->slotsFilled, 1);
                EXPECT_EQ(b.container->firstProp.get(), &other);
                EXPECT_EQ(b.container->secondProp.get(), nullptr);
                EXPECT_TRUE(near(other.localPosition(), {-0.4f, 0.6f, -1}));
                EXPECT_TRUE(other.get<BoxCollider2D>()->enabled());
                break;
            case Holder::drum:
                EXPECT_EQ(laundry.drum()->slotsFilled, 1);
                // Drum and registry hold the slots separately, so both are checked; if they
                // differed, the next load would bring the old state back.
                EXPECT_EQ(h.registry->slotsFilled, 1);
                EXPECT_EQ(laundry.drum()->firstProp.get(), &other);
                EXPECT_EQ(h.registry->firstProp.get(), &other);
                EXPECT_EQ(h.registry->secondProp.get(), nullptr);
                EXPECT_TRUE(near(other.position(), {58.4f, -13.26f, -1}));
                EXPECT_TRUE(other.get<BoxCollider2D>()->enabled());
                break;
            case Holder::paw:
                // That the paw is full is recorded in three places, twice on the paw and once on
                // the doll, and all three have to be cleared together.
                EXPECT_FALSE(paw.currentlyHoldingProp);
                EXPECT_EQ(paw.itemBeingHeld.get(), nullptr);
                EXPECT_FALSE(d.doll->holdingPropInLeftPaw);
                break;
            }
        }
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
    // Three units to the side and without a collider, so the paw cannot take the trolley itself.
    // It is there only to count as empty or full.
    arm.setLocalPosition({-3, 0, 0});
    s.paw = &arm.add<Doll_Arm>();
    s.paw->thisArm = Doll_Arm::side::left;
    h.world.activate(arm);
    return s;
}

SceneObject& trolley(ItemHouse& h, Vec2 at) {
    return h.item("Trolley", "Trolley", at, [&](SceneObject& o) {
        // Shop_Trolley sits on the handle, a child, while the trolley is the item that is lifted
        // and dropped. Tests therefore reach it through getInChildren.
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

// Drops a trolley against or away from a doll and compares the outcome. A taken trolley becomes a
// child of the doll's root at pushedPosition, and lifting it must undo the parent, the handle's
// picture and the doll's flag.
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
        // Marks the paw as full without giving it an item, as only the holding status matters
        // here.
        if (c.pawFull) s.paw->UpdateHoldingStatus(true);
        SceneObject& t = trolley(h, {5, 0});
        // The body trigger is 1 wide around the doll's point, so x = 0.3 is inside its half-width
        // of 0.5, while x = 4 is well outside.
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

// A doll pushes one trolley at a time: a second one let go against her lands like any item,
// and lifting it leaves her pushing the first; lifting the first lets her go.
TEST(Trolley, ADollPushesOneTrolleyAndASecondLandsBesideHer) {
    ItemHouse h;
    Shopper s = shopper(h);
    SceneObject& first = trolley(h, {5, 0});
    SceneObject& second = trolley(h, {8, 0});
    h.drop(first, {0.3f, 0});
    ASSERT_EQ(first.parent(), s.parts.root);
    ASSERT_TRUE(s.parts.doll->isPushingTrolley);
    // x = -0.3 is within the body trigger as well and her paw is empty, so the trolley she already
    // pushes is the only thing that sets this drop apart from the first.
    h.drop(second, {-0.3f, 0});
    EXPECT_EQ(second.parent(), &h.keeper->object());
    EXPECT_EQ(second.getInChildren<Shop_Trolley>()->HandleBarRenderer->sprite, "loose");
    EXPECT_EQ(second.get<Rigidbody2D>()->bodyType, BodyType::Dynamic) << "it falls and lands";
    EXPECT_EQ(first.parent(), s.parts.root);
    // The second trolley was never hers, so lifting it must not clear the flag that the first one
    // set.
    h.lift(second);
    EXPECT_TRUE(s.parts.doll->isPushingTrolley) << "she still pushes the first";
    EXPECT_EQ(first.parent(), s.parts.root);
    h.moveTo(second, {12, 0});
    h.letGo(second);
    h.lift(first);
    EXPECT_FALSE(s.parts.doll->isPushingTrolley);
    EXPECT_EQ(first.parent(), &h.keeper->object());
}

TEST(Tray, TheFirstLiftLeavesOneFreshTrayWhereItStood) {
    ItemHouse h;
    int made = 0;
    // Used both for the tray the test starts with and for the copies the game asks for by name. It
    // hands back a tray that is not yet active.
    auto tray = [&](Vec2 at) -> SceneObject& {
        return h.build("Tray", "Untagged", at, [&](SceneObject& o) {
            ItemHouse::prop(o).isTray = true;
            o.add<Prop_Tray>().clonedTray = "tray";
        });
    };
    // Stands in for the game's way of making things by name and counts the requests. The copy is
    // made at (0, 0), so finding it at (3, 1) later shows that it was moved to where the first
    // tray stood.
    h.scenes.maker = [&](World&, const std::string& name) -> SceneObject* {
        if (name != "tray") return nullptr;
        ++made;
        return &tray({0, 0});
    };
    SceneObject& first = tray({3, 1});
    // h.build neither activates a tray nor hands it to the keeper, so the test does both here. For
    // the copy it does neither, and the copy must still turn up among the kept props.
    h.world.activate(first);
    h.keeper->keepProp(first);
    h.frames(1);
    // The lift inside this drop is the tray's first and makes the copy. The second drop lifts the
    // same tray again and must leave the count at 1.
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
    // The copy has had no lift of its own yet, so its first one makes another tray: the count goes
    // from 1 to 2.
    h.lift(*copy);
    EXPECT_EQ(made, 2);
}
