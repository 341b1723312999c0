// Costume props: dropped on a doll's body they swap outfits with the doll (the doll wears
// the costume, the prop becomes the doll's former outfit, laid beside a standing doll);
// dropped elsewhere they fold, or stay crumpled; washing folds them again.
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "props/Prop_Costume.h"
#include "tests/ShippedHouse.h"
#include "tools/Session.h"
#include "world/PERSISTENCE.h"

#include <gtest/gtest.h>

#include <string>

using namespace paw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Color kCrumpled5{0.2f, 0.4f, 0.8f, 0.5f};

// A registry of six costumes, a doll's body standing at y 2.9, and a costume prop.
struct Closet {
    World world;
    Doll_Body* body = nullptr;
    SpriteRenderer* dollSprite = nullptr;
    Prop_Costume* costume = nullptr;
    SpriteRenderer* propSprite = nullptr;
    BoxCollider2D* propBox = nullptr;

    explicit Closet(bool crumples) {
        registerAllTypes();
        SceneObject& r = world.createObject("PERSISTENCE");
        PERSISTENCE& p = r.add<PERSISTENCE>();
        for (int i = 0; i < 6; ++i) {
            const std::string n = std::to_string(i);
            p.OutfitListForStandingOutfit.push_back("stand" + n);
            p.OutfitListForSittingOutfit.push_back("sit" + n);
            p.foldedOutfitList.push_back("folded" + n);
            p.unfoldedOutfitList.push_back("unfolded" + n);
            p.crumpledOutfitColors.push_back(i == 5 ? kCrumpled5 : Color{});
        }
        p.crumpledOutfitSprite = "crumpled";
        world.activate(r);

        SceneObject& doll = world.createObject("Body");
        doll.setTag("DollBody");
        doll.setPosition({0, 2.9f, 0});
        doll.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        doll.add<BoxCollider2D>().isTrigger = true;
        dollSprite = &doll.add<SpriteRenderer>();
        body = &doll.add<Doll_Body>();
        body->mySpriteRenderer.reset(dollSprite);
        body->isWearingCostume = true;
        body->currentOutfitIndex = 5;
        body->isStandingOnFloor = true;
        body->floorYposition = 2.9f;
        world.activate(doll);

        SceneObject& prop = world.createObject("Costume");
        prop.setLayer(17);
        prop.setTag("Costume");
        prop.setPosition({6, 6, -3});
        prop.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        propBox = &prop.add<BoxCollider2D>();
        propSprite = &prop.add<SpriteRenderer>();
        costume = &prop.add<Prop_Costume>();
        costume->mySpriteRenderer.reset(propSprite);
        costume->costumeOutfitIndex = 3;
        costume->costumeCrumples = crumples;
        world.activate(prop);
        frames(1);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(kFrame);
    }

    // Lifts the costume, carries it to a point and lets physics see it there.
    void carryTo(Vec2 at) {
        costume->OnTouchBegan();
        costume->object().setPosition({at.x, at.y, -3});
        frames(2);
    }
};

} // namespace

TEST(CostumeProp, ShowsFoldedOnAPileAndUnfoldedInTheFinger) {
    Closet c(false);
    EXPECT_EQ(c.propSprite->sprite, "folded3");
    EXPECT_EQ(c.propBox->size, (Vec2{1.4f, 0.7f}));
    c.costume->OnTouchBegan();
    EXPECT_EQ(c.propSprite->sprite, "unfolded3");
    c.costume->OnTouchEnded();
    EXPECT_EQ(c.propSprite->sprite, "folded3") << "let go away from any doll";
}

TEST(CostumeProp, DroppedOnADollSwapsOutfitsWithIt) {
    struct Case {
        const char* name;
        bool crumples;
        bool dollStanding;
        std::string propShows;
        Color tint;
        Vec2 propAt; // where the prop ends: let go at (0.1, 3.0)
    };
    const Case cases[] = {
        {.name = "standing doll",
         .crumples = false,
         .dollStanding = true,
         .propShows = "folded5",
         .tint = Color{},
         .propAt = {2.1f, 2.9f}},
        {.name = "standing doll, costume crumples",
         .crumples = true,
         .dollStanding = true,
         .propShows = "crumpled",
         .tint = {kCrumpled5.r, kCrumpled5.g, kCrumpled5.b, 1},
         .propAt = {2.1f, 2.9f}},
        // A doll that is not standing on a floor: the prop stays where it was let go.
        {.name = "doll not standing",
         .crumples = false,
         .dollStanding = false,
         .propShows = "folded5",
         .tint = Color{},
         .propAt = {0.1f, 3.0f}},
    };
    for (const Case& k : cases) {
        Closet c(k.crumples);
        c.body->isStandingOnFloor = k.dollStanding;
        c.carryTo({0.1f, 3.0f});
        EXPECT_TRUE(c.costume->touchingADoll) << k.name;
        c.costume->OnTouchEnded();
        EXPECT_EQ(c.body->currentOutfitIndex, 3) << k.name << ": the doll wears the costume";
        EXPECT_EQ(c.dollSprite->sprite, "stand3") << k.name;
        EXPECT_EQ(c.costume->costumeOutfitIndex, 5) << k.name << ": the prop is the old outfit";
        EXPECT_EQ(c.propSprite->sprite, k.propShows) << k.name;
        EXPECT_EQ(c.propSprite->color, k.tint) << k.name;
        EXPECT_EQ(c.costume->isFolded, !k.crumples) << k.name;
        Vec3 p = c.costume->object().position();
        EXPECT_NEAR(p.x, k.propAt.x, 1e-4) << k.name;
        EXPECT_NEAR(p.y, k.propAt.y, 1e-4) << k.name;
    }
}

// Carried past a doll and let go elsewhere: no swap. A crumpled costume stays crumpled
// until it is washed.
TEST(CostumeProp, LetGoAwayFromADollKeepsItsOutfitUntilWashed) {
    Closet c(true);
    c.carryTo({0.1f, 3.0f});
    c.costume->OnTouchEnded(); // now outfit 5, crumpled
    c.carryTo({0.1f, 3.0f});
    c.carryTo({6, 6});
    EXPECT_FALSE(c.costume->touchingADoll);
    c.costume->OnTouchEnded();
    EXPECT_EQ(c.body->currentOutfitIndex, 3);
    EXPECT_EQ(c.costume->costumeOutfitIndex, 5);
    EXPECT_EQ(c.propSprite->sprite, "crumpled");
    c.costume->WashCostume();
    EXPECT_EQ(c.propSprite->sprite, "folded5");
    EXPECT_TRUE(c.costume->isFolded);
}

// A doll that does not stand keeps the prop where it was let go, on her: lifted and let go
// on her again, it swaps with what she wears now, so no costume is lost or doubled.
TEST(CostumeProp, LetGoTwiceOnADollThatDoesNotStandSwapsBack) {
    Closet c(false);
    c.body->isStandingOnFloor = false;
    c.carryTo({0.1f, 3.0f});
    c.costume->OnTouchEnded();
    ASSERT_EQ(c.body->currentOutfitIndex, 3);
    c.carryTo({0.1f, 3.0f}); // still on her: no new touch begins
    c.costume->OnTouchEnded();
    EXPECT_EQ(c.body->currentOutfitIndex, 5);
    EXPECT_EQ(c.costume->costumeOutfitIndex, 3);
    EXPECT_EQ(c.propSprite->sprite, "folded3");
}

// Carried across two dolls side by side and off one of them: it dresses the one still under.
TEST(CostumeProp, OffOneOfTwoDollsItDressesTheOtherOne) {
    struct Case {
        const char* name;
        float letGoX; // after passing x 1.0, over both
        bool firstDressed;
    };
    const Case cases[] = {
        {.name = "off the newer", .letGoX = -0.3f, .firstDressed = true},
        {.name = "off the older", .letGoX = 2.3f, .firstDressed = false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Closet c(false);
        c.body->isStandingOnFloor = false;
        SceneObject& doll = c.world.createObject("Body 2");
        doll.setTag("DollBody");
        doll.setPosition({2, 2.9f, 0});
        doll.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        doll.add<BoxCollider2D>().isTrigger = true;
        auto& second = doll.add<Doll_Body>();
        second.mySpriteRenderer.reset(&doll.add<SpriteRenderer>());
        second.isWearingCostume = true;
        second.currentOutfitIndex = 4;
        c.world.activate(doll);
        c.frames(1);
        c.carryTo({0.1f, 3.0f});
        c.carryTo({1.0f, 3.0f});
        c.carryTo({k.letGoX, 3.0f});
        EXPECT_TRUE(c.costume->touchingADoll);
        c.costume->OnTouchEnded();
        EXPECT_EQ(c.body->currentOutfitIndex, k.firstDressed ? 3 : 5);
        EXPECT_EQ(second.currentOutfitIndex, k.firstDressed ? 4 : 3);
        EXPECT_EQ(c.costume->costumeOutfitIndex, k.firstDressed ? 5 : 4);
    }
}

// Dressed while she sits, the doll shows the costume's sitting art, and stands up in it.
TEST(CostumeProp, ADollDressedWhileSheSitsWearsTheSittingArt) {
    Closet c(false);
    c.body->DollHasBeenSeated(true);
    c.carryTo({0.1f, 3.0f});
    c.costume->OnTouchEnded();
    EXPECT_EQ(c.dollSprite->sprite, "sit3");
    EXPECT_NEAR(c.costume->object().position().x, 0.1f, 1e-4f) << "not laid beside her";
    c.body->DollHasBeenSeated(false);
    EXPECT_EQ(c.dollSprite->sprite, "stand3");
}

// The costumes lying about the ground floor are kept items: picked up, taken upstairs and
// brought back, each is still there once, where it was let go, and the ground floor adds
// no second copy of its own.
TEST(CostumeProp, EachCostumeOfTheGroundFloorIsThereOnceAfterARoundTrip) {
    struct Case {
        const char* name;
        Vec2 at; // where it lies, on a floor of the ground-floor scene
    };
    const Case cases[] = {
        {.name = "Hero costume", .at = {1.2f, -5.32f}},
        {.name = "Dino costume", .at = {-1.3f, -5.32f}},
        {.name = "Dress", .at = {5.5f, -0.82f}},
        {.name = "Wizard robe", .at = {-7.0f, -0.82f}},
    };
    auto copies = [](paw::testing::ShippedHouse& house, const char* name) {
        std::vector<SceneObject*> found;
        for (SceneObject* o : house.world().objects())
            if (o->name() == name) found.push_back(o);
        return found;
    };
    paw::testing::ShippedHouse house;
    house.frames(10);
    for (const Case& c : cases) {
        house.carry(c.at, c.at);
        house.frames(60);
    }
    house.world().loadScene(2);
    house.frames(60);
    house.world().loadScene(1);
    house.frames(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SceneObject*> found = copies(house, c.name);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->parent()->name(), "PERSIST_PROPS");
        EXPECT_NEAR(found[0]->position().x, c.at.x, 1e-3);
        EXPECT_GT(found[0]->localScale().x, 0) << "shown on the ground floor";
    }
}
