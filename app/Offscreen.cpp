// The software-rendered canvas and PNG writing through cairo.
#include "app/Offscreen.h"

#include "tools/OutputFile.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace paw::app {

// Builds a memory surface, a software renderer on it and the frame Renderer, in that order, and
// stops at the first failure with an error set and no Renderer, which is what ok() tests. Drawing
// needs ok() to be true, while reading a pixel and saving check the surface themselves. Both of
// these read the surface's memory directly, and a screenshot runs the whole chain once on a
// temporary canvas.
Offscreen::Offscreen(int width, int height, std::string artDir) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error_ = "cannot draw at " + std::to_string(width) + "x" + std::to_string(height);
        return;
    }
    surface_.reset(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface_) {
        error_ = std::string("cannot make a drawing surface: ") + SDL_GetError();
        return;
    }
    sdl_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!sdl_) {
        error_ = std::string("cannot make the software renderer: ") + SDL_GetError();
        return;
    }
    renderer_ = std::make_unique<Renderer>(sdl_.get(), std::move(artDir));
    // Knowing the surface, the Renderer can blend straight onto its pixels instead of going
    // through SDL.
    renderer_->setCanvas(surface_.get());
}

Renderer::Stats Offscreen::draw(World& world) {
    Renderer::Stats s = renderer_->draw(world);
    // SDL may still hold queued commands; presenting carries them out, so pixel() and savePng()
    // read the finished frame.
    SDL_RenderPresent(sdl_.get());
    return s;
}

uint32_t Offscreen::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
    // The pitch is in bytes and can exceed width * 4, so rows are stepped by it and not by the
    // width.
    const auto* row =
        static_cast<const unsigned char*>(surface_->pixels) + size_t(y) * surface_->pitch;
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
}

std::string Offscreen::savePng(const std::string& path) const {
    if (!surface_) return "cannot write " + path + ": nothing was drawn";
    const int w = surface_->w, h = surface_->h;
    // Both are native-endian 32-bit words with red in bits 16..23; RGB24 ignores alpha,
    // so the PNG is opaque.
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w);
    // Declared before the cairo surface because cairo uses this memory without copying it, so it
    // must stay alive until the encoding is done.
    std::vector<unsigned char> copy;
    auto* data = static_cast<unsigned char*>(surface_->pixels);
    if (stride != surface_->pitch) {
        copy.resize(size_t(stride) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&copy[size_t(y) * stride], data + size_t(y) * surface_->pitch,
                        size_t(w) * 4);
        data = copy.data();
    }
    cairo_surface_t* image =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h, stride);
    // Encoded in memory first, so the file is written (and replaced) only when complete.
    std::string png;
    // It captures nothing, so it converts to the plain function pointer cairo takes; the string
    // comes in through the void pointer.
    auto append = [](void* out, const unsigned char* bytes, unsigned int length) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(bytes), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_status_t status = cairo_surface_write_to_png_stream(image, append, &png);
    // Released before the status is tested, so the failure path does not leak it.
    cairo_surface_destroy(image);
    if (status != CAIRO_STATUS_SUCCESS)
        return "cannot write " + path + ": " + cairo_status_to_string(status);
    if (std::string e = writeFileReplacing(path, png); !e.empty())
        return "cannot write " + path + ": " + e;
    return "";
}

std::string takeScreenshot(World& world, const std::string& path, const std::string& artDir) {
    Vec2 res = world.resolution();
    Offscreen canvas(int(std::lround(res.x)), int(std::lround(res.y)), artDir);
    if (!canvas.ok()) return "cannot take the screenshot " + path + ": " + canvas.error();
    canvas.draw(world);
    return canvas.savePng(path);
}

} // namespace paw::app
