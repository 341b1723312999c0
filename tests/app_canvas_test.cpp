// The software canvas: every blend loop gives the pixels of the one-pixel rule, and a
// canvas kept from frame to frame through random frames shows what one drawn afresh does.
#include "app/CanvasBlend.h"
#include "app/Offscreen.h"
#include "app/SdlPtr.h"
#include "core/CoreTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace paw;
using namespace paw::app;
namespace fs = std::filesystem;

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

// A folder of pictures made for the canvas tests (rows wholly clear, pictures wholly
// opaque, half clear, opaque with a hole and a pane of glass in it) beside the shipped
// ones the tests draw too; gone when the tests end.
class MadeArt {
  public:
    MadeArt() {
        fs::create_directories(dir_);
        for (const char* name : {"background_sky", "cat_head", "lamp"})
            fs::copy_file(fs::path(PAWHOUSE_CONTENT_DIR) / "art" / (std::string(name) + ".svg"),
                          dir_ / (std::string(name) + ".svg"),
                          fs::copy_options::overwrite_existing);
        const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' ";
        write("stripes", svg + "width='130' height='90'>"
                               "<rect width='130' height='20' fill='#c03060'/>"
                               "<rect y='40.5' width='100' height='20' fill='#3060c0' "
                               "fill-opacity='0.5'/><circle cx='65' cy='80' r='9.7' "
                               "fill='#30c060'/></svg>");
        write("block", svg + "width='60' height='100'><rect width='60' height='100' "
                             "fill='#e0a020'/></svg>");
        write("half", svg + "width='110' height='110'>"
                            "<rect x='55' width='55' height='110' fill='#2080e0'/>"
                            "<rect x='10.3' width='44.7' height='50' fill='#e02080' "
                            "fill-opacity='0.4'/></svg>");
        write("window", svg + "width='150' height='80'>"
                              "<path fill-rule='evenodd' fill='#806040' d='M0 0H150V80H0Z "
                              "M30.5 20.5H110.2V60.5H30.5Z'/><rect x='70' y='20.5' "
                              "width='40.2' height='40' fill='#a0d0f0' fill-opacity='0.6'/>"
                              "</svg>");
    }
    ~MadeArt() { fs::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }

  private:
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / (name + ".svg")) << text;
    }
    fs::path dir_ =
        fs::temp_directory_path() / ("pawhouse_canvas_art_" + std::to_string(::getpid()));
};

const MadeArt& madeArt() {
    static const MadeArt art;
    return art;
}

// Hundreds of MadeArt's pictures, scaled and mirrored, over each other and every edge of
// the canvas: blended onto it, they show what SDL draws by itself.
TEST(CanvasBlend, MadePicturesOnTheCanvasShowThePictureSdlDraws) {
    registerCoreTypes();
    World world;
    world.setResolution({640, 360});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    auto& camera = cam.add<Camera>();
    camera.orthographicSize = 1.8f; // 100 pixels a unit
    camera.backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    world.activate(cam);
    const char* const arts[] = {"stripes", "block", "half", "window"};
    const float scales[] = {0.3f, 0.45f, 0.6f, -0.5f, 0.37f};
    for (int i = 0; i < 300; ++i) {
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition(
            {float(i * 37 % 760) / 100 - 3.8f, float(i * 53 % 460) / 100 - 2.3f, float(i % 7)});
        o.setLocalScale({scales[i % 5], scales[i * 3 % 5] < 0 ? 0.5f : scales[i * 3 % 5], 1});
        o.add<SpriteRenderer>().sprite = arts[i % 4];
        world.activate(o);
    }
    Offscreen canvas(640, 360, madeArt().dir());
    SurfacePtr plain(SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sdl(SDL_CreateSoftwareRenderer(plain.get()));
    ASSERT_TRUE(canvas.ok() && sdl);
    Renderer byItself(sdl.get(), madeArt().dir()); // no canvas: SDL draws all
    // A few frames, so the mirrored sprites settle into pictures of their own on both.
    for (int frame = 0; frame < 5; ++frame) {
        canvas.draw(world);
        byItself.draw(world);
        SDL_RenderPresent(sdl.get());
    }
    int differing = 0, block = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t px = static_cast<uint32_t*>(plain->pixels)[size_t(y) * plain->pitch / 4 + x];
            differing += (px & 0xffffff) != (canvas.pixel(x, y) & 0xffffff);
            block += (canvas.pixel(x, y) & 0xffffff) == 0xe0a020;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(block, 1000); // the made pictures were drawn, not stand-ins for them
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
    bool madeArt = false; // MadeArt's pictures too, else shipped art only
    // Changes that leave most pictures as they were (reorder below) instead of random
    // ones of every kind.
    bool reorders = false;
};

// The sprites get depths in creation order, so that a run of them is a run of the draw
// order too.
void lineUp(std::vector<SceneObject*>& sprites) {
    for (size_t i = 0; i < sprites.size(); ++i) {
        SceneObject& o = *sprites[i];
        o.setLocalPosition({o.localPosition().x, o.localPosition().y, float(i) * 0.05f});
        o.get<SpriteRenderer>()->sortingOrder = 0;
    }
}

// Changes of a frame that keep the pictures: steps under a pixel and under a cell, two
// sprites trading places in the draw order without moving, one taken to another place in
// it, runs of sprites longer than a few going or coming together; every few frames every
// sprite steps a pixel, and the frame after it nothing changes.
void reorder(std::vector<SceneObject*>& sprites, int frame, std::mt19937& rng) {
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    const size_t count = sprites.size();
    if (frame % 6 == 5) return;
    if (frame % 6 == 4) {
        for (SceneObject* o : sprites)
            o->setLocalPosition(o->localPosition() + Vec3{frame % 12 < 6 ? 0.01f : -0.01f, 0, 0});
        return;
    }
    for (int k = int(rng() % 6); k >= 0; --k) {
        SceneObject& o = *sprites[rng() % count];
        const Vec3 at = o.localPosition();
        switch (rng() % 5) {
        case 0: { // trading places in the order
            SceneObject& other = *sprites[rng() % count];
            const Vec3 there = other.localPosition();
            o.setLocalPosition({at.x, at.y, there.z});
            other.setLocalPosition({there.x, there.y, at.z});
            break;
        }
        case 1: // to another place in the order
            o.setLocalPosition({at.x, at.y, uniform(0, float(count) * 0.05f)});
            break;
        case 2: { // a run going or coming
            const size_t first = rng() % count, length = 9 + rng() % 12;
            const bool active = rng() % 2;
            for (size_t i = first; i < std::min(count, first + length); ++i)
                sprites[i]->setActive(active);
            break;
        }
        case 3: // under a pixel
            o.setLocalPosition(at + Vec3{uniform(-0.006f, 0.006f), uniform(-0.006f, 0.006f), 0});
            break;
        default: // under a cell
            o.setLocalPosition(at + Vec3{uniform(-0.12f, 0.12f), uniform(-0.2f, 0.2f), 0});
        }
    }
}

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
    const char* const shippedArts[] = {"cat_head", "chair", "plant", "lamp", "", ""};
    const char* const madeArts[] = {"stripes", "block", "half", "window", "lamp", "cat_head"};
    const char* const* arts = c.madeArt ? madeArts : shippedArts;
    const std::string artDir = c.madeArt ? madeArt().dir() : PAWHOUSE_CONTENT_DIR "/art";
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
    if (c.reorders) lineUp(sprites);
    Offscreen kept(c.width, c.height, artDir), afresh(c.width, c.height, artDir);
    ASSERT_TRUE(kept.ok() && afresh.ok());
    const Color tints[] = {{1, 1, 1, 1}, {1, 1, 1, 0.5f}, {1, 0.6f, 0.6f, 1}, {0.5f, 1, 1, 0.7f}};
    const float scales[] = {0.3f, 0.4f, 0.55f};
    for (int frame = 0; frame < c.frames; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (c.reorders) reorder(sprites, frame, rng);
        // Quiet frames (a few changes) and busy ones (most sprites move).
        const int changes = c.reorders ? 0 : frame % 4 == 3 ? count : int(rng() % 12);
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
        // Pictures with clear rows, opaque ones, half-clear ones, shapes and shipped art.
        {.width = 643,
         .height = 357,
         .reachX = 3.6f,
         .reachY = 2.1f,
         .sky = {5.2f, 2.9f},
         .sprites = 120,
         .frames = 32,
         .madeArt = true},
        // Pictures that stay while their order changes, small steps, runs of sprites going
        // and coming, still frames after busy ones.
        {.width = 643,
         .height = 357,
         .reachX = 3.6f,
         .reachY = 2.1f,
         .sky = {5.2f, 2.9f},
         .sprites = 160,
         .frames = 48,
         .reorders = true},
        {.width = 643,
         .height = 357,
         .reachX = 3.6f,
         .reachY = 2.1f,
         .sky = {5.2f, 2.9f},
         .sprites = 120,
         .frames = 36,
         .madeArt = true,
         .reorders = true},
    };
    for (const CanvasCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        expectKeptShowsAfresh(c);
    }
}

} // namespace
