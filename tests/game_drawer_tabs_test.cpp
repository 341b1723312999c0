// The drawer's tabs and slots: which doll a slot shows for each tab and where the others
// are parked, the per-tab occupancy flags, the tab pictures, sound and background, the tab
// toggle; and, in the shipped house, the camera's limits by screen shape, edge scrolling
// with two held dolls, closing at once during a slide, the drawer button, and stowed dolls
// that stay in the drawer across tab changes and a load.
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "input/Camera_Controller.h"
#include "tests/ShippedHouse.h"
#include "tools/Session.h"
#include "ui/Character_Drawer.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace paw;
using paw::testing::ShippedHouse;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kUntouched = 50; // a doll's starting y, away from any slot place

// Counts the interstitial requests that carry no arguments; one with arguments is passed over. The
// total runs from the start of the world, so a test in a world that has already requested some
// compares against an earlier count.
int interstitials(World& w) {
    const auto& requests = w.ads().requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const AdRequest& r) {
        return r.kind == AdKind::Interstitial && r.args.empty();
    }));
}

// One slot at (2, -9) with a doll of its own for each of tabs 1 to 4, and tabs 1 to 3
// showing it, each with a picture, a sound and a background of its own.
struct DrawerParts {
    // Every DrawerParts owns a fresh world, and the raw pointers below point at objects and
    // components living in it. They are good only as long as this struct is, so nothing taken from
    // one case may be carried into the next.
    World w;
    SceneObject* slotObject;
    UI_CharacterDrawer_Slot* slot;
    std::array<Doll_Controller*, 4> dolls{};
    std::array<UI_CharacterDrawer_Tab*, 3> tabs{};
    SpriteRenderer* background;

    // The order matters: the slot comes before the dolls because each doll is given its slot, and
    // the dolls come before the tabs because the slot's doll references are filled in between.
    // Dolls and tabs get their references before they are activated, so activation already finds
    // them set.
    DrawerParts() {
        registerAllTypes();
        w.sortingLayers().setLayers({"Default", "CharacterDrawer"});
        slotObject = &w.createObject("Slot 1");
        slotObject->setPosition({2, -9, 0});
        slot = &slotObject->add<UI_CharacterDrawer_Slot>();
        w.activate(*slotObject);
        SceneObject& panel = w.createObject("Panel");
        background = &panel.add<SpriteRenderer>();
        w.activate(panel);
        for (int i = 0; i < 4; ++i) {
            SceneObject& o = w.createObject("Doll " + std::to_string(i + 1));
            o.setPosition({0, kUntouched, 0});
            Doll_Controller& d = o.add<Doll_Controller>();
            d.myCharacterDrawerSlot.reset(slotObject);
            w.activate(o);
            dolls[i] = &d;
        }
        slot->tab01Doll.reset(dolls[0]);
        slot->tab02Doll.reset(dolls[1]);
        slot->tab03Doll.reset(dolls[2]);
        slot->tab04Doll.reset(dolls[3]);
        // There are only three tab objects for the four dolls, so tab 4 can be tried through the
        // slot's own methods but not through a tab.
        for (int i = 0; i < 3; ++i) {
            SceneObject& o = w.createObject("Tab (" + std::to_string(i + 1) + ")");
            auto& tab = o.add<UI_CharacterDrawer_Tab>();
            tab.tabNumber = i + 1;
            // Only tab 1 starts out active, which is what the first frame goes by when it picks
            // the tab to show.
            tab.isActiveTab = i == 0;
            tab.mySpriteRenderer.reset(&o.add<SpriteRenderer>());
            tab.myAudioSource.reset(&o.add<AudioSource>());
            tab.backgroundSprite = "background " + std::to_string(i + 1);
            // All three tabs share this one renderer, so the picture left on it tells which tab
            // was shown last.
            tab.backgroundSpriteRenderer.reset(background);
            tab.Slot01.reset(slot);
            w.activate(o);
            tabs[i] = &tab;
        }
    }
    // The doll's height below (negative) or above its slot, or kUntouched - slot y.
    float below(int tab) const {
        // Tabs count from 1 and the array from 0. With the slot at y -9, a doll moved to y -10.4
        // gives -1.4, and one still at its starting y gives 50 + 9 = 59.
        return dolls[tab - 1]->object().position().y - slotObject->position().y;
    }
    // Returns the number of the single active tab, 0 when none is active and -1 when two or more
    // are. Once a second active tab has made it -1, a third keeps it there, so two tabs active at
    // once can't pass for a valid answer.
    int shownTab() const {
        int shown = 0;
        for (auto* t : tabs)
            if (t->isActiveTab) shown = shown ? -1 : t->tabNumber;
        return shown;
    }
};

} // namespace

TEST(DrawerSlot, EachTabSetsItsOwnDollsFlagAndClearsTheOtherThree) {
    struct Case {
        int tab;
        std::array<bool, 4> active;
        bool error = false;
    };
    // Tabs 5 and 0 lie just outside the range on either side. They must log the error and leave
    // all four flags as they were, which is why their expected flags are all true.
    const Case cases[] = {
        {.tab = 1, .active = {true, false, false, false}},
        {.tab = 2, .active = {false, true, false, false}},
        {.tab = 3, .active = {false, false, true, false}},
        {.tab = 4, .active = {false, false, false, true}},
        {.tab = 5, .active = {true, true, true, true}, .error = true},
        {.tab = 0, .active = {true, true, true, true}, .error = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        DrawerParts d;
        // Raising every flag first makes the clearing visible: a call that only set its own doll's
        // flag would leave the other three true and fail.
        for (Doll_Controller* doll : d.dolls)
            doll->myCDSlotActive = true;
        d.slot->UpdateActiveSlots(c.tab);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.dolls[i]->myCDSlotActive, c.active[i]) << "doll of tab " << i + 1;
        EXPECT_EQ(
            d.w.log().contains("ERROR INSIDE : UI_CharacterDrawer_Slot > UpdateActiveSlots()"),
            c.error);
    }
}

TEST(DrawerSlot, ChangeTabShowsTheShownTabsStowedDollAndParksTheRest) {
    // Offsets from the slot at y -9: a shown doll ends at y -10.4, a parked one at y -22. kLeft is
    // 50 + 9 = 59, the offset of a doll that was never moved.
    constexpr float kShown = -1.4f, kParked = -13, kLeft = kUntouched + 9;
    struct Case {
        const char* name;
        int tab;
        std::array<bool, 4> occupied;
        std::array<float, 4> below; // each doll's height against the slot afterwards
        // Any true entry here ends up setting the tab 1 lock, so a case that needs another tab
        // locked has to extend the setup loop first.
        std::array<bool, 4> locked{};
        bool error = false;
    };
    const Case cases[] = {
        {.name = "tab 2: its doll shown, tab 1's parked",
         .tab = 2,
         .occupied = {true, true, false, false},
         .below = {kParked, kShown, kLeft, kLeft}},
        {.name = "tab 2's doll not stowed: nothing shown, the parked stay parked",
         .tab = 2,
         .occupied = {true, false, true, false},
         .below = {kParked, kLeft, kParked, kLeft}},
        {.name = "a locked tab's doll is left where it is",
         .tab = 2,
         .occupied = {true, true, false, false},
         .below = {kLeft, kShown, kLeft, kLeft},
         .locked = {true, false, false, false}},
        {.name = "tab 4 shows its doll",
         .tab = 4,
         .occupied = {true, false, false, true},
         .below = {kParked, kLeft, kLeft, kShown}},
        {.name = "tab 5: the stowed are parked, the error logged",
         .tab = 5,
         .occupied = {true, true, false, false},
         .below = {kParked, kParked, kLeft, kLeft},
         .error = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerParts d;
        // Occupancy and lock are set before the tab change because they decide what it does with
        // each doll: stowed on the shown tab means shown, stowed on another means parked, not
        // stowed or locked means left alone.
        for (int tab = 1; tab <= 4; ++tab) {
            d.slot->UpdateDollOccupancy(c.occupied[tab - 1], tab);
            if (c.locked[tab - 1]) d.slot->isLockedOnTab01 = true; // only tab 1 is locked here
        }
        d.slot->ChangeTab(c.tab);
        for (int tab = 1; tab <= 4; ++tab) {
            EXPECT_NEAR(d.below(tab), c.below[tab - 1], 1e-4) << "doll of tab " << tab;
            // The exact comparison is sound because both sides come from the same constant. Dolls
            // start at z 0, so finding -35 proves that a shown or parked doll had its depth set
            // along with its height; a doll left alone has no such depth to check.
            if (c.below[tab - 1] != kLeft) {
                EXPECT_EQ(d.dolls[tab - 1]->object().position().z, -35);
            }
        }
        EXPECT_EQ(d.w.log().contains("Error in UI_CharacterDrawer_Slot"), c.error);
    }
}

TEST(DrawerSlot, OccupancyIsKeptPerTabOneToSeven) {
    // Runs one past each end of the valid range. For 0 and 8 the test t == tab never holds, so all
    // seven flags must stay clear and the error must be logged.
    for (int tab = 0; tab <= 8; ++tab) {
        SCOPED_TRACE(tab);
        DrawerParts d;
        d.slot->UpdateDollOccupancy(true, tab);
        for (int t = 1; t <= 7; ++t)
            EXPECT_EQ(d.slot->isOccupiedOnTab(t), t == tab) << "tab " << t;
        const bool bad = tab < 1 || tab > 7;
        EXPECT_EQ(
            d.w.log().contains("ERROR INSIDE : UI_CharacterDrawer_Slot > UpdateDollOccupancy()"),
            bad);
        // Clearing is tried only for a valid tab, and shows that the flag follows the value passed
        // in rather than just being raised.
        if (!bad) {
            d.slot->UpdateDollOccupancy(false, tab);
            EXPECT_FALSE(d.slot->isOccupiedOnTab(tab));
        }
    }
}

TEST(DrawerTab, ShowingATabBringsItToTheFrontWithItsBackground) {
    enum class Step { FirstFrame, TapTab2, TapTab3ThenOpen, OpenOnTab3 };
    struct Case {
        const char* name;
        // What is done after the first frame, which every case runs; FirstFrame adds nothing to
        // it.
        Step step;
        int shown;       // the tab shown afterwards (0: none)
        int sounds;      // tab sounds played
        int ads;         // interstitial requests
        float dollBelow; // tab 1's stowed doll against its slot
    };
    // In the third case the single sound and the single advertisement both come from tapping tab
    // 3. Opening on tab 1 afterwards adds neither, yet it brings tab 1 back to the front and its
    // doll back from -13 to -1.4.
    const Case cases[] = {
        {"the first frame shows the tab marked active", Step::FirstFrame, 1, 0, 0, -1.4f},
        {"tapping tab 2: sound, advertisement, tab 1's doll parked", Step::TapTab2, 2, 1, 1, -13},
        {"opening the drawer shows tab 1 quietly", Step::TapTab3ThenOpen, 1, 1, 1, -1.4f},
        {"opening on another tab only clears its flag", Step::OpenOnTab3, 1, 0, 0, -1.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawerParts d;
        // Must come before the first step: that frame shows tab 1 and places its doll only if the
        // slot already counts the doll as stowed.
        d.slot->UpdateDollOccupancy(true, 1);
        d.w.step(kFrame);
        if (c.step == Step::TapTab2) d.tabs[1]->ShowPanel();
        if (c.step == Step::TapTab3ThenOpen) {
            d.tabs[2]->ShowPanel();
            d.tabs[0]->OpenCD();
        }
        // Tab 3 was not the shown one, so the call must leave tab 1 in front with its background
        // and its doll in place.
        if (c.step == Step::OpenOnTab3) d.tabs[2]->OpenCD();
        EXPECT_EQ(d.shownTab(), c.shown);
        for (auto* tab : d.tabs)
            EXPECT_EQ(tab->mySpriteRenderer->sortingOrder, tab->tabNumber == c.shown ? 0 : -6)
                << "tab " << tab->tabNumber;
        EXPECT_EQ(d.background->sprite, "background " + std::to_string(c.shown));
        // Summed over all the tabs, so a sound played by the wrong tab as well as the right one
        // would push the total too high.
        uint64_t sounds = 0;
        for (auto* tab : d.tabs)
            sounds += tab->myAudioSource->playCount();
        EXPECT_EQ(sounds, static_cast<uint64_t>(c.sounds));
        EXPECT_EQ(interstitials(d.w), c.ads);
        EXPECT_NEAR(d.below(1), c.dollBelow, 1e-4);
    }
}

TEST(DrawerTab, TheToggleTurnsTheTabButtonsOnAndOffAndOpensOnTabOne) {
    DrawerParts d;
    SceneObject& o = d.w.createObject("CharacterDrawer");
    auto& cd = o.add<Character_Drawer>();
    cd.Tab01.reset(d.tabs[0]->mySpriteRenderer.get());
    cd.Tab02.reset(d.tabs[1]->mySpriteRenderer.get());
    // Tab 1 gets no collider here, so the collider check below covers tab 2 alone.
    auto& collider = d.tabs[1]->object().add<BoxCollider2D>();
    cd.TabCollider02.reset(&collider);
    d.w.activate(o);
    d.w.step(kFrame);
    // Tab 2 is brought to the front first; otherwise tab 1 would be showing anyway, and the first
    // opening would prove nothing about returning to it.
    d.tabs[1]->ShowPanel();
    struct Expect {
        bool open, enabled;
        int shown;
    };
    // Open, close, open. Closing switches the pictures and the collider off but leaves tab 1
    // marked as the shown one, hence 1 in all three rows.
    const Expect steps[] = {{true, true, 1}, {false, false, 1}, {true, true, 1}};
    for (const Expect& e : steps) {
        cd.ActivateCharacterDrawer();
        EXPECT_EQ(cd.isOpen, e.open);
        EXPECT_EQ(d.tabs[0]->mySpriteRenderer->enabled(), e.enabled);
        EXPECT_EQ(d.tabs[1]->mySpriteRenderer->enabled(), e.enabled);
        EXPECT_EQ(collider.enabled(), e.enabled);
        EXPECT_EQ(d.shownTab(), e.shown);
    }
}

// ---- The shipped house ---------------------------------------------------------------------

TEST(CameraController, LimitsNarrowWithTheScreensShape) {
    struct Case {
        const char* name;
        Vec2 resolution;
        float left, right;
    };
    // Both limits move inward by the same amount as the screen widens, about a middle of x 25.6:
    // from 4:3 to 2:1 the left goes from -15.4 to -10.4 and the right from 66.6 to 61.6, 5 units
    // each.
    const Case cases[] = {
        {"4:3", {1024, 768}, -15.4f, 66.6f},
        {"3:2", {1500, 1000}, -13.4f, 64.6f},
        {"16:9", {1280, 720}, -12.4f, 63.6f},
        {"2:1", {2000, 1000}, -10.4f, 61.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedHouse house(c.resolution);
        house.frames(1);
        EXPECT_NEAR(house.camera().leftScreenLimit, c.left, 1e-4);
        EXPECT_NEAR(house.camera().rightScreenLimit, c.right, 1e-4);
        EXPECT_NEAR(house.camera().ScreenAspectRatio, c.resolution.x / c.resolution.y, 1e-5);
    }
}

// Every held doll in the edge trigger scrolls the camera a step each physics step, so two
// dolls at the same edge scroll it twice as fast.
TEST(CameraController, EachHeldDollAtTheEdgeScrollsOneStepPerPhysicsStep) {
    struct Case {
        int dolls;
        float perStep;
    };
    const Case cases[] = {{1, 0.1f}, {2, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dolls);
        ShippedHouse house;
        house.frames(10);
        const Vec2 from[] = {{-12, -4.5f}, {-7, -4.5f}}; // Mimi and Pip
        // The starting touches are made from world points, where the dolls stand. The edge touches
        // are given straight in screen pixels, at (1272, 150) and (1272, 350), so the scrolling
        // view doesn't move them.
        std::vector<Touch> down, toEdge;
        for (int f = 0; f < c.dolls; ++f) {
            down.push_back(house.finger(f, TouchPhase::Began, from[f]));
            toEdge.push_back({f, TouchPhase::Moved, {1272, 150.0f + 200 * f}});
        }
        // The fingers stay on the screen's edge while the view scrolls under them.
        auto hold = [&](int n) {
            for (int i = 0; i < n; ++i)
                house.frames(1, toEdge);
        };
        house.frames(2, down);
        // These frames are kept out of the measurement, so that picking up the dolls and bringing
        // them to the edge doesn't dilute the average.
        hold(5);
        const float x0 = house.cameraAt().x;
        // Turns the world's time into a count of 0.02 s physics steps, rounded to the nearest.
        // Frames are shorter than steps, so dividing by frames would give the wrong rate: 30
        // frames are 0.5 s, or 25 steps.
        const int steps0 = static_cast<int>(house.world().now() / 0.02f + 0.5f);
        hold(30); // about 25 physics steps
        const int steps = static_cast<int>(house.world().now() / 0.02f + 0.5f) - steps0;
        // Keeps the division below meaningful. With about 25 steps, being one step out shifts the
        // two-doll rate of 0.2 by about 0.008, still inside the 0.01 allowed.
        ASSERT_GT(steps, 20);
        EXPECT_NEAR((house.cameraAt().x - x0) / steps, c.perStep, 0.01f);
    }
}

TEST(CameraController, ClosingAtOnceStopsASlideThatIsStillRunning) {
    struct Case {
        const char* name;
        int presses;    // drawer button presses before closing at once
        int framesThen; // frames between the last press and the close
    };
    const Case cases[] = {
        {"half way down", 1, 10},
        {"open", 1, 60},
        {"half way up again", 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedHouse house;
        house.frames(5);
        for (int p = 0; p < c.presses; ++p) {
            house.camera().OpenCharacterDrawer();
            house.drawer().ActivateCharacterDrawer();
            // Every press but the last gets 60 frames to finish its slide, and the last gets only
            // framesThen. So "half way up again" opens fully, presses again and is cut off 10
            // frames into the way back.
            house.frames(p + 1 < c.presses ? 60 : c.framesThen);
        }
        house.camera().CloseCDInOneFrame();
        // A slide that had survived the close would go on moving the camera during these frames
        // and show up in the checks below.
        house.frames(60);
        EXPECT_NEAR(house.cameraAt().y, 0, 1e-5);
        EXPECT_FALSE(house.camera().drawerIsOpen);
        EXPECT_FALSE(house.camera()._isLerping);
        // Closing at once acts on the camera only; the drawer's own toggle stays where the presses
        // left it, open after one and closed after two. Code that closes this way has to bring the
        // toggle into line itself.
        EXPECT_EQ(house.drawer().isOpen, c.presses % 2 == 0);
    }
}

TEST(CharacterDrawer, TheDrawerButtonSlidesTheDrawerAndTogglesItsTabs) {
    ShippedHouse house;
    house.frames(5);
    SceneObject* tab2 = house.world().find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Tab (2)");
    ASSERT_NE(tab2, nullptr);
    for (bool open : {true, false, true}) {
        SCOPED_TRACE(open);
        // Taken anew for each press, because closing the drawer requests an advertisement just as
        // opening it does.
        const int adsBefore = interstitials(house.world());
        // A tap in screen pixels: down for one frame, then released, with 60 frames for the slide
        // to finish before the camera's height is read.
        house.frames(1, {{0, TouchPhase::Began, {70, 70}}});
        house.frames(60, {{0, TouchPhase::Ended, {70, 70}}});
        EXPECT_EQ(house.camera().drawerIsOpen, open);
        EXPECT_NEAR(house.cameraAt().y, open ? -5.2f : 0, 1e-4);
        EXPECT_EQ(house.drawer().isOpen, open);
        EXPECT_EQ(tab2->get<BoxCollider2D>()->enabled(), open);
        EXPECT_EQ(tab2->get<SpriteRenderer>()->enabled(), open);
        EXPECT_EQ(interstitials(house.world()), adsBefore + 1);
    }
}

// A doll parked 13 below her slot is still over the drawer's trigger, so no contact end
// takes her out of her slot, and she is still in the drawer after the next load. Each doll
// is stowed as one dropped into the drawer is (isInCD), since a load takes a doll of the
// loaded scene out of the drawer when only a load put her there.
TEST(CharacterDrawer, StowedDollsStayInTheDrawerAcrossTabChangesAndALoad) {
    struct Case {
        const char* name;
        std::vector<int> tabs;
    };
    const Case cases[] = {
        {"tab 2", {2}},
        {"tab 3", {3}},
        {"tab 4", {4}},
        {"2, 3, then 1", {2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedHouse house;
        house.frames(5);
        house.camera().OpenCharacterDrawer();
        house.drawer().ActivateCharacterDrawer();
        house.frames(40);
        struct Stowed {
            // Held as Ref rather than as plain pointers because the load below may destroy
            // objects; the doll's reference is checked for null before it is used.
            Ref<SceneObject> doll, slot;
        };
        std::vector<Stowed> stowed;
        for (Doll_Controller* d : house.dolls()) {
            d->DollInCDOnSceneChange();
            d->isInCD = true;
            stowed.push_back({Ref<SceneObject>(&d->object()), d->myCharacterDrawerSlot});
        }
        // Without this, an empty or short list of dolls would let the loop after the load pass
        // while checking little or nothing.
        ASSERT_GE(stowed.size(), 18u);
        house.frames(5);
        for (int tab : c.tabs) {
            std::string path =
                "PERSISTENCE/Main Camera/CharacterDrawer/Panel/Tab (" + std::to_string(tab) + ")";
            // Calls the tab directly instead of tapping it, so the outcome doesn't depend on where
            // the tab lies on the screen.
            house.world().find(path)->get<UI_CharacterDrawer_Tab>()->ShowPanel();
            house.frames(5);
        }
        house.world().loadScene(1);
        house.frames(10);
        for (const Stowed& s : stowed) {
            SceneObject* doll = s.doll.get();
            ASSERT_NE(doll, nullptr) << "a stowed doll was lost with the load";
            SCOPED_TRACE(doll->name());
            // Being a child of the same slot object as before the load is what shows that the doll
            // kept her place.
            EXPECT_EQ(doll->parent(), s.slot.get());
            Doll_Controller* d = doll->get<Doll_Controller>();
            EXPECT_TRUE(d->overCharacterDrawer);
            // Asks about the doll's own tab, not the one now showing, so dolls parked under hidden
            // tabs must still be counted as stowed.
            EXPECT_TRUE(d->myCDSlot_Component->isOccupiedOnTab(d->myCDTab_Component->tabNumber));
        }
    }
}

// A load shuts the drawer and its tab buttons together, so opening the drawer next turns
// them on again rather than off.
TEST(CharacterDrawer, AfterALoadTheDrawerOpensWithItsTabs) {
    ShippedHouse house;
    house.frames(5);
    house.frames(1, {{0, TouchPhase::Began, {70, 70}}});
    house.frames(60, {{0, TouchPhase::Ended, {70, 70}}});
    // The drawer has to be open before the load, or the check that the load shuts it would pass
    // without testing anything.
    ASSERT_TRUE(house.drawer().isOpen);
    house.world().loadScene(1);
    house.frames(5);
    EXPECT_FALSE(house.drawer().isOpen);
    house.camera().OpenCharacterDrawer();
    // This call flips the state rather than setting it, so it ends open only because the load put
    // it back to closed: true after the tap, false after the load, true again here.
    house.drawer().ActivateCharacterDrawer();
    house.frames(60);
    EXPECT_TRUE(house.camera().drawerIsOpen);
    EXPECT_TRUE(house.drawer().isOpen);
}

TEST(CameraCollider, EveryDollGetsTheCameraColliderAfterALoad) {
    ShippedHouse house;
    house.frames(1);
    SceneObject* holder = house.world().find("PERSISTENCE/Main Camera/Camera Collider");
    ASSERT_NE(holder, nullptr);
    const auto dolls = house.dolls();
    // Guards the loop below against passing on an empty list. That loop compares pointers, so each
    // doll must refer to this very collider, not merely to one like it.
    ASSERT_GE(dolls.size(), 18u);
    for (Doll_Controller* d : dolls)
        EXPECT_EQ(d->CameraCollider.get(), holder->get<BoxCollider2D>()) << d->object().name();
}
