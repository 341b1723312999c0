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

// Random frames of shipped art over an opaque background on a canvas whose sides are no
// multiple of the canvas cells: sprites moving, overlapping, half-transparent, opaque
// shapes, scaled, turned, tinted, mirrored, going and coming, changing places in the
// order. Each frame the kept canvas shows exactly what a canvas drawn afresh shows.
TEST(CanvasKept, RandomFramesShowWhatFramesDrawnAfreshShow) {
    registerCoreTypes();
    World world;
    world.setResolution({643, 357});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    auto& camera = cam.add<Camera>();
    camera.orthographicSize = 1.785f; // 100 pixels a unit
    camera.backgroundColor = {0.3f, 0.5f, 0.2f, 1};
    world.activate(cam);
    SceneObject& sky = world.createObject("Sky");
    auto& skyArt = sky.add<SpriteRenderer>();
    skyArt.sprite = "background_sky";
    skyArt.size = {5.2f, 2.9f}; // part of the screen, so the clear shows round it
    skyArt.sortingOrder = -10;
    world.activate(sky);

    std::mt19937 rng(2024);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    const char* const arts[] = {"cat_head", "chair", "plant", "lamp", "", ""};
    const SpriteShape shapes[] = {SpriteShape::Rect, SpriteShape::Ellipse};
    std::vector<SceneObject*> sprites;
    for (int i = 0; i < 160; ++i) {
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition({uniform(-3.6f, 3.6f), uniform(-2.1f, 2.1f), uniform(0, 9)});
        o.setLocalScale({0.4f, 0.4f, 1});
        auto& r = o.add<SpriteRenderer>();
        r.sprite = arts[i % 6];
        r.shape = shapes[i % 2];
        r.sortingOrder = int(rng() % 3);
        world.activate(o);
        sprites.push_back(&o);
    }
    Offscreen kept(643, 357, PAWHOUSE_CONTENT_DIR "/art"),
        afresh(643, 357, PAWHOUSE_CONTENT_DIR "/art");
    ASSERT_TRUE(kept.ok() && afresh.ok());
    const Color tints[] = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.6f, 0.6f, 1}, {0.5f, 1, 1, 0.7f}};
    const float scales[] = {0.3f, 0.4f, 0.55f};
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Quiet frames (a few changes) and busy ones (most sprites move).
        const int changes = frame % 4 == 3 ? 160 : int(rng() % 12);
        for (int c = 0; c < changes; ++c) {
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
                    rng() % 8 == 0 ? Vec3{uniform(-3.6f, 3.6f), uniform(-2.1f, 2.1f), uniform(0, 9)}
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
        for (int y = 0; y < 357; ++y)
            for (int x = 0; x < 643; ++x)
                differing += kept.pixel(x, y) != afresh.pixel(x, y);
        ASSERT_EQ(differing, 0);
    }
}

} // namespace
