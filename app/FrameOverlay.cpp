// Frame-time averaging and the overlay's drawing.
#include "app/FrameOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace paw::app {

// Adds up timings over fifteen calls, then formats them into a line that stays unchanged until the
// next batch is complete; drawing only lays that stored line over a translucent box. Recording
// goes on while the overlay is hidden, so toggling it on shows recent numbers.
void FrameOverlay::record(double frameMs, double stepMs, double drawMs, size_t objects) {
    frameSum_ += frameMs;
    stepSum_ += stepMs;
    drawSum_ += drawMs;
    worstFrame_ = std::max(worstFrame_, frameMs);
    objects_ = objects;
    if (++frames_ < 15) return;
    char buf[160];
    std::snprintf(
        buf, sizeof buf, "frame %.2f ms (worst %.1f)   step %.2f ms   draw %.2f ms   objects %zu",
        frameSum_ / frames_, worstFrame_, stepSum_ / frames_, drawSum_ / frames_, objects_);
    line_ = buf;
    // The worst frame restarts too, so a single spike shows for one batch and then drops out.
    frameSum_ = stepSum_ = drawSum_ = worstFrame_ = 0;
    frames_ = 0;
}

SDL_FRect FrameOverlay::draw(SDL_Renderer* renderer, TextCache& text, float scale) {
    if (!shown_) return {};
    // Scale 2 gives 30 pixels; below about 0.5 the size stays at 8.
    int px = std::max(8, int(std::lround(15 * scale)));
    TextCache::Line l = text.text(line_, px);
    float pad = 6 * scale;
    SDL_FRect box{pad, pad, (l.texture ? float(l.width) : 200 * scale) + 2 * pad,
                  (l.texture ? float(l.height) : float(px)) + 2 * pad};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 20, 20, 30, 170);
    SDL_RenderFillRectF(renderer, &box);
    if (!l.texture) return box;
    // Colour and alpha modulation stay with a texture between copies, hence the reset.
    SDL_SetTextureColorMod(l.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(l.texture, 255);
    SDL_FRect dst{box.x + pad, box.y + pad, float(l.width), float(l.height)};
    SDL_RenderCopyF(renderer, l.texture, nullptr, &dst);
    return box;
}

} // namespace paw::app
