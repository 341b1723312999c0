// Text for one SDL renderer: the font found through fontconfig, opened with SDL_ttf at
// each pixel size in use, and white textures of the strings on screen (a colour tint
// gives them their colour). Strings nobody drew for a while are let go.
#pragma once

#include "app/SdlPtr.h"

#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace paw::app {

// The file of the best match fontconfig has for a family; "" and an error if none.
std::string findFontFile(const std::string& family, std::string& error);

class TextCache {
  public:
    static constexpr const char* kFamily = "DejaVu Sans";

    explicit TextCache(SDL_Renderer* renderer);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    struct Line {
        SDL_Texture* texture = nullptr; // null when there is nothing to draw
        int width = 0, height = 0;
    };
    // The text at a pixel size, lines centred and wrapped at wrapWidth pixels (0: only at
    // line breaks).
    Line text(const std::string& text, int pixelSize, int wrapWidth = 0);
    bool hasFont() const { return !fontFile_.empty(); }

    // Errors met since the last call, each only once.
    std::vector<std::string> takeErrors();
    void endFrame();

  private:
    struct Item {
        TexturePtr texture;
        int width, height;
        uint64_t lastUsed;
    };
    TTF_Font* font(int pixelSize);

    SDL_Renderer* renderer_;
    bool ttfReady_ = false;
    std::string fontFile_;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, Item> items_;
    std::vector<std::string> errors_;
    uint64_t frame_ = 0;
};

} // namespace paw::app
