// The art: every SVG the game ships or names loads and rasterises, broken art is a clear
// error, and the texture cache rasterises only when the on-screen size changes.
#include "app/ArtCache.h"
#include "app/Offscreen.h"
#include "app/SvgArt.h"
#include "core/Content.h"
#include "core/CoreTypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace paw;
using namespace paw::app;
namespace fs = std::filesystem;

namespace {

// Loads SVGs through SvgArt and draws whole scenes through an Offscreen canvas, then checks
// pixels, error texts and cache counters. checkSprite folds loading, rasterising and the ink check
// into one string, so the walks over the art folder and over the content's sprite names both
// compare with "". Files written to the temp folder supply the broken cases and a square with
// known pixels. The cache tests share CacheStage and compare its running rasterisation count
// before and after some draws, so the order of draws within a test matters.
const std::string kContent = PAWHOUSE_CONTENT_DIR;

// Alpha is the top byte of each pixel, and one pixel that is not fully clear is enough. Colour is
// ignored because transparent pixels may carry bled colour.
bool hasInk(const Pixels& p) {
    return std::any_of(p.argb.begin(), p.argb.end(), [](uint32_t px) { return (px >> 24) != 0; });
}

// Loads and rasterises one sprite at its own size; "" or what went wrong.
std::string checkSprite(const std::string& name) {
    std::string error;
    auto art = SvgArt::load(kContent + "/art/" + name + ".svg", error);
    if (!art) return error;
    Pixels px;
    // Rounding up keeps a fractional size whole: a width of 10.2 becomes 11 pixels, and 0.4
    // becomes 1 instead of 0.
    if (std::string e =
            art->rasterise(int(std::ceil(art->width())), int(std::ceil(art->height())), px);
        !e.empty())
        return e;
    if (!hasInk(px)) return name + " rasterises to nothing";
    return "";
}

TEST(ShippedArt, EverySvgInTheArtFolderRasterises) {
    size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(kContent + "/art")) {
        if (entry.path().extension() != ".svg") continue;
        ++seen;
        EXPECT_EQ(checkSprite(entry.path().stem().string()), "");
    }
    // Without this count a folder holding no SVGs would pass, as the loop would have checked
    // nothing.
    EXPECT_GT(seen, 0u) << "no art found in " << kContent << "/art";
}

TEST(ShippedArt, EverySpriteTheContentNamesRasterises) {
    std::optional<ContentError> error;
    std::vector<std::string> houses = ContentPack::houseNames(kContent, error);
    ASSERT_FALSE(error) << error->text();
    for (const std::string& house : houses) {
        ContentPack pack;
        // A house that fails to open is recorded and skipped, so the remaining houses still get
        // checked.
        if (auto e = ContentPack::open(kContent, house, pack)) {
            ADD_FAILURE() << e->text();
            continue;
        }
        for (const std::string& sprite : pack.spriteNames(error))
            EXPECT_EQ(checkSprite(sprite), "") << house;
        EXPECT_FALSE(error) << error->text();
    }
}

TEST(ShippedArt, EverySvgRasterisesTurnedAndMirrored) {
    // Sleeping dolls lie turned by a quarter; held props turn by any angle. Each turn must
    // give a picture, never an error (or worse, a library abort on some angles).
    const Turn turns[] = {{30, false, false},  {45, false, false},  {90, false, false},
                          {-90, false, false}, {135, false, false}, {180, false, false},
                          {0, true, false},    {45, true, true}};
    for (const auto& entry : fs::directory_iterator(kContent + "/art")) {
        if (entry.path().extension() != ".svg") continue;
        std::string error;
        auto art = SvgArt::load(entry.path().string(), error);
        ASSERT_TRUE(art) << error;
        for (const Turn& t : turns) {
            // A fresh buffer for each turn, so ink left by an earlier turn cannot satisfy hasInk.
            Pixels px;
            EXPECT_EQ(art->rasterise(48, 40, px, t), "")
                << entry.path().filename() << " turned " << t.degrees;
            EXPECT_TRUE(hasInk(px)) << entry.path().filename() << " turned " << t.degrees;
        }
    }
}

// ---- Broken art ------------------------------------------------------------------

class BrokenArt : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// A fault may show when the file is loaded or only when it is drawn, so both steps are tried and
// the message comes from the one reached last. Art that loads and draws without complaint leaves
// an empty message, which fails the search for the path.
TEST_P(BrokenArt, ErrorNamesTheFile) {
    auto [name, contents] = GetParam();
    fs::path dir = fs::temp_directory_path() / ("pawhouse_app_art_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path file = dir / (std::string(name) + ".svg");
    // A null contents leaves the file absent. The temporary stream closes at the end of this
    // statement, so the text is on disk before load reads it.
    if (contents) std::ofstream(file) << contents;
    std::string error;
    auto art = SvgArt::load(file.string(), error);
    std::string drawError;
    if (art) {
        Pixels px;
        drawError = art->rasterise(10, 10, px);
    }
    // Cleaning up before the expectation means a failed case leaves no folder behind.
    fs::remove_all(dir);
    std::string message = art ? drawError : error;
    EXPECT_NE(message.find(file.string()), std::string::npos) << "got: \"" << message << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenArt,
    ::testing::Values(std::pair{"missing", nullptr}, std::pair{"not_xml", "this is not an svg"},
                      std::pair{"cut_short", "<svg xmlns='http://www.w3.org/2000/svg' width='10' "},
                      std::pair{"no_size", "<svg xmlns='http://www.w3.org/2000/svg'></svg>"}));

// ---- Rasterisation --------------------------------------------------------------

TEST(SvgArt, StretchesToTheAskedSizeWithStraightAlphaAndBledEdges) {
    fs::path file =
        fs::temp_directory_path() / ("pawhouse_app_dot_" + std::to_string(getpid()) + ".svg");
    // A half-transparent red square in the middle of a transparent field.
    std::ofstream(file)
        << "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
           "<rect x='10' y='5' width='20' height='10' fill='#ff0000' fill-opacity='0.5'/></svg>";
    std::string error;
    auto art = SvgArt::load(file.string(), error);
    // The file goes before anything is drawn, so the loaded art must already hold all that
    // rasterise needs.
    fs::remove(file);
    ASSERT_TRUE(art) << error;
    EXPECT_EQ(art->width(), 40);
    EXPECT_EQ(art->height(), 20);
    Pixels px;
    ASSERT_EQ(art->rasterise(80, 80, px), "");
    ASSERT_EQ(px.width, 80);
    ASSERT_EQ(px.height, 80);
    // Width doubles and height grows fourfold, so the rect's x of 10 to 30 and y of 5 to 15 both
    // become 20 to 60. Pixel (40, 40) is well inside, and half of 255 gives an alpha near 128.
    // Premultiplied red would also be near 128, not 255.
    uint32_t centre = px.argb[40 * 80 + 40];
    EXPECT_NEAR(int(centre >> 24), 128, 2);
    EXPECT_EQ((centre >> 16) & 255, 255u) << "red kept at full strength, not premultiplied";
    // Just outside the square: transparent, but red so filtering does not darken the edge.
    uint32_t outside = px.argb[40 * 80 + 19];
    EXPECT_EQ(outside >> 24, 0u);
    EXPECT_EQ((outside >> 16) & 255, 255u);
}

// ---- The texture cache ---------------------------------------------------------

TEST(ArtCache, BucketCoversTheLengthWithLittleToSpare) {
    for (float len : {0.3f, 1.0f, 7.5f, 32.0f, 33.0f, 100.0f, 144.0f, 777.7f, 1919.0f, 4000.0f}) {
        int side = ArtCache::bucket(len);
        EXPECT_GE(side, len) << len;
        // For a length of 100 the side must lie from 100 to 110, as 109.5 rounds up; for 0.3 it
        // must be exactly 1.
        EXPECT_LE(side, std::max(1.0f, std::ceil(len * 1.095f))) << len;
    }
    // Lengths climb by 1% a step, and the bucket must never shrink as they do.
    for (float len = 1; len < 3000; len *= 1.01f)
        EXPECT_LE(ArtCache::bucket(len), ArtCache::bucket(len * 1.01f)) << len;
}

struct CacheStage {
    World world;
    Offscreen canvas{640, 360, kContent + "/art"};
    CacheStage() {
        registerCoreTypes();
        world.setResolution({640, 360});
        SceneObject& cam = world.createObject("Camera");
        cam.setTag("MainCamera");
        cam.add<Camera>().orthographicSize = 5;
        world.activate(cam);
        for (int i = 0; i < 20; ++i) {
            SceneObject& o = world.createObject("Cat");
            // The remainder gives x from -2 to 2 and the integer division gives y from -2 to 1, so
            // all twenty cats lie inside a view that reaches 5 units up and down.
            o.setLocalPosition({float(i % 5) - 2, float(i / 5) - 2, 0});
            o.add<SpriteRenderer>().sprite = "cat_head";
            world.activate(o);
        }
    }
    uint64_t rasterisations() { return canvas.renderer().art().stats().rasterisations; }
};

TEST(ArtCache, SteadyFramesNeverRasteriseAndZoomingDoes) {
    CacheStage s;
    s.canvas.draw(s.world);
    uint64_t first = s.rasterisations();
    EXPECT_EQ(first, 1u) << "twenty cats of one size share one texture";
    for (int i = 0; i < 5; ++i)
        s.canvas.draw(s.world);
    EXPECT_EQ(s.rasterisations(), first);

    s.world.mainCamera()->orthographicSize = 2.5f; // twice as close
    s.canvas.draw(s.world);
    EXPECT_EQ(s.rasterisations(), first + 1) << "the new size is rasterised at once";
    // Ten unchanged frames must be enough for the size to count as settled, and must add just one
    // picture, not one a frame.
    for (int i = 0; i < 10; ++i)
        s.canvas.draw(s.world);
    EXPECT_EQ(s.rasterisations(), first + 2)
        << "and once more at its exact size when it held still";
}

TEST(ArtCache, AZoomRasterisesInBucketsNotEveryFrame) {
    CacheStage s;
    s.canvas.draw(s.world);
    uint64_t before = s.rasterisations();
    const int frames = 60;
    for (int i = 1; i <= frames; ++i) {
        s.world.mainCamera()->orthographicSize =
            5.0f / (1 + i / float(frames)); // a smooth zoom to 2x
        s.canvas.draw(s.world);
    }
    // 1.09 to the 8th power is about 1.99, so a doubling crosses about 8 buckets; the limit of 10
    // leaves a little room.
    EXPECT_LE(s.rasterisations() - before, 10u) << "2x in steps of about 9% is 8 buckets";
}

TEST(ArtCache, TurnedSpriteRasterisesOnlyOnceItsTurnHolds) {
    CacheStage s;
    if (!s.canvas.renderer().art().prefersTurnedArt())
        GTEST_SKIP() << "turned pictures are a software-renderer thing";
    s.canvas.draw(s.world);
    uint64_t before = s.rasterisations();
    // Just one object turns. The others go on using the upright texture, so any change in the
    // count comes from this one.
    SceneObject* cat = s.world.objects().back();
    for (int i = 1; i <= 20; ++i) {
        cat->setLocalRotation(float(i)); // turning a degree a frame
        s.canvas.draw(s.world);
    }
    EXPECT_EQ(s.rasterisations(), before) << "a turn on the move is drawn from the upright texture";
    // The loop draws kSettleFrames + 6 frames at the last angle: enough to pass the settling time,
    // with more after it to show that the new picture is reused.
    for (uint64_t i = 0; i <= ArtCache::kSettleFrames + 5; ++i)
        s.canvas.draw(s.world);
    EXPECT_EQ(s.rasterisations(), before + 1) << "a turn that holds gets its own picture, once";
}

TEST(ArtCache, OffScreenArtIsNeverRasterised) {
    CacheStage s;
    // At size 5 this canvas shows just under 9 units to each side of the camera, so moving it 100
    // units away on both axes leaves no cat in view.
    s.world.mainCamera()->object().setLocalPosition({100, 100, -10});
    s.canvas.draw(s.world);
    EXPECT_EQ(s.rasterisations(), 0u);
}

TEST(ArtCache, SizesNotDrawnForAWhileAreReleased) {
    CacheStage s;
    s.canvas.draw(s.world);
    s.world.mainCamera()->orthographicSize = 2.5f;
    // The zoom can leave two old textures behind: the first size and the bucketed one used until
    // the new size settled. The frames beyond kKeepFrames give the later one time to lapse too.
    for (int i = 0; i <= ArtCache::kKeepFrames + 30; ++i)
        s.canvas.draw(s.world);
    EXPECT_EQ(s.canvas.renderer().art().stats().textures, 1u)
        << "only the size still in use is kept";
}

} // namespace
