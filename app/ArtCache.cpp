// Texture cache: SVG and shape rasterisation, size buckets, and release of unused sizes.
#include "app/ArtCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace paw::app {

namespace {

const char* shapeKey(ShapeArt s) {
    switch (s) {
    case ShapeArt::Rect:
        return "#rect";
    case ShapeArt::RoundRect:
        return "#roundrect";
    case ShapeArt::Ellipse:
        return "#ellipse";
    case ShapeArt::Star:
        return "#star";
    case ShapeArt::Puff:
        return "#puff";
    case ShapeArt::Confetti:
        return "#confetti";
    }
    return "#rect";
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Shapes are white with an outline at 60% grey: tinted, the outline is a darker shade of
// the tint.
void drawShape(ShapeArt kind, int w, int h, Pixels& out) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    double line = std::clamp(std::min(w, h) * 0.06, 1.0, 6.0);
    double inset = line / 2;
    bool outlined = true;
    switch (kind) {
    case ShapeArt::Rect:
        cairo_rectangle(cr, inset, inset, w - line, h - line);
        break;
    case ShapeArt::RoundRect:
        roundedRectPath(cr, inset, inset, w - line, h - line, std::min(w, h) * 0.22);
        break;
    case ShapeArt::Ellipse:
        cairo_save(cr);
        cairo_translate(cr, w / 2.0, h / 2.0);
        cairo_scale(cr, std::max(w - line, 1.0) / 2, std::max(h - line, 1.0) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        break;
    case ShapeArt::Star: {
        outlined = false;
        for (int i = 0; i < 10; ++i) {
            double a = -M_PI / 2 + i * M_PI / 5;
            double r = (i % 2 == 0) ? 0.5 : 0.21;
            double x = w / 2.0 + std::cos(a) * r * w, y = h / 2.0 + std::sin(a) * r * h;
            if (i == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        break;
    }
    case ShapeArt::Puff: {
        outlined = false;
        cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0,
                                                         std::min(w, h) / 2.0);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 1);
        cairo_pattern_add_color_stop_rgba(g, 0.55, 1, 1, 1, 0.75);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        break;
    }
    case ShapeArt::Confetti:
        outlined = false;
        roundedRectPath(cr, 0, 0, w, h, std::min(w, h) * 0.3);
        break;
    }
    if (kind != ShapeArt::Puff) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        if (outlined) {
            cairo_fill_preserve(cr);
            cairo_set_line_width(cr, line);
            cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
            cairo_stroke(cr);
        } else {
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    pixelsFromSurface(surface, out);
    cairo_surface_destroy(surface);
}

} // namespace

ArtCache::ArtCache(SDL_Renderer* renderer, std::string artDir)
    : renderer_(renderer), artDir_(std::move(artDir)) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0) maxSide_ = std::min(maxSide_, info.max_texture_width);
        if (info.max_texture_height > 0) maxSide_ = std::min(maxSide_, info.max_texture_height);
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
}

ArtCache::~ArtCache() = default;

int ArtCache::bucket(float pixels) {
    if (!(pixels > 1)) return 1;
    if (pixels <= 32) return static_cast<int>(std::ceil(pixels));
    // 32 * 2^(k/8), the smallest step that covers the length.
    int k = static_cast<int>(std::ceil(8 * std::log2(pixels / 32) - 1e-4));
    int side = static_cast<int>(std::ceil(32 * std::exp2(k / 8.0)));
    return side < pixels ? static_cast<int>(std::ceil(pixels)) : side;
}

int ArtCache::side(float length) const {
    return std::clamp(int(std::lround(std::fabs(length))), 1, maxSide_);
}

ArtCache::Entry& ArtCache::entryFor(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second;
    Entry& e = entries_[name];
    std::string error;
    e.art = SvgArt::load(artDir_ + "/" + name + ".svg", error);
    if (!e.art) {
        e.failed = true;
        errors_.push_back(error);
    }
    return e;
}

std::optional<Vec2> ArtCache::artSize(const std::string& name) {
    Entry& e = entryFor(name);
    if (e.failed) return std::nullopt;
    return Vec2{float(e.art->width() / kSvgPixelsPerUnit),
                float(e.art->height() / kSvgPixelsPerUnit)};
}

ArtTexture ArtCache::sprite(const std::string& name, float width, float height) {
    Entry& e = entryFor(name);
    if (e.failed) return {};
    return textureOf(e, name, std::nullopt, width, height);
}

ArtTexture ArtCache::shape(ShapeArt kind, float width, float height) {
    const char* key = shapeKey(kind);
    auto it = entries_.find(key);
    if (it == entries_.end()) it = entries_.emplace(key, Entry{}).first;
    if (it->second.failed) return {};
    return textureOf(it->second, key, kind, width, height);
}

ArtTexture ArtCache::turned(const std::string& name, float width, float height, Turn turn) {
    Entry& e = entryFor(name);
    if (e.failed) return {};
    float degrees = std::fmod(turn.degrees, 360.0f);
    if (degrees < 0) degrees += 360;
    int quarter = int(std::lround(degrees * 4)) % 1440;
    turn.degrees = quarter / 4.0f;
    Key key{side(width), side(height),
            1 + quarter * 4 + (turn.flipH ? 1 : 0) + (turn.flipV ? 2 : 0)};
    Texture* t = find(e, key);
    // Made at once the first time the art shows, else once the turn has held still.
    if (!t && (e.textures.empty() || settled(e, key)))
        t = rasterise(e, name, std::nullopt, key, turn);
    if (!t) return {};
    return {t->texture.get(), t->width, t->height, true,
            t->pixels.empty() ? nullptr : t->pixels.data()};
}

ArtCache::Texture* ArtCache::find(Entry& e, Key key) {
    for (Texture& t : e.textures)
        if (t.key == key) {
            t.lastUsed = frame_;
            return &t;
        }
    return nullptr;
}

bool ArtCache::settled(Entry& e, Key key) {
    for (Request& r : e.requests) {
        if (!(r.key == key)) continue;
        if (r.last + 1 < frame_) r.since = frame_; // a gap: start counting again
        r.last = frame_;
        return frame_ - r.since >= kSettleFrames;
    }
    e.requests.push_back({key, frame_, frame_});
    return false;
}

ArtTexture ArtCache::textureOf(Entry& e, const std::string& name, std::optional<ShapeArt> shape,
                               float width, float height) {
    const Key exact{side(width), side(height)};
    auto result = [&](Texture* t) {
        if (!t) return ArtTexture{};
        return ArtTexture{t->texture.get(), t->width, t->height, t->key == exact,
                          t->pixels.empty() ? nullptr : t->pixels.data()};
    };
    if (Texture* t = find(e, exact)) return result(t);
    // A new art, or a size that has held still: its own exact texture.
    if (e.textures.empty() || settled(e, exact)) return result(rasterise(e, name, shape, exact));
    // A size on the move: the bucket that covers it.
    const Key moving{std::min(bucket(std::fabs(width)), maxSide_),
                     std::min(bucket(std::fabs(height)), maxSide_)};
    if (Texture* t = find(e, moving)) return result(t);
    return result(rasterise(e, name, shape, moving));
}

ArtCache::Texture* ArtCache::rasterise(Entry& e, const std::string& name,
                                       std::optional<ShapeArt> shape, Key key, Turn turn) {
    Pixels pixels;
    if (shape) {
        drawShape(*shape, key.width, key.height, pixels);
    } else if (std::string error = e.art->rasterise(key.width, key.height, pixels, turn);
               !error.empty()) {
        // Broken art stays broken: report it once and draw the stand-in from now on.
        e.failed = true;
        for (Texture& t : e.textures)
            if (!t.pixels.empty()) retired_.push_back(std::move(t.pixels));
        e.textures.clear();
        errors_.push_back(error);
        return nullptr;
    }
    ++rasterisations_;
    const int w = pixels.width, h = pixels.height;
    TexturePtr texture(
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h));
    if (!texture) {
        errors_.push_back("cannot make a " + std::to_string(w) + "x" + std::to_string(h) +
                          " texture for " + name + ": " + SDL_GetError());
        e.failed = true; // once is enough to know; do not retry every frame
        return nullptr;
    }
    SDL_UpdateTexture(texture.get(), nullptr, pixels.argb.data(), w * 4);
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    std::vector<uint32_t> kept;
    if (keepPixels_) kept = std::move(pixels.argb);
    e.textures.push_back({key, w, h, std::move(texture), frame_, std::move(kept)});
    return &e.textures.back();
}

std::vector<std::string> ArtCache::takeErrors() {
    return std::exchange(errors_, {});
}

void ArtCache::endFrame() {
    retired_.clear();
    ++frame_;
    if (frame_ % 30 != 0) return; // a sweep now and then is plenty
    for (auto& [name, e] : entries_) {
        std::erase_if(e.textures,
                      [&](const Texture& t) { return frame_ - t.lastUsed > kKeepFrames; });
        std::erase_if(e.requests, [&](const Request& r) { return r.last + 1 < frame_; });
    }
}

ArtCache::Stats ArtCache::stats() const {
    Stats s;
    for (auto& [name, e] : entries_)
        s.textures += e.textures.size();
    s.rasterisations = rasterisations_;
    return s;
}

} // namespace paw::app
