// The touch list built from raw finger events, and the on-screen controls that read it:
// the over-control test and button presses.
#include "core/CoreTypes.h"
#include "core/Input.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paw;

namespace {

// Gives one string for the whole list, such as "3 Ended 1,1; 1 Stationary 2,2", so one comparison
// covers fingers, phases, places and order. An empty list gives an empty string.
std::string describe(const std::vector<Touch>& list) {
    // Indexed by the numeric value of the phase, so the names must stay in the order of the
    // TouchPhase enumerators.
    static const char* phases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::string out;
    for (const Touch& t : list) {
        if (!out.empty()) out += "; ";
        // The casts drop any fraction, so 15.9 would read as 15; the cases keep to whole numbers.
        out += std::to_string(t.fingerId) + " " + phases[static_cast<int>(t.phase)] + " " +
               std::to_string(static_cast<int>(t.position.x)) + "," +
               std::to_string(static_cast<int>(t.position.y));
    }
    return out;
}

struct Ev {
    enum { Down, Move, Up, Cancel } op;
    int finger;
    // Left at its default for Up and Cancel, which carry no place: the list then shows the last
    // place the finger was known to be.
    Vec2 at{};
};

} // namespace

TEST(TouchList, PhasesFollowTheFingersInArrivalOrder) {
    struct Frame {
        std::vector<Ev> events; // raw events before the frame
        std::string list;       // the frame's touch list
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    // Began reports where the finger went down, even if it moved before the frame: down at 1,1 and
    // a move to 5,5 give "Began 1,1", then "Moved 5,5". An up in the same frame as its down is
    // likewise held back to the next list. A finger that lifts and comes down again joins at the
    // end, as finger 3 does. Fingers -1 and 32 lie outside the accepted range.
    const Case cases[] = {
        {"down, hold, move, hold, up",
         {{{{Ev::Down, 0, {10, 20}}}, "0 Began 10,20"},
          {{}, "0 Stationary 10,20"},
          {{{Ev::Move, 0, {15, 20}}}, "0 Moved 15,20"},
          {{{Ev::Move, 0, {15, 20}}}, "0 Stationary 15,20"}, // a move to where it is
          {{{Ev::Up, 0}}, "0 Ended 15,20"},
          {{}, ""}}},
        {"down and up within one frame still begins, then ends",
         {{{{Ev::Down, 0, {5, 5}}, {Ev::Up, 0}}, "0 Began 5,5"}, {{}, "0 Ended 5,5"}, {{}, ""}}},
        {"a move before the first frame shows in the next",
         {{{{Ev::Down, 0, {1, 1}}, {Ev::Move, 0, {5, 5}}}, "0 Began 1,1"}, {{}, "0 Moved 5,5"}}},
        {"several moves in a frame give the last place",
         {{{{Ev::Down, 0, {1, 1}}}, "0 Began 1,1"},
          {{{Ev::Move, 0, {2, 2}}, {Ev::Move, 0, {3, 3}}}, "0 Moved 3,3"}}},
        {"a canceled finger",
         {{{{Ev::Down, 2, {1, 1}}}, "2 Began 1,1"},
          {{{Ev::Cancel, 2}}, "2 Canceled 1,1"},
          {{}, ""}}},
        {"moves after lifting are ignored",
         {{{{Ev::Down, 0, {1, 1}}}, "0 Began 1,1"},
          {{{Ev::Move, 0, {5, 5}}, {Ev::Up, 0}, {Ev::Move, 0, {9, 9}}}, "0 Ended 5,5"}}},
        {"arrival order, not finger number",
         {{{{Ev::Down, 3, {1, 1}}, {Ev::Down, 1, {2, 2}}}, "3 Began 1,1; 1 Began 2,2"},
          {{{Ev::Up, 3}, {Ev::Down, 0, {3, 3}}}, "3 Ended 1,1; 1 Stationary 2,2; 0 Began 3,3"},
          {{{Ev::Down, 3, {4, 4}}}, "1 Stationary 2,2; 0 Stationary 3,3; 3 Began 4,4"}}},
        {"unknown fingers, repeated downs and stray ups are ignored",
         {{{{Ev::Down, -1, {9, 9}},
            {Ev::Down, 32, {9, 9}},
            {Ev::Down, 0, {1, 1}},
            {Ev::Down, 0, {7, 7}},
            {Ev::Up, 5}},
           "0 Began 1,1"},
          {{}, "0 Stationary 1,1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One tracker serves all frames of a case, since each list depends on the frames before
        // it; a new one per case keeps fingers from carrying over.
        TouchTracker tracker;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            for (const Ev& e : c.frames[f].events) {
                switch (e.op) {
                case Ev::Down:
                    tracker.down(e.finger, e.at);
                    break;
                case Ev::Move:
                    tracker.move(e.finger, e.at);
                    break;
                case Ev::Up:
                    tracker.up(e.finger);
                    break;
                case Ev::Cancel:
                    tracker.cancel(e.finger);
                    break;
                }
            }
            // Called once per frame even when there were no events, because Stationary entries and
            // held-back phases come from this call alone.
            EXPECT_EQ(describe(tracker.nextFrame()), c.frames[f].list) << "frame " << f + 1;
        }
        // Fails only when the last list is expected to be empty and the tracker still holds a
        // finger down. Cases that end with a finger on the screen pass whatever anyDown() says.
        EXPECT_FALSE(tracker.anyDown() && c.frames.back().list.empty());
    }
}

// Each case places one control and asks about a point close to one of its edges, so a small error
// in scale, anchor or offset changes the answer.
TEST(OnScreenControls, OverControlFollowsAnchorsAtEveryResolution) {
    struct Case {
        const char* name;
        Vec2 resolution, anchor, offset, size, point;
        bool over;
    };
    // The centre is the anchor's place on the screen plus the scaled offset. At 1280x720 that is
    // 1280 - 60 = 1220 across and 720 - 60 = 660 up; half of 100 puts the left edge at 1170,
    // between the points 1171 and 1169. At 1080 high the scale is 1.5, so the centre is at 90 and
    // the edge at 90 - 75 = 15. On the portrait screen it is 1280 / 720, about 1.78: the centre is
    // about 178 up and the lower edge about 107, between 110 and 100.
    const Case cases[] = {
        // Reference pixels scale with the screen height (720 is one to one).
        {"top right corner, inside",
         {1280, 720},
         {1, 1},
         {-60, -60},
         {100, 100},
         {1171, 611},
         true},
        {"top right corner, just left of it",
         {1280, 720},
         {1, 1},
         {-60, -60},
         {100, 100},
         {1169, 660},
         false},
        {"twice the height: twice the size",
         {2560, 1440},
         {1, 1},
         {-60, -60},
         {100, 100},
         {2341, 1221},
         true},
        {"twice the height, left of it",
         {2560, 1440},
         {1, 1},
         {-60, -60},
         {100, 100},
         {2339, 1320},
         false},
        {"bottom left on a 1080p screen",
         {1920, 1080},
         {0, 0},
         {60, 60},
         {100, 100},
         {16, 16},
         true},
        {"bottom left, outside", {1920, 1080}, {0, 0}, {60, 60}, {100, 100}, {14, 90}, false},
        {"bottom centre on a portrait screen",
         {720, 1280},
         {0.5f, 0},
         {0, 100},
         {200, 80},
         {360, 110},
         true},
        {"bottom centre on a portrait screen, below",
         {720, 1280},
         {0.5f, 0},
         {0, 100},
         {200, 80},
         {360, 100},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called on each pass and by other tests in this program, so registering the same types
        // again has to be harmless.
        registerCoreTypes();
        World w;
        w.setResolution(c.resolution);
        SceneObject& o = w.createObject("Control");
        auto& r = o.add<UiRect>();
        r.anchor = c.anchor;
        r.offset = c.offset;
        r.size = c.size;
        w.activate(o);
        EXPECT_EQ(w.ui().isOverControl(c.point), c.over);
    }
}

TEST(OnScreenControls, OnlyRaycastTargetsOnActiveObjectsCount) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture; the parent is reached through
        // the control itself.
        void (*change)(SceneObject&);
    };
    const Case cases[] = {
        {"not a raycast target", [](SceneObject& o) { o.get<UiRect>()->raycastTarget = false; }},
        {"rect disabled", [](SceneObject& o) { o.get<UiRect>()->setEnabled(false); }},
        {"object inactive", [](SceneObject& o) { o.setActive(false); }},
        {"parent inactive", [](SceneObject& o) { o.parent()->setActive(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& canvas = w.createObject("Canvas");
        SceneObject& o = w.createObject("Control", &canvas);
        o.add<UiRect>();
        w.activate(canvas);
        // Shows that the control counts before the change; otherwise a misplaced control would
        // make the check after it pass for the wrong reason. The point is where a rect with
        // default settings lies in a world whose resolution was not set.
        ASSERT_TRUE(w.ui().isOverControl({640, 360}));
        c.change(o);
        EXPECT_FALSE(w.ui().isOverControl({640, 360}));
    }
}

TEST(OnScreenControls, TheTopmostControlIsTheLastMade) {
    World w;
    SceneObject& under = w.createObject("Under");
    // Wider than the default rect made next, so a ring of it stays visible around that one. It
    // spans 440 to 840 across, and the point at 790 falls in that ring.
    under.add<UiRect>().size = {400, 400};
    SceneObject& over = w.createObject("Over");
    over.add<UiRect>();
    w.activate(under);
    w.activate(over);
    EXPECT_EQ(&w.ui().controlAt({640, 360})->object(), &over);
    EXPECT_EQ(&w.ui().controlAt({640 + 150, 360})->object(), &under);
    // The corner is outside both rects, and finding nothing gives null rather than the nearest
    // control.
    EXPECT_EQ(w.ui().controlAt({5, 5}), nullptr);
}

// A control of a higher order lies over one of a lower order made later (a cover over the
// buttons a new scene brings); a control inside a panel lies where the panel lies.
TEST(OnScreenControls, AHigherOrderLiesOverALaterObject) {
    struct Case {
        const char* name;
        int under = 0;        // order of the control made first
        int over = 0;         // order of the control made later
        bool inPanel = false; // the first control sits in a panel of order `under`
        const char* topmost;
    };
    // Orders left out are 0, so "a lower order made later" compares 0 with -1. The place in
    // creation order decides only when the orders are equal.
    const Case cases[] = {
        {.name = "the same order: the later object", .under = 3, .over = 3, .topmost = "Over"},
        {.name = "a higher order made first", .under = 100, .topmost = "Under"},
        {.name = "a lower order made later", .over = -1, .topmost = "Under"},
        {.name = "inside a raised panel", .under = 100, .inPanel = true, .topmost = "Under"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& panel = w.createObject("Panel");
        SceneObject& under = w.createObject("Under", c.inPanel ? &panel : nullptr);
        SceneObject& over = w.createObject("Over");
        UiRect& p = panel.add<UiRect>();
        // Small and moved 400 to the left, so the panel itself can't be what is found at the
        // centre. The child is still expected at the centre: it takes the panel's order but not
        // its place.
        p.size = {10, 10};
        p.offset = {-400, 0};
        p.sortingOrder = c.under;
        UiRect& u = under.add<UiRect>();
        // Inside the panel the control keeps its own default order, so the 100 that lifts it can
        // only come from the panel.
        if (!c.inPanel) u.sortingOrder = c.under;
        over.add<UiRect>().sortingOrder = c.over;
        w.activate(panel);
        // A child becomes active along with the panel; without the panel it is a root object and
        // needs its own call.
        if (!c.inPanel) w.activate(under);
        w.activate(over);
        UiRect* top = w.ui().controlAt({640, 360});
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->object().name(), c.topmost);
        const bool underOnTop = std::string(c.topmost) == "Under";
        // The pairwise comparison must agree with what controlAt() found, and exactly one of the
        // two may lie over the other.
        EXPECT_EQ(u.liesOver(*over.get<UiRect>()), underOnTop);
        EXPECT_EQ(over.get<UiRect>()->liesOver(u), !underOnTop);
    }
}

// The control on top is the one whose object was made last, however the rects were added;
// only an object's first rect counts; a destroyed control is not over anything.
TEST(OnScreenControls, TheTopmostControlGoesByItsObjectsPlace) {
    struct Case {
        const char* name;
        // Runs after both objects are active, so the rects are added to live objects and their
        // order of adding can differ from the order in which the objects were made.
        void (*setUp)(World& w, SceneObject& under, SceneObject& over);
        const char* topmost; // at the centre of the screen, or null
    };
    const Case cases[] = {
        {"the earlier object's rect added last stays under",
         [](World&, SceneObject& under, SceneObject& over) {
             over.add<UiRect>();
             under.add<UiRect>();
         },
         "Over"},
        {"a second rect on an object does not count",
         [](World&, SceneObject& under, SceneObject& over) {
             under.add<UiRect>();
             // The disabled first rect still stands for the object: the enabled second one does
             // not take its place, and the control below is found.
             over.add<UiRect>().setEnabled(false);
             over.add<UiRect>();
         },
         "Under"},
        {"a control being destroyed is not over anything",
         [](World& w, SceneObject& under, SceneObject& over) {
             under.add<UiRect>();
             over.add<UiRect>();
             // No step follows, so the object is only on its way out when the lookup runs and must
             // already be passed over.
             w.destroy(over);
         },
         "Under"},
        {"nor once it has gone",
         [](World& w, SceneObject& under, SceneObject& over) {
             under.add<UiRect>();
             over.add<UiRect>();
             w.destroy(over);
             w.destroy(under);
             // The step lets the destruction finish, so the lookup runs with neither control left
             // and has to give null.
             w.step(1 / 60.f);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& under = w.createObject("Under");
        SceneObject& over = w.createObject("Over");
        w.activate(under);
        w.activate(over);
        c.setUp(w, under, over);
        UiRect* top = w.ui().controlAt({640, 360});
        if (c.topmost) {
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->object().name(), c.topmost);
        } else {
            EXPECT_EQ(top, nullptr);
        }
    }
}

namespace {

// Counts how often a button reaches it. The button knows it only by the strings in onPress, so a
// count above zero also shows that the lookup by name worked.
class RtPressCounter : public Behaviour {
    PAW_COMPONENT(RtPressCounter)
  public:
    int presses = 0;
    void Press() { ++presses; }
};
void RtPressCounter::reflect(Reflector<RtPressCounter>& r) {
    // The name must match the one given in onPress letter for letter.
    r.op("Press", &RtPressCounter::Press);
}

} // namespace

TEST(OnScreenControls, AButtonFiresOnReleaseOverTheButtonItWentDownOn) {
    // The centres of the two buttons made below: a quarter and three quarters of 1280 across, half
    // of 720 up. The third point is 340 above the centre line, clear of both.
    const Vec2 overA{320, 360}, overB{960, 360}, outside{640, 700};
    using P = TouchPhase;
    struct Case {
        const char* name;
        std::vector<std::vector<Touch>> frames;
        bool showsPressed; // after the first frame
        int pressesA, pressesB;
        // -1 matches no frame. 0 makes the change before the finger goes down, 1 while it is held.
        int changeBeforeFrame = -1; // change A before this frame
        void (*change)(SceneObject& a) = nullptr;
    };
    auto notInteractable = [](SceneObject& a) { a.get<Button>()->interactable = false; };
    auto disable = [](SceneObject& a) { a.get<Button>()->setEnabled(false); };
    // Only the places where a finger goes down and lifts decide a press, so sliding off and back
    // still gives 1. With two fingers down on A, each release fires by itself, one frame apart,
    // for a total of 2. A cancel fires nothing, even over the button.
    const Case cases[] = {
        {"down and up over it", {{{0, P::Began, overA}}, {{0, P::Ended, overA}}}, true, 1, 0},
        {"down on one, up over the other",
         {{{0, P::Began, overA}}, {{0, P::Moved, overB}}, {{0, P::Ended, overB}}},
         true,
         0,
         0},
        {"down outside, up over it",
         {{{0, P::Began, outside}}, {{0, P::Ended, overA}}},
         false,
         0,
         0},
        {"slid off and back before the release",
         {{{0, P::Began, overA}},
          {{0, P::Moved, outside}},
          {{0, P::Moved, overA}},
          {{0, P::Ended, overA}}},
         true,
         1,
         0},
        {"canceled over it", {{{0, P::Began, overA}}, {{0, P::Canceled, overA}}}, true, 0, 0},
        {"each finger's release counts",
         {{{0, P::Began, overA}, {1, P::Began, overA}},
          {{0, P::Ended, overA}, {1, P::Stationary, overA}},
          {{1, P::Ended, overA}}},
         true,
         2,
         0},
        {"not interactable",
         {{{0, P::Began, overA}}, {{0, P::Ended, overA}}},
         false,
         0,
         0,
         0,
         notInteractable},
        {"disabled", {{{0, P::Began, overA}}, {{0, P::Ended, overA}}}, false, 0, 0, 0, disable},
        {"made not interactable while held",
         {{{0, P::Began, overA}}, {{0, P::Ended, overA}}},
         true,
         0,
         0,
         1,
         notInteractable},
        {"disabled while held",
         {{{0, P::Began, overA}}, {{0, P::Ended, overA}}},
         true,
         0,
         0,
         1,
         disable},
        {"deactivated while held",
         {{{0, P::Began, overA}}, {{0, P::Ended, overA}}},
         true,
         0,
         0,
         1,
         [](SceneObject& a) { a.setActive(false); }},
    };
    registerCoreTypes();
    TypeRegistry::global().add<RtPressCounter>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // Each button's onPress points at its own object, so the two counters tell apart which
        // button fired.
        auto button = [&](const char* name, Vec2 anchor) -> SceneObject& {
            SceneObject& o = w.createObject(name);
            o.add<UiRect>().anchor = anchor;
            o.add<RtPressCounter>();
            o.add<Button>().onPress = {Ref<SceneObject>(&o), "RtPressCounter", "Press", {}};
            w.activate(o);
            return o;
        };
        SceneObject& a = button("A", {0.25f, 0.5f});
        SceneObject& b = button("B", {0.75f, 0.5f});
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // Comes before the touches are set and the step is run, so with 1 the release is
            // handled by a button that has already changed.
            if (c.change && c.changeBeforeFrame == static_cast<int>(f)) c.change(a);
            w.setTouches(c.frames[f]);
            w.step(1 / 60.f);
            if (f == 0) {
                // Looked at after the first frame only, while the finger that went down is still
                // held.
                EXPECT_EQ(a.get<Button>()->pressed, c.showsPressed) << "held down shows pressed";
            }
        }
        EXPECT_EQ(a.get<RtPressCounter>()->presses, c.pressesA);
        EXPECT_EQ(b.get<RtPressCounter>()->presses, c.pressesB);
        // However the touch ended, by release, cancel, or the button being disabled or deactivated
        // under the finger, A must not stay pressed.
        EXPECT_FALSE(a.get<Button>()->pressed);
    }
}

TEST(OnScreenControls, APressWhoseTargetIsGoneIsLoggedOnceAndIgnored) {
    registerCoreTypes();
    TypeRegistry::global().add<RtPressCounter>();
    World w;
    SceneObject& target = w.createObject("Target");
    target.add<RtPressCounter>();
    SceneObject& o = w.createObject("Button");
    o.add<UiRect>();
    // The reference is made while the target is alive and outlives it, so the press has to notice
    // at the time of firing that the target is gone.
    o.add<Button>().onPress = {Ref<SceneObject>(&target), "RtPressCounter", "Press", {}};
    w.activate(target);
    w.activate(o);
    w.destroy(target);
    // Lets the destruction finish before the first touch, so both presses meet a target that has
    // gone for good.
    w.step(1 / 60.f);
    // Two complete presses, since one alone could not show that the message isn't repeated. Down
    // and up need a step each because the button fires on the release.
    for (int i = 0; i < 2; ++i) {
        w.setTouches({{0, TouchPhase::Began, {640, 360}}});
        w.step(1 / 60.f);
        w.setTouches({{0, TouchPhase::Ended, {640, 360}}});
        w.step(1 / 60.f);
    }
    int lines = 0;
    // Each comparison adds 1 for a line that contains the text and 0 otherwise, so other messages
    // in the log don't disturb the count.
    for (const std::string& l : w.log().lines())
        lines += l.find("RtPressCounter.Press has no live target") != std::string::npos;
    EXPECT_EQ(lines, 1);
}
