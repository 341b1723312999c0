// The software canvas: every blend loop gives the pixels of the one-pixel rule, and a
// canvas kept from frame to frame through random frames shows what one drawn afresh does.
#include "app/CanvasBlend.h"
#include "app/Offscreen.h"
#include "core/CoreTypes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace paw;
using namespace paw::app;

namespace {

// Pixels whose alpha is clear, opaque, nearly either, or anything, as the edges of
// rasterised art have them.
uint32_t randomPixel(std::mt19937& rng) {
    static const uint32_t alphas[] = {0, 255, 1, 254, 128};
    uint32_t rgb = rng() & 0xffffff;
    uint32_t a = rng() % 3 == 0 ? rng() & 0xff : alphas[rng() % 5];
    return a << 24 | rgb;
}

TEST(CanvasBlend, EveryLoopGivesThePixelsOfTheOnePixelRule) {
    std::mt19937 rng(11);
    const int pitch = 45;
    std::vector<uint32_t> src(size_t(pitch) * 6), dst(size_t(pitch) * 6);
    for (BlendLoop loop : {BlendLoop::Widest, BlendLoop::Four, BlendLoop::One})
        // Every width around the vector sizes, at every offset from an aligned start.
        for (int w = 0; w <= 37; ++w)
            for (int offset = 0; offset < 8; ++offset) {
                for (uint32_t& p : src)
                    p = randomPixel(rng);
                for (uint32_t& p : dst)
                    p = randomPixel(rng);
                std::vector<uint32_t> expected = dst;
                for (int y = 0; y < 6; ++y)
                    for (int x = offset; x < offset + w; ++x) {
                        const size_t i = size_t(y) * pitch + size_t(x);
                        expected[i] = blendPixel(src[i], expected[i]);
                    }
                blendBlock(src.data() + offset, pitch, dst.data() + offset, pitch, w, 6, loop);
                ASSERT_EQ(dst, expected)
                    << "loop " << int(loop) << ", width " << w << ", offset " << offset;
            }
}

// Random frames of shipped art over an opaque background: sprites moving, overlapping,
// half-transparent, opaque shapes, scaled, turned, tinted, mirrored, going and coming,
// changing places in the order, crossing the edges of the canvas's bands and cells. Each
// frame the kept canvas shows exactly what a canvas drawn afresh shows, on canvases
// whose sides are no multiple of the cells and on ones whose sides are.
struct CanvasCase {
    int width, height;
    float reachX, reachY; // where sprites go: x and y within these (units) of the centre
    Vec2 sky;             // the background's size (units)
    int sprites, frames;
};

void expectKeptShowsAfresh(const CanvasCase& c) {
    registerCoreTypes();
    World world;
    world.setResolution({float(c.width), float(c.height)});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    auto& camera = cam.add<Camera>();
    camera.orthographicSize = float(c.height) / 200; // 100 pixels a unit
    camera.backgroundColor = {0.3f, 0.5f, 0.2f, 1};
    world.activate(cam);
    const float reachX = c.reachX, reachY = c.reachY;
    SceneObject& sky = world.createObject("Sky");
    auto& skyArt = sky.add<SpriteRenderer>();
    skyArt.sprite = "background_sky";
    skyArt.size = c.sky; // part of the screen: the clear shows round it
    skyArt.sortingOrder = -10;
    world.activate(sky);

    std::mt19937 rng(2024);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    const char* const arts[] = {"cat_head", "chair", "plant", "lamp", "", ""};
    const SpriteShape shapes[] = {SpriteShape::Rect, SpriteShape::Ellipse};
    std::vector<SceneObject*> sprites;
    const int count = c.sprites;
    for (int i = 0; i < count; ++i) {
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition({uniform(-reachX, reachX), uniform(-reachY, reachY), uniform(0, 9)});
        o.setLocalScale({0.4f, 0.4f, 1});
        auto& r = o.add<SpriteRenderer>();
        r.sprite = arts[i % 6];
        r.shape = shapes[i % 2];
        r.sortingOrder = int(rng() % 3);
        world.activate(o);
        sprites.push_back(&o);
    }
    Offscreen kept(c.width, c.height, PAWHOUSE_CONTENT_DIR "/art"),
        afresh(c.width, c.height, PAWHOUSE_CONTENT_DIR "/art");
    ASSERT_TRUE(kept.ok() && afresh.ok());
    const Color tints[] = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.6f, 0.6f, 1}, {0.5f, 1, 1, 0.7f}};
    const float scales[] = {0.3f, 0.4f, 0.55f};
    for (int frame = 0; frame < c.frames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Quiet frames (a few changes) and busy ones (most sprites move).
        const int changes = frame % 4 == 3 ? count : int(rng() % 12);
        for (int k = 0; k < changes; ++k) {
            SceneObject& o = *sprites[rng() % sprites.size()];
            auto& r = *o.get<SpriteRenderer>();
            switch (rng() % 16) {
            case 0: // scaled, now and then mirrored
                o.setLocalScale(
                    {scales[rng() % 3] * (rng() % 5 == 0 ? -1.f : 1.f), scales[rng() % 3], 1});
                break;
            case 1:
                o.setLocalRotation(rng() % 2 ? 0 : uniform(-40, 40));
                break;
            case 2:
                r.color = tints[rng() % 4];
                break;
            case 3:
                o.setActive(!o.activeSelf());
                break;
            case 4:
                r.sortingOrder = int(rng() % 3);
                break;
            default: // a step of a few pixels, or a whole jump
                o.setLocalPosition(
                    rng() % 8 == 0
                        ? Vec3{uniform(-reachX, reachX), uniform(-reachY, reachY), uniform(0, 9)}
                        : o.localPosition() +
                              Vec3{uniform(-0.05f, 0.05f), uniform(-0.05f, 0.05f), 0});
            }
        }
        if (frame % 9 == 8) sky.setLocalPosition({uniform(-1, 1), uniform(-0.5f, 0.5f), 0});
        world.step(0.02f);
        afresh.renderer().forgetCanvas();
        kept.draw(world);
        afresh.draw(world);
        int differing = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                differing += kept.pixel(x, y) != afresh.pixel(x, y);
        ASSERT_EQ(differing, 0);
    }
}

TEST(CanvasKept, RandomFramesShowWhatFramesDrawnAfreshShow) {
    const CanvasCase cases[] = {
        // Sides no multiple of the cells.
        {.width = 643,
         .height = 357,
         .reachX = 3.6f,
         .reachY = 2.1f,
         .sky = {5.2f, 2.9f},
         .sprites = 160,
         .frames = 40},
        // Sides that are: runs of cells end at the canvas's edge.
        {.width = 640,
         .height = 352,
         .reachX = 3.6f,
         .reachY = 2.1f,
         .sky = {5.2f, 2.9f},
         .sprites = 160,
         .frames = 24},
        // Smaller than one band, with sprites over every edge.
        {.width = 37,
         .height = 29,
         .reachX = 0.4f,
         .reachY = 0.3f,
         .sky = {0.3f, 0.2f},
         .sprites = 12,
         .frames = 24},
    };
    for (const CanvasCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        expectKeptShowsAfresh(c);
    }
}

} // namespace
