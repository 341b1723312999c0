// Art memory and start-up: the disk cache (a second start needs no librsvg; damaged files
// are made again, never trusted), wide pictures in tiles, the texture budget, atlas
// pages, and the same picture on every kind of surface and renderer.
#include "app/ArtAtlas.h"
#include "app/ArtCache.h"
#include "app/ArtDiskCache.h"
#include "app/Offscreen.h"
#include "app/Renderer.h"
#include "core/CoreTypes.h"
#include "core/Media.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

using namespace paw;
using namespace paw::app;
namespace fs = std::filesystem;

namespace {

// Every test of this program keeps the art it rasterises out of the user's own cache.
class PrivateCacheHome : public ::testing::Environment {
  public:
    void SetUp() override {
        fs::create_directories(dir_);
        setenv("XDG_CACHE_HOME", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }

  private:
    fs::path dir_ = fs::temp_directory_path() / ("pawhouse_cache_home_" + std::to_string(getpid()));
};
[[maybe_unused]] ::testing::Environment* const kPrivateCacheHome =
    ::testing::AddGlobalTestEnvironment(new PrivateCacheHome);

// A folder of art and a cache folder of the test's own, gone afterwards.
class Folders {
  public:
    explicit Folders(const std::string& tag)
        : root_(fs::temp_directory_path() /
                ("pawhouse_art_memory_" + tag + "_" + std::to_string(getpid()))) {
        fs::create_directories(art());
    }
    ~Folders() { fs::remove_all(root_); }
    std::string art() const { return (root_ / "art").string(); }
    std::string cache() const { return (root_ / "cache").string(); }
    void write(const std::string& name, const std::string& svg) const {
        std::ofstream(root_ / "art" / (name + ".svg")) << svg;
    }

  private:
    fs::path root_;
};

// Opaque all over, with edges and gradients that cross the tile seams.
const char* const kBusyOpaque =
    "<svg xmlns='http://www.w3.org/2000/svg' width='1100' height='600'>"
    "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
    "<stop offset='0' stop-color='#3060c0'/><stop offset='1' stop-color='#f0c040'/>"
    "</linearGradient></defs>"
    "<rect width='1100' height='600' fill='url(#g)'/>"
    "<circle cx='512' cy='300' r='170' fill='#e03030' stroke='#202020' stroke-width='7'/>"
    "<circle cx='1024' cy='512' r='60.5' fill='#30b050'/>"
    "<rect x='300.3' y='505.7' width='420' height='13' fill='#ffffff'/></svg>";

const char* const kQuarters =
    "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
    "<rect x='0' y='0' width='100' height='100' fill='#e61e1e'/>"
    "<rect x='100' y='0' width='100' height='100' fill='#1e1ee6'/>"
    "<rect x='0' y='100' width='100' height='100' fill='#1ec81e'/>"
    "<rect x='100' y='100' width='100' height='100' fill='#f0dc14'/></svg>";

// A camera showing 100 screen pixels a world unit at 1280x720, and one sprite.
struct Stage {
    World world;
    SceneObject* sprite = nullptr;
    explicit Stage(const std::string& art, Vec2 size, Vec2 camera = {0, 0}) {
        registerCoreTypes();
        world.setResolution({1280, 720});
        SceneObject& cam = world.createObject("Camera");
        cam.setTag("MainCamera");
        cam.setLocalPosition({camera.x, camera.y, -10});
        auto& c = cam.add<Camera>();
        c.orthographicSize = 3.6f;
        c.backgroundColor = {0, 0, 0, 1};
        world.activate(cam);
        sprite = &world.createObject("Sprite");
        auto& r = sprite->add<SpriteRenderer>();
        r.sprite = art;
        r.size = size;
        world.activate(*sprite);
    }
};

uint32_t rgb(uint32_t px) {
    return px & 0xffffff;
}

// ---- The disk cache ----------------------------------------------------------------

TEST(ArtDiskCache, ASecondStartReadsItsPicturesBackWithoutLibrsvg) {
    Folders f("second");
    f.write("quarters", kQuarters);
    Stage stage("quarters", {2, 2});
    uint32_t first = 0;
    {
        Offscreen canvas(1280, 720, f.art(), ArtDiskCache(f.cache()));
        canvas.draw(stage.world);
        auto s = canvas.renderer().art().stats();
        EXPECT_EQ(s.rasterisations, 1u);
        EXPECT_EQ(s.diskHits, 0u);
        EXPECT_EQ(s.parses, 1u);
        first = canvas.pixel(600, 320);
    }
    Offscreen again(1280, 720, f.art(), ArtDiskCache(f.cache()));
    again.draw(stage.world);
    auto s = again.renderer().art().stats();
    EXPECT_EQ(s.diskHits, 1u);
    EXPECT_EQ(s.parses, 0u) << "librsvg is not needed for art that has not changed";
    EXPECT_EQ(again.pixel(600, 320), first);
    EXPECT_EQ(rgb(first), 0xe61e1eu);
}

TEST(ArtDiskCache, AnEditedFileIsRasterisedAfresh) {
    Folders f("edited");
    f.write("quarters", kQuarters);
    Stage stage("quarters", {2, 2});
    {
        Offscreen canvas(1280, 720, f.art(), ArtDiskCache(f.cache()));
        canvas.draw(stage.world);
    }
    f.write("quarters", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
                        "<rect width='200' height='200' fill='#1e1ee6'/></svg>");
    Offscreen canvas(1280, 720, f.art(), ArtDiskCache(f.cache()));
    canvas.draw(stage.world);
    EXPECT_EQ(canvas.renderer().art().stats().diskHits, 0u);
    EXPECT_EQ(rgb(canvas.pixel(600, 320)), 0x1e1ee6u) << "the new picture, not the cached one";
}

TEST(ArtDiskCache, DamagedFilesAreMadeAgainNeverTrusted) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    auto rewrite = [](const fs::path& p, const std::function<void(std::string&)>& change) {
        std::string bytes;
        {
            std::ifstream in(p, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        change(bytes);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    };
    const Case cases[] = {
        {.name = "a pixel changed",
         .damage =
             [&](const fs::path& p) {
                 rewrite(p, [](std::string& b) { b[b.size() / 2] ^= 0x5a; });
             }},
        {.name = "cut short",
         .damage =
             [&](const fs::path& p) {
                 rewrite(p, [](std::string& b) { b.resize(b.size() - 100); });
             }},
        {.name = "only half a header",
         .damage = [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.resize(20); }); }},
        {.name = "empty",
         .damage = [&](const fs::path& p) { rewrite(p, [](std::string& b) { b.clear(); }); }},
        {.name = "bytes after the end",
         .damage = [&](const fs::path& p) { rewrite(p, [](std::string& b) { b += "junk"; }); }},
        {.name = "another format version",
         .damage = [&](const fs::path& p) { rewrite(p, [](std::string& b) { b[8] = char(99); }); }},
        {.name = "a size that does not match the pixels",
         .damage =
             [&](const fs::path& p) {
                 rewrite(p, [](std::string& b) { b[16] = char(b[16] + 1); });
             }},
    };
    for (const Case& c : cases) {
        Folders f("damaged");
        f.write("quarters", kQuarters);
        Stage stage("quarters", {2, 2});
        {
            Offscreen canvas(1280, 720, f.art(), ArtDiskCache(f.cache()));
            canvas.draw(stage.world);
        }
        int damaged = 0;
        for (const auto& entry : fs::directory_iterator(f.cache()))
            if (entry.path().filename().string().rfind("size-", 0) != 0) {
                c.damage(entry.path());
                ++damaged;
            }
        EXPECT_EQ(damaged, 1) << c.name;
        Offscreen canvas(1280, 720, f.art(), ArtDiskCache(f.cache()));
        canvas.draw(stage.world);
        auto s = canvas.renderer().art().stats();
        EXPECT_EQ(s.diskHits, 0u) << c.name;
        EXPECT_EQ(s.rasterisations, 1u) << c.name;
        EXPECT_EQ(rgb(canvas.pixel(600, 320)), 0xe61e1eu) << c.name;
        // The damaged file was replaced by a sound one: the next start reads it.
        Offscreen third(1280, 720, f.art(), ArtDiskCache(f.cache()));
        third.draw(stage.world);
        EXPECT_EQ(third.renderer().art().stats().diskHits, 1u) << c.name;
    }
}

// A cache file made by hand: the header the cache writes (magic, version, kind, width,
// height, payload length, payload checksum) over the given fields, then the payload.
struct CacheFile {
    uint32_t kind = 1, width = 0, height = 0;
    uint64_t claimed = 0; // the payload length the header gives
    std::string payload;
};

std::string cacheBytes(const CacheFile& f) {
    // The checksum a sound file of this payload carries.
    uint64_t sum = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= f.payload.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, f.payload.data() + i, 8);
        sum = (sum ^ w) * 1099511628211ull;
    }
    for (; i < f.payload.size(); ++i)
        sum = (sum ^ static_cast<unsigned char>(f.payload[i])) * 1099511628211ull;
    sum ^= f.payload.size();
    std::string out("PAWART\0\0", 8);
    auto put = [&](auto v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(uint32_t(1));
    put(f.kind);
    put(f.width);
    put(f.height);
    put(f.claimed);
    put(sum);
    return out + f.payload;
}

std::string sizePayload(double width, double height) {
    const double size[2] = {width, height};
    return std::string(reinterpret_cast<const char*>(size), sizeof size);
}

TEST(ArtDiskCache, AFileClaimingMoreThanItHoldsIsRefused) {
    struct Case {
        const char* name;
        CacheFile file;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case pixelCases[] = {
        // 2^31 x 2^31 pixels of four bytes is 2^64 bytes: the length wraps to an empty payload.
        {.name = "pixels whose byte count wraps to nothing",
         .file = {.kind = 1, .width = 1u << 31, .height = 1u << 31}},
        {.name = "pixels with no height", .file = {.kind = 1, .width = 4, .height = 0}},
    };
    for (const Case& c : pixelCases) {
        Folders f("claims");
        ArtDiskCache disk(f.cache());
        fs::create_directories(f.cache());
        std::ofstream(disk.pathOf("k"), std::ios::binary) << cacheBytes(c.file);
        EXPECT_FALSE(disk.loadPixels("k")) << c.name;
    }
    const Case sizeCases[] = {
        {.name = "an infinite width",
         .file = {.kind = 2, .claimed = 16, .payload = sizePayload(inf, 100)}},
        {.name = "a height past any float size",
         .file = {.kind = 2, .claimed = 16, .payload = sizePayload(100, 1e300)}},
        {.name = "a width that is not a number",
         .file = {.kind = 2, .claimed = 16, .payload = sizePayload(std::nan(""), 100)}},
    };
    for (const Case& c : sizeCases) {
        Folders f("claims");
        ArtDiskCache disk(f.cache());
        fs::create_directories(f.cache());
        std::ofstream(disk.pathOf("size-0000000000000001"), std::ios::binary) << cacheBytes(c.file);
        EXPECT_FALSE(disk.loadSize(1)) << c.name;
    }
    // A sound size reads back as it was written.
    Folders f("claims");
    ArtDiskCache disk(f.cache());
    disk.storeSize(1, 200, 120.5);
    EXPECT_EQ(disk.loadSize(1), (std::pair{200.0, 120.5}));
}

TEST(ArtDiskCache, WritesLeaveNoTemporaryFilesAndAnUnwritableFolderIsNoError) {
    Folders f("atomic");
    ArtDiskCache disk(f.cache());
    Pixels p{3, 2, {1, 2, 3, 4, 5, 6}};
    disk.storePixels("k", p);
    disk.storePixels("k", p); // over an existing entry, as two starts would
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(f.cache()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"k.art"});
    auto back = disk.loadPixels("k");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->argb, p.argb);

    ArtDiskCache nowhere("/proc/pawhouse-cannot-write-here");
    nowhere.storePixels("k", p);
    EXPECT_FALSE(nowhere.loadPixels("k"));
}

TEST(ArtDiskCache, LivesInTheUsersCacheDirectory) {
    const char* saved = std::getenv("XDG_CACHE_HOME");
    std::string keep = saved ? saved : "";
    setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(ArtDiskCache::userDirectory(), "/somewhere/cache/pawhouse");
    unsetenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(ArtDiskCache::userDirectory(), std::string(home) + "/.cache/pawhouse");
    }
    setenv("XDG_CACHE_HOME", keep.c_str(), 1);
}

// ---- Tiles -----------------------------------------------------------------------

TEST(TiledArt, TilesJoinIntoExactlyTheWholePicture) {
    Folders f("seams");
    f.write("busy", kBusyOpaque);
    Stage stage("busy", {11, 6}); // 1100 x 600 pixels: kept in tiles
    ASSERT_TRUE(ArtCache::tiled(1100, 600));
    Offscreen canvas(1280, 720, f.art());
    canvas.draw(stage.world);
    std::string error;
    auto art = SvgArt::load(f.art() + "/busy.svg", error);
    ASSERT_TRUE(art) << error;
    Pixels whole;
    ASSERT_EQ(art->rasterise(1100, 600, whole), "");
    const int left = 640 - 550, top = 360 - 300;
    // Gradients are worked out from each pixel's place on the surface, which for a tile
    // is another place than in the whole picture: a rounding step apart at most.
    int worst = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1100; ++x) {
            uint32_t a = rgb(canvas.pixel(left + x, top + y)),
                     b = rgb(whole.argb[size_t(y) * 1100 + x]);
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int(a >> s & 255) - int(b >> s & 255)));
        }
    EXPECT_LE(worst, 1);
}

TEST(TiledArt, AWideBackgroundIsDrawnAtItsOwnSizeFromTheTilesOnScreen) {
    Folders f("wide");
    f.write("quarters", kQuarters);
    // 100 x 20 units is 10,000 x 2,000 pixels, far wider than any one texture may be;
    // the camera looks at its left end, whose edge is at screen x 140.
    Stage stage("quarters", {100, 20}, {-45, 0});
    Offscreen canvas(1280, 720, f.art());
    canvas.draw(stage.world);
    EXPECT_EQ(rgb(canvas.pixel(100, 200)), 0u) << "left of the picture: the background";
    EXPECT_EQ(rgb(canvas.pixel(300, 200)), 0xe61e1eu) << "its top left quarter";
    EXPECT_EQ(rgb(canvas.pixel(300, 500)), 0x1ec81eu) << "its bottom left quarter";
    const size_t whole = size_t(10000) * 2000 * 4;
    EXPECT_LT(canvas.renderer().art().stats().bytes, whole / 8)
        << "only the tiles on screen are rasterised";
}

TEST(TiledArt, AMirroredBackgroundIsTheMirrorOfItsTiles) {
    Folders f("mirror");
    f.write("quarters", kQuarters);
    Stage stage("quarters", {100, 20}, {-45, 0});
    stage.sprite->get<SpriteRenderer>()->flipX = true;
    Offscreen canvas(1280, 720, f.art());
    canvas.draw(stage.world);
    EXPECT_EQ(rgb(canvas.pixel(300, 200)), 0x1e1ee6u) << "the top right quarter, mirrored";
    EXPECT_EQ(rgb(canvas.pixel(300, 500)), 0xf0dc14u);
}

// ---- The budget ------------------------------------------------------------------

TEST(ArtCache, TexturesOverTheBudgetGoLeastRecentlyDrawnFirst) {
    Folders f("budget");
    f.write("quarters", kQuarters);
    Stage stage("quarters", {9, 6.5f}); // about 900 x 650 pixels, 2.3 MB a size
    Offscreen canvas(1280, 720, f.art());
    ArtCache& art = canvas.renderer().art();
    auto& renderer = *stage.sprite->get<SpriteRenderer>();
    // A new size every frame, each held long enough to get its own exact texture.
    for (int i = 0; i < 40; ++i) {
        renderer.size = {9 + 0.01f * float(i), 6.5f};
        for (uint64_t k = 0; k <= ArtCache::kSettleFrames; ++k)
            canvas.draw(stage.world);
        EXPECT_LE(art.stats().bytes, ArtCache::kBudgetBytes) << "after size " << i;
    }
    uint64_t made = art.stats().rasterisations;
    canvas.draw(stage.world);
    EXPECT_EQ(art.stats().rasterisations, made) << "the size drawn last is still there";
}

// ---- Atlas pages -----------------------------------------------------------------

TEST(ArtAtlas, PacksPicturesApartReusesTheirPlacesAndLetsEmptyPagesGo) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sdl(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_TRUE(sdl);
    ArtAtlas atlas(sdl.get());
    auto picture = [](int w, int h, uint32_t colour) {
        return Pixels{w, h, std::vector<uint32_t>(size_t(w) * h, colour)};
    };
    std::vector<ArtAtlas::Slot> slots;
    for (int i = 0; i < 40; ++i)
        slots.push_back(atlas.add(picture(20 + i, 30 + (i % 7) * 9, 0xff000000u | uint32_t(i))));
    for (size_t i = 0; i < slots.size(); ++i) {
        ASSERT_TRUE(slots[i]) << i;
        for (size_t j = 0; j < i; ++j) {
            if (slots[i].page != slots[j].page) continue;
            SDL_Rect a = slots[i].rect, b = slots[j].rect;
            // With their gutters, two pictures never touch.
            a = {a.x - 1, a.y - 1, a.w + 2, a.h + 2};
            b = {b.x - 1, b.y - 1, b.w + 2, b.h + 2};
            EXPECT_FALSE(SDL_HasIntersection(&a, &b)) << i << " and " << j;
        }
    }
    EXPECT_FALSE(atlas.add(picture(ArtAtlas::kMaxSide + 1, 10, 0xffffffffu)))
        << "large pictures have textures of their own";
    ArtAtlas::Slot gone = slots[5];
    atlas.remove(gone);
    ArtAtlas::Slot again = atlas.add(picture(gone.rect.w, gone.rect.h, 0xffffffffu));
    EXPECT_EQ(again.page, gone.page);
    EXPECT_EQ(again.rect.x, gone.rect.x);
    EXPECT_EQ(again.rect.y, gone.rect.y);
    slots[5] = again;
    for (const auto& s : slots)
        atlas.remove(s);
    EXPECT_EQ(atlas.bytes(), 0u) << "a page with nothing on it is released";
}

TEST(ArtAtlas, APictureReadsBackFromItsPlaceWithItsEdgeRepeatedAround) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sdl(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_TRUE(sdl);
    ArtAtlas atlas(sdl.get());
    atlas.add(Pixels{5, 5, std::vector<uint32_t>(25, 0xff102030u)}); // a neighbour
    Pixels p{4, 3, {}};
    for (int i = 0; i < 12; ++i)
        p.argb.push_back(0xff000000u | uint32_t(i * 20) << 16 | uint32_t(255 - i * 20));
    ArtAtlas::Slot slot = atlas.add(p);
    ASSERT_TRUE(slot);
    SDL_Rect box{slot.rect.x - 1, slot.rect.y - 1, 6, 5};
    SDL_Rect dst{0, 0, 6, 5};
    SDL_SetTextureBlendMode(atlas.texture(slot), SDL_BLENDMODE_NONE);
    SDL_RenderCopy(sdl.get(), atlas.texture(slot), &box, &dst);
    SDL_RenderPresent(sdl.get());
    auto at = [&](int x, int y) {
        return static_cast<uint32_t*>(surface->pixels)[size_t(y) * surface->pitch / 4 + x];
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            int sx = std::clamp(x - 1, 0, 3), sy = std::clamp(y - 1, 0, 2);
            EXPECT_EQ(at(x, y), p.argb[size_t(sy) * 4 + sx]) << x << "," << y;
        }
}

// ---- One picture on every surface and renderer ------------------------------------

// The shipped cat heads, some turned, some tinted, at a size that packs into atlas pages.
void castOfCats(World& world) {
    registerCoreTypes();
    world.setResolution({640, 360});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.add<Camera>().orthographicSize = 5;
    world.activate(cam);
    for (int i = 0; i < 12; ++i) {
        SceneObject& o = world.createObject("Cat");
        o.setLocalPosition({float(i % 4) * 2.5f - 3.75f, float(i / 4) * 3 - 3, float(i)});
        if (i % 3 == 1) o.setLocalRotation(30);
        auto& r = o.add<SpriteRenderer>();
        r.sprite = "cat_head";
        if (i % 4 == 2) r.color = {1, 0.5f, 0.5f, 0.8f};
        world.activate(o);
    }
}

// Hundreds of shipped sprites piled over each other and over every edge of a 640x360
// canvas, some turned, some tinted (drawn by SDL between the blended ones).
void crowd(World& world) {
    registerCoreTypes();
    world.setResolution({640, 360});
    SceneObject& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    auto& c = cam.add<Camera>();
    c.orthographicSize = 1.8f; // 100 pixels a unit
    c.backgroundColor = {0.2f, 0.4f, 0.6f, 1};
    world.activate(cam);
    const char* const arts[] = {"cat_head", "chair", "plant", "lamp"};
    for (int i = 0; i < 400; ++i) {
        SceneObject& o = world.createObject("Prop");
        o.setLocalPosition(
            {float(i * 37 % 760) / 100 - 3.8f, float(i * 53 % 460) / 100 - 2.3f, float(i % 7)});
        o.setLocalScale({0.5f, 0.5f, 1});
        if (i % 9 == 4) o.setLocalRotation(float(i % 40) - 20);
        auto& r = o.add<SpriteRenderer>();
        r.sprite = arts[i % 4];
        if (i % 23 == 5) r.color = {1, 0.6f, 0.6f, 0.7f};
        world.activate(o);
    }
}

TEST(WindowDrawing, TheBlendOntoTheCanvasShowsThePictureSdlDraws) {
    World world;
    crowd(world);
    Offscreen canvas(640, 360, PAWHOUSE_CONTENT_DIR "/art");
    SurfacePtr plain(SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_ARGB8888));
    RendererPtr sdl(SDL_CreateSoftwareRenderer(plain.get()));
    ASSERT_TRUE(sdl);
    Renderer byItself(sdl.get(), PAWHOUSE_CONTENT_DIR "/art"); // no canvas: SDL draws all
    // A few frames, so the turned sprites settle into pictures of their own on both.
    for (int frame = 0; frame < 5; ++frame) {
        canvas.draw(world);
        byItself.draw(world);
        SDL_RenderPresent(sdl.get());
    }
    int differing = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t px = static_cast<uint32_t*>(plain->pixels)[size_t(y) * plain->pitch / 4 + x];
            differing += rgb(px) != rgb(canvas.pixel(x, y));
        }
    EXPECT_EQ(differing, 0);
}

// The canvas keeps what the last frame drew and leaves alone the parts where the same
// would be drawn again. Whatever changes between frames (sprites moving, turning, going
// and coming, tints that SDL draws, a sparkle effect, a control, a new background, a
// drawing on the canvas by someone else), it shows what a canvas drawn afresh shows.
TEST(WindowDrawing, ACanvasKeptFromFrameToFrameShowsWhatOneDrawnAfreshShows) {
    World world;
    crowd(world);
    SceneObject& fx = world.createObject("Fx");
    fx.add<ParticleSystem>().effect = "sparkles";
    world.activate(fx);
    fx.get<ParticleSystem>()->Play();
    SceneObject& control = world.createObject("Control");
    auto& ui = control.add<UiRect>();
    ui.size = {120, 60};
    control.add<Image>().color = {1, 1, 0.2f, 0.8f};
    world.activate(control);
    Offscreen kept(640, 360, PAWHOUSE_CONTENT_DIR "/art"),
        afresh(640, 360, PAWHOUSE_CONTENT_DIR "/art");
    const std::vector<SceneObject*> props(world.creationOrder().begin() + 1,
                                          world.creationOrder().begin() + 401);
    // Untinted, so that most frames are one batch that the canvas may partly keep.
    for (SceneObject* p : props)
        p->get<SpriteRenderer>()->color = {1, 1, 1, 1};
    for (int frame = 0; frame < 16; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int k = frame; k < 400; k += 37)
            props[size_t(k)]->setLocalPosition(props[size_t(k)]->localPosition() +
                                               Vec3{0.013f * float(frame % 3), -0.02f, 0});
        props[size_t(frame * 7)]->setActive(frame % 2 == 0);
        // SDL draws these two: the last in draw order, so that the rest is one batch.
        props[399]->get<SpriteRenderer>()->color = {1, 1, 1, frame % 2 ? 0.5f : 1};
        props[392]->setLocalRotation(float(frame * 9));
        fx.setLocalPosition({float(frame % 5) - 2, 0.5f, 0});
        ui.offset = {float(frame * 9), 0};
        if (frame == 10) world.mainCamera()->backgroundColor = {0.9f, 0.8f, 0.7f, 1};
        world.step(0.05f);
        if (frame == 6) {
            // Someone else draws on both canvases, and says so where the canvas is kept.
            for (Offscreen* c : {&kept, &afresh}) {
                SDL_SetRenderDrawColor(c->renderer().sdl(), 0, 0, 0, 255);
                const SDL_Rect box{100, 100, 50, 40};
                SDL_RenderFillRect(c->renderer().sdl(), &box);
                SDL_RenderFlush(c->renderer().sdl());
            }
            kept.renderer().canvasDrawnOver({100, 100, 50, 40});
        }
        afresh.renderer().forgetCanvas();
        const Renderer::Stats stats = kept.draw(world);
        afresh.draw(world);
        EXPECT_GT(stats.particles, 0u);
        EXPECT_GT(stats.controls, 0u);
        int differing = 0;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                differing += kept.pixel(x, y) != afresh.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(WindowDrawing, AWindowSurfaceWithoutAlphaShowsThePictureTheCanvasDoes) {
    World world;
    castOfCats(world);
    Offscreen canvas(640, 360, PAWHOUSE_CONTENT_DIR "/art");
    canvas.draw(world);
    SurfacePtr xrgb(SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGB888));
    RendererPtr sdl(SDL_CreateSoftwareRenderer(xrgb.get()));
    ASSERT_TRUE(sdl);
    Renderer renderer(sdl.get(), PAWHOUSE_CONTENT_DIR "/art");
    renderer.setCanvas(xrgb.get());
    renderer.draw(world);
    SDL_RenderPresent(sdl.get());
    int differing = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t px = static_cast<uint32_t*>(xrgb->pixels)[size_t(y) * xrgb->pitch / 4 + x];
            differing += rgb(px) != rgb(canvas.pixel(x, y));
        }
    EXPECT_EQ(differing, 0);
}

TEST(WindowDrawing, TheGpuRendererDrawsFromAtlasPagesTheSamePicture) {
    World world;
    castOfCats(world);
    Offscreen canvas(640, 360, PAWHOUSE_CONTENT_DIR "/art");
    canvas.draw(world);
    // An OpenGL renderer without a display; not every machine has one.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // The video subsystem is left running: Mesa keeps some allocations for the life of
    // the process anyway (tests/lsan.supp).
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_OVERRIDE);
    WindowPtr window(SDL_CreateWindow("test", 0, 0, 640, 360, SDL_WINDOW_HIDDEN));
    RendererPtr sdl(window ? SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED)
                           : nullptr);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    if (!sdl) GTEST_SKIP() << "no OpenGL renderer here: " << SDL_GetError();
    Renderer renderer(sdl.get(), PAWHOUSE_CONTENT_DIR "/art");
    ASSERT_FALSE(renderer.art().prefersTurnedArt());
    renderer.draw(world);
    std::vector<uint32_t> shown(640 * 360);
    ASSERT_EQ(
        SDL_RenderReadPixels(sdl.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 640 * 4),
        0);
    // Turned sprites are filtered differently by the GPU than rasterised turned on the
    // CPU, so colours are compared loosely; a wrong place on a page shows as whole
    // wrong sprites, far past this.
    int far = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            uint32_t a = shown[size_t(y) * 640 + x], b = canvas.pixel(x, y);
            int worst = 0;
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int(a >> s & 255) - int(b >> s & 255)));
            far += worst > 48;
        }
    EXPECT_LT(far, 640 * 360 / 100) << "pixels far from the software picture";
    EXPECT_LE(renderer.art().stats().textures, 2u) << "one picture per size and turn";
}

} // namespace
