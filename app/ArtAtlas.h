// Small pictures packed into a few shared textures, so that a GPU renderer can draw many
// sprites from one texture in one call instead of one call (and one texture switch) each.
//
// Pages are kPageSide square textures cut into shelves: rows whose height is the picture
// height rounded up to kShelfStep, filled left to right. A released slot is remembered on
// its shelf and reused by a picture as wide or narrower; a shelf with nothing left on it
// starts over empty, and a page with nothing left on it is released. Every picture has a
// one-pixel gutter of its own edge pixels, so a scaled draw filters against the picture
// itself and never against its neighbour on the page.
#pragma once

#include "app/SdlPtr.h"
#include "app/SvgArt.h"

#include <vector>

namespace paw::app {

class ArtAtlas {
  public:
    static constexpr int kPageSide = 1024;
    static constexpr int kMaxSide = 128; // larger pictures get textures of their own
    static constexpr int kShelfStep = 8;

    explicit ArtAtlas(SDL_Renderer* renderer) : renderer_(renderer) {}

    struct Slot {
        int page = -1;
        SDL_Rect rect{}; // the picture on its page, inside the gutter
        explicit operator bool() const { return page >= 0; }
    };
    // Copies the pixels onto a page; an empty slot when they do not fit a page or SDL
    // cannot make one.
    Slot add(const Pixels& pixels);
    void remove(const Slot& slot);
    SDL_Texture* texture(const Slot& slot) const { return pages_[size_t(slot.page)].texture.get(); }
    // The memory of every page in use, in bytes.
    size_t bytes() const;

  private:
    struct Shelf {
        int y = 0, height = 0, cursor = 0, live = 0;
        std::vector<std::pair<int, int>> free; // released slots: x and width
    };
    struct Page {
        TexturePtr texture;
        std::vector<Shelf> shelves;
        int nextY = 0, live = 0;
    };
    // A place for a w x h block (gutter included) on the page; false when it is full.
    bool place(Page& page, int w, int h, int& x, int& y);

    SDL_Renderer* renderer_;
    std::vector<Page> pages_;
};

} // namespace paw::app
