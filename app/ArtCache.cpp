// Texture cache: SVG and shape rasterisation, size buckets, tiles, the disk cache, deferred
// rasterisation on worker threads, and release of unused sizes.
#include "app/ArtCache.h"
#include "app/WorkerPool.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace paw::app {

namespace {

// Turns a request for art at a screen size into a texture, keeping one entry per art with its
// textures and recent size requests. A request looks for a finished texture, then chooses the
// exact size or a coarser bucket, and obtain() either makes the picture at once through produce()
// and upload() or queues a job. Worker threads parse and fill pixels, while SDL calls, errors and
// bookkeeping stay on the calling thread. The frame counter drives both settling and release, so
// endFrame() has to run once per frame, after the frame's drawing is done.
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
    // The radius is held to half the shorter side, so opposite corners cannot overlap. Cairo joins
    // the arcs with straight lines by itself.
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
    // The outline is 6% of the shorter side, held between 1 and 6 pixels: 3 for a side of 50, 6
    // for a side of 200. Insetting the path by half of it keeps the whole stroke on the surface.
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
        // The scale applies to the path alone: it is restored before the stroke, so the outline
        // keeps an even width on a flat ellipse. The lower limit of 1 avoids a zero scale, which
        // cairo treats as an error.
        cairo_scale(cr, std::max(w - line, 1.0) / 2, std::max(h - line, 1.0) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        break;
    case ShapeArt::Star: {
        outlined = false;
        // Ten points 36 degrees apart alternate between the outer and inner radius, starting at
        // the top. On a 100 x 100 picture point 0 is (50, 0) and point 5, an inner one, is (50,
        // 71).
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
            // Filling with preserve keeps the path for the stroke that follows; a plain fill would
            // clear it.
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

ArtCache::ArtCache(SDL_Renderer* renderer, std::string artDir, ArtDiskCache disk)
    : renderer_(renderer), artDir_(std::move(artDir)), disk_(std::move(disk)) {
    SDL_RendererInfo info;
    // If the query fails, the defaults stand: the built-in side limit, and a renderer treated as
    // not software, which therefore gets an atlas.
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        if (info.max_texture_width > 0) maxSide_ = std::min(maxSide_, info.max_texture_width);
        if (info.max_texture_height > 0) maxSide_ = std::min(maxSide_, info.max_texture_height);
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    // A software renderer copies each texture by itself anyway: pages would only cost it.
    if (!software_) atlas_.emplace(renderer_);
}

ArtCache::~ArtCache() = default;

int ArtCache::bucket(float pixels) {
    // Written as a negated test so that NaN also ends up at 1.
    if (!(pixels > 1)) return 1;
    if (pixels <= 32) return static_cast<int>(std::ceil(pixels));
    // 32 * 2^(k/8), the smallest step that covers the length.
    int k = static_cast<int>(std::ceil(8 * std::log2(pixels / 32) - 1e-4));
    // For 100 pixels, 8 * log2(100 / 32) is about 13.15, so k is 14 and the side is 32 * 2^1.75,
    // rounded up to 108.
    int side = static_cast<int>(std::ceil(32 * std::exp2(k / 8.0)));
    // The small tolerance taken off k may pick a step a hair too short; the length itself, rounded
    // up, is used then.
    return side < pixels ? static_cast<int>(std::ceil(pixels)) : side;
}

int ArtCache::side(float length) const {
    // The sign is dropped, and zero still gives one pixel, so a key made from this has a usable
    // size.
    return std::clamp(int(std::lround(std::fabs(length))), 1, maxSide_);
}

ArtCache::Entry& ArtCache::entryFor(const std::string& name) {
    // A sprite asks for its art's size and then its picture: the second ask is the last.
    if (last_ && last_->first == name) return last_->second;
    auto it = entries_.find(name);
    if (it != entries_.end()) {
        // Pointers to map elements survive a rehash, which last_, the jobs and parseJobs_ all rely
        // on. Erasing an entry would leave them dangling.
        last_ = &*it;
        return it->second;
    }
    // The entry is inserted before the file is read, so a failed read is remembered and neither
    // retried nor reported again.
    Entry& e = entries_[name];
    e.path = artDir_ + "/" + name + ".svg";
    std::string error;
    if (!SvgArt::readFile(e.path, e.bytes, error)) {
        e.failed = true;
        errors_.push_back(error);
        return e;
    }
    // The hash has to be set before loadSize, storeSize and diskKey use it to name what is on
    // disk.
    e.hash = ArtDiskCache::contentHash(e.bytes);
    // Known from an earlier run: librsvg waits until something is not on disk.
    if (auto size = disk_.loadSize(e.hash)) {
        e.width = size->first;
        e.height = size->second;
        // The size is known here but art is still null; produce() parses the file if a picture
        // turns out not to be on disk.
        return e;
    }
    if (defer_) {
        e.parsing = true;
        parseJobs_.push_back(&e);
        return e;
    }
    e.art = SvgArt::parse(e.path, e.bytes, error);
    ++parses_;
    takeParsed(e, error);
    return e;
}

// Runs on the calling thread even after a parallel parse, because it appends to the shared
// errors_. The parsing flag is cleared on failure too, or the art would look pending forever.
void ArtCache::takeParsed(Entry& e, const std::string& error) {
    e.parsing = false;
    if (!e.art) {
        e.failed = true;
        errors_.push_back(error);
        return;
    }
    e.width = e.art->width();
    e.height = e.art->height();
    disk_.storeSize(e.hash, e.width, e.height);
}

bool ArtCache::waitsForParse(const std::string& name) const {
    // Looks in the map directly: entryFor() would load an art that nobody has asked for yet.
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.parsing;
}

void ArtCache::parseDeferred(unsigned threads) {
    std::vector<std::string> errors(parseJobs_.size());
    // An entry is queued once, when it is created, so two workers do not share an entry or an
    // error string. The results are taken afterwards in the order the art was first seen.
    onThreads(parseJobs_.size(), threads, [&](size_t i) {
        Entry& e = *parseJobs_[i];
        e.art = SvgArt::parse(e.path, e.bytes, errors[i]);
        ++parses_;
    });
    for (size_t i = 0; i < parseJobs_.size(); ++i)
        takeParsed(*parseJobs_[i], errors[i]);
    parseJobs_.clear();
}

// Threads draw indices from a shared counter in rising order, so a slow item holds up just the
// thread that has it. The calling thread works too: with 3 items and 8 threads allowed, two are
// started. A count of zero starts none and returns.
void ArtCache::onThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    if (threads == 0) threads = WorkerPool::usableCores();
    threads = unsigned(std::min<size_t>(threads, count));
    std::atomic<size_t> next{0};
    auto drain = [&] {
        for (size_t i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(drain);
    drain();
    // The threads use this function's locals by reference, so they must be joined before it
    // returns; afterwards the caller can read what they wrote.
    for (std::thread& t : pool)
        t.join();
}

std::optional<Vec2> ArtCache::artSize(const std::string& name) {
    Entry& e = entryFor(name);
    // Nothing is returned for both broken and waiting art; waitsForParse() tells them apart.
    // Otherwise a width of 250 SVG pixels gives 2.5 units.
    if (e.failed || e.parsing) return std::nullopt;
    return Vec2{float(e.width / kSvgPixelsPerUnit), float(e.height / kSvgPixelsPerUnit)};
}

ArtTexture ArtCache::sprite(const std::string& name, float width, float height) {
    Entry& e = entryFor(name);
    if (e.failed) return {};
    if (e.parsing) return {.pending = true};
    return textureOf(e, name, width, height);
}

// Shapes share the entry map but bypass entryFor(), which would look for a file. The shape field
// is what makes produce() draw with cairo, so it is set before the first texture is asked for.
ArtTexture ArtCache::shape(ShapeArt kind, float width, float height) {
    const char* key = shapeKey(kind);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(key, Entry{}).first;
        it->second.shape = kind;
    }
    if (it->second.failed) return {};
    return textureOf(it->second, key, width, height);
}

ArtTexture ArtCache::turned(const std::string& name, float width, float height, Turn turn) {
    Entry& e = entryFor(name);
    if (e.failed) return {};
    if (e.parsing) return {.pending = true};
    float degrees = std::fmod(turn.degrees, 360.0f);
    if (degrees < 0) degrees += 360;
    // Snaps to quarter degrees in [0, 1440): -90 becomes 270 and then 1080, while 359.9 rounds to
    // 1440 and wraps to 0. The turn itself is set to the snapped angle, so every angle that shares
    // a key gives the same picture.
    int quarter = int(std::lround(degrees * 4)) % 1440;
    turn.degrees = quarter / 4.0f;
    // The two low bits hold the mirroring and the added 1 keeps 0 free for upright pictures: 270
    // degrees with flipH gives 1 + 1080 * 4 + 1 = 4322.
    Key key{side(width), side(height),
            1 + quarter * 4 + (turn.flipH ? 1 : 0) + (turn.flipV ? 2 : 0)};
    Texture* t = find(e, key);
    if (!t && noted(e, key)) return {.pending = true};
    // Made at once the first time the art shows, else once the turn has held still.
    if (!t && (e.fresh() || settled(e, key))) {
        t = obtain(e, name, key, turn);
        if (!t && defer_ && !e.failed) return {.pending = true};
    }
    // When neither case applies the result is empty but not pending, which tells the caller that
    // the turn is still moving.
    return result(t, t ? t->key : key);
}

ArtCache::Picture ArtCache::tiledSize(const std::string& name, float width, float height) {
    Entry& e = entryFor(name);
    if (e.failed || e.parsing) return {};
    // Not limited to maxSide_ as side() would do, since no single texture has to hold the whole
    // picture.
    const Key exact{std::max(1, int(std::lround(std::fabs(width)))),
                    std::max(1, int(std::lround(std::fabs(height))))};
    // One tile held at this size is enough to stay with it, so tiles that scroll into view later
    // match those already drawn without waiting to settle.
    bool held = std::any_of(e.textures.begin(), e.textures.end(), [&](const Texture& t) {
        return t.key.tile > 0 && t.key.width == exact.width && t.key.height == exact.height;
    });
    if (held || e.fresh() || settled(e, exact)) return {exact.width, exact.height, true};
    return {bucket(std::fabs(width)), bucket(std::fabs(height)), false};
}

ArtTexture ArtCache::tile(const std::string& name, Picture picture, int column, int row,
                          Turn mirror) {
    Entry& e = entryFor(name);
    if (e.failed || e.parsing || picture.width <= 0 || picture.height <= 0) return {};
    // A picture 1300 pixels wide has 3 columns, the last one 1300 - 1024 = 276 pixels wide.
    const int columns = (picture.width + kTileSide - 1) / kTileSide;
    const int rows = (picture.height + kTileSide - 1) / kTileSide;
    if (column < 0 || row < 0 || column >= columns || row >= rows) return {};
    mirror.degrees = 0;
    // The turn is coded as in turned() with an angle of 0. The tile number starts at 1 because 0
    // means the whole picture: with 3 columns, column 2 of row 1 is 6.
    const Key key{picture.width, picture.height,
                  mirror.none() ? 0 : 1 + (mirror.flipH ? 1 : 0) + (mirror.flipV ? 2 : 0),
                  1 + row * columns + column};
    const SDL_Rect part{column * kTileSide, row * kTileSide,
                        std::min(kTileSide, picture.width - column * kTileSide),
                        std::min(kTileSide, picture.height - row * kTileSide)};
    Texture* t = find(e, key);
    if (!t) t = obtain(e, name, key, mirror, part);
    ArtTexture a = result(t, key);
    // The tile matches its own key even when it belongs to a bucket size, so result() alone would
    // call it exact; the picture decides instead.
    a.exact = a && picture.exact;
    a.pending = !t && defer_ && !e.failed;
    return a;
}

ArtCache::Texture* ArtCache::find(Entry& e, Key key) {
    for (Texture& t : e.textures)
        if (t.key == key) {
            // A lookup counts as a draw: this mark is what keeps the texture through endFrame().
            t.lastUsed = frame_;
            return &t;
        }
    return nullptr;
}

// Asked for in frames 10, 11, 12 and 13, a key has settled at 13, as 13 - 10 reaches
// kSettleFrames. Several requests in one frame count once, and the first request for a key is
// never settled.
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

ArtTexture ArtCache::result(const Texture* t, const Key& exact) const {
    if (!t) return {};
    ArtTexture a;
    if (t->texture) {
        a.texture = t->texture.get();
        a.source = {0, 0, t->width, t->height};
        a.textureWidth = t->width;
        a.textureHeight = t->height;
    } else {
        // A slot can come from atlas_->add() alone, so atlas_ is set whenever a texture without
        // its own SDL texture gets here.
        a.texture = atlas_->texture(t->slot);
        a.source = t->slot.rect;
        a.textureWidth = a.textureHeight = ArtAtlas::kPageSide;
    }
    a.width = t->width;
    a.height = t->height;
    a.exact = t->key == exact;
    a.pixels = t->pixels.empty() ? nullptr : t->pixels.data();
    a.pixelsId = t->pixelsId;
    return a;
}

ArtTexture ArtCache::textureOf(Entry& e, const std::string& name, float width, float height) {
    const Key exact{side(width), side(height)};
    // Larger than a texture may be: whatever is made is drawn stretched, never 1:1.
    const bool fits =
        std::lround(std::fabs(width)) <= maxSide_ && std::lround(std::fabs(height)) <= maxSide_;
    auto done = [&](const Texture* t) {
        ArtTexture a = result(t, exact);
        // With a limit of 4096, a width of 5000 is cut to 4096 and its texture matches the key,
        // yet it must be drawn stretched, so exact is taken back.
        a.exact = a.exact && fits;
        a.pending = !t && defer_ && !e.failed;
        return a;
    };
    if (Texture* t = find(e, exact)) return done(t);
    // Must come before the size is chosen: the first job ends fresh(), so a second sprite of the
    // same size in this frame would otherwise fall through to a bucket and note a needless second
    // picture.
    if (noted(e, exact)) return done(nullptr); // on its way, as for the sprite before
    // A new art, or a size that has held still: its own exact texture.
    if (e.fresh() || settled(e, exact)) return done(obtain(e, name, exact));
    // A size on the move: the bucket that covers it.
    const Key moving{std::min(bucket(std::fabs(width)), maxSide_),
                     std::min(bucket(std::fabs(height)), maxSide_)};
    if (Texture* t = find(e, moving)) return done(t);
    return done(obtain(e, name, moving));
}

bool ArtCache::noted(const Entry& e, const Key& key) const {
    // The count on the entry spares a scan of all jobs for art that has none waiting.
    return e.noted > 0 && std::any_of(jobs_.begin(), jobs_.end(),
                                      [&](const Job& j) { return j.entry == &e && j.key == key; });
}

ArtCache::Texture* ArtCache::obtain(Entry& e, const std::string& name, Key key, Turn turn,
                                    SDL_Rect part) {
    // A null return while deferring means the picture is queued; callers report that as pending. A
    // key already queued is not added twice.
    if (defer_) {
        if (!noted(e, key)) {
            jobs_.push_back({&e, name, key, turn, part, {}, {}, false});
            ++e.noted;
        }
        return nullptr;
    }
    Job job{&e, name, key, turn, part, {}, {}, false};
    produce(job, e.art);
    return upload(job);
}

std::string ArtCache::diskKey(const Entry& e, const Key& key) const {
    char buffer[96];
    // Named by the hash and not by the art's name, so an edited file does not pick up pictures of
    // its old contents. The text is at most 66 characters, which the buffer holds.
    std::snprintf(buffer, sizeof buffer, "%016llx-%dx%d-t%d-p%d",
                  static_cast<unsigned long long>(e.hash), key.width, key.height, key.turn,
                  key.tile);
    return buffer;
}

// Runs on worker threads during rasteriseDeferred(), so it writes to the job and to the art it was
// given, and leaves the entry's other fields and the renderer alone.
void ArtCache::produce(Job& job, std::unique_ptr<SvgArt>& art) const {
    Entry& e = *job.entry;
    const Key& key = job.key;
    if (e.shape) {
        drawShape(*e.shape, key.width, key.height, job.pixels);
        return;
    }
    // The size the picture must have; anything else on disk is not this picture.
    int w = key.width, h = key.height;
    if (key.tile > 0) {
        w = job.part.w;
        h = job.part.h;
    } else if (!job.turn.none()) {
        Turn::box(key.width, key.height, job.turn.degrees, w, h);
    }
    // An empty name stands for a disabled disk cache and skips both the read here and the store at
    // the end.
    const std::string name = disk_.enabled() ? diskKey(e, key) : "";
    if (!name.empty())
        if (auto p = disk_.loadPixels(name); p && p->width == w && p->height == h) {
            job.pixels = std::move(*p);
            job.fromDisk = true;
            return;
        }
    // Parsing waits until the disk has missed. The parsed art stays with the caller, so later jobs
    // of the same run reuse it; a parse error travels in the job to upload().
    if (!art) {
        art = SvgArt::parse(e.path, e.bytes, job.error);
        ++parses_;
        if (!art) return;
    }
    job.error = key.tile > 0 ? art->rasterisePart(key.width, key.height, job.part.x, job.part.y, w,
                                                  h, job.pixels, job.turn)
                             : art->rasterise(key.width, key.height, job.pixels, job.turn);
    if (job.error.empty() && !name.empty()) disk_.storePixels(name, job.pixels);
}

ArtCache::Texture* ArtCache::upload(Job& job) {
    Entry& e = *job.entry;
    if (e.failed) return nullptr; // another picture of this art failed first
    if (!job.error.empty()) {
        // Broken art stays broken: report it once and draw the stand-in from now on.
        e.failed = true;
        // Clearing the list alone would leave atlas slots taken and ownBytes_ too high, and would
        // free pixels that were handed out this frame.
        for (Texture& t : e.textures)
            release(t);
        e.textures.clear();
        errors_.push_back(job.error);
        return nullptr;
    }
    ++rasterisations_;
    if (job.fromDisk) ++diskHits_;
    Pixels& pixels = job.pixels;
    const int w = pixels.width, h = pixels.height;
    Texture t{job.key, w, h, nullptr, {}, frame_, {}, 0};
    // The atlas gives an empty slot for pictures over its size limit, and those get a texture of
    // their own below, as shapes do.
    if (atlas_ && !e.shape) t.slot = atlas_->add(pixels);
    if (!t.slot) {
        t.texture.reset(
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h));
        if (!t.texture) {
            errors_.push_back("cannot make a " + std::to_string(w) + "x" + std::to_string(h) +
                              " texture for " + job.name + ": " + SDL_GetError());
            e.failed = true; // once is enough to know; do not retry every frame
            return nullptr;
        }
        SDL_UpdateTexture(t.texture.get(), nullptr, pixels.argb.data(), w * 4);
        SDL_SetTextureBlendMode(t.texture.get(), SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture.get(), SDL_ScaleModeLinear);
        ownBytes_ += size_t(w) * h * 4;
    }
    if (keepPixels_) {
        // Moved last, since both the atlas copy and SDL_UpdateTexture read from this buffer.
        t.pixels = std::move(pixels.argb);
        t.pixelsId = ++lastPixelsId_;
    }
    e.textures.push_back(std::move(t));
    // The pointer holds until the entry's list next changes, so callers turn it into an ArtTexture
    // right away.
    return &e.textures.back();
}

// Gives back what the texture holds but leaves the emptied element in its list, for the caller to
// erase.
void ArtCache::release(Texture& t) {
    if (t.slot) {
        atlas_->remove(t.slot);
        t.slot = {};
    } else if (t.texture) {
        ownBytes_ -= size_t(t.width) * t.height * 4;
    }
    t.texture.reset();
    // Moving the vector keeps its buffer where it is, so pointers handed out earlier in the frame
    // still read the same pixels.
    if (!t.pixels.empty()) retired_.push_back(std::move(t.pixels));
}

void ArtCache::rasteriseDeferred(unsigned threads) {
    if (!parseJobs_.empty()) parseDeferred(threads);
    if (jobs_.empty()) return;
    std::vector<Group> groups = groupJobs();
    // Groups cover separate ranges of jobs_, and the list does not change size while the threads
    // run, so workers write to different jobs.
    onThreads(groups.size(), threads, [&](size_t g) {
        // A parsed SVG is not to be shared between threads: the first group of an art
        // draws with the art's own, any other with a copy parsed for it.
        std::unique_ptr<SvgArt> copy;
        std::unique_ptr<SvgArt>& art = groups[g].first ? jobs_[groups[g].begin].entry->art : copy;
        for (size_t i = groups[g].begin; i < groups[g].end; ++i)
            produce(jobs_[i], art);
    });
    // Textures are SDL's, made on this thread only.
    for (Job& job : jobs_) {
        upload(job);
        // With the pictures made, the count goes back to zero, so fresh() depends on the textures
        // alone again.
        job.entry->noted = 0;
    }
    jobs_.clear();
}

// Jobs of one art, in runs of about kGroupPixels, so a large picture's tiles are made on
// several threads; the largest runs start first, so the slowest picture does not start
// last.
std::vector<ArtCache::Group> ArtCache::groupJobs() {
    // Brings the jobs of one art side by side, keeping their order of request. std::less is used
    // because a plain < on unrelated pointers has no guaranteed order.
    std::stable_sort(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) {
        return std::less<const Entry*>()(a.entry, b.entry);
    });
    auto pixels = [](const Job& j) {
        return j.key.tile > 0 ? size_t(j.part.w) * size_t(j.part.h)
                              : size_t(j.key.width) * size_t(j.key.height);
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < jobs_.size(); ++i) {
        const bool sameArt = i > 0 && jobs_[i].entry == jobs_[i - 1].entry;
        // The size is checked before adding, so a run may pass the limit: of three 200 x 200
        // pictures, the first two share a run of 80000 pixels and the third starts another, which
        // needs its own parsed copy.
        if (sameArt && groups.back().pixels < kGroupPixels) {
            groups.back().end = i + 1;
            groups.back().pixels += pixels(jobs_[i]);
        } else {
            groups.push_back({i, i + 1, pixels(jobs_[i]), !sameArt});
        }
    }
    // Groups refer to jobs by index, so they can be reordered freely, but jobs_ must keep its
    // order from here on.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group& a, const Group& b) { return a.pixels > b.pixels; });
    return groups;
}

std::vector<std::string> ArtCache::takeErrors() {
    return std::exchange(errors_, {});
}

void ArtCache::endFrame() {
    // Pixel pointers handed out during the frame become invalid here.
    retired_.clear();
    ++frame_;
    if (frame_ % 30 == 0) { // a sweep now and then is plenty
        for (auto& [name, e] : entries_) {
            std::erase_if(e.textures, [&](Texture& t) {
                // With a sweep every 30 frames, a texture last used in frame 10 passes the limit
                // at 131 and goes at 150.
                if (frame_ - t.lastUsed <= kKeepFrames) return false;
                release(t);
                return true;
            });
            // A request from the frame just ended has last + 1 equal to frame_ and stays, so its
            // count towards settling goes on.
            std::erase_if(e.requests, [&](const Request& r) { return r.last + 1 < frame_; });
        }
    }
    // Worked out afresh after each release, because a picture on an atlas page frees memory only
    // when it is the last one there.
    auto bytes = [&] { return ownBytes_ + (atlas_ ? atlas_->bytes() : 0); };
    if (bytes() <= kBudgetBytes) return;
    // Over budget: textures not drawn in the frame just ended go, least recently drawn
    // first, until the rest fits.
    std::vector<std::pair<uint64_t, Texture*>> idle;
    for (auto& [name, e] : entries_)
        for (Texture& t : e.textures)
            if (t.lastUsed + 1 < frame_) idle.emplace_back(t.lastUsed, &t);
    std::sort(idle.begin(), idle.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The loop may run out of idle textures while still over budget; those drawn in the last frame
    // are kept regardless.
    for (auto& [last, t] : idle) {
        if (bytes() <= kBudgetBytes) break;
        release(*t);
    }
    // Erased after the loop, since erasing shifts the elements that the pointers in idle refer to.
    for (auto& [name, e] : entries_)
        std::erase_if(e.textures, [](const Texture& t) { return !t.texture && !t.slot; });
    // The releases above may have retired more pixels, and the frame that could read them is over.
    retired_.clear();
}

ArtCache::Stats ArtCache::stats() const {
    Stats s;
    for (auto& [name, e] : entries_)
        s.textures += e.textures.size();
    // Atlas pages count at their full size, however few pictures they hold.
    s.bytes = ownBytes_ + (atlas_ ? atlas_->bytes() : 0);
    s.rasterisations = rasterisations_;
    s.diskHits = diskHits_;
    s.parses = parses_;
    return s;
}

} // namespace paw::app
