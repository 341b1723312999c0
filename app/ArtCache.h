// Textures of the game's art for one SDL renderer.
//
// Sprites are SVG files (<art dir>/<name>.svg, 100 SVG pixels to a world unit). Each is
// parsed once and rasterised at the size it appears on screen, so zooming or resizing
// the window rasterises again and stays crisp while a steady picture never rasterises.
//
// Two kinds of size are kept. A size that holds still gets a texture of exactly its
// whole-pixel size, drawn pixel for pixel (the fastest and sharpest draw, and the only
// fast one on the software renderer). A size on the move (a zoom, a window being
// resized, a sprite growing) is served from a coarser size bucket, at most about 9%
// larger, so an animation rasterises a few times rather than every frame; once the size
// has held for kSettleFrames frames, its exact texture is made. The first time an art is
// drawn it gets its exact texture at once. Plain shapes and particle art are drawn with
// cairo the same way. Textures nobody drew for kKeepFrames frames are let go.
//
// A software renderer turns and mirrors slowly, so for it a turned or mirrored sprite
// that holds still is rasterised already turned (in quarter-degree steps), into a
// texture of its bounding box that is again copied pixel for pixel.
#pragma once

#include "app/SdlPtr.h"
#include "app/SvgArt.h"
#include "core/Math.h"

#include <cstdint>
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
    int width = 0, height = 0;
    bool exact = false; // exactly the asked size rounded to whole pixels: draw it 1:1
    // The texture's own pixels (0xAARRGGBB, width x height, straight alpha) when the
    // cache keeps them (keepPixels), so a 1:1 copy can be blended straight onto a
    // software renderer's surface; else null.
    const uint32_t* pixels = nullptr;
    explicit operator bool() const { return texture != nullptr; }
};

class ArtCache {
  public:
    ArtCache(SDL_Renderer* renderer, std::string artDir);
    ~ArtCache();
    ArtCache(const ArtCache&) = delete;
    ArtCache& operator=(const ArtCache&) = delete;

    static constexpr float kSvgPixelsPerUnit = 100.0f;
    static constexpr int kMaxTextureSide = 4096;

    // The art's own size in world units, or nothing when it cannot be loaded.
    std::optional<Vec2> artSize(const std::string& name);
    // The sprite rasterised for drawing at about width x height screen pixels; empty when
    // the art is missing or broken (the error is queued once for takeErrors).
    ArtTexture sprite(const std::string& name, float width, float height);
    ArtTexture shape(ShapeArt kind, float width, float height);
    // The sprite turned and mirrored as one picture of its bounding box, to copy 1:1
    // centred on the sprite; empty while the turn or size is on the move (draw the
    // upright texture turned then).
    ArtTexture turned(const std::string& name, float width, float height, Turn turn);
    // Whether pictures should come turned from the cache (a software renderer).
    bool prefersTurnedArt() const { return software_; }
    // Whether textures made from now on keep a copy of their pixels (ArtTexture::pixels),
    // for a software renderer whose surface is blended onto directly.
    void keepPixels(bool keep) { keepPixels_ = keep && software_; }

    // Errors met since the last call, each art's only once.
    std::vector<std::string> takeErrors();
    // Ends a frame: textures not drawn for kKeepFrames frames are released.
    void endFrame();

    struct Stats {
        size_t textures = 0;
        uint64_t rasterisations = 0; // since the cache was made
    };
    Stats stats() const;

    // The bucket side for an on-screen length on the move: whole pixels while small, then
    // steps of about 9%, so a texture is never more than that larger than what it covers.
    static int bucket(float pixels);
    static constexpr int kKeepFrames = 120;
    static constexpr uint64_t kSettleFrames = 3;

  private:
    // What a texture shows: a size, and for turned pictures the turn (0 upright).
    struct Key {
        int width, height;
        int turn = 0;
        bool operator==(const Key&) const = default;
    };
    struct Texture {
        Key key;
        int width, height; // the texture's own size (a turned picture's box)
        TexturePtr texture;
        uint64_t lastUsed;
        std::vector<uint32_t> pixels; // a copy of what the texture holds, if kept
    };
    // A key asked for in consecutive frames since `since`.
    struct Request {
        Key key;
        uint64_t since, last;
    };
    struct Entry {
        std::unique_ptr<SvgArt> art; // null for shapes and for art that failed
        bool failed = false;
        std::vector<Texture> textures;
        std::vector<Request> requests;
    };
    Entry& entryFor(const std::string& name);
    ArtTexture textureOf(Entry& entry, const std::string& name, std::optional<ShapeArt> shape,
                         float width, float height);
    Texture* find(Entry& entry, Key key);
    Texture* rasterise(Entry& entry, const std::string& name, std::optional<ShapeArt> shape,
                       Key key, Turn turn = {});
    // Notes that the key was asked for this frame; true once it has held still.
    bool settled(Entry& entry, Key key);
    int side(float length) const;

    SDL_Renderer* renderer_;
    std::string artDir_;
    std::unordered_map<std::string, Entry> entries_;
    std::vector<std::string> errors_;
    // Pixels of textures dropped mid-frame, kept until the frame ends: ArtTexture::pixels
    // handed out this frame stay readable until endFrame.
    std::vector<std::vector<uint32_t>> retired_;
    uint64_t frame_ = 0;
    uint64_t rasterisations_ = 0;
    int maxSide_ = kMaxTextureSide;
    bool software_ = false;
    bool keepPixels_ = false;
};

} // namespace paw::app
