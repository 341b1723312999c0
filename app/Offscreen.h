// Drawing without a window: SDL's software renderer on a plain memory surface, with the
// same Renderer the window uses, so a screenshot shows exactly what the window would.
// Needs no display and no video driver.
#pragma once

#include "app/Renderer.h"
#include "app/SdlPtr.h"

#include <memory>
#include <string>

namespace paw::app {

class Offscreen {
  public:
    // A width x height canvas; ok() is false (and error() says why) if SDL refused.
    Offscreen(int width, int height, std::string artDir, ArtDiskCache disk = {});

    bool ok() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }
    Renderer& renderer() { return *renderer_; }
    SDL_Surface* surface() const { return surface_.get(); }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }

    // Draws the world's frame onto the canvas.
    Renderer::Stats draw(World& world);
    // 0xAARRGGBB at a pixel, origin top left.
    uint32_t pixel(int x, int y) const;
    // Writes the canvas as an opaque PNG; returns "" or an error naming the file.
    std::string savePng(const std::string& path) const;

  private:
    SurfacePtr surface_;
    RendererPtr sdl_;
    std::unique_ptr<Renderer> renderer_;
    std::string error_;
};

// The headless runner's screenshot: the world at its resolution, saved as a PNG. Art is
// kept in the user's cache directory between runs (ArtDiskCache::userDirectory).
std::string takeScreenshot(World& world, const std::string& path, const std::string& artDir);

} // namespace paw::app
