/*
 * Turns finger events that arrive at any moment into one ordered touch list per frame. The event
 * methods only record state in a finger's slot; nextFrame reports it and alone frees the slot, so
 * an end stays pending until a list has shown it. Ids outside 0 to kMaxFingers - 1 are ignored.
 */
#include "Input.h"

#include <algorithm>

namespace paw {

void TouchTracker::down(int finger, Vec2 screen) {
    if (finger < 0 || finger >= kMaxFingers) return;
    Finger& f = fingers_[finger];
    if (f.state != Finger::State::Free) return;
    // Clears the moved and pending flags left by the slot's previous touch; a stale pendingUp
    // would end this touch in its second frame.
    f = {};
    f.state = Finger::State::Down;
    f.position = f.downPosition = screen;
    f.order = arrivals_++;
}

void TouchTracker::move(int finger, Vec2 screen) {
    if (finger < 0 || finger >= kMaxFingers) return;
    Finger& f = fingers_[finger];
    // Once an end is pending the position is frozen, so the end is reported where the finger last
    // was before it.
    if (f.state == Finger::State::Free || f.pendingUp || f.pendingCancel) return;
    // Stays set until reported: going from x 10 to 12 and back to 10 within a frame still counts
    // as Moved.
    if (!(f.position == screen)) f.moved = true;
    f.position = screen;
}

void TouchTracker::up(int finger) {
    if (finger < 0 || finger >= kMaxFingers) return;
    if (fingers_[finger].state != Finger::State::Free) fingers_[finger].pendingUp = true;
}

void TouchTracker::cancel(int finger) {
    if (finger < 0 || finger >= kMaxFingers) return;
    if (fingers_[finger].state != Finger::State::Free) fingers_[finger].pendingCancel = true;
}

bool TouchTracker::anyDown() const {
    return std::any_of(fingers_.begin(), fingers_.end(),
                       [](const Finger& f) { return f.state != Finger::State::Free; });
}

bool TouchTracker::holds(int finger) const {
    return finger >= 0 && finger < kMaxFingers && fingers_[finger].state != Finger::State::Free;
}

// The returned list is reused, so the next call overwrites it.
const std::vector<Touch>& TouchTracker::nextFrame() {
    list_.clear();
    std::vector<std::pair<int, int>> byArrival;
    for (int i = 0; i < kMaxFingers; ++i)
        if (fingers_[i].state != Finger::State::Free) byArrival.emplace_back(fingers_[i].order, i);
    std::sort(byArrival.begin(), byArrival.end());
    for (auto [order, id] : byArrival) {
        Finger& f = fingers_[id];
        TouchPhase phase;
        // Tested before the pending flags, so a tap within one frame gives Began now and Ended
        // next time.
        if (f.state == Finger::State::Down) {
            // A move queued before the first frame shows as Moved in the next one.
            phase = TouchPhase::Began;
            f.state = Finger::State::Held;
            list_.push_back({id, phase, f.downPosition});
            // Cancel is tested before up, so a finger with both pending reports Canceled.
            continue;
        } else if (f.pendingCancel) {
            phase = TouchPhase::Canceled;
            f.state = Finger::State::Free;
        } else if (f.pendingUp) {
            phase = TouchPhase::Ended;
            f.state = Finger::State::Free;
        } else {
            phase = f.moved ? TouchPhase::Moved : TouchPhase::Stationary;
            f.moved = false;
        }
        list_.push_back({id, phase, f.position});
    }
    return list_;
}

} // namespace paw
