// Shelf packing of small pictures onto shared texture pages.
#include "app/ArtAtlas.h"

#include <algorithm>

namespace paw::app {

// Packs bordered pictures onto square pages, with counts of live slots per shelf and per page
// telling when space can start over. add() tries the pages that have a texture, then refills a
// released page or appends one; place() reserves a block two pixels wider and higher than the
// picture, and the pixels are copied in with their border. remove() works back from the slot's
// rectangle to its shelf, so a slot must come back unchanged and just once.
bool ArtAtlas::place(Page& page, int w, int h, int& x, int& y) {
    // A picture 32 pixels high asks for 34 with its gutter, which rounds up to a 40 pixel shelf.
    const int height = (h + kShelfStep - 1) / kShelfStep * kShelfStep;
    for (Shelf& s : page.shelves) {
        if (s.height != height) continue;
        for (auto it = s.free.begin(); it != s.free.end(); ++it)
            if (it->second >= w) {
                x = it->first;
                y = s.y;
                s.free.erase(it);
                ++s.live;
                return true;
            }
        if (s.cursor + w <= kPageSide) {
            x = s.cursor;
            y = s.y;
            s.cursor += w;
            ++s.live;
            return true;
        }
    }
    if (page.nextY + height > kPageSide) return false;
    page.shelves.push_back({page.nextY, height, w, 1, {}});
    x = 0;
    y = page.nextY;
    page.nextY += height;
    return true;
}

ArtAtlas::Slot ArtAtlas::add(const Pixels& p) {
    const int w = p.width + 2, h = p.height + 2;
    // The largest block is thus 130 x 130, on a 136 pixel shelf, so place() on a newly made page
    // finds room.
    if (p.width <= 0 || p.height <= 0 || p.width > kMaxSide || p.height > kMaxSide) return {};
    size_t index = 0;
    int x = 0, y = 0;
    for (; index < pages_.size(); ++index)
        if (pages_[index].texture && place(pages_[index], w, h, x, y)) break;
    if (index == pages_.size()) {
        // A released page is taken again before a new one is made.
        index = size_t(
            std::find_if(pages_.begin(), pages_.end(), [](const Page& pg) { return !pg.texture; }) -
            pages_.begin());
        if (index == pages_.size()) pages_.emplace_back();
        Page& page = pages_[index];
        page.texture.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, kPageSide, kPageSide));
        if (!page.texture) return {};
        SDL_SetTextureBlendMode(page.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(page.texture.get(), SDL_ScaleModeLinear);
        place(page, w, h, x, y);
    }
    Page& page = pages_[index];
    ++page.live;
    // The picture with its edge pixels repeated once around it.
    std::vector<uint32_t> block(size_t(w) * h);
    for (int row = 0; row < h; ++row) {
        // The clamp repeats the outer rows: for a picture 10 high, block row 0 reads source row 0
        // and block row 11 reads row 9.
        const int sy = std::clamp(row - 1, 0, p.height - 1);
        const uint32_t* src = &p.argb[size_t(sy) * p.width];
        uint32_t* dst = &block[size_t(row) * w];
        dst[0] = src[0];
        std::copy(src, src + p.width, dst + 1);
        dst[w - 1] = src[p.width - 1];
    }
    SDL_Rect area{x, y, w, h};
    SDL_UpdateTexture(page.texture.get(), &area, block.data(), w * 4);
    return {int(index), {x + 1, y + 1, p.width, p.height}};
}

void ArtAtlas::remove(const Slot& slot) {
    if (!slot || size_t(slot.page) >= pages_.size()) return;
    Page& page = pages_[size_t(slot.page)];
    const int x = slot.rect.x - 1, y = slot.rect.y - 1, w = slot.rect.w + 2;
    for (Shelf& s : page.shelves) {
        if (s.y != y) continue;
        if (--s.live == 0) {
            s.cursor = 0;
            s.free.clear();
        } else {
            s.free.emplace_back(x, w);
        }
        break;
    }
    // Resetting the page in place, not erasing it, keeps the page numbers held by other slots
    // valid; add() finds it again by its null texture.
    if (--page.live == 0) page = Page{}; // nothing left on it: its memory goes back
}

size_t ArtAtlas::bytes() const {
    size_t n = 0;
    for (const Page& p : pages_)
        if (p.texture) n += size_t(kPageSide) * kPageSide * 4;
    return n;
}

} // namespace paw::app
