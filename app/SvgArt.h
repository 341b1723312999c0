// One SVG drawing, parsed once and rasterised on demand at any pixel size.
// Knows nothing of SDL: it hands back plain 32-bit pixels for whoever uploads them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _RsvgHandle RsvgHandle;

struct _cairo_surface; // cairo_surface_t
struct _cairo;         // cairo_t

namespace paw::app {

// 0xAARRGGBB, straight (not premultiplied) alpha, rows top to bottom.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// A turn and mirror applied while rasterising: degrees clockwise on screen, mirrors
// across the drawing's own vertical and horizontal centre lines first.
struct Turn {
    float degrees = 0;
    bool flipH = false, flipV = false;
    bool none() const { return degrees == 0 && !flipH && !flipV; }
    // The whole-pixel box that holds a width x height rectangle so turned.
    static void box(int width, int height, float degrees, int& boxWidth, int& boxHeight);
};

class SvgArt {
  public:
    ~SvgArt();
    SvgArt(const SvgArt&) = delete;
    SvgArt& operator=(const SvgArt&) = delete;

    // Parses the file; on failure returns null and sets error to a message naming it.
    static std::unique_ptr<SvgArt> load(const std::string& path, std::string& error);
    // Parses a file's bytes already read; errors name the path.
    static std::unique_ptr<SvgArt> parse(const std::string& path, const std::string& bytes,
                                         std::string& error);
    // Reads a whole file; false (and error naming it) when it is missing or unreadable.
    static bool readFile(const std::string& path, std::string& bytes, std::string& error);

    // The drawing's own size in SVG pixels (its width/height, else its viewBox).
    double width() const { return width_; }
    double height() const { return height_; }

    // Draws the whole document stretched to width x height pixels, then turned; a turned
    // picture is the size of Turn::box, centred on the same point. Returns "" or an error.
    std::string rasterise(int width, int height, Pixels& out, Turn turn = {}) const;
    // Only the part x, y, w, h (pixels from the top left) of that picture, mirrored by the
    // turn's flips but never turned: the same pixels the whole picture has there.
    std::string rasterisePart(int width, int height, int x, int y, int w, int h, Pixels& out,
                              Turn mirror = {}) const;

  private:
    std::string renderDocument(::_cairo* cr, int width, int height) const;
    SvgArt() = default;
    RsvgHandle* handle_ = nullptr;
    std::string path_;
    double width_ = 0, height_ = 0;
};

// Turns cairo's premultiplied ARGB32 into straight alpha and gives fully transparent
// pixels the colour of an opaque neighbour, so linear filtering at the edges of a shape
// blends towards the shape's own colour instead of towards black.
void unpremultiplyAndBleed(Pixels& pixels);

// Copies a finished cairo ARGB32 image surface into pixels, straight alpha and bled.
void pixelsFromSurface(::_cairo_surface* surface, Pixels& out);

// Mirrors pixels across their vertical (flipH) and horizontal (flipV) centre lines.
void mirrorPixels(Pixels& pixels, bool flipH, bool flipV);

} // namespace paw::app
