// The reward loop: free stars lit at their spots and collected, the star meter's flights
// and fill, the reward meter's count, badge and delivery, the front door's couriers, the
// packages that open into new items, the draw without recent repeats, and the ad event
// registry that turns a paid-out video into its reward.
#include "ShippedHouse.h"
#include "core/Advertising.h"
#include "core/Analytics.h"
#include "core/Animation.h"
#include "core/CoreTypes.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/Ui.h"
#include "core/World.h"
#include "fixtures/ENV_FrontDoor.h"
#include "props/Prop_Controller.h"
#include "props/Prop_DeliveryBox.h"
#include "props/Prop_GroceryBag.h"
#include "props/Prop_GroceryBag_SCHOOL.h"
#include "props/Prop_PizzaBox_Closed.h"
#include "props/Prop_ShoppingBag.h"
#include "publishing/AdEventManager.h"
#include "publishing/AdEventUtils.h"
#include "publishing/MON_Ads.h"
#include "publishing/Pause.h"
#include "publishing/ShowAD.h"
#include "tools/Session.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/ECON_StarObject.h"
#include "ui/Star_Controller.h"
#include "ui/UI_BoatButton.h"
#include "ui/UI_Map.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_SceneChange.h"
#include "ui/UI_Star_Meter.h"
#include "ui/UI_TV.h"
#include "world/NoRepeatDraw.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace paw;

namespace {

// Each step of the world lasts 1/60 second. Checks on elapsed time leave a margin above this,
// since nothing can be seen to happen between two steps.
constexpr float kFrame = 1.0f / 60.0f;

// Steps until the summed frame time reaches the wanted seconds, so a time that is no exact sum of
// frames is overrun by part of a step, and rounding can shift the count by one. This is why the
// tests ask for 2.1 rather than 2.0 when something must be over after 2 seconds.
void run(World& w, float seconds) {
    for (float t = 0; t < seconds; t += kFrame)
        w.step(kFrame);
}

// Counts the events of one name sent since the world was made; nothing clears the list between
// steps of a test, so the expected numbers are running totals. The const_cast only gets at the
// non-const analytics() accessor: the list is read and not changed.
int eventsNamed(const World& w, const std::string& name) {
    auto& sent = const_cast<World&>(w).analytics().sent();
    return int(std::count_if(sent.begin(), sent.end(),
                             [&](const AnalyticsEvent& e) { return e.name == name; }));
}

// Answers false for a missing animator. The trigger list keeps what was fired earlier in the test
// too, so a test that must tie a trigger to one action clears the list just before that action.
bool hasTrigger(const Animator* a, const std::string& t) {
    return a && std::find(a->triggers.begin(), a->triggers.end(), t) != a->triggers.end();
}

// Scenes 0 to 3 by index, and the two scenes loaded by name, each empty unless filled; a
// template is an item with a body and a prop controller.
class Scenes : public SceneSource {
  public:
    // Builders by scene index, run each time that scene is built, so a scene loaded twice gets new
    // objects and pointers taken from its first load no longer hold. Set the entry before the load
    // that needs it.
    std::map<int, std::function<void(World&)>> fill;
    int sceneCount() const override { return 6; }
    // Indices 0 to 3 give "Scene 0" to "Scene 3", 4 and 5 the two full names, and an index outside
    // 0 to 5 an empty string. The name at 5 is the one the pause menu's trip is checked against.
    std::string sceneName(int i) const override {
        if (i == 4) return "Halloween - Upstairs";
        if (i == 5) return "Halloween - Bonus - Trick or Treating";
        return i >= 0 && i < 4 ? "Scene " + std::to_string(i) : std::string{};
    }
    // Searches the names that sceneName gives, so the two directions cannot disagree. An unknown
    // name gives -1.
    int sceneIndex(const std::string& name) const override {
        for (int i = 0; i < 6; ++i)
            if (sceneName(i) == name) return i;
        return -1;
    }
    // An empty result means that the scene was built, which is what the tests compare loadSceneNow
    // with. An index without a builder is a valid empty scene, not a failure.
    std::optional<std::string> buildScene(World& world, int index) override {
        if (auto it = fill.find(index); it != fill.end()) it->second(world);
        return std::nullopt;
    }
    // Accepts whatever name it is given and names the new object after it, so tests can invent
    // items such as "parcel" or "g0" and later count them by name. An unknown template is
    // therefore never reported here.
    SceneObject* instantiateTemplate(World& world, const std::string& name) override {
        SceneObject& o = world.createObject(name);
        o.layer();
        // Items start kinematic, which lets the package test see that an opened gift has been
        // turned into a freely moving body.
        o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        auto& p = o.add<Prop_Controller>();
        p.myRigidbody2D.reset(o.get<Rigidbody2D>());
        // Names starting with "ui_" also get a screen rectangle. The star meter's flying copy is
        // made from "ui_star" and moves over the canvas, so it needs one.
        if (name.starts_with("ui_")) o.add<UiRect>();
        return &o;
    }
    std::string houseName() const override { return "fixture"; }
};

// A kept registry with a prop keeper, a star meter of six icons, a reward meter with its
// badge animators and button, and a free-star manager with seven spots.
struct House {
    // Declared before the world, which is handed a pointer to it. Members are destroyed in reverse
    // order, so the world goes first and its scene source outlives it.
    Scenes scenes;
    World world;
    PERSISTENCE* registry = nullptr;
    PERSIST_PROPS* keeper = nullptr;
    UI_Star_Meter* stars = nullptr;
    UI_Reward_Meter* rewards = nullptr;
    ECON_FreeStar_Manager* freeStars = nullptr;
    // Slot 0 stays null, so that spots[k] is the object named "Star_0k" and the index agrees with
    // the spot numbers that the manager uses, 1 to 7.
    ECON_StarObject* spots[8] = {};
    Animator *meterAnim = nullptr, *badgeAnim = nullptr, *bounceAnim = nullptr;
    Button* button = nullptr;

    // Builds the whole kept hierarchy by hand and sets the references between its parts before
    // activating it. The frequency and interval go to the free-star manager, and the seed makes
    // its choice of spots repeatable.
    explicit House(const char* frequency = "Medium", float interval = 2, uint64_t seed = 1) {
        registerAllTypes();
        // Seeded before any object exists, so that the spots chosen when the manager starts
        // already depend on the seed alone.
        world.random().seed(seed);
        world.setSceneSource(&scenes);
        SceneObject& reg = world.createObject("PERSISTENCE");
        registry = &reg.add<PERSISTENCE>();
        SceneObject& cam = world.createObject("Main Camera", &reg);
        cam.setTag("MainCamera");
        cam.setPosition({0, 0, -100});
        cam.add<Camera>();
        SceneObject& props = world.createObject("PERSIST_PROPS", &reg);
        keeper = &props.add<PERSIST_PROPS>();
        registry->PropsParent.reset(&props);

        SceneObject& rm = world.createObject("Reward Meter", &reg);
        rewards = &rm.add<UI_Reward_Meter>();
        badgeAnim = &rm.add<Animator>();
        SceneObject& badge = world.createObject("Badge", &rm);
        badge.add<UiRect>();
        button = &badge.add<Button>();
        bounceAnim = &badge.add<Animator>();
        rewards->myRewardMeterAnimator.reset(badgeAnim);
        rewards->myAnimator.reset(bounceAnim);
        rewards->myButton.reset(button);
        SceneObject& cover = world.createObject("Cover", &reg);
        // The cover starts hidden, so a visible cover in a test means that a delivery raised it.
        cover.setActive(false);
        rewards->LoadingPanel.reset(&cover);
        registry->myRewardMeter.reset(rewards);

        SceneObject& sm = world.createObject("Star Meter", &reg);
        sm.add<UiRect>();
        stars = &sm.add<UI_Star_Meter>();
        meterAnim = &sm.add<Animator>();
        stars->myAnimator.reset(meterAnim);
        stars->RewardMeter.reset(rewards);
        stars->inGameStar = "ui_star";
        stars->canvasTransform.reset(&sm);
        // Eight icons are made although a meter fills at six by default: the reset test raises
        // meterSize to 8 to use them all. They stand 80 apart, at 80 to 640, and start hidden; a
        // visible icon stands for a star that has landed.
        for (int n = 1; n <= 8; ++n) {
            SceneObject& icon = world.createObject("Star " + std::to_string(n), &sm);
            icon.add<UiRect>().offset = {float(80 * n), 0};
            icon.setActive(false);
            stars->icon(n)->reset(&icon);
        }
        registry->myStarMeter.reset(stars);
        rewards->myStarMeter.reset(stars);

        SceneObject& fs = world.createObject("Free Stars", &reg);
        freeStars = &fs.add<ECON_FreeStar_Manager>();
        freeStars->FreeStarFrequency = frequency;
        freeStars->FreeStarInterval = interval;
        // This table counts from 0 while the spots count from 1, hence refs[k - 1] next to
        // spots[k] in the loop below.
        Ref<ECON_StarObject>* refs[7] = {&freeStars->Star01, &freeStars->Star02, &freeStars->Star03,
                                         &freeStars->Star04, &freeStars->Star05, &freeStars->Star06,
                                         &freeStars->Star07};
        for (int k = 1; k <= 7; ++k) {
            SceneObject& s = world.createObject("Star_0" + std::to_string(k), &fs);
            // A dark spot has scale zero and its sprite switched off. Collecting a lit star must
            // bring the scale back to zero, which the collecting test checks.
            s.setLocalScale({0, 0, 0});
            auto& sr = s.add<SpriteRenderer>();
            sr.setEnabled(false);
            auto& box = s.add<BoxCollider2D>();
            auto& spot = s.add<ECON_StarObject>();
            spot.myFreeStarManager.reset(freeStars);
            spot.myCollider.reset(&box);
            // Spot k stands at x = k, with y = 1 for the first floor and y = 2 for the second, so
            // the y value alone tells which of its two places a spot has taken.
            spot.FirstFloorPosition = {float(k), 1, 0};
            spot.SecondFloorPosition = {float(k), 2, 0};
            refs[k - 1]->reset(&spot);
            spots[k] = &spot;
        }
        stars->freeStarManager.reset(freeStars);
        // Activation comes after the last reference is set, so the behaviours start with their
        // neighbours in place. Keeping the root alive carries every child through scene loads, and
        // the single step lets the first frame's work happen before a test looks.
        world.activate(reg);
        world.keepAlive(reg);
        world.step(kFrame);
    }
    // Counts the spots themselves and not the manager's own counter, so that a test can hold one
    // against the other.
    int lit() const {
        int n = 0;
        for (int k = 1; k <= 7; ++k)
            n += spots[k]->isLit ? 1 : 0;
        return n;
    }
    // Sends n stars from the place of spot 1, whose own lit state plays no part. The 0.6 seconds
    // outlast a star's flight, so on return the stars have landed, or are held over if the meter
    // was already full.
    void earn(int n) {
        for (int i = 0; i < n; ++i)
            stars->AddStarToMeterFromWorldSpace(&spots[1]->object());
        run(world, 0.6f);
    }
};

} // namespace

// ---- The draw without recent repeats --------------------------------------------------------

TEST(NoRepeatDraw, NeverTheLastEntryAndNoneOfTheLastFive) {
    Random random;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        random.seed(seed);
        // Each seed starts with an empty history. With 8 entries the candidates are 0 to 6; once
        // five of them are barred as recent, two remain for each draw.
        DrawHistory history;
        std::vector<int> drawn;
        for (int i = 0; i < 60; ++i) {
            int d = drawWithoutRecentRepeat(random, 8, history);
            ASSERT_GE(d, 0);
            ASSERT_LT(d, 7) << "the last entry is never drawn";
            // Compares with the last five draws, or with as many as there are: the third draw is
            // held against two earlier ones.
            for (size_t back = 1; back <= 5 && back <= drawn.size(); ++back)
                EXPECT_NE(d, drawn[drawn.size() - back]) << "seed " << seed << " draw " << i;
            drawn.push_back(d);
        }
    }
}

// With few entries there may be no candidate outside the history, and a draw that kept trying for
// one would never return, so a failure here would show as a hang. Six entries leave the candidates
// 0 to 4; after five draws all of them are in the history, and the sixth draw must repeat one.
TEST(NoRepeatDraw, ShortListsEndInsteadOfDrawingForEver) {
    struct Case {
        const char* name;
        int count;
        int draws;
        std::set<int> allowed;
    };
    // An empty list gives -1, which callers must not use as an index. A single entry is the one
    // exception to the rule that the last entry is not drawn.
    const Case cases[] = {
        {.name = "empty list", .count = 0, .draws = 3, .allowed = {-1}},
        {.name = "one entry: its only entry", .count = 1, .draws = 8, .allowed = {0}},
        {.name = "two entries: only the first", .count = 2, .draws = 8, .allowed = {0}},
        {.name = "six entries: five candidates, all in the history",
         .count = 6,
         .draws = 12,
         .allowed = {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        Random random;
        random.seed(7);
        DrawHistory history;
        for (int i = 0; i < c.draws; ++i) {
            int d = drawWithoutRecentRepeat(random, c.count, history);
            EXPECT_TRUE(c.allowed.count(d)) << c.name << ": drew " << d;
        }
    }
}

TEST(NoRepeatDraw, TheHistoryShiftsNewestFirst) {
    DrawHistory h;
    for (int i : {3, 1, 4})
        h.push(i);
    // Pushing 3, 1, 4 leaves 4 in front. The two slots not yet used hold 1000, which is no index
    // of the lists drawn from in these tests, so an unused slot bars no entry.
    EXPECT_EQ(h.last, (std::array<int, 5>{4, 1, 3, 1000, 1000}));
}

// ---- Free stars -----------------------------------------------------------------------------

TEST(FreeStars, WantedStarsByFrequencyAndMetersFilled) {
    // Each wanted number belongs to the meter count at the same position in the array below, so
    // the last column is for 7 meters, not 4. "High" goes 5, 4, 4, 3, 3: one fewer after the first
    // meter and one fewer again from the third. An unknown frequency follows the "Medium" row.
    struct Case {
        const char* frequency;
        int wanted[5]; // after 0, 1, 2, 3 and 7 meters
    };
    const Case cases[] = {{"Low", {2, 2, 2, 2, 2}},
                          {"Medium", {4, 3, 3, 2, 2}},
                          {"High", {5, 4, 4, 3, 3}},
                          {"Loud", {4, 3, 3, 2, 2}}};
    const int meters[5] = {0, 1, 2, 3, 7};
    for (const Case& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ECON_FreeStar_Manager::wantedStars(c.frequency, meters[i]), c.wanted[i])
                << c.frequency << " after " << meters[i];
}

TEST(FreeStars, HighLightsFiveSpotsOnePerInterval) {
    House h("High", 2);
    // The count is taken before each run of 2 seconds, so entry i is the number lit after 2 * i
    // seconds: none at the start, five after 10 seconds. The sixth run then shows that no further
    // star follows.
    std::vector<int> litAfter;
    for (int i = 0; i < 6; ++i) {
        litAfter.push_back(h.lit());
        run(h.world, 2.0f);
    }
    // The first pause takes the interval as set: the first star lights after it.
    EXPECT_EQ(litAfter, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(h.freeStars->numberOfFreeStarsOnScreen, 5);
    // A chosen spot is reserved until it lights. With all five lit, none may still be reserved, or
    // it would be lost to later cycles.
    EXPECT_EQ(h.freeStars->numberOfFreeStarsReserved, 0);
}

TEST(FreeStars, OverlappingCyclesNeverLightMoreThanWanted) {
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        House h("Medium", 2, seed);
        // Six more cycles start half a second apart while one interval lasts 2 seconds, so several
        // of them wait at once. Four is what "Medium" wants before a meter is filled, and the
        // overlap must not add up to more than that.
        for (int cycle = 0; cycle < 6; ++cycle) {
            h.freeStars->UpdateFreeStarManager(); // a new cycle while the last is lighting
            run(h.world, 0.5f);
        }
        run(h.world, 30);
        EXPECT_LE(h.lit(), 4) << "seed " << seed;
        EXPECT_EQ(h.freeStars->numberOfFreeStarsOnScreen, h.lit()) << "seed " << seed;
        // availability() counts from 0, so entry k - 1 belongs to spot k. A spot must be taken
        // exactly when it is lit: one left reserved but dark would fail here too.
        std::vector<bool> avail = h.freeStars->availability();
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(!avail[size_t(k - 1)], h.spots[k]->isLit) << "seed " << seed << " spot " << k;
    }
}

// A cycle started while an earlier one still lights wants its number less the stars lit
// (not less the earlier cycle's chosen ones); the earlier cycle lights on while its place
// is below that number. Spots chosen by one cycle are never chosen by another.
TEST(FreeStars, AnOverlappingCycleWantsItsNumberLessTheLitStarsOnly) {
    // The first cycle chose five spots and has lit one. If that star is collected, the new cycle
    // wants 4 - 0 = 4 but finds only 7 - 4 = 3 free spots. The first cycle then lights its places
    // 1, 2 and 3, being below 4, and drops the last: 3 + 3 = 6 lit.
    struct Case {
        const char* name;
        bool collectFirst; // the first star of the first cycle is collected before the next
        int toDisplay;     // the new cycle's number
        int chosen;        // spots it could choose (the earlier cycle holds four)
        int litAtLast;
    };
    const Case cases[] = {{"the first star collected", true, 4, 3, 6},
                          {"the first star still lit", false, 3, 2, 5}};
    // With the first star still lit, the new cycle wants 4 - 1 = 3 and finds 7 - 1 - 4 = 2 free
    // spots. The earlier cycle goes on only with its places 1 and 2, below 3, so at the end 1 + 2
    // + 2 = 5 stars are lit.
    for (const Case& c : cases) {
        House h("High", 2);
        // Just past the first interval of 2 seconds, so exactly one star is lit and four spots are
        // still held.
        run(h.world, 2.05f);
        ASSERT_EQ(h.lit(), 1) << c.name;
        if (c.collectFirst)
            for (int k = 1; k <= 7; ++k)
                if (h.spots[k]->isLit) h.spots[k]->SendInfo();
        h.freeStars->UpdateFreeStarManager(); // a meter filled: "High" now wants four
        // The list has seven slots and a zero marks an unused one, so seven less the zeros is the
        // number of spots this cycle chose.
        EXPECT_EQ(h.freeStars->numberOfFreeStarsToDisplay, c.toDisplay) << c.name;
        EXPECT_EQ(7 - int(std::count(h.freeStars->StarsToActicate.begin(),
                                     h.freeStars->StarsToActicate.end(), 0)),
                  c.chosen)
            << c.name;
        run(h.world, 30);
        EXPECT_EQ(h.lit(), c.litAtLast) << c.name;
        EXPECT_EQ(h.freeStars->numberOfFreeStarsOnScreen, h.lit()) << c.name;
        // A place that the earlier cycle gave up must also give back its reservation; otherwise
        // its spot would stay unavailable with no star on it.
        EXPECT_EQ(h.freeStars->numberOfFreeStarsReserved, 0) << c.name;
        std::vector<bool> avail = h.freeStars->availability();
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(!avail[size_t(k - 1)], h.spots[k]->isLit) << c.name << " spot " << k;
    }
}

// "Low" chooses two spots when the house starts, and the interval of 100 seconds keeps them from
// lighting, so the choice is read straight from the list. Up to 40 seeds are tried, stopping as
// soon as all seven spots have turned up; a draw that left out the last spot would end with six.
TEST(FreeStars, EverySpotCanBeDrawnTheLastOneToo) {
    std::set<int> chosen;
    for (uint64_t seed = 1; seed <= 40 && chosen.size() < 7; ++seed) {
        House h("Low", 100, seed);
        for (int k : h.freeStars->StarsToActicate)
            if (k) chosen.insert(k);
    }
    EXPECT_EQ(chosen.size(), 7u);
}

TEST(FreeStars, CollectingFreesTheSpotByNameOnly) {
    House h("High", 1);
    run(h.world, 1.1f);
    ECON_StarObject* lit = nullptr;
    for (int k = 1; k <= 7; ++k)
        if (h.spots[k]->isLit) lit = h.spots[k];
    ASSERT_NE(lit, nullptr);
    lit->SendInfo();
    EXPECT_EQ(eventsNamed(h.world, "FreeStar_Collected"), 1);
    EXPECT_FALSE(lit->isLit);
    EXPECT_EQ(lit->object().localScale().x, 0);
    EXPECT_EQ(h.freeStars->numberOfFreeStarsOnScreen, 0);
    // The lit flag is already down, so the second call must neither send an event nor launch a
    // star; the meter's count of 1 further on confirms the latter.
    lit->SendInfo(); // a second tap on the same, now dark, spot
    EXPECT_EQ(eventsNamed(h.world, "FreeStar_Collected"), 1);
    run(h.world, 0.6f);
    EXPECT_EQ(h.stars->meterCount, 1);

    // The counter is set by hand to tell the two effects apart. Returning a name that matches no
    // spot still lowers the counter from 2 to 1, but leaves each spot's availability as it was.
    h.freeStars->numberOfFreeStarsOnScreen = 2;
    std::vector<bool> before = h.freeStars->availability();
    h.freeStars->ReturnStarToStarMeter("Star_9");
    EXPECT_EQ(h.freeStars->numberOfFreeStarsOnScreen, 1);
    EXPECT_EQ(h.freeStars->availability(), before);
}

TEST(FreeStars, SpotsTakeTheirPlaceForScenesOneAndTwo) {
    House h;
    struct Case {
        int scene;
        float y;
    };
    // The order matters. Scene 2 moves the spots to y = 2, scene 3 has no place of its own and
    // leaves them there, and scene 1 brings them back to y = 1. With scene 3 first, the spots
    // would still stand at 1.
    for (Case c : {Case{2, 2}, Case{3, 2}, Case{1, 1}}) {
        ASSERT_EQ(h.world.loadSceneNow(c.scene), std::nullopt);
        EXPECT_FLOAT_EQ(h.spots[3]->object().position().y, c.y) << "scene " << c.scene;
    }
}

TEST(FreeStars, TheMeterCelebrationSwitchesTheSpotsOffAndOn) {
    House h;
    // Spot 4 serves as a sample for all the spots. With its collider off a star stays visible but
    // can no longer be tapped while the meter celebrates.
    h.stars->DeactivateFreeStars();
    EXPECT_FALSE(h.spots[4]->myCollider->enabled());
    h.stars->ReactivateFreeStars();
    EXPECT_TRUE(h.spots[4]->myCollider->enabled());
}

// ---- The star meter -------------------------------------------------------------------------

TEST(StarMeter, EachStarFliesIntoTheNextIcon) {
    House h;
    EXPECT_EQ(h.stars->nextStar.get(), h.stars->Star01.get());
    h.stars->AddStarToMeterFromWorldSpace(&h.spots[2]->object());
    // A quarter of a second is in the middle of the flight: the star counts as in flight and not
    // yet in the meter. The count, the icon and the next target change on landing, not on
    // departure.
    run(h.world, 0.25f);
    EXPECT_EQ(h.stars->starsInFlight, 1);
    EXPECT_EQ(h.stars->meterCount, 0);
    run(h.world, 0.35f);
    EXPECT_EQ(h.stars->meterCount, 1);
    EXPECT_TRUE(h.stars->Star01->activeSelf());
    EXPECT_EQ(h.stars->nextStar.get(), h.stars->Star02.get());
    // Two stars earned together fill two icons.
    h.earn(2);
    EXPECT_EQ(h.stars->meterCount, 3);
    EXPECT_TRUE(h.stars->Star03->activeSelf());
    EXPECT_EQ(h.stars->starsInFlight, 0);
}

// The fixture's meter animator has no clips, so "play" is only recorded and the celebration does
// not run by itself. The test calls its steps by hand further down, in the order in which the
// animation would.
TEST(StarMeter, TheSixthStarFillsTheMeterOnce) {
    House h;
    // One reward is waiting and bouncing beforehand, so the fill can be seen to stop the bounce,
    // and the celebration's reward can be seen to bring the counter from 1 to 2.
    h.rewards->UpdateRewardMeter(true); // a reward waiting, bouncing
    h.rewards->UpdateRewardMeterBounce(true);
    h.earn(5);
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 0);
    h.earn(1);
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 1);
    EXPECT_TRUE(hasTrigger(h.meterAnim, "play"));
    EXPECT_FALSE(h.rewards->rewardMeterIsBouncing);
    // The meter stays at 6 and the two late stars are held over. They are counted again only when
    // the reset empties the meter.
    h.earn(2); // stars arriving at a full meter: no second fill, no second reward
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 1);
    EXPECT_EQ(h.stars->meterCount, 6);
    EXPECT_EQ(h.stars->starsHeldOver(), 2);
    // The celebration's events: the reward, then the meter empties, and the two stars that
    // came during the fill take its first icons.
    h.stars->ShowRewardMeter();
    h.stars->ResetStarMeter();
    EXPECT_EQ(h.rewards->rewardCounter, 2);
    EXPECT_EQ(h.stars->meterCount, 2);
    EXPECT_TRUE(h.stars->Star02->activeSelf());
    EXPECT_FALSE(h.stars->Star03->activeSelf());
    EXPECT_EQ(h.stars->nextStar.get(), h.stars->Star03.get());
    EXPECT_TRUE(hasTrigger(h.meterAnim, "moveDown"));
    h.stars->ReactivateFreeStarsFromAnimator();
    EXPECT_TRUE(h.rewards->rewardMeterIsBouncing);
    // The meter already holds two, so four of these six stars fill it a second time and the last
    // two are held over again.
    h.earn(6);
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 2);
}

TEST(StarMeter, TheResetClearsAllEightIcons) {
    House h;
    // A meter of eight also lights icons 7 and 8, which a meter of six leaves dark. The reset must
    // clear them as well, not just the first six.
    h.stars->meterSize = 8;
    h.earn(8);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(h.stars->icon(n)->get()->activeSelf()) << n;
    h.stars->ResetStarMeter();
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(h.stars->icon(n)->get()->activeSelf()) << n;
}

TEST(StarMeter, TheTelevisionStarFliesOnceAtATime) {
    House h;
    SceneObject& big = h.world.createObject("Big Star");
    big.add<UiRect>().offset = {5, 6};
    big.setActive(false);
    SceneObject& panel = h.world.createObject("Panel");
    h.world.activate(big);
    h.world.activate(panel);
    h.stars->BigStar.reset(&big);
    h.stars->TV_FullScreenPanel.reset(&panel);
    h.stars->AddStarToMeterFromTV();
    // Ignored, because starAvailableForCollection is down until the first star lands. If both
    // calls counted, the meter would stand at 2. Landing also closes the panel, hides the big star
    // and makes the television's star available again.
    h.stars->AddStarToMeterFromTV(); // while it flies
    EXPECT_FALSE(h.stars->starAvailableForCollection);
    run(h.world, 0.6f);
    EXPECT_EQ(h.stars->meterCount, 1);
    EXPECT_TRUE(h.stars->starAvailableForCollection);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(big.activeSelf());
}

// ---- The reward meter -----------------------------------------------------------------------

TEST(RewardMeter, CountBadgeAndBounce) {
    // The steps build on each other, each starting from the count the last one left. The recorded
    // triggers are cleared before each step, so a step without an expected trigger must fire none
    // at all, and a stale "show" cannot pass for a new one.
    struct Step {
        const char* what;
        bool add;
        int count;
        bool visible;
        const char* badgeTrigger; // fired by this step, or ""
    };
    const Step steps[] = {
        {"first reward shows the badge", true, 1, true, "show"},
        {"a second reward only counts", true, 2, true, ""},
        {"spending one of two shows it again", false, 1, true, "show"},
        {"spending the last hides the badge", false, 0, false, "hide"},
        {"spending with none does nothing", false, 0, false, ""},
        {"a new reward shows it again", true, 1, true, "show"},
    };
    House h;
    for (const Step& s : steps) {
        h.badgeAnim->triggers.clear();
        h.rewards->UpdateRewardMeter(s.add);
        EXPECT_EQ(h.rewards->rewardCounter, s.count) << s.what;
        EXPECT_EQ(h.rewards->rewardMeterVisible, s.visible) << s.what;
        if (*s.badgeTrigger)
            EXPECT_TRUE(hasTrigger(h.badgeAnim, s.badgeTrigger)) << s.what;
        else
            EXPECT_TRUE(h.badgeAnim->triggers.empty()) << s.what;
    }
    // Spends the reward of the last step, so the badge is away again. A bounce asked for now must
    // fire nothing.
    h.rewards->UpdateRewardMeter(false);
    h.bounceAnim->triggers.clear();
    h.rewards->UpdateRewardMeterBounce(true); // away: nothing
    EXPECT_TRUE(h.bounceAnim->triggers.empty());
}

TEST(RewardMeter, ADoubleTapStartsOneDeliveryAndSpendsOnce) {
    House h;
    // The door is added after scene 1 is loaded and reaches the meter by itself when it is
    // activated, so the test never sets myFrontDoor.
    ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
    SceneObject& door = h.world.createObject("Front Door");
    auto& doorAnim = door.add<Animator>();
    auto& front = door.add<ENV_FrontDoor>();
    front.myAnimator.reset(&doorAnim);
    h.world.activate(door);
    EXPECT_EQ(h.rewards->myFrontDoor.get(), &front) << "the door tells the meter about itself";
    h.rewards->UpdateRewardMeter(true);
    h.rewards->UpdateRewardMeter(true);
    // The first call takes the reward at once and bars the button. The second finds a delivery
    // under way, so the count goes from 2 to 1 and not to 0.
    h.rewards->TriggerRewardDelivery();
    h.rewards->TriggerRewardDelivery();
    EXPECT_EQ(h.rewards->rewardCounter, 1);
    EXPECT_FALSE(h.button->interactable);
    // Asking for the bounce normally makes the button usable again. During a delivery it must not,
    // or a further tap could call a second courier.
    h.rewards->UpdateRewardMeterBounce(true); // the star meter's reactivation meanwhile
    EXPECT_FALSE(h.button->interactable);
    EXPECT_TRUE(hasTrigger(&doorAnim, "OpenDoor"));
    EXPECT_TRUE(h.rewards->LoadingPanel->activeSelf());
    // The cover comes down by time, about 2 seconds after the door opens, while the button waits
    // for the door's CompleteDelivery. The door here has no clips, so the test makes that call
    // itself.
    run(h.world, 2.1f);
    EXPECT_FALSE(h.rewards->LoadingPanel->activeSelf());
    // The camera began at x = 0 and z = -100, so both values show that the delivery moved it.
    Vec3 cam = h.world.mainCamera()->object().position();
    EXPECT_FLOAT_EQ(cam.x, 50);
    EXPECT_FLOAT_EQ(cam.z, -50);
    front.CompleteDelivery();
    EXPECT_TRUE(h.button->interactable);
    EXPECT_FALSE(h.rewards->deliveryUnderWay);
}

TEST(RewardMeter, FromSceneTwoSceneOneLoadsThenTheCameraGoesToItsDoor) {
    House h;
    Animator* doorOfScene1 = nullptr;
    // The builder stores the animator anew at each load. After the second visit to scene 1 the
    // pointer therefore means the new door, and the checks below show that the meter and the
    // registry have let go of the old one.
    h.scenes.fill[1] = [&](World& w) {
        SceneObject& door = w.createObject("Front Door");
        doorOfScene1 = &door.add<Animator>();
        door.add<ENV_FrontDoor>();
    };
    ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt); // a door, then away from it
    ASSERT_EQ(h.world.loadSceneNow(2), std::nullopt);
    EXPECT_EQ(h.rewards->DeliveryManAnimator.get(), nullptr) << "scene 1's door went with it";
    h.rewards->UpdateRewardMeter(true);
    h.rewards->TriggerRewardDelivery();
    // From another scene the press only asks for the load. The reward is not spent until the new
    // door opens, so a journey that ends elsewhere costs nothing.
    EXPECT_TRUE(h.rewards->rewardMeterIsChangingScene);
    h.world.step(kFrame);
    EXPECT_EQ(h.world.activeSceneIndex(), 1);
    EXPECT_EQ(h.rewards->rewardCounter, 1) << "nothing is spent before the door opens";
    EXPECT_EQ(h.rewards->DeliveryManAnimator.get(), doorOfScene1);
    EXPECT_EQ(h.registry->frontDoorAnimator.get(), doorOfScene1);
    run(h.world, 1.0f);
    EXPECT_EQ(h.rewards->rewardCounter, 0);
    EXPECT_TRUE(hasTrigger(doorOfScene1, "OpenDoor"));
    // The scene-change flag outlasts the opening of the door: it falls together with the cover,
    // about 2 seconds later.
    EXPECT_TRUE(h.rewards->rewardMeterIsChangingScene);
    run(h.world, 2.1f);
    EXPECT_FALSE(h.rewards->rewardMeterIsChangingScene);
    EXPECT_FALSE(h.rewards->LoadingPanel->activeSelf());
}

TEST(RewardMeter, WithoutADoorTheRewardWaits) {
    House h;
    ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
    h.rewards->UpdateRewardMeter(true);
    h.rewards->TriggerRewardDelivery();
    // The door is looked for before anything is spent or barred, so without one the count and the
    // button stay as they were and only the log tells of the press.
    EXPECT_EQ(h.rewards->rewardCounter, 1);
    EXPECT_TRUE(h.button->interactable);
    EXPECT_TRUE(h.world.log().contains("no front door"));
}

TEST(RewardMeter, TheIslandTripHidesTheMeterAndSpendsNothing) {
    House h;
    ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
    h.rewards->UpdateRewardMeter(true);
    // The star meter disappears at the press, scene 3 follows with the next frame, the badge hides
    // about a second later and the flag clears by 3.2 seconds. The reward stays at 1 throughout,
    // because the trip is paid for on the way back by boat.
    h.rewards->TriggerTripToIsland();
    EXPECT_FALSE(h.stars->object().activeSelf());
    h.world.step(kFrame);
    EXPECT_EQ(h.world.activeSceneIndex(), 3);
    run(h.world, 1.1f);
    EXPECT_TRUE(hasTrigger(h.badgeAnim, "hide"));
    run(h.world, 2.1f);
    EXPECT_FALSE(h.rewards->rewardMeterIsChangingScene);
    EXPECT_EQ(h.rewards->rewardCounter, 1);
}

namespace {

// Declared ahead of its definition among the package helpers, since the delivery tests need it
// sooner. The unnamed namespaces of one source file are the same namespace, so both mean one
// function.
size_t keptNamed(House& h, const std::string& name);

// The house with a front door in scene 1 that takes parcels named "parcel", a kept
// curtain and drawer button, and two rewards waiting.
struct DeliveryHouse : House {
    SceneObject* curtain = nullptr;
    SceneObject* drawerButton = nullptr;
    DeliveryHouse() {
        // The counter is static and carries over from one test to the next. Setting it before a
        // door delivers makes the first item a "parcel", whichever tests ran before.
        ENV_FrontDoor::deliveryPersonCounter = 1; // a "parcel" first
        scenes.fill[1] = [](World& w) {
            SceneObject& door = w.createObject("Front Door");
            door.add<Animator>();
            door.add<ENV_FrontDoor>().DeliveryBox = "parcel";
        };
        // Both objects hang under the registry, which is kept alive, so these pointers stay valid
        // through scene loads.
        curtain = &world.createObject("Curtain", &registry->object());
        drawerButton = &world.createObject("Drawer Button", &registry->object());
        world.activate(*curtain);
        world.activate(*drawerButton);
        curtain->setActive(false);
        registry->LoadingCurtain.reset(curtain);
        registry->CDButton.reset(drawerButton);
        rewards->UpdateRewardMeter(true);
        rewards->UpdateRewardMeter(true);
        rewards->UpdateRewardMeterBounce(true);
    }
    // Asked for afresh at each use, because each load of scene 1 builds a new door. It is null
    // while no door is there.
    ENV_FrontDoor* door() { return rewards->myFrontDoor.get(); }
    // The courier hands the parcel over, as the door's animation does.
    void handOver() {
        // The assertion leaves only this helper, so after a failure the test itself goes on.
        ASSERT_NE(door(), nullptr);
        door()->ActivateDelivery();
        door()->CompleteDelivery();
    }
};

} // namespace

// However scene 1 goes while a delivery runs (a button of the scene, the map, a load from
// elsewhere), the meter's state comes back: button, cover, curtain, the scene-change flag;
// the reward comes back unless the parcel was already at the door.
TEST(RewardMeter, LeavingSceneOneMidDeliveryGivesBackTheMeterAndAnUnpaidReward) {
    // The defaults describe a delivery called in scene 1 and left for scene 3 after half a second.
    // Of two rewards one has been taken and comes back, hence 2 afterwards. Once the parcel has
    // been handed over the reward is paid for, so 1 remains and the parcel stays with the keeper.
    struct Case {
        const char* name;
        int from = 1;        // the scene the badge is tapped in
        float before = 0.5f; // seconds from the tap to the leaving load
        bool handedOver = false;
        int leaveTo = 3;
        int rewardsAfter = 2;
        size_t parcels = 0;
    };
    const Case cases[] = {
        {.name = "scene 1, during the courier's walk"},
        {.name = "scene 1, after the handover",
         .handedOver = true,
         .rewardsAfter = 1,
         .parcels = 1},
        {.name = "scene 1 to the map", .leaveTo = 0},
        {.name = "scene 1 loaded afresh", .leaveTo = 1},
        {.name = "from scene 2, before the door opens", .from = 2, .before = 0.5f},
        {.name = "from scene 2, the door open", .from = 2, .before = 1.5f},
        {.name = "from scene 2, after the handover",
         .from = 2,
         .before = 1.5f,
         .handedOver = true,
         .rewardsAfter = 1,
         .parcels = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryHouse h;
        ASSERT_EQ(h.world.loadSceneNow(c.from), std::nullopt);
        h.rewards->TriggerRewardDelivery();
        // From scene 2, half a second is enough to reach scene 1 but not for the door to open, so
        // nothing has been spent yet. After 1.5 seconds the door is open and the reward is taken,
        // and leaving must then give it back.
        run(h.world, c.before);
        ASSERT_EQ(h.world.activeSceneIndex(), 1);
        if (c.handedOver) h.handOver();
        h.curtain->setActive(true); // raised by whatever leaves
        ASSERT_EQ(h.world.loadSceneNow(c.leaveTo), std::nullopt);
        EXPECT_EQ(h.rewards->rewardCounter, c.rewardsAfter);
        EXPECT_EQ(keptNamed(h, "parcel"), c.parcels);
        EXPECT_FALSE(h.rewards->deliveryUnderWay);
        EXPECT_FALSE(h.rewards->rewardMeterIsChangingScene);
        EXPECT_TRUE(h.button->interactable);
        EXPECT_FALSE(h.rewards->LoadingPanel->activeSelf());
        EXPECT_FALSE(h.curtain->activeSelf());
        // The next delivery runs its own course, whatever the first one left running.
        h.rewards->TriggerRewardDelivery();
        // Late enough for the second delivery to have opened its door, even after travelling to
        // scene 1, and too early for its own 2 seconds of cover to end. A timer left from a first
        // delivery cut after 0.5 seconds would drop the cover 1.5 seconds into this one, so the
        // check at 1.6 would catch it.
        run(h.world, 1.6f);
        EXPECT_EQ(h.world.activeSceneIndex(), 1);
        EXPECT_TRUE(h.rewards->LoadingPanel->activeSelf()) << "its own cover, for 2 s";
        EXPECT_EQ(h.rewards->rewardCounter, c.rewardsAfter - 1);
    }
}

// The boat pays for an island trip; taken without one (the garden reached by the school
// button) it takes the player home and spends nothing.
TEST(BoatButton, SpendsOnlyTheRewardOfAnIslandTrip) {
    struct Case {
        const char* name;
        bool trip;
        int rewards = 2;
        int rewardsAfter;
    };
    const Case cases[] = {
        {.name = "back from the island trip", .trip = true, .rewardsAfter = 1},
        {.name = "no trip", .trip = false, .rewardsAfter = 2},
        {.name = "no trip and no reward", .trip = false, .rewards = 0, .rewardsAfter = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryHouse h;
        // The fixture begins with two rewards, so they are spent down to the number the case
        // wants, either none or both of them.
        while (h.rewards->rewardCounter > c.rewards)
            h.rewards->UpdateRewardMeter(false);
        // Filled in when scene 3 is built. The builder holds references to this local, so the
        // loads it serves must happen within this turn of the loop.
        UI_BoatButton* boat = nullptr;
        h.scenes.fill[3] = [&](World& w) {
            SceneObject& o = w.createObject("Boat Button");
            o.add<UiRect>();
            auto& b = o.add<Button>();
            boat = &o.add<UI_BoatButton>();
            boat->myButton.reset(&b);
        };
        ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
        if (c.trip) {
            h.rewards->TriggerTripToIsland();
            // By 3.2 seconds the outward journey is over, but the trip itself still counts as
            // under way and keeps the star meter hidden until the player returns.
            run(h.world, 3.2f);
            EXPECT_FALSE(h.stars->object().activeSelf());
            EXPECT_TRUE(h.rewards->tripUnderWay);
        } else {
            ASSERT_EQ(h.world.loadSceneNow(3), std::nullopt);
        }
        ASSERT_EQ(h.world.activeSceneIndex(), 3);
        ASSERT_NE(boat, nullptr);
        // Settles the trip at once: the reward is spent only if a trip is under way, the star
        // meter comes back and the curtain goes up. The load of scene 1 follows within about a
        // second.
        boat->ReturnToHotel();
        EXPECT_EQ(h.rewards->rewardCounter, c.rewardsAfter);
        EXPECT_FALSE(h.rewards->tripUnderWay);
        EXPECT_TRUE(h.stars->object().activeSelf());
        EXPECT_TRUE(h.curtain->activeSelf());
        run(h.world, 1.1f);
        EXPECT_EQ(h.world.activeSceneIndex(), 1);
        EXPECT_TRUE(h.drawerButton->activeSelf());
        // Checked again after the load, because leaving scene 3 also ends a trip. The payment must
        // have closed it already, so the load neither spends nor returns anything more.
        EXPECT_EQ(h.rewards->rewardCounter, c.rewardsAfter);
    }
}

// Leaving the island by any other way than the boat ends the trip without spending: the
// star meter, the drawer button and the badge come back, and the badge works again.
TEST(RewardMeter, AnIslandTripLeftOtherThanByBoatEnds) {
    for (int leaveTo : {1, 2, 0}) {
        SCOPED_TRACE(leaveTo);
        DeliveryHouse h;
        ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
        h.rewards->TriggerTripToIsland();
        run(h.world, 3.2f);
        ASSERT_EQ(h.world.activeSceneIndex(), 3);
        ASSERT_FALSE(h.drawerButton->activeSelf());
        // The badge fired "show" when the rewards were earned. Clearing the list makes sure that
        // the trigger found below comes from the return.
        h.badgeAnim->triggers.clear();
        ASSERT_EQ(h.world.loadSceneNow(leaveTo), std::nullopt);
        EXPECT_FALSE(h.rewards->tripUnderWay);
        EXPECT_TRUE(h.stars->object().activeSelf());
        EXPECT_TRUE(h.drawerButton->activeSelf());
        EXPECT_TRUE(hasTrigger(h.badgeAnim, "show"));
        EXPECT_TRUE(h.button->interactable);
        EXPECT_EQ(h.rewards->rewardCounter, 2);
        h.rewards->TriggerRewardDelivery();
        EXPECT_TRUE(h.rewards->deliveryUnderWay) << "the badge works again";
    }
}

// ---- The front door -------------------------------------------------------------------------

TEST(FrontDoor, CouriersTakeTurnsAndLeaveTheirParcelInTheKeeper) {
    House h;
    // The counter is shared by all doors and by all tests, so it is set here to make the postman
    // the first courier.
    ENV_FrontDoor::deliveryPersonCounter = 1;
    SceneObject& door = h.world.createObject("Front Door");
    SceneObject& courier = h.world.createObject("Courier", &door);
    auto& sprite = courier.add<SpriteRenderer>();
    auto& front = door.add<ENV_FrontDoor>();
    door.add<Animator>();
    front.mySpriteRenderer.reset(&sprite);
    front.DeliveryBox = "parcel";
    front.pizzaBox = "pizza";
    front.groceryBag = "bag";
    front.postmanSprite = "postman";
    front.pizzaGuySprite = "pizza guy";
    front.groceryGuySprite = "grocer";
    front.DeliveryBoxPosition = {3, 4, -2};
    h.world.activate(door);
    h.world.step(kFrame);
    EXPECT_EQ(h.registry->frontDoorAnimator.get(), door.get<Animator>());
    // The three couriers come round in order and the fourth turn starts again with the postman.
    // Each hand-over moves the shared counter on by one and picks the sprite and the item
    // together.
    const std::pair<const char*, const char*> turns[] = {
        {"postman", "parcel"}, {"pizza guy", "pizza"}, {"grocer", "bag"}, {"postman", "parcel"}};
    for (auto [who, what] : turns) {
        front.ActivateDelivery();
        EXPECT_EQ(sprite.sprite, who);
        SceneObject* parcel = front.lastParcel.get();
        ASSERT_NE(parcel, nullptr);
        EXPECT_EQ(parcel->name(), what);
        EXPECT_TRUE(h.keeper->isKept(*parcel));
        // The parcel belongs to the kept prop keeper and not to the door, so it stays when scene 1
        // and its door go.
        EXPECT_EQ(parcel->parent(), &h.keeper->object());
        EXPECT_FLOAT_EQ(parcel->position().x, 3);
    }
    h.world.destroy(door);
    h.world.step(kFrame);
    // The door takes its animator out of the registry when it goes, so later calls on the courier
    // find null and not a destroyed object.
    EXPECT_EQ(h.registry->frontDoorAnimator.get(), nullptr);
}

// ---- Packages -------------------------------------------------------------------------------

namespace {

// Builds a package of type P under the keeper with the parts it refers to, sets those references
// and only then activates it. It stands at x = 10, which the expected places of the grocery items
// are measured from. Being a child of the keeper does not yet mean that it is listed among the
// kept props.
template <class P> P& makePackage(House& h, const char* tag) {
    SceneObject& o = h.world.createObject(tag, &h.keeper->object());
    o.setTag(tag);
    o.setPosition({10, 2, 0});
    o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
    auto& grab = o.add<BoxCollider2D>();
    auto& art = o.add<SpriteRenderer>();
    auto& p = o.add<P>();
    p.LargeCollider.reset(&grab);
    p.mySpriteRenderer.reset(&art);
    h.world.activate(o);
    return p;
}

size_t keptNamed(House& h, const std::string& name) {
    size_t n = 0;
    // An entry can outlive its object, so the reference is checked before the name is read.
    for (auto& r : h.keeper->allProps)
        if (r.get() && r->name() == name) ++n;
    return n;
}

} // namespace

TEST(Packages, LiftedOnceCollectedTwiceOpenedThenNothing) {
    House h;
    SceneObject& door = h.world.createObject("Door");
    auto& doorAnim = door.add<Animator>();
    h.world.activate(door);
    h.registry->frontDoorAnimator.reset(&doorAnim);
    // The gift history is static, shared by all delivery boxes, and would otherwise hold draws
    // made by earlier tests.
    Prop_DeliveryBox::LastFiveGifts = {};
    auto& box = makePackage<Prop_DeliveryBox>(h, "DeliveryBox");
    // Eight presents, of which the last is not drawn. The seven others have names of one letter,
    // which is how the loop below counts presents; had "never" been drawn, the count would stay at
    // 0.
    box.PresentList = {"a", "b", "c", "d", "e", "f", "g", "never"};
    struct Lift {
        bool collected;
        bool opened;
        size_t presents;
        int collectedEvents, openedEvents;
    };
    // The first lift collects the box, the second opens it into one present, and the third changes
    // nothing. The event numbers are running totals, so 1 in the last row means that no second
    // event was sent.
    const Lift lifts[] = {{true, false, 0, 1, 0}, {false, true, 1, 1, 1}, {false, true, 1, 1, 1}};
    for (const Lift& l : lifts) {
        box.OnSelect();
        EXPECT_EQ(box.isCollected, l.collected);
        EXPECT_EQ(box.isOpened, l.opened);
        size_t presents = 0;
        for (auto& r : h.keeper->allProps)
            presents += r.get() && r->name().size() == 1 ? 1 : 0;
        EXPECT_EQ(presents, l.presents);
        EXPECT_EQ(eventsNamed(h.world, "Reward_Collected_DeliveryBox"), l.collectedEvents);
        EXPECT_EQ(eventsNamed(h.world, "Reward_Opened_DeliveryBox"), l.openedEvents);
    }
    EXPECT_TRUE(hasTrigger(&doorAnim, "HidePostman"));
    EXPECT_FALSE(box.LargeCollider->enabled());
    SceneObject* gift = box.newGift.get();
    ASSERT_NE(gift, nullptr);
    EXPECT_EQ(gift->parent(), &h.keeper->object());
    EXPECT_FLOAT_EQ(gift->position().z, -2);
    EXPECT_FALSE(gift->get<Rigidbody2D>()->isKinematic());
    EXPECT_EQ(gift->get<Prop_Controller>()->propIsOnLevel, h.world.activeSceneIndex());
    // The box object is destroyed while the test still wants to ask about it. A Ref then reads
    // null, where a plain pointer would dangle.
    Ref<SceneObject> boxObject(&box.object());
    run(h.world, 1.1f);
    EXPECT_EQ(boxObject.get(), nullptr) << "the empty box goes a second after opening";
    EXPECT_TRUE(h.keeper->isKept(*gift));
}

TEST(Packages, SixDeliveriesInARowAreAllDifferent) {
    House h;
    Prop_DeliveryBox::LastFiveGifts = {};
    std::vector<int> drawn;
    // Each turn makes a new box, so the draws can avoid each other only through the static history
    // the boxes share. With seven candidates and five barred, two are left for each draw.
    for (int i = 0; i < 12; ++i) {
        auto& box = makePackage<Prop_DeliveryBox>(h, "DeliveryBox");
        box.PresentList = {"a", "b", "c", "d", "e", "f", "g", "h"};
        box.SelectNextGift();
        drawn.push_back(box.nextPresent);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_LT(drawn[i], 7);
        for (size_t back = 1; back <= 5 && back <= i; ++back)
            EXPECT_NE(drawn[i], drawn[i - back]) << i;
    }
}

TEST(Packages, GroceryBagsOpenIntoFourDifferentItemsSideBySide) {
    House h;
    SceneObject& door = h.world.createObject("Door");
    auto& doorAnim = door.add<Animator>();
    h.world.activate(door);
    h.registry->frontDoorAnimator.reset(&doorAnim);
    Prop_GroceryBag::LastFiveGifts = {};
    auto& bag = makePackage<Prop_GroceryBag>(h, "GroceryBag");
    bag.GroceryList = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "last"};
    bag.OnSelect();
    EXPECT_TRUE(h.keeper->isKept(bag.object()));
    EXPECT_EQ(eventsNamed(h.world, "Reward_Collected_GroceryBag"), 1);
    // Collecting the bag speaks to the courier's door; opening it happens after that door has been
    // destroyed and must work without it.
    h.world.destroy(door); // the courier's door is gone: no call reaches it
    h.world.step(kFrame);
    bag.OnSelect();
    std::set<std::string> names;
    std::vector<float> xs;
    for (auto* g : {&bag.newGift01, &bag.newGift02, &bag.newGift03, &bag.newGift04}) {
        ASSERT_NE(g->get(), nullptr);
        names.insert(g->get()->name());
        xs.push_back(g->get()->position().x);
        EXPECT_TRUE(h.keeper->isKept(*g->get()));
    }
    // The four items are drawn one after another through the same history, which bars the last
    // five draws, so no two of them can be alike.
    EXPECT_EQ(names.size(), 4u);
    EXPECT_FALSE(names.count("last"));
    // The items are laid out around the bag's x of 10, at -0.5, -0.2, +0.2 and +0.5, so that they
    // do not lie on top of each other.
    EXPECT_EQ(xs, (std::vector<float>{9.5f, 9.8f, 10.2f, 10.5f}));
    EXPECT_EQ(eventsNamed(h.world, "Reward_Opened_GroceryBag"), 1);
}

TEST(Packages, TheSchoolBagGivesItsOwnItemsUnlessRandomised) {
    House h;
    Prop_GroceryBag_SCHOOL::LastFiveGifts = {};
    auto& bag = makePackage<Prop_GroceryBag_SCHOOL>(h, "GroceryBag");
    bag.GroceryList = {"g0", "g1", "g2", "g3", "g4", "g5", "g6", "last"};
    bag.contentsOfBag = {"w", "x", "y", "z"};
    // The first lift collects the bag and the second opens it. With its own contents used in their
    // given order, nothing is drawn, so the history must still be empty at the end.
    bag.OnSelect();
    bag.OnSelect();
    EXPECT_EQ(bag.newGift01->name(), "w");
    EXPECT_EQ(bag.newGift04->name(), "z");
    EXPECT_EQ(Prop_GroceryBag_SCHOOL::LastFiveGifts.last[0], DrawHistory::kEmpty);
}

TEST(Packages, ThePizzaBoxOpensOnce) {
    House h;
    auto& pizza = makePackage<Prop_PizzaBox_Closed>(h, "PizzaBox");
    pizza.openPizzaBox = "open pizza";
    // Four lifts, more than collecting and opening need. The further ones must not bring another
    // open box or another event.
    for (int i = 0; i < 4; ++i)
        pizza.OnSelect();
    EXPECT_EQ(keptNamed(h, "open pizza"), 1u);
    EXPECT_EQ(eventsNamed(h.world, "Reward_Opened_PizzaBox"), 1);
}

TEST(Packages, AShoppingBagTipsOutItsItemsIntoTheKeeper) {
    House h;
    SceneObject& o = h.world.createObject("Shopping bag");
    auto& bag = o.add<Prop_ShoppingBag>();
    h.world.activate(o);
    // The bag holds five items. The sixth is refused with a line in the log, and the count stays
    // at 5.
    for (const char* item : {"s1", "s2", "s3", "s4", "s5", "s6"})
        bag.AddItemToBag(item);
    EXPECT_EQ(bag.itemCount, 5);
    EXPECT_TRUE(h.world.log().contains("Problem inside : Prop_ShoppingBag"));
    // Emptying the fourth slot by hand leaves a gap in the middle. Tipping out the bag must pass
    // over it and still deliver the fifth item, after which the bag hides itself.
    bag.item04.clear();
    bag.RemoveItemsFromBag();
    for (const char* item : {"s1", "s2", "s3", "s5"})
        EXPECT_EQ(keptNamed(h, item), 1u) << item;
    EXPECT_EQ(keptNamed(h, "s4"), 0u);
    EXPECT_FALSE(o.activeSelf());
}

// ---- Scene changes in the middle of the reward loop ------------------------------------------

namespace {

// Runs queued calls inside the next frame, as a press or an animation event does: a load
// asked for then waits for the end of the frame.
class RewardFrameHook : public Behaviour {
    PAW_COMPONENT(RewardFrameHook)
  public:
    std::vector<std::function<void()>> calls;
    void update() override {
        // The list is moved out before the calls run, so a call that queues another one does not
        // disturb the loop; the new one waits for the next frame. Calls queued together run in
        // order within one frame, which puts two presses before the load that the first one asked
        // for.
        auto now = std::move(calls);
        calls.clear();
        for (auto& c : now)
            c();
    }
};
void RewardFrameHook::reflect(Reflector<RewardFrameHook>&) {}

RewardFrameHook& frameHook(House& h) {
    // The hook belongs to these tests, so its type is registered here by hand. Its object is kept
    // alive so that it goes on through scene loads.
    TypeRegistry::global().add<RewardFrameHook>();
    SceneObject& o = h.world.createObject("Frame hook");
    auto& hook = o.add<RewardFrameHook>();
    h.world.activate(o);
    h.world.keepAlive(o);
    return hook;
}

// The call is described by names, so a misspelt behaviour or operation still compiles and shows
// only when the clip reaches that time. The time is in seconds from the start of the clip.
AnimationEvent eventCalling(SceneObject& target, const char* behaviour, const char* op,
                            float time) {
    AnimationEvent e{time, {}};
    e.call.target.reset(&target);
    e.call.behaviour = behaviour;
    e.call.operation = op;
    return e;
}

// Scene 1 holds a front door whose "OpenDoor" animation hands over a parcel after 1 second
// and reports the delivery complete after 1.5, and a staircase button to scene 2.
void furnishSceneOne(House& h) {
    ENV_FrontDoor::deliveryPersonCounter = 1;
    h.scenes.fill[1] = [](World& w) {
        SceneObject& door = w.createObject("Front Door");
        auto& anim = door.add<Animator>();
        auto& front = door.add<ENV_FrontDoor>();
        front.myAnimator.reset(&anim);
        // All three couriers bring an item of the same name, so counting "parcel" works whoever's
        // turn it is.
        front.DeliveryBox = front.pizzaBox = front.groceryBag = "parcel";
        // The clip lasts 1.6 seconds and does not loop, so the hand-over at 1.0 and the completion
        // at 1.5 both lie within it and each happens once per opening of the door.
        AnimationClip deliver{"deliver", 1.6f, false, {}, {}};
        deliver.events = {eventCalling(door, "ENV_FrontDoor", "ActivateDelivery", 1.0f),
                          eventCalling(door, "ENV_FrontDoor", "CompleteDelivery", 1.5f)};
        anim.clips = {deliver};
        anim.states = {{"Closed", ""}, {"Deliver", "deliver"}};
        // The star lets the trigger start the delivery from any state, including from the end of
        // an earlier one.
        anim.transitions = {{.from = "*", .to = "Deliver", .trigger = "OpenDoor"}};
        w.createObject("Stairs").add<UI_SceneChange>().SceneIndex = 2;
    };
}

// The star meter's fill as the content has it: the free stars off, the reward, the reset,
// the free stars on again and the bounce back.
void giveMeterItsFill(House& h) {
    SceneObject& m = h.stars->object();
    AnimationClip fill{"fill", 2.0f, false, {}, {}};
    // The order carries the meaning: the reward is credited before the meter empties, and the
    // bounce returns only after the free stars can be tapped again. All five times lie inside the
    // 2 seconds of the clip.
    fill.events = {eventCalling(m, "UI_Star_Meter", "DeactivateFreeStars", 0.05f),
                   eventCalling(m, "UI_Star_Meter", "ShowRewardMeter", 0.9f),
                   eventCalling(m, "UI_Star_Meter", "ResetStarMeter", 1.5f),
                   eventCalling(m, "UI_Star_Meter", "ReactivateFreeStars", 1.6f),
                   eventCalling(m, "UI_Star_Meter", "ReactivateFreeStarsFromAnimator", 1.7f)};
    h.meterAnim->clips = {fill};
    h.meterAnim->states = {{"Idle", ""}, {"Fill", "fill"}};
    h.meterAnim->transitions = {{.from = "*", .to = "Fill", .trigger = "play"},
                                {.from = "Fill", .to = "Idle", .atEnd = true}};
    // The animator was activated without any states when the house was built, so its starting
    // state has to be named here.
    h.meterAnim->currentState = "Idle";
}

// Does the work of keptNamed through the keeper's global instance, for the shipped house, which
// has no House fixture. Without a keeper the count is 0.
size_t keptNamedIn(const std::string& name) {
    size_t n = 0;
    if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance)
        for (auto& r : keeper->allProps)
            n += r.get() && r->name() == name ? 1 : 0;
    return n;
}

size_t objectsNamed(World& w, const std::string& name) {
    size_t n = 0;
    for (SceneObject* o : w.objects())
        n += o->name() == name ? 1 : 0;
    return n;
}

} // namespace

// A reward press while another move waits for its load would have that load take the door
// (or the island) away: it does nothing, and the move goes on.
TEST(RewardMeter, APressWhileAnotherMoveWaitsForItsLoadDoesNothing) {
    enum class Press { Delivery, Trip };
    // With the stairs, the press comes 0.2 seconds later, while the load still waits. With the
    // map, both presses happen in one frame and the map's comes first.
    enum class Move { Stairs, MapSameFrame };
    struct Case {
        const char* name;
        Press press;
        Move move;
    };
    const Case cases[] = {
        {"delivery after a staircase press", Press::Delivery, Move::Stairs},
        {"delivery in the frame of a map press", Press::Delivery, Move::MapSameFrame},
        {"island trip after a staircase press", Press::Trip, Move::Stairs},
        {"island trip in the frame of a map press", Press::Trip, Move::MapSameFrame},
    };
    for (const Case& c : cases) {
        House h;
        furnishSceneOne(h);
        ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
        SceneObject& cd = h.world.createObject("Drawer button");
        h.world.activate(cd);
        // Kept alive because the button is read again after the load, when an ordinary object of
        // scene 1 would be gone.
        h.world.keepAlive(cd);
        h.registry->CDButton.reset(&cd);
        h.rewards->UpdateRewardMeter(true);
        RewardFrameHook& hook = frameHook(h);
        SceneObject& map = h.world.createObject("Map");
        auto& toMap = map.add<UI_Map>();
        h.world.activate(map);
        auto press = [&] {
            if (c.press == Press::Delivery)
                h.rewards->TriggerRewardDelivery();
            else
                h.rewards->TriggerTripToIsland();
        };
        if (c.move == Move::Stairs) {
            h.world.find("Stairs")->get<UI_SceneChange>()->ChangeScene();
            run(h.world, 0.2f);
            press();
        } else {
            hook.calls = {[&] { toMap.LoadScene(2); }, press};
        }
        // Longer than the 3.2 seconds a trip takes, so a move that had started wrongly would have
        // shown its effects by now.
        run(h.world, 3.5f);
        EXPECT_EQ(h.world.activeSceneIndex(), 2) << c.name;
        EXPECT_EQ(h.rewards->rewardCounter, 1) << c.name;
        EXPECT_FALSE(h.rewards->deliveryUnderWay) << c.name;
        EXPECT_FALSE(h.rewards->tripUnderWay) << c.name;
        EXPECT_FALSE(h.rewards->rewardMeterIsChangingScene) << c.name;
        EXPECT_TRUE(h.button->interactable) << c.name;
        EXPECT_TRUE(h.stars->object().activeSelf()) << c.name;
        EXPECT_TRUE(cd.activeSelf()) << c.name;
        EXPECT_FALSE(UI_SceneChange::sceneLoadPending) << c.name;
    }
}

// The meter's own move is a move like any other: a map press in its frame is ignored, and a
// load that takes the player elsewhere anyway ends the trip with the meters back on the
// screen, or leaves the delivery's reward waiting.
TEST(RewardMeter, TheMetersOwnMoveHoldsOffOtherMovesAndALoadElsewhereEndsIt) {
    enum class Press { Delivery, Trip };
    struct Case {
        const char* name;
        Press press;
        int from;        // the scene of the press
        // The map press asks whether a load is already waiting and gives way, whereas a direct
        // loadScene asks nothing and replaces the meter's target. The meter must then notice that
        // it arrived somewhere else and undo its own move.
        bool forcedLoad; // a load nothing guards (a script's) to scene 2 in the same frame
        int scene;       // where the player ends up
        int rewards;
        bool trip;
        size_t parcels;
    };
    const Case cases[] = {
        {"trip: a map press in its frame is ignored", Press::Trip, 1, false, 3, 1, true, 0},
        {"trip: a load elsewhere ends it", Press::Trip, 1, true, 2, 1, false, 0},
        {"delivery: a map press in its frame is ignored", Press::Delivery, 2, false, 1, 0, false,
         1},
        {"delivery: a load elsewhere spends nothing", Press::Delivery, 2, true, 2, 1, false, 0},
    };
    for (const Case& c : cases) {
        House h;
        furnishSceneOne(h);
        ASSERT_EQ(h.world.loadSceneNow(c.from), std::nullopt);
        h.rewards->UpdateRewardMeter(true);
        RewardFrameHook& hook = frameHook(h);
        SceneObject& map = h.world.createObject("Map");
        auto& toMap = map.add<UI_Map>();
        h.world.activate(map);
        h.world.keepAlive(map);
        // The reverse of the test before: here the meter's press comes first and the other move
        // second, in the same frame.
        hook.calls = {[&] {
                          if (c.press == Press::Trip)
                              h.rewards->TriggerTripToIsland();
                          else
                              h.rewards->TriggerRewardDelivery();
                      },
                      [&] { c.forcedLoad ? h.world.loadScene(2) : toMap.LoadScene(2); }};
        run(h.world, 3.5f);
        EXPECT_EQ(h.world.activeSceneIndex(), c.scene) << c.name;
        EXPECT_EQ(h.rewards->rewardCounter, c.rewards) << c.name;
        EXPECT_EQ(h.rewards->tripUnderWay, c.trip) << c.name;
        // The star meter is hidden for as long as a trip lasts, so the two must be opposites in
        // each case.
        EXPECT_EQ(h.stars->object().activeSelf(), !c.trip) << c.name;
        EXPECT_EQ(keptNamed(h, "parcel"), c.parcels) << c.name;
        EXPECT_FALSE(h.rewards->deliveryUnderWay) << c.name;
        EXPECT_FALSE(h.rewards->LoadingPanel->activeSelf()) << c.name;
        EXPECT_FALSE(UI_SceneChange::sceneLoadPending) << c.name;
    }
}

// Whatever a load takes away in the middle of a delivery, the button comes back, and a
// reward whose parcel never came is given back.
TEST(RewardMeter, ADoorThatLeavesMidDeliveryGivesTheButtonBack) {
    struct Case {
        const char* name;
        float leaveAfter; // seconds after the press
        int rewards;      // waiting afterwards
        size_t parcels;   // kept
    };
    // The times lie around the door's events at 1.0 and 1.5 seconds. At 0.5 there is no parcel
    // yet, so the reward returns. At 1.25 the parcel is there, so the reward stays spent, and the
    // button must come back although the completion event will never arrive.
    const Case cases[] = {{"before the courier came", 0.5f, 1, 0},
                          {"after the parcel, before the end", 1.25f, 0, 1},
                          {"after the delivery", 2.0f, 0, 1}};
    for (const Case& c : cases) {
        House h;
        furnishSceneOne(h);
        ASSERT_EQ(h.world.loadSceneNow(1), std::nullopt);
        h.rewards->UpdateRewardMeter(true);
        h.rewards->TriggerRewardDelivery();
        ASSERT_EQ(h.rewards->rewardCounter, 0) << c.name;
        run(h.world, c.leaveAfter);
        ASSERT_EQ(h.world.loadSceneNow(2), std::nullopt);
        // Outlasts the cover's 2 seconds, so anything the broken-off delivery left running would
        // have acted before the checks.
        run(h.world, 2.5f);
        EXPECT_EQ(h.rewards->rewardCounter, c.rewards) << c.name;
        EXPECT_EQ(h.rewards->rewardMeterVisible, c.rewards > 0) << c.name;
        EXPECT_EQ(keptNamed(h, "parcel"), c.parcels) << c.name;
        EXPECT_FALSE(h.rewards->deliveryUnderWay) << c.name;
        EXPECT_TRUE(h.button->interactable) << c.name;
    }
}

// Hiding the star meter stops its sequences: the stars on their way land then, and a star
// earned while it is hidden lands at once; none is lost, none is left frozen on the screen.
TEST(StarMeter, StarsFlyingWhenTheMeterHidesLandAtOnce) {
    House h;
    SceneObject& panel = h.world.createObject("TV Panel");
    SceneObject& big = h.world.createObject("Big Star", &panel);
    big.add<UiRect>();
    big.setActive(false);
    SceneObject& tvStar = h.world.createObject("TV Star", &panel);
    h.world.activate(panel);
    h.stars->BigStar.reset(&big);
    h.stars->TVStar.reset(&tvStar);
    h.stars->TV_FullScreenPanel.reset(&panel);
    h.stars->AddStarToMeterFromWorldSpace(&h.spots[1]->object());
    h.stars->AddStarToMeterFromWorldSpace(&h.spots[2]->object());
    h.stars->AddStarToMeterFromTV();
    run(h.world, 0.25f);
    // Two free stars and the television's star are in the air together, a quarter of a second into
    // their flights. Once the meter is hidden, all three must be counted and the television's own
    // objects put back.
    ASSERT_EQ(h.stars->starsInFlight, 3);
    h.stars->object().setActive(false); // the island trip
    h.world.step(kFrame);
    EXPECT_EQ(h.stars->meterCount, 3);
    EXPECT_EQ(h.stars->starsInFlight, 0);
    EXPECT_EQ(objectsNamed(h.world, "ui_star"), 0u) << "no flying copy stays behind";
    EXPECT_TRUE(h.stars->starAvailableForCollection);
    EXPECT_FALSE(big.activeSelf());
    EXPECT_TRUE(tvStar.activeSelf());
    h.stars->AddStarToMeterFromWorldSpace(&h.spots[3]->object()); // earned while hidden
    EXPECT_EQ(h.stars->meterCount, 4);
    h.stars->object().setActive(true);
    // Three stars landed as the meter hid and one while it was hidden, so exactly the icons 1 to 4
    // are lit and the fifth is the next target.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(h.stars->icon(n)->get()->activeSelf(), n <= 4) << n;
    EXPECT_EQ(h.stars->nextStar.get(), h.stars->Star05.get());
}

// A star that arrives during the fill, after its reward, neither restarts the fill (which
// would pay its reward again) nor goes to waste: it is the first star of the emptied meter.
TEST(StarMeter, AStarArrivingDuringTheFillPaysNoSecondReward) {
    House h;
    giveMeterItsFill(h);
    h.earn(6);
    run(h.world, 0.9f); // the reward is credited 0.9 s into the fill
    ASSERT_EQ(h.rewards->rewardCounter, 1);
    h.earn(1);
    // Enough for the rest of the 2-second fill, and for a second fill had the late star started
    // one.
    run(h.world, 3);
    EXPECT_EQ(h.rewards->rewardCounter, 1);
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 1);
    EXPECT_EQ(h.stars->meterCount, 1);
    EXPECT_TRUE(h.stars->Star01->activeSelf());
    EXPECT_FALSE(h.stars->Star02->activeSelf());
}

// A fill cut by hiding the meter waits with it and plays on when the meter shows again:
// one reward, the meter emptied, the free stars tappable again; the stars that came in the
// meantime fill the emptied meter.
TEST(StarMeter, AFillCutByHidingTheMeterFinishesWhenItShowsAgain) {
    House h;
    giveMeterItsFill(h);
    h.earn(6);
    // Between the event at 0.05, which switches the free stars off, and the one at 0.9, which
    // credits the reward. Hiding the meter here leaves both the reward and the reset outstanding.
    run(h.world, 0.5f);
    ASSERT_FALSE(h.spots[1]->myCollider->enabled()) << "the fill switched the free stars off";
    h.stars->object().setActive(false);
    // Longer than the whole fill. The reward counter still at 0 afterwards shows that the
    // animation stood still while the meter was hidden.
    run(h.world, 3);
    h.earn(2);
    EXPECT_EQ(h.rewards->rewardCounter, 0);
    h.stars->object().setActive(true);
    run(h.world, 2);
    EXPECT_EQ(h.rewards->rewardCounter, 1);
    EXPECT_FALSE(h.stars->isFull());
    EXPECT_EQ(h.stars->meterCount, 2);
    EXPECT_TRUE(h.spots[1]->myCollider->enabled());
    EXPECT_EQ(eventsNamed(h.world, "StarMeter_Filled"), 1);
}

// ---- The shipped house: fingers at once, moves in between -----------------------------------

namespace {

using paw::testing::ShippedHouse;

struct ShippedRewards : ShippedHouse {
    // Looks the meter up by its path at each call, so no pointer is held from one scene to the
    // next. The result is used unchecked, so the object must be there; for door() below that means
    // that the scene with the front door is loaded.
    UI_Star_Meter& stars() { return *world().find("PERSISTENCE/Star Meter")->get<UI_Star_Meter>(); }
    UI_Reward_Meter& rewards() {
        return *world().find("PERSISTENCE/Reward Meter")->get<UI_Reward_Meter>();
    }
    ECON_FreeStar_Manager& freeStars() { return *ECON_FreeStar_Manager::instance; }
    ENV_FrontDoor& door() { return *world().find("Front Door")->get<ENV_FrontDoor>(); }
    // The centre of an on-screen control, in screen pixels.
    Vec2 control(const char* path) {
        UiRect::Rect r = object(path).get<UiRect>()->screenRect(world().resolution());
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
    // Fingers down together at screen points, then up together a frame later.
    void tapTogether(std::vector<Vec2> at) {
        // The position in the list is the finger's id in both frames, so each lift belongs to the
        // touch that began at the same point.
        std::vector<Touch> down, up;
        for (size_t i = 0; i < at.size(); ++i) {
            down.push_back({int(i), TouchPhase::Began, at[i]});
            up.push_back({int(i), TouchPhase::Ended, at[i]});
        }
        frames(1, down);
        frames(1, up);
    }
    // Turns a place in the world into the screen point a finger would touch; the depth is dropped.
    Vec2 onScreen(Vec3 worldPoint) {
        Vec3 s = world().worldToScreen(worldPoint);
        return {s.x, s.y};
    }
    std::vector<ECON_StarObject*> litStars() {
        std::vector<ECON_StarObject*> lit;
        for (int k = 1; k <= ECON_FreeStar_Manager::kSpots; ++k)
            if (ECON_StarObject* s = freeStars().spot(k); s && s->isLit) lit.push_back(s);
        return lit;
    }
    // Plays on until n free stars are lit and fully grown.
    void waitForLitStars(size_t n) {
        // Gives up after 2400 frames, 40 seconds of play, so that a house that lights too few
        // stars fails the assertion below and does not run for ever. The further 70 frames let the
        // newest star finish growing before it is tapped.
        for (int i = 0; i < 60 * 40 && litStars().size() < n; ++i)
            frames(1);
        frames(70);
        ASSERT_GE(litStars().size(), n);
    }
    void pressStairs() { world().find("Stairs up button")->get<UI_SceneChange>()->ChangeScene(); }
};

} // namespace

// Two fingers lifted from the badge in one frame press it twice: one delivery, one reward.
TEST(ShippedRewards, TheBadgeTappedByTwoFingersInOneFrameDeliversOnce) {
    ShippedRewards h;
    h.rewards().UpdateRewardMeter(true);
    h.rewards().UpdateRewardMeter(true);
    h.rewards().UpdateRewardMeterBounce(true);
    h.frames(30);
    Vec2 badge = h.control("PERSISTENCE/Reward Meter/Badge");
    // The second finger lands 6 pixels away, still on the badge. There are two rewards, so if both
    // presses counted, the counter would show 0 rather than 1.
    h.tapTogether({badge, badge + Vec2{6, 6}});
    EXPECT_EQ(h.rewards().rewardCounter, 1);
    h.frames(60 * 3);
    EXPECT_EQ(h.door().deliveries, 1);
    EXPECT_FALSE(h.rewards().deliveryUnderWay);
    EXPECT_EQ(h.rewards().rewardCounter, 1);
}

// Two lit stars tapped at once both fly into the meter; a star tapped in the frame of a
// staircase tap lands after the load, and no flying copy stays on the screen.
TEST(ShippedRewards, FreeStarsTappedTogetherOrDuringALoadAllReachTheMeter) {
    ShippedRewards h;
    h.waitForLitStars(2);
    std::vector<ECON_StarObject*> lit = h.litStars();
    h.tapTogether(
        {h.onScreen(lit[0]->object().position()), h.onScreen(lit[1]->object().position())});
    EXPECT_EQ(eventsNamed(h.world(), "FreeStar_Collected"), 2);
    h.frames(40);
    EXPECT_EQ(h.stars().meterCount, 2);
    h.waitForLitStars(1);
    ECON_StarObject* next = h.litStars().front();
    // One finger is on the star and the other on the staircase in the same frame, so the load is
    // already waiting while the star is still on its way to the meter.
    h.tapTogether({h.onScreen(next->object().position()),
                   h.onScreen(h.object("Stairs up button").position())});
    EXPECT_TRUE(UI_SceneChange::sceneLoadPending);
    EXPECT_EQ(eventsNamed(h.world(), "FreeStar_Collected"), 3);
    h.frames(60);
    EXPECT_EQ(h.world().activeSceneIndex(), 2);
    EXPECT_EQ(h.stars().meterCount, 3);
    EXPECT_EQ(h.stars().starsInFlight, 0);
    EXPECT_EQ(objectsNamed(h.world(), "flying_star"), 0u);
    // Five or more spots may have come and gone by now, so the manager's counter is compared with
    // the stars actually lit and not with a fixed number.
    EXPECT_EQ(h.freeStars().numberOfFreeStarsOnScreen, int(h.litStars().size()));
}

// The television's star collected just before a load lands after it, and the television
// can give its star again.
TEST(ShippedRewards, TheTelevisionStarCollectedAsTheSceneChangesLands) {
    ShippedRewards h;
    SceneObject& panel = h.object("PERSISTENCE/TV Panel");
    panel.setActive(true);
    h.frames(2);
    h.pressStairs();
    // The star is sent 25 frames after the staircase press, about 0.4 seconds, so that its flight
    // overlaps the scene change.
    h.frames(25);
    h.stars().AddStarToMeterFromTV();
    h.frames(60);
    EXPECT_EQ(h.world().activeSceneIndex(), 2);
    EXPECT_EQ(h.stars().meterCount, 1);
    EXPECT_TRUE(h.stars().starAvailableForCollection);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_FALSE(h.object("PERSISTENCE/TV Panel/Big Star").activeSelf());
}

// A delivery goes on while the drawer opens and the star meter fills: the parcel comes,
// the new reward counts, and the button works again once both are over.
TEST(ShippedRewards, ADeliveryRunsOnWhileTheDrawerOpensAndTheMeterFills) {
    ShippedRewards h;
    ENV_FrontDoor::deliveryPersonCounter = 1;
    h.rewards().UpdateRewardMeter(true);
    ECON_StarObject& spot = *h.freeStars().spot(1);
    // Five stars leave the meter one short of full. The sixth is sent 10 frames into the delivery,
    // so that the fill and the delivery run at the same time.
    for (int i = 0; i < 5; ++i)
        h.stars().AddStarToMeterFromWorldSpace(&spot.object());
    h.frames(40);
    h.rewards().TriggerRewardDelivery();
    h.frames(10);
    h.camera().OpenCharacterDrawer();
    h.stars().AddStarToMeterFromWorldSpace(&spot.object());
    h.frames(60 * 4);
    EXPECT_EQ(h.door().deliveries, 1);
    EXPECT_EQ(keptNamedIn("parcel"), 1u);
    // The delivery took the only reward, 1 to 0, and the filled meter earned a new one, 0 to 1. A
    // delivery that ended wrongly by giving its reward back would show 2.
    EXPECT_EQ(h.rewards().rewardCounter, 1);
    EXPECT_EQ(h.stars().meterCount, 0);
    EXPECT_FALSE(h.rewards().deliveryUnderWay);
    EXPECT_TRUE(h.rewards().myButton->interactable);
    EXPECT_TRUE(spot.myCollider->enabled());
}

// A parcel is collected by one lift and opened by the next: a second finger on a parcel
// already held is no new lift, whether it comes in the same frame or later.
TEST(ShippedRewards, AParcelHeldByTwoFingersIsLiftedOnce) {
    struct Case {
        const char* name;
        // 0 puts both fingers into the first touch frame; 5 lets five frames pass before the
        // second one begins.
        int secondFingerFrame; // frames after the first finger's
    };
    const Case cases[] = {{"both in one frame", 0}, {"the second joins later", 5}};
    for (const Case& c : cases) {
        ShippedRewards h;
        ENV_FrontDoor::deliveryPersonCounter = 1;
        h.rewards().UpdateRewardMeter(true);
        h.rewards().TriggerRewardDelivery();
        h.frames(60 * 3);
        SceneObject* parcel = h.door().lastParcel.get();
        ASSERT_NE(parcel, nullptr) << c.name;
        Vec2 at = h.onScreen(parcel->position());
        std::vector<Touch> down = {{0, TouchPhase::Began, at}};
        if (c.secondFingerFrame == 0) down.push_back({1, TouchPhase::Began, at + Vec2{5, 0}});
        h.frames(1, down);
        if (c.secondFingerFrame > 0) {
            h.frames(c.secondFingerFrame);
            h.frames(1, {{1, TouchPhase::Began, at + Vec2{5, 0}}});
        }
        h.frames(3);
        EXPECT_EQ(eventsNamed(h.world(), "Reward_Collected_DeliveryBox"), 1) << c.name;
        // Had the second finger counted as a lift of its own, the parcel would already be open at
        // this point.
        EXPECT_EQ(eventsNamed(h.world(), "Reward_Opened_DeliveryBox"), 0) << c.name;
        h.frames(1, {{0, TouchPhase::Ended, at}, {1, TouchPhase::Ended, at + Vec2{5, 0}}});
        h.frames(30);
        // The place is read again, because the parcel may have moved since it was let go. Tapping
        // it now is a real second lift, which opens it.
        Vec2 now = h.onScreen(parcel->position());
        h.tapTogether({now});
        EXPECT_EQ(eventsNamed(h.world(), "Reward_Opened_DeliveryBox"), 1) << c.name;
    }
}

// ---- Ad events ------------------------------------------------------------------------------

TEST(AdEvents, IdsAreWellFormedAndEventsEqualByIdAlone) {
    House h;
    std::set<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        AutoEvent e(h.world, nullptr);
        EXPECT_TRUE(AutoEvent::isWellFormedId(e.EventId)) << e.EventId;
        // Position 14 is the first character of the third group, where a random UUID carries its
        // version number, 4.
        EXPECT_EQ(e.EventId[14], '4');
        ids.insert(e.EventId);
    }
    EXPECT_EQ(ids.size(), 50u);
    struct Case {
        const char* id;
        bool wellFormed;
    };
    // Each malformed id differs from the good one in a single respect: a last group one digit
    // short, an underscore in place of a hyphen, and a letter beyond f.
    const Case cases[] = {{"0123abcd-4567-4890-8bcd-ef0123456789", true},
                          {"0123abcd-4567-4890-8bcd-ef012345678", false},
                          {"0123abcd_4567-4890-8bcd-ef0123456789", false},
                          {"0123abcg-4567-4890-8bcd-ef0123456789", false},
                          {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(AutoEvent::isWellFormedId(c.id), c.wellFormed) << c.id;
    // One event has an action and the other has none, yet giving them the same id makes them equal
    // with equal hashes: the action plays no part in either.
    AutoEvent a(h.world, [] {}), b(h.world, nullptr);
    EXPECT_FALSE(a == b);
    b.EventId = a.EventId;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hash(), b.hash());
    b.EventId.clear();
    EXPECT_EQ(b.hash(), 0u);
}

TEST(AdEvents, ARewardedIdReportedBackRunsItsActionOnce) {
    House h;
    // This provider only records the requests, and a reply comes when the test calls report, so
    // the test decides which id is paid out and when.
    h.world.setAds(std::make_unique<RecordingAdvertising>());
    int runs = 0;
    auto event = AdEventManager::Register(h.world, [&] { ++runs; });
    EXPECT_EQ(AdEventManager::instance->events.size(), 1u);
    EXPECT_EQ(h.world.ads().handlerCount(), 1u);
    const auto& log = h.world.log().lines();
    // The log lines are compared whole, colour markup included. Two lines for registering and one
    // for unregistering agree with the single handler counted above.
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   AdEventUtils::SetColor("event:" + event->EventId + " register", {0, 1, 1, 1})),
        2);
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   AdEventUtils::SetColor("event:" + event->EventId + " unregister", {0, 1, 1, 1})),
        1);
    AdEventUtils::PostEvent(h.world, *event);
    ASSERT_EQ(h.world.ads().requests().size(), 1u);
    EXPECT_EQ(h.world.ads().requests()[0].args, (std::vector<std::string>{event->EventId}));
    // A well-formed id that belongs to no registered event must not run the action.
    h.world.ads().report("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(runs, 0);
    h.world.ads().report(event->EventId);
    EXPECT_EQ(runs, 1);
}

TEST(AdEvents, ThePauseMenuTripTravelsOnThePlaceholderAndLeavesWithTheMenu) {
    House h; // the world's own placeholder provider
    SceneObject& menu = h.world.createObject("Pause Menu");
    auto& pause = menu.add<Pause>();
    h.world.activate(menu);
    ASSERT_NE(pause.goToNewSceneEvent, nullptr);
    pause.PauseGame();
    pause.Reseum();
    pause.ShowReward();
    auto& req = h.world.ads().requests();
    // Pausing, resuming and asking for the reward each make one request, so the rewarded video is
    // the third.
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[2].kind, AdKind::RewardedVideo);
    // The placeholder provider pays out after about a second: nothing has happened at 0.5 seconds,
    // and by 1.2 the trip has loaded its scene. That load destroys the menu, which must take its
    // handler and its event with it.
    run(h.world, 0.5f);
    EXPECT_NE(h.world.activeSceneIndex(), 5);
    run(h.world, 0.7f);
    EXPECT_EQ(h.world.activeSceneName(), "Halloween - Bonus - Trick or Treating");
    EXPECT_EQ(h.world.ads().handlerCount(), 0u) << "the menu went with the scene";
    EXPECT_EQ(AdEventManager::instance->events.size(), 0u);
}

// A paid-out video reported twice, after its menu went with a load, or with an empty or
// malformed id: the reward runs at most once and nothing else happens.
TEST(AdEvents, ARewardedReplyRunsAtMostOnceAndOnlyForALiveEvent) {
    struct Case {
        const char* name;
        bool twice = false;           // two requests, so the placeholder reports twice
        bool loadFirst = false;       // the menu's scene is left before the report
        const char* report = nullptr; // reported by hand instead of the menu's own id
        bool reaches = true;
    };
    const Case cases[] = {
        {.name = "reported twice", .twice = true},
        {.name = "after a load", .loadFirst = true, .reaches = false},
        {.name = "an empty id", .report = "", .reaches = false},
        {.name = "a malformed id", .report = "not-an-id{}", .reaches = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        House h;
        // The pointer tells the two kinds of case apart. When it is null, the placeholder answers
        // with the menu's own id; otherwise a recording provider is used and the test does the
        // reporting.
        if (c.report) h.world.setAds(std::make_unique<RecordingAdvertising>());
        SceneObject& menu = h.world.createObject("Pause Menu");
        auto& pause = menu.add<Pause>();
        h.world.activate(menu);
        pause.ShowReward();
        if (c.twice) pause.ShowReward();
        if (c.loadFirst) {
            ASSERT_EQ(h.world.loadSceneNow(2), std::nullopt);
        }
        // Read after the optional first load, so that only a load caused by the reply raises the
        // number.
        const uint64_t loads = h.world.sceneLoadCount();
        if (c.report) h.world.ads().report(c.report);
        run(h.world, 1.5f);
        EXPECT_EQ(h.world.activeSceneName() == "Halloween - Bonus - Trick or Treating", c.reaches);
        EXPECT_EQ(h.world.sceneLoadCount(), loads + (c.reaches ? 1 : 0));
        // Time for a second reply to arrive. In the first case the menu has gone with the first
        // trip by then, so the second reply finds no event to run.
        run(h.world, 1.5f);
        EXPECT_EQ(h.world.sceneLoadCount(), loads + (c.reaches ? 1 : 0)) << "no second trip";
    }
}

TEST(AdEvents, RequestsAndHexText) {
    House h;
    AdEventUtils::BaoXiangReward(h.world);
    AdEventUtils::BaoXiang(h.world);
    AdEventUtils::ShowInterstitialAd(h.world);
    auto& req = h.world.ads().requests();
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[0].args, (std::vector<std::string>{""}));
    EXPECT_EQ(req[1].kind, AdKind::TreasureBox);
    struct Case {
        Color c;
        const char* hex;
    };
    // The channels come out in the order red, green, blue, alpha. They are cut down and not
    // rounded, so 0.5 * 255 = 127.5 gives 7F, and values outside 0 to 1 are clamped: -1 gives 00
    // and 2 gives FF.
    const Case cases[] = {{{1, 1, 1, 1}, "FFFFFFFF"},
                          {{0.5f, 0.5f, 0.5f, 1}, "7F7F7FFF"},
                          {{0, 1, 1, 1}, "00FFFFFF"},
                          {{-1, 2, 0, 1}, "00FF00FF"}};
    for (const Case& c : cases)
        EXPECT_EQ(AdEventUtils::ToHexString(c.c), c.hex);
    EXPECT_EQ(AdEventUtils::SetSize("hi", 12), "<size=12>hi</size>");
}

// ---- The television and the blinking stars --------------------------------------------------

TEST(Television, ThePanelStopsTheBounceWhileItIsOpen) {
    House h;
    h.rewards->UpdateRewardMeter(true);
    h.rewards->UpdateRewardMeterBounce(true);
    SceneObject& panel = h.world.createObject("TV Panel");
    panel.setActive(false);
    auto& tv = panel.add<UI_TV>();
    tv.rewardMeter.reset(h.rewards);
    h.world.activate(panel);
    SceneObject& set = h.world.createObject("TV");
    auto& mon = set.add<MON_Ads>();
    h.world.activate(set);
    mon.FullScreenPanel.reset(&panel);
    mon.ShowPanel();
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FALSE(h.rewards->rewardMeterIsBouncing);
    EXPECT_FALSE(h.button->interactable);
    h.rewards->TVFullScreenPanel.reset(&panel);
    // The end of a celebration normally starts the bounce again. The meter knows the television
    // panel from the line above and sees it open, so it must hold back; closing the panel then
    // brings back both the bounce and the button.
    h.stars->ReactivateFreeStarsFromAnimator(); // the meter's celebration ends meanwhile
    EXPECT_FALSE(h.rewards->rewardMeterIsBouncing);
    tv.ClosePanel();
    EXPECT_TRUE(h.rewards->rewardMeterIsBouncing);
    EXPECT_TRUE(h.button->interactable);
    EXPECT_TRUE(h.world.ads().requests().empty()) << "no advertisement for the television";
}

TEST(BlinkingStar, BlinksAgainAfterSixToNineWholeSeconds) {
    House h;
    SceneObject& o = h.world.createObject("Blinker");
    auto& anim = o.add<Animator>();
    auto& blink = o.add<Star_Controller>();
    blink.myAnimator.reset(&anim);
    h.world.activate(o);
    std::set<int> pauses;
    float last = h.world.now();
    int blinks = blink.blinks;
    // Plays until four different pauses have been seen, or for 600 seconds of world time at most.
    // A pause outside 6 to 9 would take one of the four places and fail the final comparison.
    while (pauses.size() < 4 && h.world.now() < 600) {
        h.world.step(kFrame);
        if (blink.blinks == blinks) continue;
        float gap = h.world.now() - last;
        int whole = int(std::lround(gap));
        // The step size spreads a pause over whole frames, so a gap may miss its whole number of
        // seconds by up to two frames.
        EXPECT_NEAR(gap, float(whole), 2 * kFrame);
        pauses.insert(whole);
        last = h.world.now();
        blinks = blink.blinks;
    }
    EXPECT_EQ(pauses, (std::set<int>{6, 7, 8, 9}));
}

TEST(AdEvents, PanelsAskForTheirAdvertisementsWhenTheyOpen) {
    House h;
    SceneObject& a = h.world.createObject("Ad panel");
    a.add<ShowAD>();
    SceneObject& b = h.world.createObject("Black panel");
    b.add<ShowBlackAd>();
    h.world.activate(a);
    h.world.activate(b);
    auto& req = h.world.ads().requests();
    // The first panel makes one request, an interstitial. The second makes two, a treasure box and
    // then an interstitial, so the list also fixes the order in which they are asked for.
    ASSERT_EQ(req.size(), 3u);
    EXPECT_EQ(req[0].kind, AdKind::Interstitial);
    EXPECT_EQ(req[1].kind, AdKind::TreasureBox);
    EXPECT_EQ(req[2].kind, AdKind::Interstitial);
}
