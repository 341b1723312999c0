// The picture: what the renderer puts where, checked by reading pixels back from the
// software canvas and from the saved PNG.
#include "app/Offscreen.h"
#include "core/CoreTypes.h"
#include "core/Media.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using namespace paw;
using paw::app::Offscreen;

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};
// The top byte, alpha, is dropped, and the rest is read as red, green, blue from high to low:
// 0xFF333333 gives 51, 51, 51.
Rgb rgbOf(uint32_t px) {
    return {int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
}
// The limit holds for each channel by itself and is inclusive, so a large error in one channel is
// not averaged away by the other two.
bool within(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
// The 12 steps of slack absorb the rounding of float tints: 0.55 * 255 is 140.25, and the tests
// write such values as whole numbers.
bool near(Rgb a, Rgb b) {
    return within(a, b, 12);
}
// Lets googletest print a colour when a comparison fails; without it the values would show as raw
// bytes.
std::ostream& operator<<(std::ostream& o, Rgb c) {
    return o << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

// These must stay equal to the fills in the "quarters" drawing: #e61e1e is 230, 30, 30 and #f0dc14
// is 240, 220, 20.
constexpr Rgb kRed{230, 30, 30}, kBlue{30, 30, 230}, kGreen{30, 200, 30}, kYellow{240, 220, 20};

// Art written for the tests: a square of four coloured quarters (tells every flip and
// turn apart) and a plain doll-coloured block.
class ArtDir {
  public:
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    ArtDir() : dir_(fs::temp_directory_path() / ("pawhouse_app_shot_" + std::to_string(getpid()))) {
        fs::create_directories(dir_);
        write("quarters", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>"
                          "<rect x='0' y='0' width='100' height='100' fill='#e61e1e'/>"
                          "<rect x='100' y='0' width='100' height='100' fill='#1e1ee6'/>"
                          "<rect x='0' y='100' width='100' height='100' fill='#1ec81e'/>"
                          "<rect x='100' y='100' width='100' height='100' fill='#f0dc14'/></svg>");
        write("white", "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                       "<rect width='100' height='100' fill='#ffffff'/></svg>");
        // The text stops inside a tag, so the file can be opened but not parsed. That is a
        // different failure from a file that does not exist.
        write("broken", "<svg xmlns='http://www.w3.org/2000/svg' width='100' height=");
    }
    ~ArtDir() { fs::remove_all(dir_); }
    std::string path() const { return dir_.string(); }

  private:
    // The stream is a temporary, closed at the end of the statement, so the file is complete on
    // disk before a canvas reads it.
    void write(const std::string& name, const std::string& svg) {
        std::ofstream(dir_ / (name + ".svg")) << svg;
    }
    fs::path dir_;
};

// A world with a camera looking at the origin, 5 units up and down from the centre.
struct Stage {
    World world;
    // The view is 10 units high, so at 720 pixels one unit is 72 pixels, and at 768 it is 76.8.
    // The background of 0.2 becomes 0.2 * 255 = 51, the grey that the tests expect wherever
    // nothing is drawn.
    explicit Stage(Vec2 resolution) {
        registerCoreTypes();
        world.setResolution(resolution);
        SceneObject& cam = world.createObject("Camera");
        cam.setTag("MainCamera");
        cam.setLocalPosition({0, 0, -10});
        Camera& c = cam.add<Camera>();
        c.orthographicSize = 5;
        c.backgroundColor = {0.2f, 0.2f, 0.2f, 1};
        world.activate(cam);
    }
    // The art name also becomes the object's name. The returned renderer can be changed after
    // activation; the tests set tint, size and flips on it and the next draw shows them.
    SpriteRenderer& sprite(const std::string& art, Vec3 position) {
        SceneObject& o = world.createObject(art);
        o.setLocalPosition(position);
        SpriteRenderer& r = o.add<SpriteRenderer>();
        r.sprite = art;
        world.activate(o);
        return r;
    }
    // The anchor is a fraction of the screen and the size is in pixels on the 1280 by 720 stage:
    // anchor 0.25, 0.5 with size 400 by 120 covers x 120 to 520 and y 300 to 420. The object has
    // no look until an Image or Text is added.
    SceneObject& control(Vec2 anchor, Vec2 size) {
        SceneObject& o = world.createObject("Control");
        UiRect& r = o.add<UiRect>();
        r.anchor = anchor;
        r.size = size;
        world.activate(o);
        return o;
    }
    // The canvas pixel under a world point.
    static Rgb at(const Offscreen& canvas, const World& world, Vec2 point) {
        // Screen y grows upwards while canvas rows grow downwards, hence the subtraction. On a
        // 1280 by 720 stage the point -1.5, 1.5 is at screen 532, 468 and so at canvas pixel 532,
        // 252. The point must lie inside the view, as nothing here clamps it.
        Vec3 s = world.worldToScreen({point.x, point.y, 0});
        return rgbOf(canvas.pixel(int(s.x), int(world.resolution().y - s.y)));
    }
};

// The art is written once for a whole suite rather than for each test. The suites derived from
// this class share the one static pointer, which works because googletest finishes one suite,
// teardown included, before it sets up the next.
class ScreenshotTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { art_ = new ArtDir; }
    static void TearDownTestSuite() { delete art_; }
    static ArtDir* art_;
};
ArtDir* ScreenshotTest::art_ = nullptr;

// ---- The saved picture ----------------------------------------------------------------

class ScreenshotSize : public ScreenshotTest, public ::testing::WithParamInterface<Vec2> {};

// At 1280 by 720 the doll at 2.5, -1.5 is at screen 820, 252, which is row 719 - 252 = 467 of the
// PNG. The second resolution has another shape and another scale, so a fixed pixel offset could
// not pass both.
TEST_P(ScreenshotSize, PngHasTheWorldsSizeAndShowsTheDollWhereItIs) {
    const Vec2 res = GetParam();
    Stage stage(res);
    const Vec3 dollAt{2.5f, -1.5f, 0};
    SpriteRenderer& doll = stage.sprite("white", dollAt);
    // The art is white, so the tint comes through unchanged: 0.95, 0.55, 0.65 times 255 is about
    // 242, 140, 166, the colour looked for below.
    doll.color = {0.95f, 0.55f, 0.65f, 1}; // a pink doll

    const std::string path = art_->path() + "/shot.png";
    // An empty string means success. The check has to stop the test on failure, since everything
    // after it reads the file.
    ASSERT_EQ(app::takeScreenshot(stage.world, path, art_->path()), "");

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a load failure through the surface's status and does not return null, so the
    // status must be checked before the pixels are touched.
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    EXPECT_EQ(w, int(res.x));
    EXPECT_EQ(h, int(res.y));
    // Rows are found by the stride, which may be longer than width * 4. The factor 4 relies on the
    // surface holding 32-bit pixels.
    auto pixel = [&](int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(png) + size_t(y) * cairo_image_surface_get_stride(png);
        return rgbOf(*reinterpret_cast<const uint32_t*>(row + size_t(x) * 4));
    };
    Vec3 s = stage.world.worldToScreen(dollAt);
    EXPECT_PRED2(near, pixel(int(s.x), h - 1 - int(s.y)), (Rgb{242, 140, 166}))
        << pixel(int(s.x), h - 1 - int(s.y));
    EXPECT_PRED2(near, pixel(2, 2), (Rgb{51, 51, 51})) << "background away from the doll";
    // Not a flat fill: the doll and the background both show.
    std::set<uint32_t> colours;
    // Sampling every 7th pixel keeps this quick and still lands on anything at least 7 pixels wide
    // and high.
    for (int y = 0; y < h; y += 7)
        for (int x = 0; x < w; x += 7) {
            Rgb c = pixel(x, y);
            colours.insert(uint32_t(c.r << 16 | c.g << 8 | c.b));
        }
    EXPECT_GE(colours.size(), 2u);
    cairo_surface_destroy(png);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ScreenshotSize,
                         ::testing::Values(Vec2{1280, 720}, Vec2{1024, 768}));

// The directory is missing, so the file cannot be created. The error is returned as text and must
// name the path; the small stage will do because no pixel is looked at.
TEST_F(ScreenshotTest, UnwritablePathIsAnErrorNamingIt) {
    Stage stage({64, 64});
    std::string error = app::takeScreenshot(stage.world, "/nonexistent-dir/x.png", art_->path());
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

// ---- Sprite placement and orientation ---------------------------------------------

struct Orientation {
    // Also used as the test name's suffix, so it must be unique in the list and made of letters
    // and digits.
    const char* name;
    // Degrees, with positive values turning counter-clockwise.
    float rotation;
    Vec2 scale;
    bool flipX, flipY;
    Rgb topRight; // what shows at the sprite's upper right quarter on screen
};

// Googletest finds this by its name and uses it to show the parameter; otherwise it would dump the
// struct's bytes.
void PrintTo(const Orientation& o, std::ostream* os) {
    *os << o.name;
}

class SpriteOrientation : public ScreenshotTest,
                          public ::testing::WithParamInterface<Orientation> {};

TEST_P(SpriteOrientation, QuarterShowsWhereTheTransformPutsIt) {
    const Orientation& c = GetParam();
    Stage stage({1280, 720});
    const Vec2 at{-2, 1};
    SpriteRenderer& r = stage.sprite("quarters", {at.x, at.y, 0});
    Offscreen canvas(1280, 720, art_->path());
    ASSERT_TRUE(canvas.ok()) << canvas.error();
    canvas.draw(stage.world); // upright first, so the turn below is news to the cache

    // Rotation, scale and flips change on the object already drawn, with the same canvas, so the
    // picture cached from the upright frame is in play.
    r.object().setLocalRotation(c.rotation);
    r.object().setLocalScale({c.scale.x, c.scale.y, 1});
    r.flipX = c.flipX;
    r.flipY = c.flipY;
    // The first frame draws the upright texture turned; once the turn has held, the
    // cache may hand over a picture rasterised turned. Both must agree.
    for (const char* when : {"just turned", "held still"}) {
        // The first pass draws a single frame. The second draws kSettleFrames + 1 more with
        // nothing changed, long enough for the turn to count as held.
        for (uint64_t i = 0;
             i <= (std::string(when) == "held still" ? app::ArtCache::kSettleFrames : 0); ++i)
            canvas.draw(stage.world);
        // The sample point is fixed in the world and does not turn with the sprite, so the colour
        // found there tells which quarter was moved to the upper right. Half a unit off centre
        // also keeps it away from the seams between quarters.
        Rgb got = Stage::at(canvas, stage.world, {at.x + 0.5f, at.y + 0.5f});
        EXPECT_PRED2(near, got, c.topRight) << when << ": " << got;
    }
}

// Upright, the upper right quarter is blue. A flip in x brings the upper left over, which is red,
// and a flip in y brings up the lower right, which is yellow. A flip together with a negative
// scale on the same axis cancels out and gives blue again.
INSTANTIATE_TEST_SUITE_P(
    Transforms, SpriteOrientation,
    ::testing::Values(Orientation{"Plain", 0, {1, 1}, false, false, kBlue},
                      Orientation{"FlipX", 0, {1, 1}, true, false, kRed},
                      Orientation{"FlipY", 0, {1, 1}, false, true, kYellow},
                      Orientation{"NegativeScaleX", 0, {-1, 1}, false, false, kRed},
                      Orientation{"NegativeScaleY", 0, {1, -1}, false, false, kYellow},
                      Orientation{"FlipXUndoesNegativeScaleX", 0, {-1, 1}, true, false, kBlue},
                      // Counter-clockwise a quarter turn: the lower right quarter comes up.
                      Orientation{"TurnedCounterClockwise", 90, {1, 1}, false, false, kYellow},
                      Orientation{"TurnedClockwise", -90, {1, 1}, false, false, kRed},
                      Orientation{"HalfTurn", 180, {1, 1}, false, false, kGreen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenshotTest, SizeAndTintAndCameraPlaceTheSprite) {
    Stage stage({1280, 720});
    // Camera and sprite both move to x = 3, so the sprite must appear at the middle pixel 640,
    // 360. A renderer that ignored the camera would draw it 216 pixels to the right.
    stage.world.mainCamera()->object().setLocalPosition({3, 0, -10});
    SpriteRenderer& r = stage.sprite("white", {3, 0, 0});
    // Centred on x = 3, the sprite spans 1 to 5 across and -0.5 to 0.5 up. The probes at 4.8 and
    // 5.2 lie on either side of its right edge, and the one at 0.6 lies just above the top.
    r.size = {4, 1}; // stretched wide
    r.color = {0.2f, 0.4f, 0.9f, 1};
    Offscreen canvas(1280, 720, art_->path());
    canvas.draw(stage.world);
    EXPECT_PRED2(near, rgbOf(canvas.pixel(640, 360)), (Rgb{51, 102, 230}))
        << "the camera centres on the sprite";
    EXPECT_PRED2(near, Stage::at(canvas, stage.world, {4.8f, 0}), (Rgb{51, 102, 230}))
        << "inside the 4 units width";
    EXPECT_PRED2(near, Stage::at(canvas, stage.world, {5.2f, 0}), (Rgb{51, 51, 51})) << "beyond it";
    EXPECT_PRED2(near, Stage::at(canvas, stage.world, {3, 0.6f}), (Rgb{51, 51, 51}))
        << "above the 1 unit height";
}

TEST_F(ScreenshotTest, SpriteWithoutArtDrawsItsShapeInItsTint) {
    Stage stage({1280, 720});
    // An empty art name means there is no picture to load, so the shape is filled with the tint
    // instead.
    SpriteRenderer& r = stage.sprite("", {0, 0, 0});
    r.shape = SpriteShape::Ellipse;
    // The half axes are 1, so the point 0.9, 0.9, about 1.27 from the centre, is inside the box
    // but outside the ellipse.
    r.size = {2, 2};
    r.color = {0.9f, 0.8f, 0.1f, 1};
    Offscreen canvas(1280, 720, art_->path());
    canvas.draw(stage.world);
    EXPECT_PRED2(near, Stage::at(canvas, stage.world, {0, 0}), (Rgb{230, 204, 26}));
    // The corner of the bounding box is outside an ellipse.
    EXPECT_PRED2(near, Stage::at(canvas, stage.world, {0.9f, 0.9f}), (Rgb{51, 51, 51}));
}

TEST_F(ScreenshotTest, MissingOrBrokenArtIsAMagentaBoxFromTheFirstFrameAndOneLogLine) {
    for (const char* art : {"no_such_sprite", "broken"}) {
        Stage stage({640, 360});
        stage.sprite(art, {0, 0, 0});
        Offscreen canvas(640, 360, art_->path());
        canvas.draw(stage.world);
        EXPECT_PRED2(near, Stage::at(canvas, stage.world, {0, 0}), (Rgb{255, 0, 255})) << art;
        // The second frame needs the same art again; the count below shows that the failure is not
        // logged a second time.
        canvas.draw(stage.world);
        int mentions = 0;
        // The log belongs to the world, and each art name gets a fresh stage, so lines from the
        // other case cannot be counted here.
        for (const std::string& line : stage.world.log().lines())
            if (line.find(std::string(art) + ".svg") != std::string::npos) ++mentions;
        EXPECT_EQ(mentions, 1) << art;
    }
}

// ---- On-screen controls -----------------------------------------------------------

struct Fill {
    const char* name;
    FillMethod method;
    // The filled share, from 0 to 1. FillMethod::None ignores it, as the "Whole" case with 0.3
    // checks.
    float amount;
    // Points inside the control (-1..1 across, -1..1 up) and whether each is painted.
    std::vector<std::pair<Vec2, bool>> points;
};

void PrintTo(const Fill& f, std::ostream* os) {
    *os << f.name;
}

class ImageFill : public ScreenshotTest, public ::testing::WithParamInterface<Fill> {};

TEST_P(ImageFill, PaintsOnlyTheFilledPart) {
    const Fill& c = GetParam();
    Stage stage({1280, 720});
    SceneObject& o = stage.control({0.5f, 0.5f}, {300, 300});
    Image& img = o.add<Image>();
    img.sprite = "white";
    img.color = {0.1f, 0.8f, 0.3f, 1};
    img.fillMethod = c.method;
    img.fillAmount = c.amount;
    Offscreen canvas(1280, 720, art_->path());
    canvas.draw(stage.world);
    for (auto [p, painted] : c.points) {
        // The control reaches 150 pixels from its centre, and 1 is mapped to 140 to stay off the
        // edge. The point 0.5, 0.5 is pixel 710, 290; y is subtracted because rows grow downwards.
        Rgb got = rgbOf(canvas.pixel(int(640 + p.x * 140), int(360 - p.y * 140)));
        // Compared as a yes or no, so an unpainted point must merely not have the fill colour;
        // what it shows instead is left open.
        EXPECT_EQ(near(got, {26, 204, 77}), painted) << "at " << p.x << "," << p.y << ": " << got;
    }
}

// A radial fill starts at the top and runs clockwise: 0.25 paints the upper right quarter, and
// 0.75 paints everything but the upper left. An amount of 0 paints nothing.
INSTANTIATE_TEST_SUITE_P(
    Methods, ImageFill,
    ::testing::Values(
        Fill{"Whole", FillMethod::None, 0.3f, {{{-0.9f, 0.9f}, true}, {{0.9f, -0.9f}, true}}},
        Fill{"HorizontalFromTheLeft",
             FillMethod::Horizontal,
             0.5f,
             {{{-0.5f, 0}, true}, {{0.5f, 0}, false}}},
        Fill{"RadialQuarterIsUpperRight",
             FillMethod::Radial,
             0.25f,
             {{{0.5f, 0.5f}, true}, {{0.5f, -0.5f}, false}, {{-0.5f, 0.5f}, false}}},
        Fill{"RadialThreeQuartersLeavesUpperLeft",
             FillMethod::Radial,
             0.75f,
             {{{0.5f, -0.5f}, true}, {{-0.5f, -0.5f}, true}, {{-0.5f, 0.5f}, false}}},
        Fill{"Empty", FillMethod::Radial, 0, {{{0.5f, 0.5f}, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenshotTest, ButtonPressedIsDarkerAndNotInteractableIsGrey) {
    // Every call builds its own stage and canvas, so one button state cannot leak into the next
    // picture.
    auto draw = [&](bool pressed, bool interactable) {
        Stage stage({1280, 720});
        SceneObject& o = stage.control({0.5f, 0.5f}, {300, 300});
        o.add<Image>().color = {0.2f, 0.5f, 1, 1};
        Button& b = o.add<Button>();
        b.pressed = pressed;
        b.interactable = interactable;
        Offscreen canvas(1280, 720, art_->path());
        canvas.draw(stage.world);
        return rgbOf(canvas.pixel(640, 360));
    };
    Rgb normal = draw(false, true), pressed = draw(true, true), off = draw(false, false);
    EXPECT_PRED2(near, normal, (Rgb{51, 128, 255}));
    // A drop of more than 20 is beyond the 12 that near() forgives, so this cannot be mere
    // rounding.
    EXPECT_LT(pressed.b, normal.b - 20);
    // In the normal look red and blue are 204 apart, so a gap under 10 shows that the tint has
    // lost its hue.
    EXPECT_LT(std::abs(off.r - off.b), 10) << "grey, not blue: " << off;
}

TEST_F(ScreenshotTest, AControlShowsFromTheFrameItIsMadeInAndGoesWhenHiddenOrDestroyed) {
    Stage stage({640, 360});
    // One canvas serves all the steps, so whatever it keeps between frames has to follow each
    // change to the control.
    Offscreen canvas(640, 360, art_->path());
    canvas.draw(stage.world);
    // Taken before any control exists, this is the reference for the steps in which nothing should
    // show.
    const Rgb background = rgbOf(canvas.pixel(320, 180));
    const Rgb red{255, 0, 0};
    SceneObject* control = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool shows;
    };
    // The steps build on each other and must run in this order: the first sets the pointer that
    // the later ones use, and destroy() must hide the control at once, before the world step that
    // follows it.
    const Step steps[] = {
        {"a control without a look",
         [&] {
             control = &stage.control({0.5f, 0.5f}, {200, 200});
         },
         false},
        {"given an image",
         [&] {
             control->add<Image>().color = {1, 0, 0, 1};
         },
         true},
        {"hidden", [&] { control->setActive(false); }, false},
        {"shown again", [&] { control->setActive(true); }, true},
        {"scaled to nothing",
         [&] {
             control->setLocalScale({0, 0, 1});
         },
         false},
        {"full size again",
         [&] {
             control->setLocalScale({1, 1, 1});
         },
         true},
        {"destroyed", [&] { stage.world.destroy(*control); }, false},
        {"gone at the frame's end", [&] { stage.world.step(0.02f); }, false},
        {"another made",
         [&] {
             // This makes a new object and leaves the old pointer alone, since the object behind
             // it has been destroyed.
             stage.control({0.5f, 0.5f}, {200, 200}).add<Image>().color = {1, 0, 0, 1};
         },
         true},
    };
    for (const Step& step : steps) {
        step.change();
        canvas.draw(stage.world);
        EXPECT_PRED2(near, rgbOf(canvas.pixel(320, 180)), step.shows ? red : background)
            << step.what;
    }
}

// A control drawn on top is the one a finger hits: a cover with a higher order hides the
// buttons made after it, and a control without an order lies where its panel lies.
TEST_F(ScreenshotTest, ControlsDrawInTheOrderTheyAreHit) {
    const Rgb red{255, 0, 0}, blue{0, 0, 255};
    struct Case {
        const char* what;
        int coverOrder, buttonOrder;
        bool buttonUnderCover; // the button is a child of a panel with the button's order
        bool buttonOnTop;
    };
    const Case cases[] = {
        {"the same order: the later button lies on top", 0, 0, false, true},
        {"a cover with a higher order hides a later button", 100, 0, false, false},
        {"a later button with a higher order lies over the cover", 100, 110, false, true},
        {"a button takes its panel's order", 100, 110, true, true},
    };
    for (const Case& c : cases) {
        Stage stage({640, 360});
        // Larger than the stage, so the cover lies under the tested point whatever the button
        // does.
        SceneObject& cover = stage.control({0.5f, 0.5f}, {2000, 1000});
        cover.get<UiRect>()->sortingOrder = c.coverOrder;
        cover.add<Image>().color = {1, 0, 0, 1};
        SceneObject* panel = nullptr;
        if (c.buttonUnderCover) {
            // The panel has no Image and paints nothing; it is there to pass its order to the
            // button. With the cover at 100 and the panel at 110, the button must come out on top.
            panel = &stage.control({0.5f, 0.5f}, {1, 1});
            panel->get<UiRect>()->sortingOrder = c.buttonOrder;
        }
        SceneObject* button = &stage.control({0.5f, 0.5f}, {200, 200});
        // As a child the button's own order is left unset, which is the case under test; setting
        // it here would hide a failure to take the panel's.
        if (panel)
            button->setParent(panel);
        else
            button->get<UiRect>()->sortingOrder = c.buttonOrder;
        button->add<Image>().color = {0, 0, 1, 1};
        Offscreen canvas(640, 360, art_->path());
        canvas.draw(stage.world);
        EXPECT_PRED2(near, rgbOf(canvas.pixel(320, 180)), c.buttonOnTop ? blue : red) << c.what;
        // The exact centre is the same point whether y is counted from the top or the bottom, so
        // it needs no conversion between canvas and screen.
        const UiRect* top = stage.world.ui().controlAt({320, 180});
        // When the cover should win, this asks only that the hit is not the button.
        EXPECT_EQ(top == button->get<UiRect>(), c.buttonOnTop) << c.what << " (hit)";
    }
}

TEST_F(ScreenshotTest, TextIsDrawnInsideItsControl) {
    Stage stage({1280, 720});
    SceneObject& o = stage.control({0.25f, 0.5f}, {400, 120});
    Text& t = o.add<Text>();
    t.text = "Hello";
    t.fontSize = 60;
    t.color = {1, 1, 1, 1};
    Offscreen canvas(1280, 720, art_->path());
    // With no font no letters can be drawn, so the test is skipped and not failed.
    if (!canvas.renderer().text().hasFont()) GTEST_SKIP() << "no font installed";
    canvas.draw(stage.world);
    // Looks at the control's rows, 300 to 419, and stops at the first bright pixel. Red alone is
    // enough, as the background has 51 and white text 255.
    auto lit = [&](int x0, int x1) {
        for (int y = 300; y < 420; ++y)
            for (int x = x0; x < x1; ++x)
                if (rgbOf(canvas.pixel(x, y)).r > 200) return true;
        return false;
    };
    EXPECT_TRUE(lit(120, 520)) << "white letters in the control";
    EXPECT_FALSE(lit(700, 1280)) << "nothing on the other half";
    o.setLocalScale({0, 0, 1}); // a badge popped away takes its count with it
    canvas.draw(stage.world);
    EXPECT_FALSE(lit(0, 1280)) << "text of a control scaled to nothing";
}

// ---- Particles --------------------------------------------------------------------

TEST_F(ScreenshotTest, PlayingEffectShowsAndTheSameFrameLooksTheSame) {
    // Each shot starts from a new world and a new canvas and takes the same steps for the same
    // time, so two equal calls can differ only if the effect itself is not repeatable.
    auto shot = [&](float seconds) {
        Stage stage({640, 360});
        SceneObject& o = stage.world.createObject("Fx");
        ParticleSystem& ps = o.add<ParticleSystem>();
        ps.effect = "burst";
        stage.world.activate(o);
        ps.Play();
        for (float t = 0; t < seconds; t += 0.05f)
            stage.world.step(0.05f);
        auto canvas = std::make_unique<Offscreen>(640, 360, art_->path());
        canvas->draw(stage.world);
        std::vector<uint32_t> px;
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 640; ++x)
                px.push_back(canvas->pixel(x, y));
        return px;
    };
    // The tolerance of 3 is tighter than near(), so that faint particles count as lit too.
    auto countLit = [](const std::vector<uint32_t>& px) {
        return std::count_if(px.begin(), px.end(), [](uint32_t p) {
            return !within(rgbOf(p), {51, 51, 51}, 3);
        });
    };
    std::vector<uint32_t> a = shot(0.3f), b = shot(0.3f);
    // Needed beside the comparison below, because two empty pictures would also be equal.
    EXPECT_GT(countLit(a), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(countLit(shot(2.0f)), 0) << "a burst is over after its afterglow";
}

} // namespace
