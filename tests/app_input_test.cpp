// Mouse and touch to fingers: ids, positions in drawable pixels from the bottom left,
// and touches not counted twice.
#include "app/TouchInput.h"

#include <gtest/gtest.h>

using namespace paw;
using paw::app::TouchInput;

namespace {

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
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
    TouchTracker tracker;
    TouchInput input{tracker};
    Pad() { input.setSizes({640, 360}, {1280, 720}); }
    std::vector<Touch> frame(std::initializer_list<SDL_Event> events) {
        for (const SDL_Event& e : events)
            input.handle(e);
        std::vector<Touch> t = tracker.nextFrame();
        input.endFrame();
        return t;
    }
};

TEST(TouchInput, MouseIsAFingerInDrawablePixelsFromTheBottomLeft) {
    Pad pad;
    auto down = pad.frame({mouseButton(SDL_MOUSEBUTTONDOWN, 100, 50)});
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].fingerId, 0);
    EXPECT_EQ(down[0].phase, TouchPhase::Began);
    EXPECT_EQ(down[0].position, (Vec2{200, 620}));

    auto moved = pad.frame({mouseMotion(300, 200)});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].phase, TouchPhase::Moved);
    EXPECT_EQ(moved[0].position, (Vec2{600, 320}));

    auto up = pad.frame({mouseButton(SDL_MOUSEBUTTONUP, 300, 200)});
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].phase, TouchPhase::Ended);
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
        Pad pad;
        EXPECT_TRUE(pad.frame({c.event}).empty()) << c.name;
    }
}

TEST(TouchInput, TouchIsNotDoubledByTheMouseEventsSdlMakesFromIt) {
    Pad pad;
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
    ASSERT_EQ(lifted.size(), 2u);

    // The first id is free again; the held finger keeps id 1; the mouse fits in between.
    auto again = pad.frame(
        {finger(SDL_FINGERDOWN, 502, 0.5f, 0.5f), mouseButton(SDL_MOUSEBUTTONDOWN, 1, 1)});
    std::map<int, Vec2> byId;
    for (const Touch& t : again)
        byId[t.fingerId] = t.position;
    EXPECT_EQ(byId.size(), 3u);
    EXPECT_EQ(byId[0], (Vec2{640, 360}));
    EXPECT_EQ(byId[1], (Vec2{960, 180}));
    EXPECT_EQ(byId[2], (Vec2{2, 718}));
}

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

TEST(TouchInput, CancelAllEndsEveryFingerAsCanceled) {
    Pad pad;
    pad.frame({finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f), mouseButton(SDL_MOUSEBUTTONDOWN, 5, 5)});
    pad.input.cancelAll();
    auto t = pad.frame({});
    ASSERT_EQ(t.size(), 2u);
    for (const Touch& touch : t)
        EXPECT_EQ(touch.phase, TouchPhase::Canceled);
    EXPECT_EQ(pad.input.fingersDown(), 0);
}

} // namespace
