// The touch list: every finger on the screen this frame, with its id, phase and screen
// position (pixels, origin at the bottom left). A front-end or the headless runner feeds
// raw finger events to a TouchTracker, which turns them into one touch list per frame.
#pragma once

#include "Math.h"

#include <array>
#include <vector>

namespace paw {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position; // screen pixels, origin bottom left
};

// Collects raw down/move/up events between frames and gives each frame's touch list. A
// finger that goes down and up within one frame still shows Began in one frame and Ended
// in the next, so no press is lost.
class TouchTracker {
  public:
    static constexpr int kMaxFingers = 32;
    void down(int finger, Vec2 screen);
    void move(int finger, Vec2 screen);
    void up(int finger);
    void cancel(int finger);
    // The touch list for the frame about to run.
    const std::vector<Touch>& nextFrame();
    bool anyDown() const;
    // Whether the finger is still in the touch lists: from its down until the list that
    // reports its end (Ended or Canceled) has been given. Its id is not free before then.
    bool holds(int finger) const;

  private:
    struct Finger {
        enum class State { Free, Down, Held } state = State::Free;
        Vec2 position, downPosition;
        bool moved = false;
        bool beganThisFrame = false; // reported Began in the list being built
        bool pendingUp = false, pendingCancel = false;
        int order = 0; // arrival order, so the list keeps the order fingers came down
    };
    std::array<Finger, kMaxFingers> fingers_{};
    std::vector<Touch> list_;
    int arrivals_ = 0;
};

} // namespace paw
