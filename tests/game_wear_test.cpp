// Hats, glasses and beards: let go over a head or face they sit on it, placed by species
// and by the side a sleeping doll lies on; hats tuck the ears unless they are headbands;
// one hat a head and one pair of glasses and one beard a face; lifting one undoes its
// turn and gives the ears back; one let go away from every head falls like any item.
#include "ItemHouse.h"
#include "props/Prop_Accessory.h"
#include "props/Prop_Hat.h"

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;
using Species = Doll_Controller::species;
using Side = ENV_Bed::bedDirection;

namespace {

// The two species differ in both numbers and in the sign of x, so a hat placed with the wrong
// species' offset or with swapped axes lands somewhere the checks notice.
const Vec2 kKittyOffset{0.1f, 0.2f}, kBunnyOffset{-0.1f, 0.3f};

// The callback sets the hat's fields while the item is being built, so a test gets it back ready
// to drop. With headband left out, the hat is one that tucks the ears.
SceneObject& hat(ItemHouse& h, Vec2 at, bool headband = false) {
    return h.item("Hat", "Hat", at, [&](SceneObject& o) {
        auto& hat = o.add<Prop_Hat>();
        hat.isHeadband = headband;
        hat.hatOffsetKitty = kKittyOffset;
        hat.hatOffsetBunny = kBunnyOffset;
    });
}

// All four offsets are filled in whatever the kind, and all differ, so reading the beard's offset
// for glasses, or the cat's for a bunny, gives a wrong place instead of a zero that might pass.
// The case tables below repeat these numbers and must change with them.
SceneObject& accessory(ItemHouse& h, Vec2 at, Prop_Accessory::kindOfAccessory kind) {
    return h.item("Accessory", "Accessory", at, [&](SceneObject& o) {
        auto& a = o.add<Prop_Accessory>();
        a.thisAccessoryType = kind;
        a.glassesOffset = {0.05f, 0.1f};
        a.glassesOffsetBunny = {0.02f, 0.15f};
        a.beardOffset = {0.04f, -0.2f};
        a.beardOffsetBunny = {0.03f, -0.25f};
    });
}

// Head and face are told separately because hats hang on the head and glasses and beards on the
// face. Telling one of them would leave the items of the other placed as on a waking doll.
void putToBed(DollParts& d, Side side) {
    d.head->SleepyTime(true, side);
    d.face->SleepyTime(true, side);
}

} // namespace

// Each case gets its own house and doll, so no worn hat or sleeping side carries over. The doll
// goes to bed before the drop, which means the hat has to read species and side at the moment it
// lands. The opposite order, falling asleep with the hat already on, has its own test below.
TEST(WearHat, SitsOnTheHeadByTheWearersSpeciesAndSleepingSide) {
    struct Case {
        const char* name;
        Species species = Species::cat;
        bool asleep = false;
        // Read only when asleep is true; for the waking cases it stays at its default and is never
        // passed on.
        Side side = Side::left;
        Vec2 shift; // from the head, in x and y
        float scale = 1, turn = 0;
    };
    const Vec2 k = kKittyOffset, b = kBunnyOffset;
    // Awake, the shift is the species' offset with 0.35 added to y: a cat gets (0.1, 0.55), a
    // bunny (-0.1, 0.65). Asleep on the right, that shift turns by -90 degrees, (x, y) to (y, -x),
    // so the cat's becomes (0.55, -0.1). Asleep on the left, the cat's is (-0.55, 0): the x offset
    // drops out, so the two sides are not mirror images. Scale depends on the species alone, not
    // on sleep.
    const Case cases[] = {
        {.name = "cat awake", .shift = {k.x, 0.35f + k.y}},
        {.name = "kitten awake",
         .species = Species::kitten,
         .shift = {k.x, 0.35f + k.y},
         .scale = 0.8f},
        {.name = "bunny awake",
         .species = Species::BunnyAdult,
         .shift = {b.x, 0.35f + b.y},
         .scale = 0.8f},
        {.name = "bunny child awake",
         .species = Species::BunnyChild,
         .shift = {b.x, 0.35f + b.y},
         .scale = 0.7f},
        {.name = "cat asleep right",
         .asleep = true,
         .side = Side::right,
         .shift = {0.35f + k.y, -k.x},
         .turn = -90},
        {.name = "cat asleep left",
         .asleep = true,
         .side = Side::left,
         .shift = {-0.35f - k.y, 0},
         .turn = 90},
        {.name = "bunny child asleep right",
         .species = Species::BunnyChild,
         .asleep = true,
         .side = Side::right,
         .shift = {0.35f + b.y, -b.x},
         .scale = 0.7f,
         .turn = -90},
        {.name = "bunny child asleep left",
         .species = Species::BunnyChild,
         .asleep = true,
         .side = Side::left,
         .shift = {-0.35f - b.y, 0},
         .scale = 0.7f,
         .turn = 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0}, c.species);
        if (c.asleep) putToBed(d, c.side);
        // Starts four units to the side of the doll, so that it is the drop that brings the hat to
        // the head.
        SceneObject& o = hat(h, {4, 0});
        h.drop(o, {0, 1});
        // Read after the drop, so the expected place is relative to where the head is now and not
        // to a fixed point in the house.
        const Vec3 head = d.head->object().position();
        EXPECT_EQ(o.parent(), &d.head->object());
        // Depth is part of the rule: the hat's z is 2 less than the head's, whatever the species
        // or side.
        EXPECT_TRUE(near(o.position(), {head.x + c.shift.x, head.y + c.shift.y, head.z - 2}));
        EXPECT_FLOAT_EQ(o.localScale().x, c.scale);
        EXPECT_FLOAT_EQ(o.rotation(), c.turn);
        EXPECT_EQ(o.get<Prop_Hat>()->isRotated, c.asleep);
        EXPECT_TRUE(d.head->isWearingHat);
        EXPECT_EQ(d.head->hatOnHead.get(), &o);
        EXPECT_TRUE(ItemHouse::prop(o).isChildedToDoll);
        // Kinematic keeps gravity from pulling the worn hat off the head; a refused hat is Dynamic
        // instead, as the tests below check.
        EXPECT_EQ(o.get<Rigidbody2D>()->bodyType, BodyType::Kinematic);
        // Lifted off again: the turn is undone.
        h.lift(o);
        EXPECT_FLOAT_EQ(o.rotation(), 0);
        EXPECT_FALSE(o.get<Prop_Hat>()->isRotated);
        // Lifting hands the hat back to the keeper, so it no longer moves with the head.
        EXPECT_EQ(o.parent(), &h.keeper->object());
    }
}

// The ears are judged by the head's sprite. For a hat it must change and change back. For a
// headband it must stay the same both when put on and when lifted, so the lift may not disturb
// ears that were never tucked.
TEST(WearHat, TucksTheEarsUnlessAHeadbandAndGivesThemBackWhenLifted) {
    struct Case {
        const char* name;
        bool headband;
        const char* worn;
    };
    for (const Case& c : {Case{"hat", false, "ears tucked"}, Case{"headband", true, "ears up"}}) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        SceneObject& o = hat(h, {4, 0}, c.headband);
        h.drop(o, {0, 1});
        EXPECT_EQ(d.head->mySpriteRenderer->sprite, c.worn);
        h.lift(o);
        EXPECT_EQ(d.head->mySpriteRenderer->sprite, "ears up");
    }
}

TEST(WearHat, ASecondHatIsRefusedAndFalls) {
    ItemHouse h;
    DollParts d = h.doll({0, 0});
    SceneObject& first = hat(h, {4, 0});
    SceneObject& second = hat(h, {6, 0});
    // The order decides who wins: the first hat dropped takes the head's one place, and the
    // second, let go at the very same point, must not replace it.
    h.drop(first, {0, 1});
    h.drop(second, {0, 1});
    EXPECT_EQ(d.head->hatOnHead.get(), &first);
    EXPECT_EQ(second.parent(), &h.keeper->object());
    // Being back with the keeper is not enough: a refused hat left Kinematic would hang in the air
    // beside the head.
    EXPECT_EQ(second.get<Rigidbody2D>()->bodyType, BodyType::Dynamic);
}

// The refused hat lifted again while still over the head: the ears stay tucked under the
// hat the doll wears, and come back only when that one is lifted.
TEST(WearHat, ARefusedHatLiftedAgainLeavesTheEarsUnderTheWornOne) {
    ItemHouse h;
    DollParts d = h.doll({0, 0});
    SceneObject& first = hat(h, {4, 0});
    SceneObject& second = hat(h, {6, 0});
    h.drop(first, {0, 1});
    h.drop(second, {0, 1});
    // Stops the test here if the first hat is not the worn one, since the ear checks below would
    // then say nothing about a refused hat.
    ASSERT_EQ(d.head->hatOnHead.get(), &first);
    h.lift(second);
    // Fails if lifting any hat near a head gives the ears back; the lift has to ask whether this
    // hat is the one worn.
    EXPECT_EQ(d.head->mySpriteRenderer->sprite, "ears tucked");
    // The refused hat is taken well away before it is let go, so it cannot be put on or affect the
    // ears when the first one is lifted.
    h.moveTo(second, {6, 0});
    h.letGo(second);
    h.lift(first);
    EXPECT_EQ(d.head->mySpriteRenderer->sprite, "ears up");
}

// Put on while the doll is shown smaller (in the drawer) or larger (in a finger), a hat,
// glasses or a beard sits where the rule puts it at that size, and where the rule puts it
// at her normal size once she is back to it.
TEST(WearHat, AnItemPutOnAScaledDollKeepsItsPlaceAtHerNormalSize) {
    using Kind = Prop_Accessory::kindOfAccessory;
    enum class Item { hat, glasses, beard };
    struct Case {
        const char* name;
        Item item = Item::hat;
        float dollScale;
        Vec2 shift; // from the head at scale 1, by the awake rule for a cat
    };
    const Vec2 hatShift{kKittyOffset.x, 0.35f + kKittyOffset.y};
    // The shift on screen is the normal one times the doll's scale: a hat at (0.1, 0.55) sits at
    // (0.08, 0.44) in the drawer and at (0.13, 0.715) in a finger, then at (0.1, 0.55) again at
    // scale 1. The normal-size case is the control, where both checks expect the same place.
    const Case cases[] = {
        {.name = "hat, in the drawer", .dollScale = 0.8f, .shift = hatShift},
        {.name = "hat, in a finger", .dollScale = 1.3f, .shift = hatShift},
        {.name = "glasses, in the drawer",
         .item = Item::glasses,
         .dollScale = 0.8f,
         .shift = {0.05f, 0.1f}},
        {.name = "beard, in a finger",
         .item = Item::beard,
         .dollScale = 1.3f,
         .shift = {0.04f, -0.2f}},
        {.name = "hat, normal size", .dollScale = 1, .shift = hatShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        // The scale has to be set before the drop, because the case in question is an item put on
        // while the doll is not at her normal size.
        d.root->setLocalScale({c.dollScale, c.dollScale, 1});
        h.frames(1);
        SceneObject& o = c.item == Item::hat       ? hat(h, {4, 0})
                         : c.item == Item::glasses ? accessory(h, {4, 0}, Kind::glasses)
                                                   : accessory(h, {4, 0}, Kind::beard);
        // Aims at the head's place at this scale, where the other tests can use a fixed {0, 1} for
        // an unscaled doll.
        const Vec3 head = d.head->object().position();
        h.drop(o, {head.x, head.y});
        ASSERT_TRUE(ItemHouse::prop(o).isChildedToDoll);
        // Both positions are read anew on each call, so the same lambda serves before and after
        // the scale changes. It measures from the head even for glasses and beards, which hang on
        // the face, so the table relies on head and face sharing the same x and y.
        auto shiftNow = [&] {
            const Vec3 at = o.position(), from = d.head->object().position();
            return Vec2{at.x - from.x, at.y - from.y};
        };
        EXPECT_NEAR(shiftNow().x, c.shift.x * c.dollScale, 1e-4f);
        EXPECT_NEAR(shiftNow().y, c.shift.y * c.dollScale, 1e-4f);
        // No frame runs between this and the checks, so the item must follow through its parent
        // alone, without any later update putting it right.
        d.root->setLocalScale({1, 1, 1});
        EXPECT_NEAR(shiftNow().x, c.shift.x, 1e-4f);
        EXPECT_NEAR(shiftNow().y, c.shift.y, 1e-4f);
    }
}

// Let go while it no longer counts as over the head it was meant for, a hat (or glasses)
// stays an item of the house: kept with the props, listed, and falling to the floor below.
TEST(WearHat, OneLetGoAwayFromTheHeadFallsAndLandsUnderTheProps) {
    for (const char* kind : {"Hat", "Accessory"}) {
        SCOPED_TRACE(kind);
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        h.floor(1, {4, -3});
        // Compared as a std::string because comparing two const char pointers would compare
        // addresses, not letters.
        SceneObject& o = std::string(kind) == "Hat"
                             ? hat(h, {4, 0})
                             : accessory(h, {4, 0}, Prop_Accessory::kindOfAccessory::glasses);
        Prop_Controller& p = ItemHouse::prop(o);
        h.lift(o);
        h.moveTo(o, {4, 0});
        // The item still remembers a head and a face while both "over" flags are false. Letting go
        // must obey the flags: going by the remembered objects would put the item on a doll four
        // units away. These are set after the last move, so no move can change them before letGo.
        p.dollHeadGameobject.reset(&d.head->object());
        p.dollFaceGameobject.reset(&d.face->object());
        p.overDollHead = p.overDollFace = false;
        h.letGo(o);
        EXPECT_EQ(o.parent(), &h.keeper->object());
        EXPECT_TRUE(h.keeper->isKept(o));
        EXPECT_EQ(o.get<Rigidbody2D>()->bodyType, BodyType::Dynamic);
        h.seconds(1.5f);
        // The floor was placed at x 4, below the point of release. The item should come to rest
        // about 0.3 above the floor's y of -3, so near -2.7, with 0.15 of slack.
        EXPECT_NEAR(o.position().y, -3 + 0.3f, 0.15f);
        EXPECT_FALSE(d.head->isWearingHat);
    }
}

TEST(WearAccessory, SitsOnTheFaceByKindSpeciesAndSleepingSide) {
    using Kind = Prop_Accessory::kindOfAccessory;
    struct Case {
        const char* name;
        Kind kind = Kind::glasses;
        Species species = Species::cat;
        bool asleep = false;
        Side side = Side::left;
        Vec2 shift;
        float scale = 1, turn = 0;
    };
    // The same numbers as in accessory(), under short names for the table: glasses, glasses on a
    // bunny, beard, beard on a bunny.
    const Vec2 g{0.05f, 0.1f}, gb{0.02f, 0.15f}, bd{0.04f, -0.2f}, bb{0.03f, -0.25f};
    // Glasses turn fully with the sleeper: (0.05, 0.1) becomes (0.1, -0.05) on the right and
    // (-0.1, 0.05) on the left. Beards have exceptions: a cat asleep on the left gets (0.2, 0)
    // with x dropped, a waking kitten keeps x but has y at 0, and a bunny child gets 0 along x on
    // both sides. Cases that give no side while asleep use the default, left.
    const Case cases[] = {
        {.name = "glasses cat", .shift = g},
        {.name = "glasses kitten", .species = Species::kitten, .shift = g, .scale = 0.8f},
        {.name = "glasses bunny", .species = Species::BunnyAdult, .shift = gb},
        {.name = "glasses right",
         .asleep = true,
         .side = Side::right,
         .shift = {g.y, -g.x},
         .turn = -90},
        {.name = "glasses left",
         .asleep = true,
         .side = Side::left,
         .shift = {-g.y, g.x},
         .turn = 90},
        {.name = "beard cat", .kind = Kind::beard, .shift = bd},
        {.name = "beard cat left",
         .kind = Kind::beard,
         .asleep = true,
         .shift = {-bd.y, 0},
         .turn = 90},
        {.name = "beard bunny right",
         .kind = Kind::beard,
         .species = Species::BunnyAdult,
         .asleep = true,
         .side = Side::right,
         .shift = {bb.y, -bb.x},
         .turn = -90},
        {.name = "beard kitten",
         .kind = Kind::beard,
         .species = Species::kitten,
         .shift = {bd.x, 0},
         .scale = 0.8f},
        {.name = "beard bunny child right",
         .kind = Kind::beard,
         .species = Species::BunnyChild,
         .asleep = true,
         .side = Side::right,
         .shift = {0, -bb.x},
         .scale = 0.8f,
         .turn = -90},
        {.name = "beard bunny child left",
         .kind = Kind::beard,
         .species = Species::BunnyChild,
         .asleep = true,
         .shift = {0, bb.x},
         .scale = 0.8f,
         .turn = 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0}, c.species);
        if (c.asleep) putToBed(d, c.side);
        SceneObject& o = accessory(h, {4, 0}, c.kind);
        h.drop(o, {0, 1});
        const Vec3 face = d.face->object().position();
        EXPECT_EQ(o.parent(), &d.face->object());
        EXPECT_TRUE(near(o.position(), {face.x + c.shift.x, face.y + c.shift.y, face.z - 2}));
        EXPECT_FLOAT_EQ(o.localScale().x, c.scale);
        EXPECT_FLOAT_EQ(o.rotation(), c.turn);
        const bool glasses = c.kind == Kind::glasses;
        // Glasses and beards have separate places on the face, so the check must look in the one
        // that matches the kind.
        EXPECT_EQ(glasses ? d.face->glassesOnHead.get() : d.face->beardOnHead.get(), &o);
        h.lift(o);
        EXPECT_FLOAT_EQ(o.rotation(), 0);
    }
}

TEST(WearAccessory, AFaceWearsOnePairOfGlassesAndOneBeard) {
    using Kind = Prop_Accessory::kindOfAccessory;
    ItemHouse h;
    DollParts d = h.doll({0, 0});
    SceneObject& glasses = accessory(h, {3, 0}, Kind::glasses);
    SceneObject& beard = accessory(h, {5, 0}, Kind::beard);
    SceneObject& glasses2 = accessory(h, {7, 0}, Kind::glasses);
    // The second pair of glasses goes last, when both places are taken. The beard in between shows
    // that a face already wearing glasses still accepts one.
    for (SceneObject* o : {&glasses, &beard, &glasses2})
        h.drop(*o, {0, 1});
    EXPECT_EQ(d.face->glassesOnHead.get(), &glasses);
    EXPECT_EQ(d.face->beardOnHead.get(), &beard);
    EXPECT_EQ(glasses2.parent(), &h.keeper->object());
    EXPECT_EQ(glasses2.get<Rigidbody2D>()->bodyType, BodyType::Dynamic);
}

// A doll that falls asleep wearing a hat passes the bed's side to it, so lifting the hat
// from the sleeping doll undoes the doll's turn.
TEST(WearHat, ASleepingWearerPassesItsSideToTheWornItems) {
    for (Side side : {Side::left, Side::right}) {
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        SceneObject& o = hat(h, {4, 0});
        SceneObject& g = accessory(h, {6, 0}, Prop_Accessory::kindOfAccessory::glasses);
        h.drop(o, {0, 1});
        h.drop(g, {0, 1});
        // Here the items are already on when the doll goes to bed, so the side has to be handed on
        // by SleepyTime instead of being read at the drop.
        putToBed(d, side);
        EXPECT_TRUE(o.get<Prop_Hat>()->isRotated);
        EXPECT_EQ(o.get<Prop_Hat>()->hatDirection, side);
        EXPECT_TRUE(g.get<Prop_Accessory>()->isRotated);
        EXPECT_EQ(g.get<Prop_Accessory>()->accessoryDirection, side);
        // Waking must clear the mark on both items; one left set would make a later lift undo a
        // turn that is no longer there.
        d.head->SleepyTime(false, side);
        d.face->SleepyTime(false, side);
        EXPECT_FALSE(o.get<Prop_Hat>()->isRotated);
        EXPECT_FALSE(g.get<Prop_Accessory>()->isRotated);
    }
}
