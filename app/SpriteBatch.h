// Sprites gathered into one SDL_RenderGeometry call per run of sprites that share a
// texture (with ArtAtlas pages, most of a frame), instead of one copy call each: what a
// GPU renderer needs to draw thousands of sprites in a few milliseconds. The draw order
// is kept: a sprite from another texture ends the run.
#pragma once

#include "app/ArtCache.h"

#include <vector>

namespace paw::app {

class SpriteBatch {
  public:
    explicit SpriteBatch(SDL_Renderer* renderer) : renderer_(renderer) {}

    // The picture stretched onto a rectangle (screen pixels), tinted.
    void add(const ArtTexture& texture, const SDL_FRect& dst, SDL_Color tint);
    // The picture onto a quad: corners top left, top right, bottom right, bottom left of
    // the picture as it would be drawn upright, mirrored as asked.
    void add(const ArtTexture& texture, const SDL_FPoint (&corners)[4], SDL_Color tint, bool flipH,
             bool flipV);
    // Draws what is gathered; call before anything else draws on the renderer.
    void flush();

  private:
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

} // namespace paw::app
