// Turns SDL mouse and touch events into the game's fingers.
//
// The left mouse button is a finger; every SDL touch finger is another. Each takes the
// lowest finger id that is free (0..9) when it comes down and keeps it until it lifts,
// so with nothing else down the mouse is finger 0. A lifted finger's id is free again only
// once the tracker has given the touch list that reports its end, so a new finger is never
// handed an id the tracker still holds, however quickly the old one went down and up. Mouse events
// SDL makes up from touches are ignored (the touch itself is already a finger). Positions are
// drawable pixels with the origin at the bottom left, whatever the window's high-DPI scale.
#pragma once

#include "core/Input.h"

#include <SDL.h>

#include <array>
#include <cstdint>

namespace paw::app {

class TouchInput {
  public:
    static constexpr int kFingers = 10;

    explicit TouchInput(TouchTracker& tracker) : tracker_(tracker) {}

    // The window's size in points and its drawable size in pixels, for mapping positions.
    void setSizes(SDL_Point window, SDL_Point drawable);
    // Feeds one event; returns true if it was a mouse or touch event.
    bool handle(const SDL_Event& event);
    // Lifts every finger as cancelled (the window lost focus).
    void cancelAll();

    int fingersDown() const;

  private:
    struct Slot {
        bool used = false;
        bool mouse = false;
        SDL_TouchID touch = 0;
        SDL_FingerID finger = 0;
    };
    int claim(bool mouse, SDL_TouchID touch, SDL_FingerID finger);
    void release(int id);
    int find(bool mouse, SDL_TouchID touch, SDL_FingerID finger) const;
    Vec2 fromWindow(float x, float y) const;
    Vec2 fromNormalised(float x, float y) const;

    TouchTracker& tracker_;
    std::array<Slot, kFingers> slots_{};
    SDL_Point window_{1, 1}, drawable_{1, 1};
};

} // namespace paw::app
