// How a doll looks: the costume it starts in (handed from the doll to the body on the first
// frame), the sitting and standing art of every costume, costume changes with their sparkle,
// sound and "Yummy" look, sleeves that follow the arm's pose, and the head's blinking at
// random whole-second pauses. The shipped registry and costume art are checked at the end.
#include "core/Animation.h"
#include "core/Media.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Head.h"
#include "dolls/Doll_Sleeve.h"
#include "tools/Session.h"
#include "world/PERSISTENCE.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace paw;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const Color kFur{0.9f, 0.6f, 0.3f, 1};

// Three costumes: 0 plain, 1 with a cape, 2 hiding the fur.
void fillWardrobe(PERSISTENCE& r) {
    r.OutfitListForStandingOutfit = {"c0_stand", "c1_stand", "c2_stand"};
    r.OutfitListForSittingOutfit = {"c0_sit", "c1_sit", "c2_sit"};
    r.OutfitListForStraightArm = {"c0_straight", "c1_straight", "c2_straight"};
    r.OutfitListForBentArm = {"c0_bent", "c1_bent", "c2_bent"};
    r.OutfitListForCapes = {"", "c1_cape", ""};
    r.showingFurBehindCostumes = {true, true, false};
    r.wearingCapeWithCostume = {false, true, false};
}

// The parts of a doll a case looks at.
struct Doll {
    SceneObject* root;
    Doll_Controller* controller;
    Doll_Body* body;
    SpriteRenderer *main, *fur, *cape;
    SceneObject* feet;
    ParticleSystem* sparkle;
    AudioSource* sound;
    Doll_Head* head;
    Animator* animator;
    SpriteRenderer* eyes;
    SceneObject* yum;
    Doll_Arm* arms[2]; // left, right
    SpriteRenderer* sleeves[2];
    SpriteRenderer* armFur[2];
};

struct DollSetup {
    int currentCostume = 0;
    bool isWearingCostume = false;
    bool onChair = false;
    int minimumDelay = 6, maximumDelay = 10;
};

// A house built in code: the registry with the three costumes, and dolls laid out like the
// shipped templates (fur layer on the body, the main sprite and the cape below it, a head
// whose animation plays the blink and the "Yummy" look, two arms with sleeves).
struct Wardrobe {
    World world;
    PERSISTENCE* registry = nullptr;

    explicit Wardrobe(bool withRegistry = true) {
        registerAllTypes();
        if (!withRegistry) return;
        SceneObject& r = world.createObject("PERSISTENCE");
        registry = &r.add<PERSISTENCE>();
        fillWardrobe(*registry);
        world.activate(r);
    }

    static AnimationEvent shut(float time, bool value) {
        AnimationEvent e;
        e.time = time;
        e.call.behaviour = "Doll_Head";
        e.call.operation = "ShutEyes";
        e.call.argument = Value{value};
        return e;
    }

    void buildHead(Doll& d) {
        SceneObject& head = world.createObject("Head", d.root);
        head.add<SpriteRenderer>().sprite = "head";
        d.head = &head.add<Doll_Head>();
        d.animator = &head.add<Animator>();
        SceneObject& face = world.createObject("Face", &head);
        d.eyes = &face.add<SpriteRenderer>();
        d.eyes->sprite = "eyes_open";
        d.yum = &world.createObject("Yum", &head);
        d.yum->setActive(false);
        d.head->leftEye.reset(d.eyes);
        d.head->rightEye.reset(d.eyes);
        d.head->openEyeSprite = "eyes_open";
        d.head->closedEyeSprite = "eyes_closed";
        d.head->myAnimator.reset(d.animator);

        Animator& a = *d.animator;
        a.states = {{"Idle", ""}, {"Blink", "blink"}, {"Yummy", "yummy"}};
        a.transitions = {{.from = "*", .to = "Yummy", .trigger = "Yummy"},
                         {.from = "Idle", .to = "Blink", .trigger = "Blink"},
                         {.from = "Blink", .to = "Idle", .atEnd = true},
                         {.from = "Yummy", .to = "Idle", .atEnd = true}};
        AnimationClip blink{.name = "blink", .length = 0.18f};
        AnimationClip yummy{.name = "yummy", .length = 1.0f};
        for (AnimationClip* c : {&blink, &yummy}) {
            c->events = {shut(0, true), shut(c->length - 0.05f, false)};
            for (AnimationEvent& e : c->events)
                e.call.target.reset(&head);
        }
        yummy.curves = {{.path = "Yum",
                         .property = "active",
                         .keys = {{.time = 0, .value = {1}}, {.time = 0.95f, .value = {0}}}}};
        a.clips = {blink, yummy};
    }

    void buildArms(Doll& d) {
        for (int side = 0; side < 2; ++side) {
            SceneObject& arm = world.createObject(side ? "RightArm" : "LeftArm", d.root);
            d.armFur[side] = &arm.add<SpriteRenderer>();
            Doll_Arm& a = arm.add<Doll_Arm>();
            a.thisArm = side ? Doll_Arm::side::right : Doll_Arm::side::left;
            a.mySpriteRenderer.reset(d.armFur[side]);
            a.straightArmFur = "arm_straight";
            a.bentArmFur = "arm_bent";
            SceneObject& sleeve = world.createObject("Sleeve", &arm);
            d.sleeves[side] = &sleeve.add<SpriteRenderer>();
            d.sleeves[side]->setEnabled(false);
            Doll_Sleeve& s = sleeve.add<Doll_Sleeve>();
            s.myArm.reset(&a);
            s.mySpriteRenderer.reset(d.sleeves[side]);
            a.mySleeve.reset(&s);
            d.arms[side] = &a;
        }
    }

    Doll doll(DollSetup setup = {}) {
        Doll d{};
        d.root = &world.createObject("Doll");
        d.controller = &d.root->add<Doll_Controller>();
        d.controller->currentCostume = setup.currentCostume;
        d.controller->OnChair = setup.onChair;

        SceneObject& body = world.createObject("Body", d.root);
        d.fur = &body.add<SpriteRenderer>();
        d.fur->sprite = "fur_stand";
        d.fur->color = kFur;
        d.sparkle = &body.add<ParticleSystem>();
        d.sound = &body.add<AudioSource>();
        d.body = &body.add<Doll_Body>();
        d.main = &world.createObject("Outfit", &body).add<SpriteRenderer>();
        d.main->sprite = "template_art";
        d.cape = &world.createObject("Cape", &body).add<SpriteRenderer>();
        d.cape->setEnabled(false);
        d.feet = &world.createObject("FeetArt", d.root);
        buildHead(d);
        d.head->minimumDelay = setup.minimumDelay;
        d.head->maximumDelay = setup.maximumDelay;
        buildArms(d);

        Doll_Body& b = *d.body;
        b.isWearingCostume = setup.isWearingCostume;
        b.currentOutfitIndex = 99; // the doll's currentCostume overrides the template's
        b.mySpriteRenderer.reset(d.main);
        b.myBodySpriteRenderer.reset(d.fur);
        b.myCapeSpriteRenderer.reset(d.cape);
        b.myParticleSystem.reset(d.sparkle);
        b.myAudioSource.reset(d.sound);
        b.myLeftArm.reset(&d.arms[0]->object());
        b.myRightArm.reset(&d.arms[1]->object());
        b.myHead.reset(&d.head->object());
        b.myFeetSprite.reset(d.feet);
        b.bodyFurStanding = "fur_stand";
        b.bodyFurSitting = "fur_sit";
        world.activate(*d.root);
        frames(1); // first frames
        return d;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(kFrame);
    }
};

// What a doll's body shows; "" for a renderer that is switched off.
struct Look {
    std::string main, fur, cape, sleeve;
    bool feet = true;
};

std::string shown(const SpriteRenderer* r) {
    return r->enabled() ? r->sprite : std::string{};
}

Look lookOf(const Doll& d) {
    return {shown(d.main), shown(d.fur), shown(d.cape), shown(d.sleeves[1]), d.feet->activeSelf()};
}

void expectLook(const Doll& d, const Look& want, const std::string& where) {
    Look got = lookOf(d);
    EXPECT_EQ(got.main, want.main) << where << ": main sprite";
    EXPECT_EQ(got.fur, want.fur) << where << ": fur";
    EXPECT_EQ(got.cape, want.cape) << where << ": cape";
    EXPECT_EQ(got.sleeve, want.sleeve) << where << ": right sleeve";
    EXPECT_EQ(shown(d.sleeves[0]), want.sleeve) << where << ": left sleeve";
    EXPECT_EQ(got.feet, want.feet) << where << ": feet art";
}

} // namespace

// ---- The first frame -------------------------------------------------------------------------

TEST(DollLooks, FirstFrameDressesTheBodyInTheDollsCostume) {
    struct Case {
        const char* name;
        DollSetup setup;
        Look look;
        bool wearingAfter = false;
        int outfitAfter = 0;
    };
    const Case cases[] = {
        {.name = "bare, standing",
         .setup = {.currentCostume = 1},
         .look = {.main = "fur_stand", .fur = "fur_stand"},
         .outfitAfter = 1},
        // Sitting on a chair at the start does not make a bare doll costumed.
        {.name = "bare, on a chair",
         .setup = {.currentCostume = 1, .onChair = true},
         .look = {.main = "fur_sit", .fur = "fur_sit", .feet = false},
         .outfitAfter = 1},
        {.name = "costume 0",
         .setup = {.currentCostume = 0, .isWearingCostume = true},
         .look = {.main = "c0_stand", .fur = "fur_stand", .sleeve = "c0_straight"},
         .wearingAfter = true,
         .outfitAfter = 0},
        // The cape and the fur flags come from the registry for a doll that starts dressed.
        {.name = "caped costume 1, on a chair",
         .setup = {.currentCostume = 1, .isWearingCostume = true, .onChair = true},
         .look = {.main = "c1_sit",
                  .fur = "fur_sit",
                  .cape = "c1_cape",
                  .sleeve = "c1_straight",
                  .feet = false},
         .wearingAfter = true,
         .outfitAfter = 1},
        {.name = "costume 2 hides the fur",
         .setup = {.currentCostume = 2, .isWearingCostume = true},
         .look = {.main = "c2_stand", .fur = "", .sleeve = "c2_straight"},
         .wearingAfter = true,
         .outfitAfter = 2},
    };
    for (const Case& c : cases) {
        Wardrobe w;
        Doll d = w.doll(c.setup);
        expectLook(d, c.look, c.name);
        EXPECT_EQ(d.body->isWearingCostume, c.wearingAfter) << c.name;
        EXPECT_EQ(d.body->currentOutfitIndex, c.outfitAfter) << c.name;
        EXPECT_EQ(d.body->isSitting, c.setup.onChair) << c.name;
        EXPECT_EQ(d.armFur[1]->sprite, "arm_straight") << c.name;
        // Fur shown on the main sprite takes the fur colour; a costume is drawn untinted.
        EXPECT_EQ(d.main->color, c.wearingAfter ? Color{} : kFur) << c.name;
    }
}

TEST(DollLooks, CostumeTheRegistryDoesNotHoldIsLoggedAndLeavesTheBody) {
    struct Case {
        const char* name;
        bool withRegistry;
        int costume;
    };
    const Case cases[] = {
        {"index past the lists", true, 3}, {"negative index", true, -1}, {"no registry", false, 0}};
    for (const Case& c : cases) {
        Wardrobe w(c.withRegistry);
        Doll d = w.doll({.currentCostume = c.costume, .isWearingCostume = true});
        EXPECT_EQ(d.main->sprite, "template_art") << c.name;
        d.body->ChangeBodyOutfit(c.costume);
        d.body->DollHasBeenSeated(true);
        EXPECT_EQ(d.main->sprite, "template_art") << c.name;
        EXPECT_EQ(d.sparkle->playCount(), 0u) << c.name;
        const auto& log = w.world.log().lines();
        const std::string want = "Doll_Body: costume " + std::to_string(c.costume) +
                                 " is not in the registry's costume lists";
        EXPECT_EQ(std::count(log.begin(), log.end(), want), 1) << c.name << ": logged once";
    }
}

// ---- Poses -------------------------------------------------------------------------------------

TEST(DollLooks, SittingAndStandingSwapTheArtOfEveryCostume) {
    struct Case {
        const char* name;
        DollSetup setup;
        Look sitting, standing;
    };
    const Case cases[] = {
        {.name = "bare",
         .setup = {},
         .sitting = {.main = "fur_sit", .fur = "fur_sit", .feet = false},
         .standing = {.main = "fur_stand", .fur = "fur_stand"}},
        {.name = "costume 0",
         .setup = {.currentCostume = 0, .isWearingCostume = true},
         .sitting = {.main = "c0_sit", .fur = "fur_sit", .sleeve = "c0_straight", .feet = false},
         .standing = {.main = "c0_stand", .fur = "fur_stand", .sleeve = "c0_straight"}},
        {.name = "caped costume 1",
         .setup = {.currentCostume = 1, .isWearingCostume = true},
         .sitting = {.main = "c1_sit",
                     .fur = "fur_sit",
                     .cape = "c1_cape",
                     .sleeve = "c1_straight",
                     .feet = false},
         .standing =
             {.main = "c1_stand", .fur = "fur_stand", .cape = "c1_cape", .sleeve = "c1_straight"}},
        // Sitting disables the fur of a costume that hides it; standing up keeps it off.
        {.name = "costume 2 hides the fur",
         .setup = {.currentCostume = 2, .isWearingCostume = true},
         .sitting = {.main = "c2_sit", .fur = "", .sleeve = "c2_straight", .feet = false},
         .standing = {.main = "c2_stand", .fur = "", .sleeve = "c2_straight"}},
    };
    for (const Case& c : cases) {
        Wardrobe w;
        Doll d = w.doll(c.setup);
        d.body->isStandingOnFloor = true;
        d.body->DollHasBeenSeated(true);
        expectLook(d, c.sitting, std::string(c.name) + ", sitting");
        EXPECT_FALSE(d.body->isStandingOnFloor) << c.name;
        d.body->DollHasBeenSeated(false);
        expectLook(d, c.standing, std::string(c.name) + ", standing");
    }
}

// A doll that started bare and is given a costume keeps it when it sits and stands again.
TEST(DollLooks, ACostumeGivenToABareDollStaysThroughPoseChanges) {
    Wardrobe w;
    Doll d = w.doll({.currentCostume = 0});
    d.body->ChangeBodyOutfit(1);
    EXPECT_TRUE(d.body->isWearingCostume);
    d.body->DollHasBeenSeated(true);
    expectLook(d,
               {.main = "c1_sit",
                .fur = "fur_sit",
                .cape = "c1_cape",
                .sleeve = "c1_straight",
                .feet = false},
               "sitting after the change");
    d.body->DollHasBeenSeated(false);
    expectLook(d,
               {.main = "c1_stand", .fur = "fur_stand", .cape = "c1_cape", .sleeve = "c1_straight"},
               "standing after the change");
}

// A bare doll that started on a chair stays bare when it stands up: no sleeve, no costume.
TEST(DollLooks, ABareDollStartingOnAChairStandsUpInItsFur) {
    Wardrobe w;
    Doll d = w.doll({.currentCostume = 0, .onChair = true});
    d.body->DollHasBeenSeated(false);
    expectLook(d, {.main = "fur_stand", .fur = "fur_stand"}, "stood up");
    EXPECT_FALSE(d.body->isWearingCostume);
}

TEST(DollLooks, SleevesFollowTheArmsPoseAndABareDollHasNone) {
    struct Case {
        const char* name;
        DollSetup setup;
        std::string bent, straight; // the sleeve shown; "" for none
    };
    const Case cases[] = {
        {.name = "bare", .setup = {}, .bent = "", .straight = ""},
        {.name = "costume 2",
         .setup = {.currentCostume = 2, .isWearingCostume = true},
         .bent = "c2_bent",
         .straight = "c2_straight"},
    };
    for (const Case& c : cases) {
        Wardrobe w;
        Doll d = w.doll(c.setup);
        for (int side = 0; side < 2; ++side) {
            d.arms[side]->BendArm(true);
            EXPECT_EQ(shown(d.sleeves[side]), c.bent) << c.name << " side " << side;
            EXPECT_EQ(d.armFur[side]->sprite, "arm_bent") << c.name;
            d.arms[side]->BendArm(false);
            EXPECT_EQ(shown(d.sleeves[side]), c.straight) << c.name << " side " << side;
            EXPECT_EQ(d.armFur[side]->sprite, "arm_straight") << c.name;
        }
    }
}

// ---- Costume changes ---------------------------------------------------------------------------

// Putting a costume on plays the sparkle and the sound and starts the "Yummy" look at once,
// then dresses the body, both sleeves (in the arm's pose) and the cape.
TEST(DollLooks, CostumeChangeSparklesSoundsAndShowsYummyThenDresses) {
    Wardrobe w;
    Doll d = w.doll({.currentCostume = 0, .isWearingCostume = true});
    d.arms[0]->BendArm(true);
    d.body->ChangeBodyOutfit(1);

    EXPECT_EQ(d.sparkle->playCount(), 1u);
    EXPECT_EQ(d.sound->playCount(), 1u);
    EXPECT_EQ(d.animator->triggers, std::vector<std::string>{"Yummy"});
    EXPECT_EQ(d.body->currentOutfitIndex, 1);
    EXPECT_TRUE(d.body->isWearingCape);
    EXPECT_TRUE(d.body->isShowingFur);
    Look dressed = lookOf(d);
    EXPECT_EQ(dressed.main, "c1_stand");
    EXPECT_EQ(dressed.fur, "fur_stand");
    EXPECT_EQ(dressed.cape, "c1_cape");
    EXPECT_EQ(dressed.sleeve, "c1_straight");
    EXPECT_EQ(shown(d.sleeves[0]), "c1_bent") << "the bent arm wears the bent sleeve";
    for (Doll_Arm* a : d.arms)
        EXPECT_EQ(a->currentOutfitIndex, 1);

    // The look itself: happy shut eyes and the heart, then back to normal.
    w.frames(3);
    EXPECT_EQ(d.animator->currentState, "Yummy");
    EXPECT_EQ(d.eyes->sprite, "eyes_closed");
    EXPECT_TRUE(d.yum->activeSelf());
    w.frames(70);
    EXPECT_EQ(d.animator->currentState, "Idle");
    EXPECT_EQ(d.eyes->sprite, "eyes_open");
    EXPECT_FALSE(d.yum->activeSelf());

    // A costume without a cape takes the cape off; one hiding the fur switches the fur off.
    d.arms[0]->BendArm(false);
    d.body->ChangeBodyOutfit(2);
    expectLook(d, {.main = "c2_stand", .fur = "", .cape = "", .sleeve = "c2_straight"},
               "costume 2");
    EXPECT_EQ(d.sparkle->playCount(), 2u);
}

// ---- Blinking
// ------------------------------------------------------------------------------------

// The times, in seconds from the start, at which the head's animation enters its blink.
std::vector<double> blinkTimes(Wardrobe& w, const Doll& d, double seconds) {
    std::vector<double> times;
    std::string before = d.animator->currentState;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
        w.frames(1);
        if (d.animator->currentState == "Blink" && before != "Blink")
            times.push_back(w.world.now());
        before = d.animator->currentState;
    }
    return times;
}

TEST(DollBlink, PausesAreWholeSecondsFromMinimumToBelowMaximum) {
    struct Case {
        const char* name;
        int minimumDelay, maximumDelay;
        std::set<int> pauses; // every pause seen, and nothing else
    };
    const Case cases[] = {
        {"defaults: 6 to 9, never 10", 6, 10, {6, 7, 8, 9}},
        {"one-second range", 3, 4, {3}},
        {"empty range: the minimum", 5, 5, {5}},
    };
    for (const Case& c : cases) {
        Wardrobe w;
        w.world.random().seed(7);
        Doll d = w.doll({.minimumDelay = c.minimumDelay, .maximumDelay = c.maximumDelay});
        std::vector<double> times = blinkTimes(w, d, 400);
        ASSERT_GT(times.size(), 30u) << c.name;
        std::set<int> pauses;
        for (size_t i = 1; i < times.size(); ++i) {
            double pause = times[i] - times[i - 1];
            int whole = static_cast<int>(std::lround(pause));
            EXPECT_NEAR(pause, whole, 1.5 * kFrame) << c.name << ": blink " << i;
            pauses.insert(whole);
        }
        EXPECT_EQ(pauses, c.pauses) << c.name;
    }
}

// The chain runs while the head is enabled and starts again, once, each time it is enabled.
TEST(DollBlink, ChainStopsWhileDisabledAndRestartsOnceWhenEnabled) {
    Wardrobe w;
    w.world.random().seed(3);
    Doll d = w.doll();
    w.frames(2);
    d.head->setEnabled(false);
    EXPECT_TRUE(blinkTimes(w, d, 30).empty()) << "no blink while disabled";
    for (int i = 0; i < 3; ++i) { // off and on again, three times in one frame
        d.head->setEnabled(true);
        d.head->setEnabled(false);
    }
    d.head->setEnabled(true);
    const double enabledAt = w.world.now();
    std::vector<double> times = blinkTimes(w, d, 60);
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.front() - enabledAt, 0.1) << "blinks at once when enabled";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 6 - 1.5 * kFrame) << "one chain only, blink " << i;
}

TEST(DollBlink, ClosedEyesStayShutUntilOpened) {
    Wardrobe w;
    Doll d = w.doll();
    d.head->CloseEyes(true);
    EXPECT_FALSE(d.animator->enabled());
    w.frames(60 * 20);
    EXPECT_EQ(d.eyes->sprite, "eyes_closed") << "blinks do not open them";
    d.head->CloseEyes(false);
    EXPECT_TRUE(d.animator->enabled());
    EXPECT_EQ(d.eyes->sprite, "eyes_open");
}

// ---- The shipped content
// ---------------------------------------------------------------------------

// Every costume index has an entry in every list of the shipped registry, every sprite named
// there is art that exists, and the dolls of the first scene wear varied costumes from the
// start, each of which they can sit and stand in and change out of without a problem.
TEST(ShippedCostumes, RegistryListsAgreeAndNameExistingArt) {
    Session session;
    Session::Options options;
    options.seed = 1;
    ASSERT_EQ(session.open(options), std::nullopt);
    session.step(kFrame, {});
    PERSISTENCE* r = PERSISTENCE::instance;
    ASSERT_NE(r, nullptr);
    const size_t n = r->OutfitListForStandingOutfit.size();
    EXPECT_GE(n, 6u);
    for (size_t size : {r->OutfitListForSittingOutfit.size(), r->OutfitListForStraightArm.size(),
                        r->OutfitListForBentArm.size(), r->OutfitListForCapes.size(),
                        r->showingFurBehindCostumes.size(), r->wearingCapeWithCostume.size()})
        EXPECT_EQ(size, n);
    const std::filesystem::path art = std::filesystem::path(options.contentDir) / "art";
    auto exists = [&](const std::string& s) { return std::filesystem::exists(art / (s + ".svg")); };
    int capes = 0, hidingFur = 0;
    for (size_t i = 0; i < n; ++i) {
        for (const auto* list : {&r->OutfitListForStandingOutfit, &r->OutfitListForSittingOutfit,
                                 &r->OutfitListForStraightArm, &r->OutfitListForBentArm})
            EXPECT_TRUE(exists((*list)[i])) << "costume " << i << ": " << (*list)[i];
        if (r->wearingCapeWithCostume[i]) {
            ++capes;
            EXPECT_TRUE(exists(r->OutfitListForCapes[i])) << "cape of costume " << i;
        }
        hidingFur += !r->showingFurBehindCostumes[i];
    }
    EXPECT_GE(capes, 1);
    EXPECT_GE(hidingFur, 1);

    std::set<int> worn;
    std::vector<Doll_Body*> bodies;
    for (SceneObject* o : session.world().objects())
        if (Doll_Body* b = o->get<Doll_Body>()) {
            EXPECT_TRUE(b->isWearingCostume) << o->path();
            worn.insert(b->currentOutfitIndex);
            bodies.push_back(b);
        }
    EXPECT_GE(worn.size(), 6u) << "the dolls show the variety from the start";
    for (Doll_Body* b : bodies)
        for (int i = 0; i < static_cast<int>(n); ++i) {
            b->ChangeBodyOutfit(i);
            b->DollHasBeenSeated(true);
            b->DollHasBeenSeated(false);
        }
    for (int i = 0; i < 90; ++i)
        session.step(kFrame, {});
    EXPECT_EQ(session.world().log().lines(), std::vector<std::string>{});
}
