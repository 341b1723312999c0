// SVG loading and rasterisation with librsvg drawing into a cairo image surface.
#include "app/SvgArt.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace paw::app {

SvgArt::~SvgArt() {
    if (handle_) g_object_unref(handle_);
}

bool SvgArt::readFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "missing art: " + path + " does not exist";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        error = "cannot load art " + path + ": the file cannot be read";
        return false;
    }
    bytes = std::move(text).str();
    return true;
}

std::unique_ptr<SvgArt> SvgArt::load(const std::string& path, std::string& error) {
    std::string bytes;
    if (!readFile(path, bytes, error)) return nullptr;
    return parse(path, bytes, error);
}

std::unique_ptr<SvgArt> SvgArt::parse(const std::string& path, const std::string& bytes,
                                      std::string& error) {
    GError* gerr = nullptr;
    // Parsed from the bytes already read, with the file as the base for relative links.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr);
    GFile* base = g_file_new_for_path(path.c_str());
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &gerr);
    g_object_unref(base);
    g_object_unref(stream);
    if (!handle) {
        error = "cannot load art " + path + ": " + (gerr ? gerr->message : "unreadable SVG");
        if (gerr) g_error_free(gerr);
        return nullptr;
    }
    std::unique_ptr<SvgArt> art(new SvgArt);
    art->handle_ = handle;
    art->path_ = path;
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        // Only a viewBox: take its size as the drawing's pixel size.
        gboolean hasW, hasH, hasViewBox;
        RsvgLength lw, lh;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
        if (hasViewBox) {
            w = viewBox.width;
            h = viewBox.height;
        }
    }
    if (!(w > 0 && h > 0)) {
        error = "cannot load art " + path + ": the SVG has no usable width and height";
        return nullptr;
    }
    art->width_ = w;
    art->height_ = h;
    return art;
}

void Turn::box(int width, int height, float degrees, int& boxWidth, int& boxHeight) {
    double r = degrees * M_PI / 180, c = std::fabs(std::cos(r)), s = std::fabs(std::sin(r));
    // A hair under a whole pixel is rounding noise, not a pixel more.
    boxWidth = std::max(1, int(std::ceil(width * c + height * s - 1e-3)));
    boxHeight = std::max(1, int(std::ceil(width * s + height * c - 1e-3)));
}

// Draws the whole document stretched onto width x height, whatever its aspect, through
// `cr`, and destroys `cr`. Returns the error, or "" when it was drawn.
std::string SvgArt::renderDocument(cairo_t* cr, int width, int height) const {
    cairo_scale(cr, width / width_, height / height_);
    RsvgRectangle viewport{0, 0, width_, height_};
    GError* gerr = nullptr;
    const bool ok = rsvg_handle_render_document(handle_, cr, &viewport, &gerr);
    cairo_destroy(cr);
    if (ok) return {};
    std::string error =
        "cannot draw art " + path_ + ": " + (gerr ? gerr->message : "render failed");
    if (gerr) g_error_free(gerr);
    return error;
}

// librsvg is only ever asked to draw upright: with a turned drawing matrix some of its
// versions fail ("InvalidSize") or abort the whole process on some angles. A turned or
// mirrored picture is drawn upright first, then turned and mirrored by cairo.
std::string SvgArt::rasterise(int width, int height, Pixels& out, Turn turn) const {
    if (width <= 0 || height <= 0) return "cannot rasterise " + path_ + " at an empty size";
    int outW = width, outH = height;
    if (!turn.none()) Turn::box(width, height, turn.degrees, outW, outH);
    cairo_surface_t* upright = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_t* surface = turn.none()
                                   ? cairo_surface_reference(upright)
                                   : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outW, outH);
    auto release = [&] {
        cairo_surface_destroy(surface);
        cairo_surface_destroy(upright);
    };
    if (cairo_surface_status(upright) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        release();
        return "cannot rasterise " + path_ + ": no memory for " + std::to_string(outW) + "x" +
               std::to_string(outH) + " pixels";
    }
    cairo_t* cr = cairo_create(upright);
    if (std::string error = renderDocument(cr, width, height); !error.empty()) {
        release();
        return error;
    }
    if (!turn.none()) {
        cairo_surface_flush(upright);
        cairo_t* tr = cairo_create(surface);
        cairo_translate(tr, outW / 2.0, outH / 2.0);
        cairo_rotate(tr, turn.degrees * M_PI / 180); // y points down: positive is clockwise
        cairo_scale(tr, turn.flipH ? -1 : 1, turn.flipV ? -1 : 1);
        cairo_translate(tr, -width / 2.0, -height / 2.0);
        cairo_set_source_surface(tr, upright, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(tr), CAIRO_FILTER_GOOD);
        cairo_paint(tr);
        cairo_destroy(tr);
    }
    pixelsFromSurface(surface, out);
    release();
    return {};
}

// The part is drawn with a ring of one pixel around it, so edge bleeding sees the same
// neighbours as in the whole picture, and clipped to the picture, so nothing outside it
// shows in that ring. A mirrored part is the mirror of the matching upright part.
std::string SvgArt::rasterisePart(int width, int height, int x, int y, int w, int h, Pixels& out,
                                  Turn mirror) const {
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return "cannot rasterise " + path_ + " at an empty size";
    const int ux = mirror.flipH ? width - x - w : x, uy = mirror.flipV ? height - y - h : y;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w + 2, h + 2);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return "cannot rasterise " + path_ + ": no memory for " + std::to_string(w) + "x" +
               std::to_string(h) + " pixels";
    }
    cairo_t* cr = cairo_create(surface);
    cairo_translate(cr, 1 - ux, 1 - uy);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    if (std::string error = renderDocument(cr, width, height); !error.empty()) {
        cairo_surface_destroy(surface);
        return error;
    }
    cairo_surface_flush(surface);
    Pixels ring;
    ring.width = w + 2;
    ring.height = h + 2;
    ring.argb.resize(size_t(ring.width) * ring.height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < ring.height; ++row)
        std::memcpy(&ring.argb[size_t(row) * ring.width], data + size_t(row) * stride,
                    size_t(ring.width) * 4);
    cairo_surface_destroy(surface);
    mirrorPixels(ring, mirror.flipH, mirror.flipV);
    unpremultiplyAndBleed(ring);
    out.width = w;
    out.height = h;
    out.argb.resize(size_t(w) * h);
    for (int row = 0; row < h; ++row)
        std::memcpy(&out.argb[size_t(row) * w], &ring.argb[size_t(row + 1) * ring.width + 1],
                    size_t(w) * 4);
    return {};
}

void mirrorPixels(Pixels& p, bool flipH, bool flipV) {
    if (flipH)
        for (int y = 0; y < p.height; ++y) {
            auto row = p.argb.begin() + ptrdiff_t(y) * p.width;
            std::reverse(row, row + p.width);
        }
    if (flipV)
        for (int y = 0; y < p.height / 2; ++y)
            std::swap_ranges(p.argb.begin() + ptrdiff_t(y) * p.width,
                             p.argb.begin() + ptrdiff_t(y + 1) * p.width,
                             p.argb.begin() + ptrdiff_t(p.height - 1 - y) * p.width);
}

void pixelsFromSurface(cairo_surface_t* surface, Pixels& out) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface),
              h = cairo_image_surface_get_height(surface);
    out.width = w;
    out.height = h;
    out.argb.resize(size_t(w) * h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out.argb[size_t(y) * w], data + size_t(y) * stride, size_t(w) * 4);
    unpremultiplyAndBleed(out);
}

void unpremultiplyAndBleed(Pixels& p) {
    const int w = p.width, h = p.height;
    for (uint32_t& px : p.argb) {
        uint32_t a = px >> 24;
        if (a == 0 || a == 255) continue;
        uint32_t r = ((px >> 16) & 0xff) * 255 / a, g = ((px >> 8) & 0xff) * 255 / a,
                 b = (px & 0xff) * 255 / a;
        px = (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
    // One ring of bleeding is all linear filtering can reach.
    std::vector<uint32_t> src = p.argb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t& px = p.argb[size_t(y) * w + x];
            if (px >> 24) continue;
            for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                uint32_t n = src[size_t(ny) * w + nx];
                if (n >> 24) {
                    px = n & 0x00ffffffu;
                    break;
                }
            }
        }
    }
}

} // namespace paw::app
