// The F3 overlay: time between frames, the game step's and the draw pass's share of it,
// and the object count in a corner, averaged over a
// few frames and refreshed a few times a second so the numbers can be read.
#pragma once

#include "app/TextCache.h"

#include <string>

namespace paw::app {

class FrameOverlay {
  public:
    void toggle() { shown_ = !shown_; }
    bool shown() const { return shown_; }
    // Records one frame: the time since the previous one, the step's and the draw pass's
    // times, in milliseconds.
    void record(double frameMs, double stepMs, double drawMs, size_t objects);
    // Draws the overlay at the top left; scale is drawable pixels per window point.
    // Returns the area it covered (pixels), empty while hidden.
    SDL_FRect draw(SDL_Renderer* renderer, TextCache& text, float scale);
    const std::string& line() const { return line_; }

  private:
    bool shown_ = false;
    double frameSum_ = 0, stepSum_ = 0, drawSum_ = 0, worstFrame_ = 0;
    int frames_ = 0;
    size_t objects_ = 0;
    std::string line_ = "measuring...";
};

} // namespace paw::app
