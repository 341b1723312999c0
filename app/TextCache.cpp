// Font lookup with fontconfig and text rasterisation with SDL_ttf.
#include "app/TextCache.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <utility>

namespace paw::app {

// Finds a font file through fontconfig and turns strings into white textures kept for reuse. The
// constructor settles the font file once; text() looks for a finished texture first and opens a
// font size only on a miss. An empty fontFile_ is the switch that makes text() return an empty
// Line. Failures to start, find or open a font gather in errors_ until takeErrors() hands them
// over, and endFrame() advances the count by which textures age.
std::string findFontFile(const std::string& family, std::string& error) {
    if (!FcInit()) {
        error = "cannot find the font \"" + family + "\": fontconfig did not start";
        return "";
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* path = nullptr;
    // path points into match, so the string is copied before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
        file = reinterpret_cast<const char*>(path);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (file.empty())
        error = "cannot find the font \"" + family + "\" (is fonts-dejavu-core installed?)";
    return file;
}

TextCache::TextCache(SDL_Renderer* renderer) : renderer_(renderer) {
    if (TTF_Init() != 0) {
        errors_.push_back(std::string("cannot start SDL_ttf: ") + TTF_GetError() +
                          "; text is not drawn");
        return;
    }
    ttfReady_ = true;
    std::string error;
    fontFile_ = findFontFile(kFamily, error);
    if (fontFile_.empty()) errors_.push_back(error + "; text is not drawn");
}

TextCache::~TextCache() {
    items_.clear();
    for (auto& [size, f] : fonts_)
        if (f) TTF_CloseFont(f);
    // Undoes only a TTF_Init that succeeded, and comes last because fonts must be closed while
    // SDL_ttf is still running.
    if (ttfReady_) TTF_Quit();
}

TTF_Font* TextCache::font(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_.c_str(), pixelSize);
    if (!f) {
        // Every size fails alike for a bad file: give up on text altogether.
        errors_.push_back("cannot open the font " + fontFile_ + ": " + TTF_GetError() +
                          "; text is not drawn");
        // hasFont() is now false, so later text() calls return before they get here and the error
        // is not repeated.
        fontFile_.clear();
        return nullptr;
    }
    TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
    fonts_[pixelSize] = f;
    return f;
}

TextCache::Line TextCache::text(const std::string& text, int pixelSize, int wrapWidth) {
    if (text.empty() || !hasFont() || pixelSize <= 0) return {};
    // Capped before the key is built, so sizes 1500 and 1000 share one entry.
    pixelSize = std::min(pixelSize, 1000);
    std::string key = std::to_string(pixelSize) + ':' + std::to_string(wrapWidth) + ':' + text;
    auto it = items_.find(key);
    if (it != items_.end()) {
        it->second.lastUsed = frame_;
        // The cache keeps ownership: the pointer holds only until endFrame() drops the entry, so
        // ask again each frame.
        return {it->second.texture.get(), it->second.width, it->second.height};
    }
    TTF_Font* f = font(pixelSize);
    if (!f) return {};
    SurfacePtr surface(TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(),
                                                      SDL_Color{255, 255, 255, 255},
                                                      static_cast<Uint32>(std::max(wrapWidth, 0))));
    // Nothing is stored on failure, so the next call with this string tries again.
    if (!surface) return {};
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer_, surface.get()));
    if (!texture) return {};
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    Item& item = items_[key];
    item = {std::move(texture), surface->w, surface->h, frame_};
    return {item.texture.get(), item.width, item.height};
}

std::vector<std::string> TextCache::takeErrors() {
    return std::exchange(errors_, {});
}

void TextCache::endFrame() {
    ++frame_;
    if (frame_ % 30 != 0) return;
    // Swept on every 30th frame. An entry last used at frame 0 is exactly 120 old at frame 120 and
    // stays; it goes at frame 150.
    std::erase_if(items_, [&](const auto& kv) { return frame_ - kv.second.lastUsed > 120; });
}

} // namespace paw::app
