// Gathering sprites into textured triangles.
#include "app/SpriteBatch.h"

namespace paw::app {

// Gathers consecutive quads that share a texture into one vertex and index list, which flush hands
// to SDL in a single call; anything drawn another way must come after a flush to keep its place in
// the order.
void SpriteBatch::add(const ArtTexture& t, const SDL_FRect& d, SDL_Color tint) {
    const SDL_FPoint corners[4] = {
        {d.x, d.y}, {d.x + d.w, d.y}, {d.x + d.w, d.y + d.h}, {d.x, d.y + d.h}};
    add(t, corners, tint, false, false);
}

void SpriteBatch::add(const ArtTexture& t, const SDL_FPoint (&corners)[4], SDL_Color tint,
                      bool flipH, bool flipV) {
    if (t.texture != texture_) {
        flush();
        texture_ = t.texture;
    }
    const float tw = float(t.textureWidth), th = float(t.textureHeight);
    // Pixels become fractions of the texture: a source at x 64, 32 wide, in a 256-wide texture
    // spans 0.25 to 0.375.
    float u0 = float(t.source.x) / tw, u1 = float(t.source.x + t.source.w) / tw;
    float v0 = float(t.source.y) / th, v1 = float(t.source.y + t.source.h) / th;
    if (flipH) std::swap(u0, u1);
    if (flipV) std::swap(v0, v1);
    // Read before the corners are pushed: the third quad gets base 8 and indices 8, 9, 10, 8, 10,
    // 11.
    const int base = int(vertices_.size());
    const SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i], tint, uv[i]});
    for (int i : {0, 1, 2, 0, 2, 3})
        indices_.push_back(base + i);
}

void SpriteBatch::flush() {
    if (!vertices_.empty()) {
        // The tint is in the vertices; the texture's own modulation stays neutral.
        SDL_SetTextureColorMod(texture_, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture_, 255);
        SDL_RenderGeometry(renderer_, texture_, vertices_.data(), int(vertices_.size()),
                           indices_.data(), int(indices_.size()));
    }
    vertices_.clear();
    indices_.clear();
    texture_ = nullptr;
}

} // namespace paw::app
