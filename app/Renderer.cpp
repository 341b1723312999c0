// Frame drawing: world sprites, particles and the on-screen canvas.
#include "app/Renderer.h"

#include "app/CanvasBlend.h"
#include "core/Ui.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <thread>

namespace paw::app {

namespace {

Uint8 toByte(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

void setTint(SDL_Texture* t, Color c) {
    SDL_SetTextureColorMod(t, toByte(c.r), toByte(c.g), toByte(c.b));
    SDL_SetTextureAlphaMod(t, toByte(c.a));
}

ShapeArt shapeArtOf(SpriteShape s) {
    switch (s) {
    case SpriteShape::RoundRect:
        return ShapeArt::RoundRect;
    case SpriteShape::Ellipse:
        return ShapeArt::Ellipse;
    default:
        return ShapeArt::Rect;
    }
}

constexpr Color kMissingArt{1, 0, 1, 1};
constexpr float kPi = 3.14159265f;

SDL_Color sdlColor(Color c) {
    return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
}

uint64_t mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The square about a centre that holds a w x h picture at any turn.
SDL_FRect turnedArea(SDL_FPoint c, float w, float h) {
    const float reach = 0.5f * std::sqrt(w * w + h * h);
    return {c.x - reach, c.y - reach, 2 * reach, 2 * reach};
}

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string artDir, ArtDiskCache disk)
    : renderer_(renderer), art_(renderer, std::move(artDir), std::move(disk)), text_(renderer),
      batch_(renderer), batching_(!art_.prefersTurnedArt()) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void Renderer::setCanvas(SDL_Surface* surface) {
    // The blend writes alpha too, which an XRGB surface ignores.
    const bool argb = surface && (surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                  surface->format->format == SDL_PIXELFORMAT_RGB888);
    canvas_ = argb && surface->pitch % 4 == 0 ? surface : nullptr;
    art_.keepPixels(canvas_ != nullptr);
    if (canvas_ && !bands_) {
        const unsigned cores = WorkerPool::usableCores();
        bands_.emplace(std::min(kBandHelpers, cores > 2 ? cores - 2 : 0));
    }
}

void Renderer::copy(const ArtTexture& tex, const SDL_FRect& dst, Color tint) {
    if (batching_) {
        batch_.add(tex, dst, sdlColor(tint));
        return;
    }
    bool plain = toByte(tint.r) == 255 && toByte(tint.g) == 255 && toByte(tint.b) == 255 &&
                 toByte(tint.a) == 255;
    if (!direct_ || !plain || !tex.pixels || !tex.exact) {
        beforeRendererDraw(dst);
        setTint(tex.texture, tint);
        SDL_RenderCopyF(renderer_, tex.texture, &tex.source, &dst);
        return;
    }
    // What the renderer has queued goes onto the canvas first, to keep the order.
    if (queued_) {
        SDL_RenderFlush(renderer_);
        queued_ = false;
    }
    int x = int(dst.x), y = int(dst.y);
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + tex.width, canvas_->w), y1 = std::min(y + tex.height, canvas_->h);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t offset = size_t(y0 - y) * tex.width + (x0 - x);
    const uint64_t hash =
        mix(mix(mix(tex.pixelsId) ^ offset) ^ (uint64_t(uint32_t(x0)) << 32 | uint32_t(y0))) ^
        (uint64_t(uint32_t(x1 - x0)) << 32 | uint32_t(y1 - y0));
    pending_.push_back({tex.pixels + offset, tex.width, x0, y0, x1 - x0, y1 - y0, mix(hash)});
    if (!holding_) blendPending();
}

// The canvas is far larger than the processor's caches and the copies land all over it,
// so they are applied band by band: every copy that reaches a band of kBandRows rows,
// in draw order, while that band is in the cache. Each pixel still sees its copies in
// the order they were drawn, so the picture is the same as copy after copy. A clear
// still owed is made band by band the same way. Bands share no pixel, so a large batch
// of them is shared out over the band workers.
//
// The batch that carries the clear (the first of a frame) draws only the cells where the
// canvas does not already show what it would draw: most of a frame in which little moved
// is left as the last frame drew it.
void Renderer::blendPending() {
    if (pending_.empty() && !clearOwed_) return;
    const bool first = clearOwed_;
    size_t work = 0;
    if (first) {
        work = findChangedCells();
    } else {
        for (const Blend& b : pending_) {
            touch(b.x, b.y, b.x + b.width, b.y + b.height);
            work += size_t(b.width) * size_t(b.height);
        }
    }
    if (work > 0) {
        sortIntoBands();
        const size_t bands = bandStart_.size() - 1;
        if (bands_ && work >= kThreadedPixels)
            bands_->run(bands, [this](size_t band) { blendBand(int(band)); });
        else
            for (size_t band = 0; band < bands; ++band)
                blendBand(int(band));
    }
    if (first) {
        // Kept for their hashes and places only (their pixels may be let go).
        std::swap(drawnFirst_, pending_);
        drawnClear_ = clearColour_;
        std::fill(cellTouched_.begin(), cellTouched_.end(), uint8_t{0});
        cellsKnown_ = true;
    }
    clearOwed_ = false;
    pending_.clear();
}

void Renderer::sortIntoBands() {
    const int bands = (canvas_->h + kBandRows - 1) / kBandRows;
    // Which copies reach which band, in draw order (a counting sort by band).
    bandStart_.assign(size_t(bands) + 1, 0);
    for (const Blend& b : pending_) {
        const int first = b.y / kBandRows, last = (b.y + b.height - 1) / kBandRows;
        for (int band = first; band <= last; ++band)
            ++bandStart_[size_t(band) + 1];
    }
    for (int band = 0; band < bands; ++band)
        bandStart_[size_t(band) + 1] += bandStart_[size_t(band)];
    bandItems_.resize(bandStart_.back());
    bandFill_.assign(bandStart_.begin(), bandStart_.end() - 1);
    for (uint32_t i = 0; i < pending_.size(); ++i) {
        const Blend& b = pending_[i];
        const int first = b.y / kBandRows, last = (b.y + b.height - 1) / kBandRows;
        for (int band = first; band <= last; ++band)
            bandItems_[bandFill_[size_t(band)]++] = i;
    }
}

void Renderer::startCells() {
    const CanvasShape shape{canvas_->pixels, canvas_->w, canvas_->h, canvas_->pitch};
    if (shape == cellsOf_) return;
    cellsOf_ = shape;
    cellColumns_ = (canvas_->w + kCellColumns - 1) / kCellColumns;
    const size_t cells = size_t((canvas_->h + kBandRows - 1) / kBandRows) * size_t(cellColumns_);
    cellTouched_.assign(cells, 0);
    cellsKnown_ = false;
}

// With the canvas known and the clear the same, the cells to draw are those something
// drew on since the last first batch and those reached by a copy that is in only one of
// the last first batch and this one. A copy's hash names its picture, the part of it and
// the place; the copies matched in both batches are matched in draw order, so a cell that
// only matched copies reach sees the same copies in the same order as last time and
// already shows what this batch would draw there. Returns the pixels of the cells to draw.
size_t Renderer::findChangedCells() {
    if (!cellsKnown_ || clearColour_ != drawnClear_) {
        cellDirty_.assign(cellTouched_.size(), 1);
    } else {
        cellDirty_.assign(cellTouched_.begin(), cellTouched_.end());
        markUnmatchedCopies();
    }
    const auto dirty = std::count(cellDirty_.begin(), cellDirty_.end(), uint8_t{1});
    return size_t(dirty) * kCellColumns * kBandRows;
}

// One pass over both lists in draw order. Where they part, a few copies gone from the
// last list or new in this one (a sprite that appeared, vanished or moved in the order)
// are passed over to match again after them; copies that match nothing (a sprite that
// moved) are marked on both sides.
void Renderer::markUnmatchedCopies() {
    const std::vector<Blend>&was = drawnFirst_, &is = pending_;
    auto unmatched = [this](const Blend& b) {
        mark(cellDirty_, b.x, b.y, b.x + b.width, b.y + b.height);
    };
    size_t i = 0, j = 0;
    while (i < was.size() && j < is.size()) {
        if (was[i].hash == is[j].hash) {
            ++i;
            ++j;
            continue;
        }
        size_t gone = 0, added = 0;
        for (size_t skip = 1; skip <= kResync && !gone && !added; ++skip) {
            if (i + skip < was.size() && was[i + skip].hash == is[j].hash)
                gone = skip;
            else if (j + skip < is.size() && is[j + skip].hash == was[i].hash)
                added = skip;
        }
        if (!gone && !added) gone = added = 1;
        for (const size_t end = i + gone; i < end; ++i)
            unmatched(was[i]);
        for (const size_t end = j + added; j < end; ++j)
            unmatched(is[j]);
    }
    for (; i < was.size(); ++i)
        unmatched(was[i]);
    for (; j < is.size(); ++j)
        unmatched(is[j]);
}

void Renderer::touch(const SDL_FRect& a) {
    if (!(a.w > 0 && a.h > 0)) return;
    // A pixel of margin each side for filtering, and whole pixels.
    auto low = [](float v) { return int(std::max(-1e6f, std::floor(v) - 2)); };
    auto high = [](float v) { return int(std::min(1e6f, std::ceil(v) + 2)); };
    touch(low(a.x), low(a.y), high(a.x + a.w), high(a.y + a.h));
}

void Renderer::mark(std::vector<uint8_t>& cells, int x0, int y0, int x1, int y1) const {
    if (cells.empty()) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, cellsOf_.width);
    y1 = std::min(y1, cellsOf_.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int band = y0 / kBandRows; band <= (y1 - 1) / kBandRows; ++band)
        for (int c = x0 / kCellColumns; c <= (x1 - 1) / kCellColumns; ++c)
            cells[size_t(band) * size_t(cellColumns_) + size_t(c)] = 1;
}

void Renderer::forgetCanvas() {
    cellsKnown_ = false;
}

void Renderer::blendBand(int band) {
    if (!clearOwed_) {
        blendRun(band, 0, canvas_->w);
        return;
    }
    // The runs of cells to draw.
    const uint8_t* dirty = cellDirty_.data() + size_t(band) * size_t(cellColumns_);
    for (int c = 0; c < cellColumns_;) {
        if (!dirty[c]) {
            ++c;
            continue;
        }
        int end = c + 1;
        while (end < cellColumns_ && dirty[end])
            ++end;
        blendRun(band, c * kCellColumns, std::min(end * kCellColumns, canvas_->w));
        c = end;
    }
}

void Renderer::blendRun(int band, int x0, int x1) {
    const int pitch = canvas_->pitch / 4;
    auto* canvas = static_cast<uint32_t*>(canvas_->pixels);
    const int top = band * kBandRows, bottom = std::min(top + kBandRows, canvas_->h);
    if (!clearOwed_) {
        blendOnto(band, x0, x1, canvas + size_t(top) * pitch + x0, pitch);
        return;
    }
    // Drawn afresh: the run is made in a buffer of this thread's that stays in the cache,
    // then written out whole without the canvas's old pixels being read in first (half
    // the memory traffic of clearing the canvas where it lies and blending onto it).
    thread_local std::unique_ptr<uint32_t[]> scratch;
    thread_local size_t scratchSize = 0;
    const int width = x1 - x0, rows = bottom - top;
    const size_t size = size_t(width) * size_t(rows);
    if (size > scratchSize) {
        scratch = std::make_unique_for_overwrite<uint32_t[]>(size);
        scratchSize = size;
    }
    std::fill_n(scratch.get(), size, clearColour_);
    blendOnto(band, x0, x1, scratch.get(), width);
    writeRows(scratch.get(), width, canvas + size_t(top) * pitch + x0, pitch, width, rows);
}

void Renderer::blendOnto(int band, int x0, int x1, uint32_t* run, int pitch) {
    const int top = band * kBandRows, bottom = std::min(top + kBandRows, canvas_->h);
    for (uint32_t k = bandStart_[size_t(band)]; k < bandStart_[size_t(band) + 1]; ++k) {
        const Blend& b = pending_[bandItems_[k]];
        const int bx0 = std::max(b.x, x0), bx1 = std::min(b.x + b.width, x1);
        if (bx0 >= bx1) continue;
        const int y0 = std::max(b.y, top), y1 = std::min(b.y + b.height, bottom);
        blendBlock(b.src + size_t(y0 - b.y) * b.srcPitch + (bx0 - b.x), b.srcPitch,
                   run + size_t(y0 - top) * pitch + (bx0 - x0), pitch, bx1 - bx0, y1 - y0);
    }
}

SDL_Point Renderer::outputSize() const {
    SDL_Point p{0, 0};
    SDL_GetRendererOutputSize(renderer_, &p.x, &p.y);
    return p;
}

Color Renderer::greyed(Color c) {
    float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    float grey = 0.55f + 0.35f * luma;
    return {grey, grey, grey, c.a * 0.6f};
}

SDL_FRect Renderer::placed(const ArtTexture& tex, SDL_FPoint centre, float w, float h) {
    if (!tex.exact) return {centre.x - w / 2, centre.y - h / 2, w, h};
    // Whole pixels, texture size: a straight copy with no resampling.
    float tw = float(tex.width), th = float(tex.height);
    return {std::round(centre.x - tw / 2), std::round(centre.y - th / 2), tw, th};
}

void Renderer::drawQuad(SDL_Renderer* renderer, SDL_Texture* tex, SDL_FPoint c, float w, float h,
                        float angle, bool flipH, bool flipV, Color tint) {
    // A turned or mirrored sprite is two textured triangles: every renderer, the software
    // one included, draws these directly, without turning a copy of the texture first.
    float rad = angle * kPi / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
    SDL_Color vc{toByte(tint.r), toByte(tint.g), toByte(tint.b), toByte(tint.a)};
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        float x = corners[i][0] * w, y = corners[i][1] * h;
        float u = corners[i][0] + 0.5f, t = corners[i][1] + 0.5f;
        v[i] = {{c.x + x * cs - y * sn, c.y + x * sn + y * cs},
                vc,
                {flipH ? 1 - u : u, flipV ? 1 - t : t}};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer, tex, v, 4, indices, 6);
}

Renderer::Stats Renderer::draw(World& world) {
    auto start = std::chrono::steady_clock::now();
    Stats stats;
    art_.deferMisses(true);
    drawFrame(world, stats);
    if (art_.hasDeferredParses()) {
        // Art seen for the first time is parsed all at once; the frame is then looked at
        // again, to note the pictures of the sprites whose size that art gives.
        art_.parseDeferred();
        stats = {};
        drawFrame(world, stats);
    }
    art_.deferMisses(false);
    if (art_.hasDeferred()) {
        // What the frame lacked is made all at once, then the frame is drawn with it.
        art_.rasteriseDeferred();
        stats = {};
        drawFrame(world, stats);
    }
    art_.endFrame();
    text_.endFrame();
    reportErrors(world);
    stats.drawMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return stats;
}

void Renderer::drawFrame(World& world, Stats& stats) {
    SDL_Point size = outputSize();
    View view = View::of(world, size.x, size.y);

    const Camera* cam = world.mainCamera();
    Color bg = cam ? cam->backgroundColor : Camera{}.backgroundColor;
    SDL_SetRenderDrawColor(renderer_, toByte(bg.r), toByte(bg.g), toByte(bg.b), 255);
    direct_ = false;
    if (canvas_) {
        // Straight onto the canvas only while the renderer draws 1:1 onto all of it.
        float sx = 0, sy = 0;
        SDL_RenderGetScale(renderer_, &sx, &sy);
        SDL_Rect port{};
        SDL_RenderGetViewport(renderer_, &port);
        direct_ = sx == 1 && sy == 1 && port.x == 0 && port.y == 0 && port.w == canvas_->w &&
                  port.h == canvas_->h && SDL_RenderIsClipEnabled(renderer_) == SDL_FALSE &&
                  !SDL_GetRenderTarget(renderer_);
    }
    if (direct_) {
        // The same fill SDL's clear makes, made band by band with the first copies onto
        // the canvas (blendPending), so each band is written once while in the cache.
        SDL_RenderFlush(renderer_);
        startCells();
        clearColour_ = SDL_MapRGBA(canvas_->format, toByte(bg.r), toByte(bg.g), toByte(bg.b), 255);
        clearOwed_ = true;
        queued_ = false;
    } else {
        SDL_RenderClear(renderer_);
        queued_ = true;
        cellsKnown_ = false; // SDL draws all of this frame
    }

    holding_ = direct_;
    buildDrawList(world, drawList_);
    for (const DrawItem& item : drawList_)
        drawSprite(*item.renderer, item.pose, view, stats);
    blendPending();
    batch_.flush();
    holding_ = false;
    findOverlays(world);
    stats.particles = particles_.draw(renderer_, art_, effects_, world.now(), view);
    touch(particles_.drawnArea());
    drawControls(stats);
    queued_ = true;
}

void Renderer::drawSprite(const SpriteRenderer& r, const Pose& pose, const View& view,
                          Stats& stats) {
    bool hasArt = !r.sprite.empty();
    std::optional<Vec2> artSize = hasArt ? art_.artSize(r.sprite) : std::nullopt;
    if (hasArt && !artSize && art_.waitsForParse(r.sprite)) return; // drawn once it is
    Vec2 size = r.size;
    Vec2 fallback = artSize.value_or(Vec2{1, 1});
    if (size.x <= 0) size.x = fallback.x;
    if (size.y <= 0) size.y = fallback.y;

    float w = size.x * std::fabs(pose.scale.x) * view.pixelsPerUnit;
    float h = size.y * std::fabs(pose.scale.y) * view.pixelsPerUnit;
    if (w < 0.25f || h < 0.25f || r.color.a <= 0) return;
    SDL_FPoint centre = view.toScreen(pose.position.xy());
    // Off screen whatever the rotation: skip before the texture is even looked up, so
    // art that is never seen is never rasterised.
    float reach = 0.5f * std::sqrt(w * w + h * h);
    if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > view.width ||
        centre.y - reach > view.height) {
        ++stats.culled;
        return;
    }

    bool flipH = r.flipX != (pose.scale.x < 0), flipV = r.flipY != (pose.scale.y < 0);
    // Counter-clockwise in the world (y up) is clockwise-negative for SDL (y down).
    float angle = -std::fmod(pose.rotation, 360.0f);
    bool upright = angle == 0 && !flipH && !flipV;

    if (angle == 0 && artSize && ArtCache::tiled(w, h)) {
        drawTiled(r, centre, w, h, flipH, flipV, view);
        ++stats.sprites;
        return;
    }

    if (!upright && artSize && art_.prefersTurnedArt()) {
        ArtTexture t = art_.turned(r.sprite, w, h, {angle, flipH, flipV});
        if (t.pending) return;
        if (t) {
            copy(t, placed(t, centre, w, h), r.color);
            ++stats.sprites;
            return;
        }
    }

    ArtTexture tex;
    Color tint = r.color;
    if (hasArt) {
        if (artSize) tex = art_.sprite(r.sprite, w, h);
        if (tex.pending) return;
        if (!tex) {
            tex = art_.shape(ShapeArt::Rect, w, h);
            tint = kMissingArt;
        }
    } else {
        tex = art_.shape(shapeArtOf(r.shape), w, h);
    }
    if (!tex) return;
    if (upright) {
        copy(tex, placed(tex, centre, w, h), tint);
    } else if (batching_) {
        const float rad = angle * kPi / 180.0f, cs = std::cos(rad), sn = std::sin(rad);
        const float half[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        SDL_FPoint corners[4];
        for (int i = 0; i < 4; ++i) {
            float x = half[i][0] * w, y = half[i][1] * h;
            corners[i] = {centre.x + x * cs - y * sn, centre.y + x * sn + y * cs};
        }
        batch_.add(tex, corners, sdlColor(tint), flipH, flipV);
    } else {
        beforeRendererDraw(turnedArea(centre, w, h));
        drawQuad(renderer_, tex.texture, centre, w, h, angle, flipH, flipV, tint);
    }
    ++stats.sprites;
}

void Renderer::drawTiled(const SpriteRenderer& r, SDL_FPoint centre, float w, float h, bool flipH,
                         bool flipV, const View& view) {
    const ArtCache::Picture picture = art_.tiledSize(r.sprite, w, h);
    if (picture.width <= 0) return;
    // Exact: whole pixels at the picture's own size, as placed() puts any exact texture.
    // On the move: the bucket's tiles stretched over the sprite.
    const float sx = picture.exact ? 1 : w / float(picture.width);
    const float sy = picture.exact ? 1 : h / float(picture.height);
    const float left =
        picture.exact ? std::round(centre.x - float(picture.width) / 2) : centre.x - w / 2;
    const float top =
        picture.exact ? std::round(centre.y - float(picture.height) / 2) : centre.y - h / 2;
    const float tw = ArtCache::kTileSide * sx, th = ArtCache::kTileSide * sy;
    const int columns = (picture.width + ArtCache::kTileSide - 1) / ArtCache::kTileSide;
    const int rows = (picture.height + ArtCache::kTileSide - 1) / ArtCache::kTileSide;
    // Only the tiles on screen.
    const int c0 = std::max(0, int(std::floor(-left / tw)));
    const int c1 = std::min(columns - 1, int(std::floor((view.width - left) / tw)));
    const int r0 = std::max(0, int(std::floor(-top / th)));
    const int r1 = std::min(rows - 1, int(std::floor((view.height - top) / th)));
    for (int row = r0; row <= r1; ++row)
        for (int column = c0; column <= c1; ++column) {
            ArtTexture t = art_.tile(r.sprite, picture, column, row, {0, flipH, flipV});
            if (!t) continue;
            copy(t,
                 {left + float(column) * tw, top + float(row) * th, float(t.width) * sx,
                  float(t.height) * sy},
                 r.color);
        }
}

void Renderer::drawImage(const ArtTexture& art, const SDL_FRect& rect, Color color, FillMethod fill,
                         float amount) {
    SDL_Texture* tex = art.texture;
    // An exact picture is placed on whole pixels at its own size, a pixel or so beyond.
    touch({rect.x - 1, rect.y - 1, rect.w + 2, rect.h + 2});
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (fill == FillMethod::None || amount >= 1) {
        setTint(tex, color);
        SDL_FRect dst = placed(art, {rect.x + rect.w / 2, rect.y + rect.h / 2}, rect.w, rect.h);
        SDL_RenderCopyF(renderer_, tex, &art.source, &dst);
        return;
    }
    if (amount <= 0) return;
    const int tw = art.source.w, th = art.source.h;
    if (fill == FillMethod::Horizontal) {
        // Filled from the left edge.
        SDL_Rect src{art.source.x, art.source.y, std::max(1, int(std::lround(tw * amount))), th};
        SDL_FRect dst{rect.x, rect.y, rect.w * float(src.w) / float(tw), rect.h};
        setTint(tex, color);
        SDL_RenderCopyF(renderer_, tex, &src, &dst);
        return;
    }
    // Radial: a wedge from 12 o'clock, clockwise, as a fan through the rectangle's edge.
    float hw = rect.w / 2, hh = rect.h / 2;
    SDL_FPoint c{rect.x + hw, rect.y + hh};
    float end = amount * 2 * kPi;
    float corner = std::atan2(hw, hh);
    std::vector<float> angles{0};
    for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (a < end) angles.push_back(a);
    angles.push_back(end);
    SDL_Color vc{toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};
    // The picture's place on its texture (an atlas page holds many).
    const float u0 = float(art.source.x) / float(art.textureWidth),
                us = float(art.source.w) / float(art.textureWidth);
    const float v0 = float(art.source.y) / float(art.textureHeight),
                vs = float(art.source.h) / float(art.textureHeight);
    auto vertex = [&](SDL_FPoint p) {
        // SDL refuses texture coordinates even a rounding error outside 0..1.
        return SDL_Vertex{p,
                          vc,
                          {u0 + us * std::clamp((p.x - rect.x) / rect.w, 0.0f, 1.0f),
                           v0 + vs * std::clamp((p.y - rect.y) / rect.h, 0.0f, 1.0f)}};
    };
    std::vector<SDL_Vertex> v{vertex(c)};
    for (float a : angles) {
        float dx = std::sin(a), dy = -std::cos(a);
        float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                           std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
        v.push_back(vertex({c.x + dx * t, c.y + dy * t}));
    }
    std::vector<int> indices;
    for (size_t i = 1; i + 1 < v.size(); ++i)
        indices.insert(indices.end(), {0, int(i), int(i + 1)});
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderGeometry(renderer_, tex, v.data(), int(v.size()), indices.data(),
                       int(indices.size()));
}

// A world of thousands of sprites has few of either, and they seldom change: the walk
// over every object is made again only when the world's layout has changed.
void Renderer::findOverlays(World& world) {
    if (world.layoutVersion() == overlaysVersion_) return;
    overlaysVersion_ = world.layoutVersion();
    effects_.clear();
    controls_.clear();
    for (SceneObject* o : world.objects()) {
        bool effect = false, control = false;
        for (const auto& c : o->components()) {
            effect = effect || dynamic_cast<const ParticleSystem*>(c.get());
            control = control || dynamic_cast<const UiRect*>(c.get());
        }
        if (effect) effects_.push_back(o);
        if (control) controls_.push_back(o);
    }
    // Controls draw in the order the over-control test hits them: a higher canvas order
    // over a lower one, and within one order the later object over the earlier.
    std::stable_sort(controls_.begin(), controls_.end(), [](SceneObject* a, SceneObject* b) {
        const UiRect* ra = a->get<UiRect>();
        const UiRect* rb = b->get<UiRect>();
        return ra->canvasOrder() < rb->canvasOrder();
    });
}

void Renderer::drawControls(Stats& stats) {
    SDL_Point size = outputSize();
    Vec2 resolution{float(size.x), float(size.y)};
    float scale = resolution.y / UiRect::kReferenceHeight;
    for (SceneObject* o : controls_) {
        if (!o->activeInHierarchy() || o->destroyed()) continue;
        const UiRect* ui = o->get<UiRect>();
        if (!ui || !ui->enabled()) continue;
        const Image* image = o->get<Image>();
        const Text* text = o->get<Text>();
        if (image && !image->enabled()) image = nullptr;
        if (text && !text->enabled()) text = nullptr;
        if (!image && !text) continue;

        UiRect::Rect r = ui->screenRect(resolution);
        // Scaled to nothing (a badge popped away): neither its picture nor its text shows.
        if (r.max.x <= r.min.x || r.max.y <= r.min.y) continue;
        SDL_FRect rect{r.min.x, resolution.y - r.max.y, r.max.x - r.min.x, r.max.y - r.min.y};
        // A button's look covers its own object and the controls inside it.
        const Button* button = nullptr;
        for (const SceneObject* p = o; p && !button; p = p->parent())
            if (const Button* b = p->get<Button>(); b && b->enabled() && p->get<UiRect>())
                button = b;
        float shrink = 1, shade = 1;
        bool grey = false;
        if (button) {
            grey = !button->interactable;
            if (button->pressed && button->interactable) {
                shrink = 0.94f;
                shade = 0.78f;
            }
        }
        if (shrink != 1) {
            UiRect::Rect br = button->object().get<UiRect>()->screenRect(resolution);
            SDL_FPoint bc{(br.min.x + br.max.x) / 2, resolution.y - (br.min.y + br.max.y) / 2};
            rect = {bc.x + (rect.x - bc.x) * shrink, bc.y + (rect.y - bc.y) * shrink,
                    rect.w * shrink, rect.h * shrink};
        }
        auto look = [&](Color c) {
            if (grey) return greyed(c);
            return Color{c.r * shade, c.g * shade, c.b * shade, c.a};
        };

        if (image && rect.w >= 0.5f && rect.h >= 0.5f) {
            Color color = look(image->color);
            ArtTexture tex;
            if (!image->sprite.empty() && art_.artSize(image->sprite))
                tex = art_.sprite(image->sprite, rect.w, rect.h);
            else if (!image->sprite.empty() && art_.waitsForParse(image->sprite))
                continue;              // drawn once its art is parsed
            if (tex.pending) continue; // drawn once its picture is made
            if (!image->sprite.empty() && !tex) color = kMissingArt;
            if (!tex)
                tex = art_.shape(image->sprite.empty() ? ShapeArt::RoundRect : ShapeArt::Rect,
                                 rect.w, rect.h);
            if (tex) drawImage(tex, rect, color, image->fillMethod, image->fillAmount);
            ++stats.controls;
        }
        if (text && !text->text.empty()) {
            int px = int(std::lround(text->fontSize * scale * shrink));
            TextCache::Line line = text_.text(text->text, px, std::max(0, int(rect.w)));
            if (line.texture) {
                setTint(line.texture, look(text->color));
                SDL_FRect dst{rect.x + (rect.w - line.width) / 2,
                              rect.y + (rect.h - line.height) / 2, float(line.width),
                              float(line.height)};
                SDL_RenderCopyF(renderer_, line.texture, nullptr, &dst);
                touch(dst);
                ++stats.controls;
            }
        }
    }
}

void Renderer::reportErrors(World& world) {
    auto report = [&](std::vector<std::string> errors) {
        for (std::string& e : errors) {
            if (!world.log().echo) std::cerr << "pawhouse: " << e << '\n';
            world.log().writeOnce("frontend:" + e, e);
        }
    };
    report(art_.takeErrors());
    report(text_.takeErrors());
}

} // namespace paw::app
