// Mouse and touch to fingers: ids, positions in drawable pixels from the bottom left,
// and touches not counted twice.
#include "app/TouchInput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace paw;
using paw::app::TouchInput;

namespace {

// Positions are in window points from the top left, as SDL gives them. A which of
// SDL_TOUCH_MOUSEID marks an event SDL made from a touch; the default 0 stands for a real mouse.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// The button state stays zero here, so a drag is only recognised if the input remembers the
// earlier button press.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Unlike the mouse, a finger's x and y are fractions of the window from 0 to 1, with y counted
// from the top.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A 640x360 point window drawn at 1280x720 pixels (a 2x high-DPI screen).
struct Pad {
    // The tracker must be declared before the input, which is built with a reference to it;
    // members are made in the order they are declared.
    TouchTracker tracker;
    TouchInput input{tracker};
    Pad() { input.setSizes({640, 360}, {1280, 720}); }
    // One call is one frame: the events go in first, in order, and then the tracker gives its
    // list. An empty call still moves on by a frame.
    std::vector<Touch> frame(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events)
            input.handle(e);
        return tracker.nextFrame();
    }
};

TEST(TouchInput, MouseIsAFingerInDrawablePixelsFromTheBottomLeft) {
    Pad pad;
    auto down = pad.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)});
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].fingerId, 0);
    EXPECT_EQ(down[0].phase, TouchPhase::Began);
    // The point (100, 50) doubles to (200, 100), and counting from the bottom gives y = 720 - 100
    // = 620.
    EXPECT_EQ(down[0].position, (Vec2{200, 620}));

    auto moved = pad.frame({mouseMotion(300, 200)});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].phase, TouchPhase::Moved);
    EXPECT_EQ(moved[0].position, (Vec2{600, 320}));

    auto up = pad.frame({mouseButton(SDL_MOUSEBUTTONUP, 300, 200)});
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].phase, TouchPhase::Ended);
    // The list must be empty altogether, so this also shows that the ended touch is reported once
    // and then gone.
    EXPECT_TRUE(pad.frame({mouseMotion(10, 10)}).empty())
        << "moving without the button is not a touch";
}

TEST(TouchInput, IgnoredMouseEvents) {
    struct Case {
        const char* name;
        SDL_Event event;
    } cases[] = {
        {"made up from a touch",
         mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
        {"right button", mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)},
        {"middle button", mouseButton(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_MIDDLE)},
    };
    for (const Case& c : cases) {
        // A new pad for each case keeps a press that was wrongly accepted from affecting the next
        // one.
        Pad pad;
        EXPECT_TRUE(pad.frame({c.event}).empty()) << c.name;
    }
}

TEST(TouchInput, TouchIsNotDoubledByTheMouseEventsSdlMakesFromIt) {
    Pad pad;
    // Both events name the same spot: 0.25 * 1280 and 160 * 2 are both 320, and y is 720 - 540 =
    // 180 either way. Only the number of touches can show a double.
    auto t =
        pad.frame({finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f),
                   mouseButton(SDL_MOUSEBUTTONDOWN, 160, 270, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].fingerId, 0);
    EXPECT_EQ(t[0].position, (Vec2{320, 180}));
}

TEST(TouchInput, FingersTakeTheLowestFreeIdAndKeepIt) {
    Pad pad;
    auto two = pad.frame(
        {finger(SDL_FINGERDOWN, 500, 0.1f, 0.1f), finger(SDL_FINGERDOWN, 501, 0.75f, 0.75f)});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].fingerId, 0);
    EXPECT_EQ(two[1].fingerId, 1);

    auto lifted = pad.frame({finger(SDL_FINGERUP, 500, 0.1f, 0.1f)});
    // The lifted finger is still listed in the frame that reports its end, next to the one that is
    // held.
    ASSERT_EQ(lifted.size(), 2u);

    // The first id is free again; the held finger keeps id 1; the mouse fits in between.
    auto again = pad.frame(
        {finger(SDL_FINGERDOWN, 502, 0.5f, 0.5f), mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1)});
    // Looking touches up by id leaves their order in the list open. The mouse gets 2 because the
    // fingers hold 0 and 1, and its point (1, 1) becomes (2, 718).
    std::map<int, Vec2> byId;
    for (const Touch& t : again)
        byId[t.fingerId] = t.position;
    EXPECT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId[0], (Vec2{640, 360}));
    EXPECT_EQ(byId[1], (Vec2{960, 180}));
    EXPECT_EQ(byId[2], (Vec2{2, 718}));
}

// If the new finger took id 0 at once, the same list would hold two touches with that id, one
// ending and one beginning.
TEST(TouchInput, IdOfAFingerThatLiftedIsNotReusedWithinTheSameFrame) {
    Pad pad;
    pad.frame({finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f)});
    auto t =
        pad.frame({finger(SDL_FINGERUP, 1, 0.1f, 0.1f), finger(SDL_FINGERDOWN, 2, 0.6f, 0.6f)});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].fingerId, 0);
    EXPECT_EQ(t[0].phase, TouchPhase::Ended);
    EXPECT_EQ(t[1].fingerId, 1);
    EXPECT_EQ(t[1].phase, TouchPhase::Began);
}

// Window focus lost: the window cancels every finger before the next frame.
SDL_Event focusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

std::string ids(const std::vector<Touch>& list) {
    // The names are looked up by the phase's number, so they must stand in the same order as the
    // values of TouchPhase.
    static const char* phases[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::string out;
    for (const Touch& t : list) {
        if (!out.empty()) out += "; ";
        out += std::to_string(t.fingerId) + " " + phases[static_cast<int>(t.phase)];
    }
    return out;
}

// An id comes free only once the tracker has reported its finger's end, however quickly
// the finger went down and up, so no new finger is handed an id the tracker still holds.
TEST(TouchInput, EveryNewFingerIsReportedWhateverLiftedJustBefore) {
    struct Frame {
        std::vector<SDL_Event> events;
        std::string list;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    const SDL_Event down1 = finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f);
    const SDL_Event up1 = finger(SDL_FINGERUP, 1, 0.1f, 0.1f);
    const SDL_Event down2 = finger(SDL_FINGERDOWN, 2, 0.6f, 0.6f);
    const SDL_Event up2 = finger(SDL_FINGERUP, 2, 0.6f, 0.6f);
    const SDL_Event down3 = finger(SDL_FINGERDOWN, 3, 0.9f, 0.9f);
    // A tap within one frame is spread over two: the first says Began and the next says Ended, so
    // a finger landing in that second frame gets id 1 while 0 is still being reported. In the case
    // of down, up and down again, the second press has id 1, and the later lift must end that one,
    // not 0.
    const Case cases[] = {
        {"a tap within one frame, then a new finger",
         {{{down1, up1}, "0 Began"}, {{down2}, "0 Ended; 1 Began"}, {{}, "1 Stationary"}}},
        {"two taps within one frame, then a new finger",
         {{{down1, down2, up1, up2}, "0 Began; 1 Began"},
          {{down3}, "0 Ended; 1 Ended; 2 Began"},
          {{}, "2 Stationary"}}},
        {"down, up and down again within one frame, then a new finger",
         {{{down1, up1, down1}, "0 Began; 1 Began"},
          {{down2}, "0 Ended; 1 Stationary; 2 Began"},
          {{up1}, "1 Ended; 2 Stationary"}}},
        {"the same finger id again right after a lift",
         {{{down1}, "0 Began"},
          {{up1, down1}, "0 Ended; 1 Began"},
          {{up1}, "1 Ended"},
          {{down1}, "0 Began"}}},
        {"the same finger id again right after a tap within one frame",
         {{{down1, up1}, "0 Began"}, {{down1}, "0 Ended; 1 Began"}, {{up1}, "1 Ended"}}},
        {"a click within one frame, then a touch",
         {{{mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5), mouseButton(SDL_MOUSEBUTTONUP, 5, 5)},
           "0 Began"},
          {{down1}, "0 Ended; 1 Began"}}},
        {"a finger cancelled in the frame it came down, then a new finger",
         {{{down1, focusLost()}, "0 Began"}, {{down2}, "0 Canceled; 1 Began"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pad pad;
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // Events are played one at a time so that a loss of focus takes effect at its place
            // among them.
            for (const SDL_Event& e : c.frames[f].events)
                if (e.type == SDL_WINDOWEVENT)
                    pad.input.cancelAll();
                else
                    pad.input.handle(e);
            // The events have already been handled, so the empty call only ends the frame and
            // fetches its list.
            EXPECT_EQ(ids(pad.frame({})), c.frames[f].list) << "frame " << f + 1;
        }
    }
}

TEST(TouchInput, CancelAllEndsEveryFingerAsCanceled) {
    Pad pad;
    pad.frame({finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f), mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5)});
    // Both touches were reported as begun in the frame before, so the cancel shows in the next
    // list. The mouse is cancelled along with the finger, and nothing counts as down afterwards.
    pad.input.cancelAll();
    auto t = pad.frame({});
    ASSERT_EQ(t.size(), 2u);
    for (const Touch& touch : t)
        EXPECT_EQ(touch.phase, TouchPhase::Canceled);
    EXPECT_EQ(pad.input.fingersDown(), 0);
}

} // namespace
