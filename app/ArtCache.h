// Textures of the game's art for one SDL renderer.
//
// Sprites are SVG files (<art dir>/<name>.svg, 100 SVG pixels to a world unit). Each is
// rasterised at the size it appears on screen, so zooming or resizing the window
// rasterises again and stays crisp while a steady picture never rasterises.
//
// Two kinds of size are kept. A size that holds still gets a texture of exactly its
// whole-pixel size, drawn pixel for pixel (the fastest and sharpest draw, and the only
// fast one on the software renderer). A size on the move (a zoom, a window being
// resized, a sprite growing) is served from a coarser size bucket, at most about 9%
// larger, so an animation rasterises a few times rather than every frame; once the size
// has held for kSettleFrames frames, its exact texture is made. The first time an art is
// drawn it gets its exact texture at once. Plain shapes and particle art are drawn with
// cairo the same way.
//
// Memory: a picture larger than kTileSide on a side (a background many screens wide) is
// kept in kTileSide square tiles, and only the tiles on screen are ever rasterised.
// Textures nobody drew for kKeepFrames frames are let go, and when the textures outgrow
// kBudgetBytes the ones not drawn this frame go first, least recently drawn first. On a
// GPU renderer small pictures share atlas pages (ArtAtlas), so a frame of many sprites
// draws from a few textures.
//
// Speed at start: with an ArtDiskCache, pixels rasterised once are read back from disk on
// the next start, and librsvg is not even loaded for art whose file has not changed.
// With deferMisses on, art seen for the first time is not parsed at once but noted, and
// parseDeferred parses all of it together on worker threads; pictures a frame is missing
// are only noted too, and rasteriseDeferred then makes them all at once on worker
// threads, the largest first, an art's pictures in runs of about kGroupPixels (each run
// drawing with an SVG parsed for its thread alone, librsvg handles not being shared), so
// the first frame costs about its slowest picture rather than the sum of them.
//
// A software renderer turns and mirrors slowly, so for it a turned or mirrored sprite
// that holds still is rasterised already turned (in quarter-degree steps), into a
// texture of its bounding box that is again copied pixel for pixel.
#pragma once

#include "app/ArtAtlas.h"
#include "app/ArtDiskCache.h"
#include "app/SdlPtr.h"
#include "app/SvgArt.h"
#include "core/Math.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace paw::app {

// Art drawn in code rather than loaded: white (or grey outlined) so a colour tint gives
// its final colour.
enum class ShapeArt { Rect, RoundRect, Ellipse, Star, Puff, Confetti };

struct ArtTexture {
    SDL_Texture* texture = nullptr;
    SDL_Rect source{};                       // where the picture is on the texture (an atlas page
                                             // holds many); the whole texture otherwise
    int textureWidth = 0, textureHeight = 0; // the texture's own size
    int width = 0, height = 0;               // the picture's size, source.w x source.h
    bool exact = false; // exactly the asked size rounded to whole pixels: draw it 1:1
    // The picture's own pixels (0xAARRGGBB, width x height, straight alpha) when the
    // cache keeps them (keepPixels), so a 1:1 copy can be blended straight onto a
    // software renderer's surface; else null.
    const uint32_t* pixels = nullptr;
    // Names those pixels: never the same for two pictures of one cache, even when a new
    // picture's pixels take the memory of one let go.
    uint64_t pixelsId = 0;
    // Empty because it waits for ArtCache::rasteriseDeferred, not because it is broken.
    bool pending = false;
    explicit operator bool() const { return texture != nullptr; }
};

class ArtCache {
  public:
    ArtCache(SDL_Renderer* renderer, std::string artDir, ArtDiskCache disk = {});
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    static constexpr float kSvgPixelsPerUnit = 100.0f;
    static constexpr int kMaxTextureSide = 4096;
    static constexpr int kTileSide = 512;
    static constexpr size_t kBudgetBytes = size_t(48) << 20;

    // The art's own size in world units, or nothing when it cannot be loaded.
    std::optional<Vec2> artSize(const std::string& name);
    // The sprite rasterised for drawing at about width x height screen pixels; empty when
    // the art is missing or broken (the error is queued once for takeErrors), or while it
    // waits for rasteriseDeferred.
    ArtTexture sprite(const std::string& name, float width, float height);
    ArtTexture shape(ShapeArt kind, float width, float height);
    // The sprite turned and mirrored as one picture of its bounding box, to copy 1:1
    // centred on the sprite; empty while the turn or size is on the move (draw the
    // upright texture turned then).
    ArtTexture turned(const std::string& name, float width, float height, Turn turn);

    // Whether a sprite drawn at about width x height pixels comes in tiles.
    static bool tiled(float width, float height) {
        return width > 2 * kTileSide || height > 2 * kTileSide;
    }
    // The whole-pixel size a tiled sprite is drawn from at about width x height pixels:
    // exact (draw its tiles 1:1) or a size bucket on the move (draw them scaled).
    struct Picture {
        int width = 0, height = 0;
        bool exact = false;
    };
    Picture tiledSize(const std::string& name, float width, float height);
    // Tile (column, row) of the sprite at that size, mirrored as asked; tile c, r holds
    // the picture's pixels from (c, r) * kTileSide. Empty as sprite() is.
    ArtTexture tile(const std::string& name, Picture picture, int column, int row, Turn mirror);

    // Whether pictures should come turned from the cache (a software renderer).
    bool prefersTurnedArt() const { return software_; }
    // Whether textures made from now on keep a copy of their pixels (ArtTexture::pixels),
    // for a software renderer whose surface is blended onto directly.
    void keepPixels(bool keep) { keepPixels_ = keep && software_; }

    // While on, missing pictures are noted instead of made (see the top of this file).
    void deferMisses(bool defer) { defer_ = defer; }
    bool hasDeferred() const { return !jobs_.empty() || !parseJobs_.empty(); }
    // Whether art first seen while misses were deferred waits for parseDeferred: its size
    // is not known yet (artSize gives nothing), and it is not missing.
    bool waitsForParse(const std::string& name) const;
    bool hasDeferredParses() const { return !parseJobs_.empty(); }
    // Parses every art that waits for it, on up to `threads` threads (0: as many as the
    // machine has).
    void parseDeferred(unsigned threads = 0);
    // Parses what waits, then makes every noted picture, on up to `threads` threads.
    void rasteriseDeferred(unsigned threads = 0);

    // Errors met since the last call, each art's only once.
    std::vector<std::string> takeErrors();
    // Ends a frame: textures not drawn for kKeepFrames frames are released, and then the
    // least recently drawn while over budget.
    void endFrame();

    struct Stats {
        size_t textures = 0;
        size_t bytes = 0;            // texture memory, atlas pages included
        uint64_t rasterisations = 0; // since the cache was made, read from disk or drawn
        uint64_t diskHits = 0;       // of those, read back from the disk cache
        uint64_t parses = 0;         // SVG files parsed by librsvg
    };
    Stats stats() const;

    // The bucket side for an on-screen length on the move: whole pixels while small, then
    // steps of about 9%, so a texture is never more than that larger than what it covers.
    static int bucket(float pixels);
    static constexpr int kKeepFrames = 120;
    static constexpr uint64_t kSettleFrames = 3;

  private:
    // What a texture shows: a size, for turned pictures the turn (0 upright), for tiles
    // which one (0 the whole picture).
    struct Key {
        int width, height;
        int turn = 0;
        int tile = 0;
        bool operator==(const Key&) const = default;
    };
    struct Texture {
        Key key;
        int width, height;  // the picture's own size (a turned picture's box)
        TexturePtr texture; // null when the picture is on an atlas page
        ArtAtlas::Slot slot;
        uint64_t lastUsed;
        std::vector<uint32_t> pixels; // a copy of what the texture holds, if kept
        uint64_t pixelsId = 0;        // ArtTexture::pixelsId
    };
    // A key asked for in consecutive frames since `since`.
    struct Request {
        Key key;
        uint64_t since, last;
    };
    struct Entry {
        std::string path;
        uint64_t hash = 0;            // of the file, naming its disk cache entries
        double width = 0, height = 0; // SVG pixels
        std::string bytes;            // the file, parsed again for each thread that draws it
        std::unique_ptr<SvgArt> art;  // parsed when something must be rasterised
        std::optional<ShapeArt> shape;
        bool failed = false;
        bool parsing = false; // waits for parseDeferred
        int noted = 0;        // jobs waiting for rasteriseDeferred
        std::vector<Texture> textures;
        std::vector<Request> requests;
        // Nothing of it made or noted yet: the first time it shows, which gets its exact
        // picture at once.
        bool fresh() const { return textures.empty() && noted == 0; }
    };
    // A picture to make: what it is, and then its pixels or what went wrong.
    struct Job {
        Entry* entry;
        std::string name;
        Key key;
        Turn turn;
        SDL_Rect part{}; // for a tile: its place in the picture
        Pixels pixels;
        std::string error;
        bool fromDisk = false;
    };

    Entry& entryFor(const std::string& name);
    ArtTexture textureOf(Entry& entry, const std::string& name, float width, float height);
    ArtTexture result(const Texture* t, const Key& exact) const;
    Texture* find(Entry& entry, Key key);
    // Whether a job for the key waits for rasteriseDeferred.
    bool noted(const Entry& entry, const Key& key) const;
    // The texture for a key: made now, or noted for later while misses are deferred.
    Texture* obtain(Entry& entry, const std::string& name, Key key, Turn turn = {},
                    SDL_Rect part = {});
    // Jobs of one art that are made one after the other on one thread; `first` draws with
    // the art's own parsed SVG.
    struct Group {
        size_t begin, end;
        size_t pixels;
        bool first;
    };
    static constexpr size_t kGroupPixels = 64 * 1024;
    std::vector<Group> groupJobs();
    // Calls work(i) for every i in [0, count) on up to `threads` threads (0: one a core).
    static void onThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work);
    // Takes the result of parsing an entry: its size, or its error.
    void takeParsed(Entry& entry, const std::string& error);
    // Makes a job's pixels: from the disk cache, else by rasterising with `art`, parsed
    // first if it is empty (safe on any thread that no other job drawing with the same
    // `art` runs on).
    void produce(Job& job, std::unique_ptr<SvgArt>& art) const;
    Texture* upload(Job& job);
    void release(Texture& t);
    // Notes that the key was asked for this frame; true once it has held still.
    bool settled(Entry& entry, Key key);
    int side(float length) const;
    std::string diskKey(const Entry& e, const Key& key) const;

    SDL_Renderer* renderer_;
    std::string artDir_;
    ArtDiskCache disk_;
    std::optional<ArtAtlas> atlas_;                       // GPU renderers only
    std::unordered_map<std::string, Entry> entries_;      // never erased: entries stay put
    std::pair<const std::string, Entry>* last_ = nullptr; // the entry entryFor found last
    std::vector<Job> jobs_;
    std::vector<Entry*> parseJobs_; // art waiting for parseDeferred
    std::vector<std::string> errors_;
    // Pixels of textures dropped mid-frame, kept until the frame ends: ArtTexture::pixels
    // handed out this frame stay readable until endFrame.
    std::vector<std::vector<uint32_t>> retired_;
    uint64_t frame_ = 0;
    uint64_t rasterisations_ = 0, diskHits_ = 0;
    mutable std::atomic<uint64_t> parses_{0}; // counted on worker threads too
    size_t ownBytes_ = 0;                     // textures of their own, atlas pages aside
    int maxSide_ = kMaxTextureSide;
    bool software_ = false;
    bool keepPixels_ = false;
    bool defer_ = false;
    uint64_t lastPixelsId_ = 0;
};

} // namespace paw::app
