// Mouse and touch event mapping.
#include "app/TouchInput.h"

#include <algorithm>

namespace paw::app {

// Maps SDL mouse and touch events to finger slots and passes their positions to the tracker, with
// the slot's index as the finger id. A press finds or claims a slot, motion counts only for a slot
// in use, and a lift gives the slot back. Positions are scaled by the sizes last set here, so
// these must follow the window's changes.
void TouchInput::setSizes(SDL_Point window, SDL_Point drawable) {
    // At least 1 each way, because fromWindow() divides by these.
    window_ = {std::max(window.x, 1), std::max(window.y, 1)};
    drawable_ = {std::max(drawable.x, 1), std::max(drawable.y, 1)};
}

Vec2 TouchInput::fromWindow(float x, float y) const {
    // With an 800x600 window on 1600x1200 pixels both scales are 2, so (100, 50) becomes (200,
    // 1100).
    float sx = float(drawable_.x) / float(window_.x), sy = float(drawable_.y) / float(window_.y);
    return {x * sx, float(drawable_.y) - y * sy};
}

Vec2 TouchInput::fromNormalised(float x, float y) const {
    // Touch positions run from 0 to 1 downwards: y 0.25 on 1200 pixels becomes 900.
    return {x * float(drawable_.x), (1 - y) * float(drawable_.y)};
}

int TouchInput::find(bool mouse, SDL_TouchID touch, SDL_FingerID finger) const {
    for (int i = 0; i < kFingers; ++i) {
        const Slot& s = slots_[i];
        // There is one mouse finger, so its ids are not compared; a touch must match both device
        // and finger.
        if (s.used && s.mouse == mouse && (mouse || (s.touch == touch && s.finger == finger)))
            return i;
    }
    return -1;
}

int TouchInput::claim(bool mouse, SDL_TouchID touch, SDL_FingerID finger) {
    // release() frees a slot at once while the tracker may still hold its id, so both are asked.
    for (int i = 0; i < kFingers; ++i)
        if (!slots_[i].used && !tracker_.holds(i)) {
            slots_[i] = {true, mouse, touch, finger};
            return i;
        }
    return -1; // more fingers than a hand or two: ignored
}

bool TouchInput::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return true;
        if (e.button.button != SDL_BUTTON_LEFT) return true;
        int id = find(true, 0, 0);
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            // A repeated press keeps the slot it already has.
            if (id < 0) id = claim(true, 0, 0);
            if (id >= 0) tracker_.down(id, fromWindow(float(e.button.x), float(e.button.y)));
        } else if (id >= 0) {
            // Moved first, so the finger lifts at the place of release.
            tracker_.move(id, fromWindow(float(e.button.x), float(e.button.y)));
            tracker_.up(id);
            release(id);
        }
        return true;
    }
    case SDL_MOUSEMOTION: {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
        int id = find(true, 0, 0);
        // Without a press there is no slot, so hovering never reaches the tracker.
        if (id >= 0) tracker_.move(id, fromWindow(float(e.motion.x), float(e.motion.y)));
        return true;
    }
    case SDL_FINGERDOWN: {
        int id = find(false, e.tfinger.touchId, e.tfinger.fingerId);
        if (id < 0) id = claim(false, e.tfinger.touchId, e.tfinger.fingerId);
        if (id >= 0) tracker_.down(id, fromNormalised(e.tfinger.x, e.tfinger.y));
        return true;
    }
    case SDL_FINGERMOTION: {
        int id = find(false, e.tfinger.touchId, e.tfinger.fingerId);
        if (id >= 0) tracker_.move(id, fromNormalised(e.tfinger.x, e.tfinger.y));
        return true;
    }
    case SDL_FINGERUP: {
        int id = find(false, e.tfinger.touchId, e.tfinger.fingerId);
        if (id >= 0) {
            tracker_.move(id, fromNormalised(e.tfinger.x, e.tfinger.y));
            tracker_.up(id);
            release(id);
        }
        return true;
    }
    default:
        return false;
    }
}

void TouchInput::cancelAll() {
    for (int i = 0; i < kFingers; ++i)
        if (slots_[i].used) {
            // Once its slot is released, a late motion or lift of this finger finds nothing and is
            // dropped.
            tracker_.cancel(i);
            release(i);
        }
}

void TouchInput::release(int id) {
    // The old ids may stay, since find() skips unused slots.
    slots_[id].used = false;
}

int TouchInput::fingersDown() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.used; }));
}

} // namespace paw::app
