// Food and drink: food let go at a doll's mouth is eaten ("FoodEaten", switched off, let
// go by whatever held it); a carried full glass is drunk at a mouth, a potion recolours a
// doll's fur; a carried bottle pours into empty glasses ("DrinkFinished" once the last
// unit is poured) and lies down when empty; pizza slices leave successors while the box
// has servings; a candy restocks its dispenser at rest; a pan sizzles on a lit hob;
// plates show clean or dirty.
#include "ItemHouse.h"
#include "core/Analytics.h"
#include "core/Animation.h"
#include "dolls/Doll_Arm.h"
#include "fixtures/ENV_Hob_Burners.h"
#include "fixtures/Machine_Kitchen_Hob.h"
#include "props/Prop_Bottle.h"
#include "props/Prop_Candy.h"
#include "props/Prop_Container.h"
#include "props/Prop_Drink.h"
#include "props/Prop_Food.h"
#include "props/Prop_Food_PizzaSlice.h"
#include "props/Prop_FryingPan.h"
#include "props/Prop_PizzaBox_Open.h"
#include "props/Prop_Plate.h"

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;

namespace {

const Vec2 kMouth{0, 0.83f}; // where the fixture doll's mouth is

// A food item like the shipped ones: its Prop_Food two levels below the root.
SceneObject& food(ItemHouse& h, std::string name, Vec2 at) {
    return h.item(std::move(name), "Food", at, [&](SceneObject& root) {
        SceneObject& art = h.world.createObject("Art", &root);
        h.world.createObject("Bite", &art).add<Prop_Food>();
    });
}

// What the touch controller does on letting go of a food item.
void letGoOfFood(ItemHouse& h, SceneObject& o) {
    h.letGo(o);
    o.getInChildren<Prop_Food>(true)->OnTouchEnded();
}

std::vector<const AnalyticsEvent*> events(ItemHouse& h, const std::string& name) {
    std::vector<const AnalyticsEvent*> found;
    for (const AnalyticsEvent& e : h.world.analytics().sent())
        if (e.name == name) found.push_back(&e);
    return found;
}

Doll_Arm& arm(ItemHouse& h, DollParts& d, Vec2 local) {
    SceneObject& a = h.world.createObject("Arm", d.root);
    a.setLayer(15);
    a.setTag("DollArm");
    a.setLocalPosition({local.x, local.y, 0});
    a.add<CircleCollider2D>().isTrigger = true;
    a.get<CircleCollider2D>()->radius = 0.3f;
    auto& paw = a.add<Doll_Arm>();
    paw.thisArm = Doll_Arm::side::left;
    h.world.activate(a);
    return paw;
}

Prop_Container& basket(ItemHouse& h, Vec2 at) {
    SceneObject& o = h.world.createObject("Basket");
    o.setTag("Container");
    o.setPosition({at.x, at.y, 0});
    auto& c = o.add<BoxCollider2D>();
    c.isTrigger = true;
    c.size = {1.0f, 0.6f};
    auto& box = o.add<Prop_Container>();
    h.world.activate(o);
    return box;
}

} // namespace

TEST(FoodEating, FoodLetGoAtAMouthIsEatenAndReportedOnce) {
    ItemHouse h;
    h.doll({0, 0});
    SceneObject& apple = food(h, "Apple", {4, 0});
    h.lift(apple);
    h.moveTo(apple, kMouth);
    letGoOfFood(h, apple);
    EXPECT_FALSE(apple.activeSelf());
    auto eaten = events(h, "FoodEaten");
    ASSERT_EQ(eaten.size(), 1u);
    ASSERT_EQ(eaten[0]->data.size(), 2u);
    EXPECT_EQ(eaten[0]->data[0].first, "food type");
    EXPECT_EQ(std::get<std::string>(eaten[0]->data[0].second), "Apple");
    EXPECT_EQ(eaten[0]->data[1].first, "time eaten");
    EXPECT_TRUE(std::holds_alternative<float>(eaten[0]->data[1].second));
    h.frames(3);
    EXPECT_EQ(events(h, "FoodEaten").size(), 1u);
}

TEST(FoodEating, FoodLetGoAwayFromAMouthStaysAnItem) {
    ItemHouse h;
    h.doll({0, 0});
    SceneObject& apple = food(h, "Apple", {4, 0});
    h.lift(apple);
    h.moveTo(apple, {3, 0});
    letGoOfFood(h, apple);
    EXPECT_TRUE(apple.activeSelf());
    EXPECT_TRUE(events(h, "FoodEaten").empty());
}

// The release puts the food in a paw or a container first; eaten, it must leave them, or
// the paw stays full and the item below in the container stays untouchable for good.
TEST(FoodEating, EatenFoodLeavesThePawAndTheContainerThatTookIt) {
    ItemHouse h;
    DollParts d = h.doll({0, 0});
    Doll_Arm& paw = arm(h, d, kMouth);
    Prop_Container& box = basket(h, kMouth);
    SceneObject& under = h.item("Block", "Untagged", {6, 0});
    box.AddProp(&under);
    SceneObject& apple = food(h, "Apple", {4, 0});
    h.lift(apple);
    h.moveTo(apple, kMouth);
    Prop_Controller& p = ItemHouse::prop(apple);
    ASSERT_TRUE(p.overContainer);
    ASSERT_TRUE(p.overLeftPaw);
    letGoOfFood(h, apple);
    EXPECT_FALSE(apple.activeSelf());
    EXPECT_EQ(box.slotsFilled, 1);
    EXPECT_EQ(box.secondProp.get(), nullptr);
    EXPECT_TRUE(under.get<BoxCollider2D>()->enabled());
    EXPECT_FALSE(paw.currentlyHoldingProp);
    EXPECT_EQ(paw.itemBeingHeld.get(), nullptr);
    EXPECT_FALSE(d.doll->holdingPropInLeftPaw);
    EXPECT_EQ(apple.parent(), &h.keeper->object());
}

// Food over two mouths at once (two dolls side by side) is over a mouth as long as it is
// over either; let go, it is eaten by the mouth it is still over (the latest entered).
TEST(FoodEating, OverTwoMouthsLeavingOneStillFeedsTheOther) {
    // Mouth A at x 0, mouth B at x 0.5: food at 0.25 is over both, at -0.3 over A only, at
    // 0.8 over B only, at 3 over none.
    const struct {
        const char* name;
        std::vector<float> path;
        int eatenBy; // 0 A, 1 B, -1 not eaten
    } cases[] = {
        {"over both, then only A", {0.25f, -0.3f}, 0}, {"over both, then only B", {0.25f, 0.8f}, 1},
        {"over both, then neither", {0.25f, 3}, -1},   {"over A, then both", {-0.3f, 0.25f}, 1},
        {"over A, out, over B", {-0.3f, 3, 0.8f}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts dolls[2] = {h.doll({0, 0}), h.doll({0.5f, 0})};
        ParticleSystem* sparkles[2];
        for (int i = 0; i < 2; ++i) {
            sparkles[i] = &dolls[i].mouth->object().add<ParticleSystem>();
            dolls[i].mouth->myParticleSystem.reset(sparkles[i]);
        }
        SceneObject& apple = food(h, "Apple", {4, 0});
        h.lift(apple);
        for (float x : c.path)
            h.moveTo(apple, {x, kMouth.y});
        letGoOfFood(h, apple);
        EXPECT_EQ(apple.activeSelf(), c.eatenBy < 0);
        EXPECT_EQ(events(h, "FoodEaten").size(), c.eatenBy < 0 ? 0u : 1u);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(sparkles[i]->playCount(), i == c.eatenBy ? 1u : 0u) << "mouth " << i;
    }
}

namespace {

struct Glass {
    SceneObject* root;
    Prop_Drink* drink;
    SpriteRenderer* liquid;
};

// A glass whose rim (a trigger tagged "Drink") carries the Prop_Drink and the liquid.
Glass glass(ItemHouse& h, Vec2 at, bool full, bool potion = false) {
    Glass g{};
    g.root = &h.item("Glass", "Untagged", at, [&](SceneObject& root) {
        SceneObject& rim = h.world.createObject("Rim", &root);
        rim.setTag("Drink");
        auto& c = rim.add<BoxCollider2D>();
        c.isTrigger = true;
        c.size = {0.4f, 0.4f};
        g.liquid = &rim.add<SpriteRenderer>();
        g.drink = &rim.add<Prop_Drink>();
        g.drink->glassIsFull = full;
        g.drink->liquidColor = {1, 0.5f, 0, 1};
        g.drink->mySpriteRenderer.reset(g.liquid);
        g.drink->isPotion = potion;
        g.drink->potionColor = {0.2f, 0.9f, 0.3f, 0.4f};
    });
    return g;
}

} // namespace

TEST(FoodDrinking, ACarriedFullGlassIsDrunkAtADollsMouthOnly) {
    struct Case {
        const char* name;
        bool full = true, carried = true, owl = false;
        bool drunk;
    };
    const Case cases[] = {
        {.name = "full and carried", .drunk = true},
        {.name = "empty", .full = false, .drunk = false},
        {.name = "not carried", .carried = false, .drunk = false},
        {.name = "an owl's mouth", .owl = true, .drunk = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        if (c.owl) d.mouth->object().setTag("Owl");
        Glass g = glass(h, {4, 0}, c.full);
        if (c.carried) h.lift(*g.root);
        h.moveTo(*g.root, kMouth);
        EXPECT_EQ(g.drink->glassIsFull, c.full && !c.drunk);
        EXPECT_EQ(g.drink->dollReference.get(), &d.mouth->object());
    }
}

// An owl has a mouth but no doll above it: a potion offered to it recolours nothing.
TEST(FoodDrinking, APotionRecoloursTheFurOfADollOnly) {
    for (bool owl : {false, true}) {
        SCOPED_TRACE(owl ? "owl" : "doll");
        ItemHouse h;
        Glass g = glass(h, {4, 0}, true, true);
        SceneObject* mouth = nullptr;
        SpriteRenderer* fur = nullptr;
        if (owl) {
            mouth = &h.trigger("Owl", "Owl", kMouth, {0.3f, 0.3f});
            mouth->add<Rigidbody2D>().bodyType = BodyType::Kinematic;
            auto& m = mouth->add<Doll_Mouth>();
            m.myCollider.reset(mouth->get<Collider2D>());
        } else {
            DollParts d = h.doll({0, 0});
            fur = d.head->mySpriteRenderer.get();
        }
        h.lift(*g.root);
        h.moveTo(*g.root, kMouth);
        if (fur) {
            EXPECT_EQ(fur->color, (Color{0.2f, 0.9f, 0.3f, 1}));
        }
        EXPECT_TRUE(owl ? g.drink->glassIsFull : !g.drink->glassIsFull);
    }
}

// The fur changes colour only when the potion is drunk: full, carried to the mouth. An
// empty potion, or one resting where a doll is carried past, leaves the fur as it was.
TEST(FoodDrinking, APotionRecoloursTheFurOnlyWhenDrunkFull) {
    struct Case {
        const char* name;
        bool full = true, carried = true;
        bool recoloured;
    };
    const Case cases[] = {
        {.name = "drunk full", .recoloured = true},
        {.name = "empty, carried to the mouth", .full = false, .recoloured = false},
        {.name = "full, at rest, a doll carried past", .carried = false, .recoloured = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        Glass g = glass(h, {4, 0}, c.full, true);
        DollParts d = h.doll({8, 0});
        SpriteRenderer* fur = d.head->mySpriteRenderer.get();
        const Color before = fur->color;
        if (c.carried) {
            h.lift(*g.root);
            h.moveTo(*g.root, {8 + kMouth.x, kMouth.y});
        } else {
            d.root->setPosition({4 - kMouth.x, -kMouth.y, -3});
            h.frames(3);
        }
        EXPECT_EQ(!(fur->color == before), c.recoloured);
        EXPECT_EQ(fur->color == (Color{0.2f, 0.9f, 0.3f, 1}), c.recoloured);
    }
}

namespace {

struct Bottle {
    SceneObject* root;
    Prop_Bottle* bottle;
    SpriteRenderer* contents;
};

Bottle bottle(ItemHouse& h, Vec2 at, int units) {
    Bottle b{};
    b.root = &h.item("Orange juice", "Bottle", at, [&](SceneObject& root) {
        SceneObject& art = h.world.createObject("Bottle art", &root);
        b.contents = &art.add<SpriteRenderer>();
        b.bottle = &art.add<Prop_Bottle>();
        b.bottle->unitsInBottle = units;
        b.bottle->liquidColor = {1, 0.6f, 0, 1};
        b.bottle->contentsSpriteRenderer.reset(b.contents);
        b.bottle->FullBottleImage = "full";
        b.bottle->HalfBottleImage = "half";
    });
    return b;
}

} // namespace

TEST(FoodPouring, ATwoUnitBottleFillsTwoGlassesThenLiesDown) {
    ItemHouse h;
    Bottle b = bottle(h, {-4, 0}, 2);
    EXPECT_EQ(b.contents->sprite, "full");
    Glass first = glass(h, {0, 0}, false), second = glass(h, {3, 0}, false);
    h.lift(*b.root);
    h.moveTo(*b.root, {0, 0});
    EXPECT_TRUE(first.drink->glassIsFull);
    EXPECT_TRUE(first.liquid->enabled());
    EXPECT_EQ(first.liquid->color, b.bottle->liquidColor);
    EXPECT_EQ(b.contents->sprite, "half");
    EXPECT_TRUE(events(h, "DrinkFinished").empty());
    h.moveTo(*b.root, {3, 0});
    EXPECT_TRUE(second.drink->glassIsFull);
    EXPECT_FALSE(b.contents->enabled());
    auto finished = events(h, "DrinkFinished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(std::get<std::string>(finished[0]->data[0].second), "Orange juice");
    EXPECT_EQ(finished[0]->data[1].first, "time drunk");
    EXPECT_TRUE(std::holds_alternative<float>(finished[0]->data[1].second));
    h.moveTo(*b.root, {8, 0}); // away from the second glass
    h.seconds(0.6f);
    EXPECT_FLOAT_EQ(b.bottle->object().localRotation(), -90);
    // Empty: it pours no more, and reports nothing more.
    Glass third = glass(h, {10, 0}, false);
    h.moveTo(*b.root, {10, 0});
    EXPECT_FALSE(third.drink->glassIsFull);
    EXPECT_EQ(events(h, "DrinkFinished").size(), 1u);
}

TEST(FoodPouring, PoursOnlyWhenCarriedIntoAnEmptyGlass) {
    struct Case {
        const char* name;
        int units = 2;
        bool carried = true, glassFull = false;
        int unitsLeft;
    };
    const Case cases[] = {
        {.name = "carried, empty glass", .unitsLeft = 1},
        {.name = "resting bottle", .carried = false, .unitsLeft = 2},
        {.name = "full glass", .glassFull = true, .unitsLeft = 2},
        {.name = "empty bottle", .units = 0, .unitsLeft = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        Bottle b = bottle(h, {-4, 0}, c.units);
        Glass g = glass(h, {0, 0}, c.glassFull);
        if (c.carried) h.lift(*b.root);
        h.moveTo(*b.root, {0, 0});
        EXPECT_EQ(b.bottle->unitsInBottle, c.unitsLeft);
        EXPECT_EQ(g.drink->glassIsFull, c.glassFull || c.unitsLeft < c.units);
        // A bottle that was empty from the start never reports being finished.
        EXPECT_TRUE(events(h, "DrinkFinished").empty());
    }
}

// A glass or bottle handed to a doll while a finger carries her rests in her paw: once she is
// let go, another doll's mouth does not drink from it and it pours into no glass.
TEST(FoodDrinking, AGlassOrBottleInThePawOfADollWhoWasCarriedIsAtRest) {
    for (bool isBottle : {false, true}) {
        SCOPED_TRACE(isBottle ? "bottle" : "glass");
        ItemHouse h;
        DollParts d = h.doll({0, 0});
        arm(h, d, {1.5f, 0.5f});
        auto* dollBand = d.root->get<SortingGroup>();
        dollBand->setSortingLayerName("Selected"); // a finger carries her
        Glass g = glass(h, {8, 0}, !isBottle);
        Bottle b = isBottle ? bottle(h, {-8, 0}, 2) : Bottle{};
        SceneObject& item = isBottle ? *b.root : *g.root;
        h.drop(item, {1.5f, 0.5f});
        ASSERT_EQ(item.parent(), &d.root->getInChildren<Doll_Arm>()->object());
        EXPECT_EQ(item.get<SortingGroup>()->sortingLayerName(), "Characters");
        dollBand->setSortingLayerName("Floor01"); // she is let go
        if (isBottle) {
            // She is carried on with the bottle in her paw over the resting empty glass.
            const Vec3 at = item.position();
            d.root->setPosition({d.root->position().x + 8 - at.x, d.root->position().y - at.y, -3});
            h.frames(3);
            EXPECT_EQ(b.bottle->unitsInBottle, 2);
            EXPECT_FALSE(g.drink->glassIsFull);
        } else {
            // Another doll is carried so that her mouth meets the glass in the first one's paw.
            DollParts other = h.doll({6, 0});
            const Vec3 rim = item.position();
            other.root->setPosition({rim.x - kMouth.x, rim.y - kMouth.y + 0.1f, -3});
            h.frames(3);
            EXPECT_TRUE(g.drink->glassIsFull);
        }
    }
}

namespace {

// An open box of pizza with one hidden slice in it; copies of "slice" come from `maker`.
struct Pizza {
    ItemHouse& h;
    SceneObject* box = nullptr;
    Prop_PizzaBox_Open* open = nullptr;

    explicit Pizza(ItemHouse& house) : h(house) {
        h.scenes.maker = [this](World&, const std::string& name) -> SceneObject* {
            return name == "slice" ? &makeSlice(false) : nullptr;
        };
        box = &h.item("Pizza box", "Untagged", {0, 0}, [&](SceneObject& o) {
            open = &o.add<Prop_PizzaBox_Open>();
            open->mySpriteRenderer.reset(o.get<SpriteRenderer>());
            open->portions05 = "5 left";
            open->portions04 = "4 left";
            open->portions03 = "3 left";
            open->portions02 = "2 left";
            open->portions01 = "1 left";
        });
        SceneObject& first = makeSlice(false);
        first.setParent(box, false);
        first.setLocalPosition({0, 0, 0});
        first.get<Prop_Food_PizzaSlice>()->PizzaBox.reset(box);
        h.world.activate(first);
        h.frames(1);
    }

    SceneObject& makeSlice(bool) {
        return h.build("Slice", "Food", {0, 0}, [&](SceneObject& o) {
            ItemHouse::prop(o).isSliceOfPizza = true;
            o.get<SpriteRenderer>()->setEnabled(false);
            auto& s = o.add<Prop_Food_PizzaSlice>();
            s.portionTemplate = "slice";
        });
    }

    SceneObject* sliceInBox() const {
        if (!h.world.isAlive(box->handleId())) return nullptr;
        for (SceneObject* c : box->children())
            if (auto* s = c->get<Prop_Food_PizzaSlice>(); s && s->inPizzaBox) return c;
        return nullptr;
    }
};

} // namespace

TEST(FoodPizza, SixSlicesComeOutOneByOneAndTheBoxGoesWithTheLast) {
    ItemHouse h;
    Pizza pizza(h);
    const ObjectId boxId = pizza.box->handleId();
    const char* pictures[] = {"5 left", "4 left", "3 left", "2 left", "1 left"};
    std::vector<SceneObject*> taken;
    for (int lift = 1; lift <= 6; ++lift) {
        SCOPED_TRACE(lift);
        SceneObject* slice = pizza.sliceInBox();
        ASSERT_NE(slice, nullptr);
        h.drop(*slice, {5.0f + static_cast<float>(lift), 0});
        taken.push_back(slice);
        EXPECT_TRUE(slice->get<SpriteRenderer>()->enabled());
        EXPECT_FALSE(slice->get<Prop_Food_PizzaSlice>()->inPizzaBox);
        EXPECT_TRUE(h.keeper->isKept(*slice));
        h.frames(1);
        if (lift < 6) {
            EXPECT_EQ(pizza.open->numberOfServings, 6 - lift);
            EXPECT_EQ(pizza.box->get<SpriteRenderer>()->sprite, pictures[lift - 1]);
            SceneObject* next = pizza.sliceInBox();
            ASSERT_NE(next, nullptr);
            EXPECT_FALSE(next->get<SpriteRenderer>()->enabled());
            EXPECT_EQ(next->get<Prop_Food_PizzaSlice>()->PizzaBox.get(), pizza.box);
        }
    }
    EXPECT_FALSE(h.world.isAlive(boxId));
    for (SceneObject* s : taken)
        EXPECT_TRUE(h.world.isAlive(s->handleId()));
}

TEST(FoodCandy, ALiftedCandyLeavesAFreshOneAtRestInTheDispenser) {
    ItemHouse h;
    SceneObject* made = nullptr;
    auto candy = [&](Vec2 at) -> SceneObject& {
        return h.build("Candy", "Food", at, [&](SceneObject& o) {
            ItemHouse::prop(o).isCandy = true;
            o.add<Prop_Candy>().candyTemplate = "candy";
        });
    };
    h.scenes.maker = [&](World&, const std::string& name) -> SceneObject* {
        return name == "candy" ? (made = &candy({0, 0})) : nullptr;
    };
    SceneObject& first = candy({2, 1});
    h.world.activate(first);
    h.keeper->keepProp(first);
    h.frames(1);
    h.lift(first);
    ASSERT_NE(made, nullptr);
    h.frames(1);
    EXPECT_TRUE(near(made->position(), {2, 1, 0}));
    EXPECT_FLOAT_EQ(made->localScale().x, 1);
    EXPECT_EQ(made->get<SortingGroup>()->sortingLayerName(), "Floor01");
    EXPECT_FALSE(ItemHouse::prop(*made).isSelected);
    EXPECT_TRUE(h.keeper->isKept(*made));
    // The fresh one restocks once more when it is lifted; the first one never again.
    SceneObject* second = made;
    h.lift(first);
    EXPECT_EQ(made, second);
    h.lift(*second);
    EXPECT_NE(made, second);
}

// The fresh candy is made where the lifted one lies and looks like it, whatever differs
// from the template: a dispenser carried elsewhere, a candy of another colour or picture,
// a lift that swaps in a held picture.
TEST(FoodCandy, TheFreshCandyTakesThePlaceAndLooksOfTheLiftedOne) {
    const struct {
        const char* name;
        Vec2 movedTo{2, 1};
        const char* sprite = "candy";
        Color tint{1, 1, 1, 1};
        bool swapsWhenLifted = false;
    } cases[] = {
        {.name = "where it was made"},
        {.name = "dispenser carried", .movedTo = {7, 3}},
        {.name = "red striped candy", .sprite = "candy striped", .tint = {1, 0, 0, 1}},
        {.name = "held picture", .swapsWhenLifted = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemHouse h;
        SceneObject* made = nullptr;
        auto candy = [&](Vec2 at) -> SceneObject& {
            return h.build("candy", "Food", at, [&](SceneObject& o) {
                ItemHouse::prop(o).isCandy = true;
                o.get<SpriteRenderer>()->sprite = "candy";
                o.add<Prop_Candy>().candyTemplate = "candy";
            });
        };
        h.scenes.maker = [&](World&, const std::string& name) -> SceneObject* {
            return name == "candy" ? (made = &candy({0, 0})) : nullptr;
        };
        SceneObject& first = candy({2, 1});
        first.setName("Candy"); // placed in a scene under its own name
        auto* art = first.get<SpriteRenderer>();
        art->sprite = c.sprite;
        art->color = c.tint;
        if (c.swapsWhenLifted) {
            ItemHouse::prop(first).ExpandWhenSelected = true;
            ItemHouse::prop(first).ExpandedStateSprite = "candy unwrapped";
            ItemHouse::prop(first).CompressedStateSprite = c.sprite;
        }
        h.world.activate(first);
        h.keeper->keepProp(first);
        h.frames(1);
        first.setPosition({c.movedTo.x, c.movedTo.y, 0});
        h.lift(first);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(near(made->position(), {c.movedTo.x, c.movedTo.y, 0}));
        auto* theirs = made->get<SpriteRenderer>();
        EXPECT_EQ(theirs->sprite, c.sprite);
        EXPECT_FLOAT_EQ(theirs->color.g, c.tint.g);
        EXPECT_FLOAT_EQ(made->localScale().x, 1);
        EXPECT_EQ(made->name(), "Candy") << "eaten, it reports the name the first one had";
        EXPECT_EQ(made->parent(), &h.keeper->object());
        EXPECT_TRUE(h.keeper->isKept(*made));
    }
}

TEST(FoodPan, SizzlesOnlyOnALitHob) {
    ItemHouse h;
    SceneObject& hobObject = h.trigger("Hob", "Hob", {0, 0}, {1.5f, 0.5f});
    auto& hob = hobObject.add<Machine_Kitchen_Hob>();
    auto& burners = hobObject.add<ENV_Hob_Burners>();
    burners.myHob.reset(&hob);
    ParticleSystem* sizzle = nullptr;
    SceneObject& pan = h.item("Pan", "Untagged", {4, 0}, [&](SceneObject& o) {
        sizzle = &o.add<ParticleSystem>();
        o.add<Prop_FryingPan>().myParticleSystem.reset(sizzle);
    });
    h.lift(pan);
    h.moveTo(pan, {0, 0});
    auto* p = pan.get<Prop_FryingPan>();
    EXPECT_TRUE(p->isOverHob);
    EXPECT_FALSE(sizzle->isPlaying());
    burners.ActivateBurners();
    EXPECT_TRUE(hob.isOn);
    EXPECT_TRUE(sizzle->isPlaying());
    burners.ActivateBurners();
    EXPECT_FALSE(sizzle->isPlaying());
    burners.ActivateBurners();
    h.moveTo(pan, {4, 0});
    EXPECT_FALSE(p->isOverHob);
    EXPECT_FALSE(sizzle->isPlaying());
}

TEST(FoodPlate, ShowsCleanOrDirty) {
    for (bool clean : {true, false}) {
        ItemHouse h;
        SceneObject& plate = h.item("Plate", "Untagged", {0, 0}, [&](SceneObject& o) {
            auto& p = o.add<Prop_Plate>();
            p.plateIsClean = clean;
            p.mySpriteRenderer.reset(o.get<SpriteRenderer>());
            p.CleanPlate = "clean";
            p.DirtyPlate = "dirty";
        });
        EXPECT_EQ(plate.get<SpriteRenderer>()->sprite, clean ? "clean" : "dirty");
    }
}
