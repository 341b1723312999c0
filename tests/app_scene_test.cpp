// The shipped first scene, pictured with no display: the PNG has the asked size, is a
// real picture, and each doll's fur colour shows where the state dump puts the doll's
// head (dolls wear costumes, so the head is where the fur always shows).
#include "app/Offscreen.h"
#include "core/Rendering.h"
#include "dolls/Doll_Controller.h"
#include "tools/Session.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

using namespace paw;

namespace {

struct Rgb {
    int r, g, b;
};

class FirstScenePicture : public ::testing::TestWithParam<Vec2> {};

} // namespace

TEST_P(FirstScenePicture, HasTheSizeAndShowsEveryDollInItsFur) {
    const Vec2 res = GetParam();
    Session session;
    Session::Options options;
    options.resolution = res;
    options.seed = 1;
    ASSERT_EQ(session.open(options), std::nullopt);
    for (int i = 0; i < 30; ++i)
        session.step(1.0f / 60, {}); // the dolls settle
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("pawhouse_scene_" + std::to_string(getpid()) + "_" + std::to_string(int(res.x)) + ".png"))
            .string();
    ASSERT_EQ(app::takeScreenshot(session.world(), path, options.contentDir + "/art"), "");

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    EXPECT_EQ(w, int(res.x));
    EXPECT_EQ(h, int(res.y));
    auto pixel = [&](int x, int y) {
        const unsigned char* row =
            cairo_image_surface_get_data(png) + size_t(y) * cairo_image_surface_get_stride(png);
        uint32_t px = *reinterpret_cast<const uint32_t*>(row + size_t(x) * 4);
        return Rgb{int(px >> 16 & 255), int(px >> 8 & 255), int(px & 255)};
    };

    std::set<int> colours;
    for (int y = 0; y < h; y += 9)
        for (int x = 0; x < w; x += 9) {
            Rgb c = pixel(x, y);
            colours.insert((c.r / 16) << 8 | (c.g / 16) << 4 | (c.b / 16));
        }
    EXPECT_GT(colours.size(), 40u) << "a picture, not a blank or flat fill";

    int checked = 0;
    World& world = session.world();
    for (SceneObject* o : world.objects()) {
        auto* doll = o->get<Doll_Controller>();
        if (!doll) continue;
        SceneObject* head = o->find("Head");
        ASSERT_NE(head, nullptr) << o->name();
        Vec3 s = world.worldToScreen(head->position() + Vec3{0, 0.3f, 0});        // the forehead
        if (s.x < 4 || s.x >= res.x - 4 || s.y < 4 || s.y >= res.y - 4) continue; // off screen
        Color fur = head->get<SpriteRenderer>()->color;
        Rgb want{int(fur.r * 255), int(fur.g * 255), int(fur.b * 255)};
        // The forehead is the fur colour itself; look a few pixels around for it.
        bool found = false;
        for (int dy = -4; dy <= 4 && !found; ++dy)
            for (int dx = -4; dx <= 4 && !found; ++dx) {
                Rgb c = pixel(int(s.x) + dx, h - 1 - int(s.y) + dy);
                found = std::abs(c.r - want.r) < 24 && std::abs(c.g - want.g) < 24 &&
                        std::abs(c.b - want.b) < 24;
            }
        EXPECT_TRUE(found) << o->name() << " is not drawn where it stands";
        ++checked;
    }
    EXPECT_GE(checked, 3) << "most dolls of the first scene are in view";
    cairo_surface_destroy(png);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, FirstScenePicture,
                         ::testing::Values(Vec2{1280, 720}, Vec2{1024, 768}));
