// Draws a world's frame onto an SDL renderer: the sprites of the draw list through the
// main camera, then the particle effects, then the on-screen controls. The window and
// the headless screenshot both draw through this class, so their pictures match.
//
// A frame whose art is not all rasterised yet (the first frame, a new scene, a zoom) is
// drawn twice: the first pass only notes the missing pictures, which are then made on
// every core at once, and the second draws the frame with all of them. On a GPU renderer
// sprites are gathered into SpriteBatch runs; on a software renderer steady sprites are
// blended straight onto its surface (setCanvas).
#pragma once

#include "app/ArtCache.h"
#include "app/ParticleDrawer.h"
#include "app/SpriteBatch.h"
#include "app/TextCache.h"
#include "app/View.h"
#include "app/WorkerPool.h"
#include "core/World.h"

#include <optional>
#include <string>

namespace paw::app {

class Renderer {
  public:
    // artDir holds the SVG sprites (<content>/art); disk keeps their pixels between runs.
    Renderer(SDL_Renderer* renderer, std::string artDir, ArtDiskCache disk = {});

    struct Stats {
        size_t sprites = 0; // drawn this frame
        size_t culled = 0;  // off screen, skipped
        size_t particles = 0;
        size_t controls = 0;
        double drawMs = 0;
    };
    // Clears to the camera's background and draws the whole frame (does not present).
    // Art and font problems go to the world's log and stderr, once each.
    Stats draw(World& world);

    // The picture of a sprite renderer in isolation at a pose (used by draw).
    void drawSprite(const SpriteRenderer& sprite, const Pose& pose, const View& view, Stats& stats);

    // The surface a software renderer draws on (null for any other renderer): untinted
    // 1:1 copies are then blended straight onto it, with the same arithmetic as SDL's own
    // software blending but without its per-call and per-pixel costs. 32-bit ARGB or
    // XRGB (a window's surface) only; any other surface is not drawn on directly.
    void setCanvas(SDL_Surface* surface);
    // Notes that something other than this renderer drew on the canvas over `area`
    // (pixels) since the last frame (the window's frame overlay): the next frame draws
    // that part afresh. The canvas keeps what the last frame drew of the sprites, and
    // each part of it where the same would be drawn again is left as it is.
    void canvasDrawnOver(const SDL_FRect& area) { touch(area); }
    // The next frame draws the whole canvas afresh (the window's surface may have been
    // made again: a resize, full screen).
    void forgetCanvas();

    ArtCache& art() { return art_; }
    TextCache& text() { return text_; }
    SDL_Renderer* sdl() const { return renderer_; }
    // The size the renderer draws at, in pixels.
    SDL_Point outputSize() const;

    // Greys and dims a colour, the look of a control that cannot be pressed.
    static Color greyed(Color c);
    // Draws a texture turned (degrees clockwise on screen) and mirrored onto a w x h
    // rectangle about a centre, tinted.
    static void drawQuad(SDL_Renderer* renderer, SDL_Texture* texture, SDL_FPoint centre, float w,
                         float h, float angle, bool flipH, bool flipV, Color tint);

  private:
    void drawFrame(World& world, Stats& stats);
    // A picture too large for one texture, drawn from the tiles on screen.
    void drawTiled(const SpriteRenderer& sprite, SDL_FPoint centre, float w, float h, bool flipH,
                   bool flipV, const View& view);
    // Lists the objects with particle systems and with controls, in object order.
    void findOverlays(World& world);
    void drawControls(Stats& stats);
    void drawImage(const ArtTexture& texture, const SDL_FRect& rect, Color color, FillMethod fill,
                   float amount);
    // Where a texture goes for a w x h rectangle about a centre: an exact texture snaps
    // to whole pixels at its own size.
    static SDL_FRect placed(const ArtTexture& texture, SDL_FPoint centre, float w, float h);
    void reportErrors(World& world);
    // Draws a 1:1 copy of a texture at whole-pixel dst, tinted; straight onto the canvas
    // when it can, else through the SDL renderer.
    void copy(const ArtTexture& texture, const SDL_FRect& dst, Color tint);
    // Blends the copies held back for the canvas (and the clear, if owed), in order.
    void blendPending();
    // Lists the held-back copies by the bands they reach.
    void sortIntoBands();
    // The clear owed and every held-back copy, in order, on the rows of one band.
    void blendBand(int band);
    // Holds back nothing for the canvas, so the SDL renderer may draw next (over area,
    // in pixels, which the next frame then draws afresh).
    void beforeRendererDraw(const SDL_FRect& area) {
        blendPending();
        batch_.flush();
        queued_ = true;
        touch(area);
    }
    // The cells of the canvas. A frame's first batch (the clear and the copies held back
    // with it) leaves alone each cell that sees the same copies in the same order as the
    // last first batch drew there, unless something drew on it since.
    void startCells();
    // Marks the cells to draw (cellDirty_); returns their pixels.
    size_t findChangedCells();
    // Marks the cells reached by a copy that is in only one of the last first batch and
    // this one.
    void markUnmatchedCopies();
    // Marks the cells under an area (pixels) as drawn on since the last first batch.
    void touch(const SDL_FRect& area);
    void touch(int x0, int y0, int x1, int y1) { mark(cellTouched_, x0, y0, x1, y1); }
    // Sets the cells of `cells` under [x0, x1) x [y0, y1) (pixels).
    void mark(std::vector<uint8_t>& cells, int x0, int y0, int x1, int y1) const;
    // Blends what reaches the band's columns [x0, x1), cleared first if the clear is owed.
    void blendRun(int band, int x0, int x1);
    // Blends what reaches the band's columns [x0, x1) onto `run`, the band's top row at
    // x0 (`pitch` pixels a row).
    void blendOnto(int band, int x0, int x1, uint32_t* run, int pitch);

    SDL_Renderer* renderer_;
    ArtCache art_;
    TextCache text_;
    ParticleDrawer particles_;
    std::vector<SceneObject*> effects_, controls_; // found by findOverlays
    std::vector<DrawItem> drawList_;
    uint64_t overlaysVersion_ = 0; // the world layout they were found in
    SpriteBatch batch_;
    bool batching_ = false; // a GPU renderer: sprites go through batch_
    SDL_Surface* canvas_ = nullptr;
    bool direct_ = false; // this frame, copies may go straight onto canvas_
    bool queued_ = true;  // the SDL renderer may hold drawing not yet on the canvas
    // Copies onto the canvas held back while the sprites are drawn, so that they can be
    // applied band by band (blendPending).
    struct Blend {
        const uint32_t* src;
        int srcPitch;
        int x, y; // where on the canvas
        int width, height;
        uint64_t hash; // of the picture, the part of it and the place
    };
    std::vector<Blend> pending_;
    std::vector<uint32_t> bandStart_, bandFill_, bandItems_;
    static constexpr int kBandRows = 32;
    // Threads that blend bands besides the drawing one (at most, and one core is left
    // to the rest of the machine), and the smallest batch worth waking them for.
    static constexpr unsigned kBandHelpers = 5;
    static constexpr size_t kThreadedPixels = 32 * 1024;
    std::optional<WorkerPool> bands_; // made with the first canvas
    uint32_t clearColour_ = 0;
    bool clearOwed_ = false; // the canvas is still to be cleared to clearColour_
    bool holding_ = false;
    // Cells of kBandRows rows by kCellColumns pixels: whether something drew on each
    // since the last first batch, and whether this batch draws it. The copies of the last
    // first batch and its clear (cellsKnown_: the canvas still shows them).
    static constexpr int kCellColumns = 16;
    // How far ahead the match of two first batches looks for a copy that was left out of
    // one of them.
    static constexpr size_t kResync = 8;
    struct CanvasShape {
        void* pixels = nullptr;
        int width = 0, height = 0, pitch = 0;
        bool operator==(const CanvasShape&) const = default;
    };
    CanvasShape cellsOf_;
    int cellColumns_ = 0;
    bool cellsKnown_ = false;
    std::vector<Blend> drawnFirst_;
    uint32_t drawnClear_ = 0;
    std::vector<uint8_t> cellTouched_, cellDirty_;
};

} // namespace paw::app
