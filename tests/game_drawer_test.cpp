// The character drawer of the shipped house, below the house view: its trigger area spans
// the whole visible width whatever the screen's shape, and after any scene load the camera,
// the drawer and the touch controller agree that it is closed.
#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "tests/ShippedHouse.h"
#include "tools/Session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace paw;
using paw::testing::ShippedHouse;

TEST(CharacterDrawer, TriggerSpansTheWholeViewAtEveryScreenShape) {
    struct Case {
        const char* name;
        Vec2 resolution;
        bool panWhileOpening = false;
    };
    const Case cases[] = {
        {.name = "4:3", .resolution = {1024, 768}},
        {.name = "16:9", .resolution = {1280, 720}},
        {.name = "2:1", .resolution = {2000, 1000}},
        {.name = "21:9", .resolution = {2560, 1080}},
        {.name = "32:9", .resolution = {3840, 1080}},
        {.name = "a strip 1024 times as wide as high", .resolution = {16384, 16}},
        {.name = "portrait", .resolution = {720, 1280}},
        {.name = "16:9, a pan while the drawer opens",
         .resolution = {1280, 720},
         .panWhileOpening = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedHouse house(c.resolution);
        house.frames(10);
        house.camera().OpenCharacterDrawer();
        house.frames(3);
        if (c.panWhileOpening) { // the finger on the background sweeps the view 20 units right
            house.frames(1, {house.finger(1, TouchPhase::Began, {5, 0})});
            house.frames(10, {house.finger(1, TouchPhase::Moved, {-15, 0})});
            house.frames(1, {house.finger(1, TouchPhase::Ended, {-15, 0})});
        }
        house.frames(60);
        ASSERT_TRUE(house.camera().drawerIsOpen);
        const Vec3 cam = house.world().mainCamera()->object().position();
        ASSERT_NEAR(cam.y, -5.2f, 1e-4);
        if (c.panWhileOpening) { // the slide carries the whole view back to where it began
            EXPECT_NEAR(cam.x, 0, 1e-4);
        }
        const float halfWidth = 7 * c.resolution.x / c.resolution.y;
        const Aabb area = house.drawerArea();
        EXPECT_LE(area.min.x, cam.x - halfWidth);
        EXPECT_GE(area.max.x, cam.x + halfWidth);
        // Below the ground floor's trigger (its bottom at y -8), down to the view's bottom.
        EXPECT_NEAR(area.max.y, -8.1f, 1e-3);
        EXPECT_LE(area.min.y, cam.y - 7);
    }
}

TEST(CharacterDrawer, AfterAnyLoadTheDrawerIsClosed) {
    enum class Drawer { Closed, Open, Opening, OpenAndPanned };
    struct Case {
        const char* name;
        Drawer drawer;
    };
    const Case cases[] = {
        {"closed", Drawer::Closed},
        {"open", Drawer::Open},
        {"half way down", Drawer::Opening},
        {"open, the view panned", Drawer::OpenAndPanned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedHouse house;
        house.frames(10);
        if (c.drawer != Drawer::Closed) house.camera().OpenCharacterDrawer();
        house.frames(c.drawer == Drawer::Opening ? 10 : 60);
        if (c.drawer == Drawer::OpenAndPanned) {
            house.frames(1, {house.finger(1, TouchPhase::Began, {5, -3})});
            house.frames(5, {house.finger(1, TouchPhase::Moved, {-5, -3})});
            house.frames(1, {house.finger(1, TouchPhase::Ended, {-5, -3})});
        }
        house.world().loadScene(1);
        house.frames(30);

        const Vec3 cam = house.world().mainCamera()->object().position();
        EXPECT_EQ(cam, Vec3(0, 0, -100)) << "the scene's camera place";
        EXPECT_FALSE(house.camera().drawerIsOpen);
        EXPECT_FALSE(house.camera()._isLerping);
        EXPECT_FALSE(house.input().drawerOpen);
        const Vec3 panel = house.object("PERSISTENCE/Main Camera/CharacterDrawer/Panel").position();
        EXPECT_NEAR(panel.x, 0, 1e-4);
        EXPECT_NEAR(panel.y, -10.4f, 1e-4) << "below the house view, out of sight";
        EXPECT_LE(house.drawerArea().max.y, -8.1f + 1e-3);

        // A doll put on the ground floor stays there.
        house.carry({-7, -4.5f}, {-5, -4.5f});
        house.frames(60);
        SceneObject& pip = house.object("Pip");
        auto& doll = *pip.get<Doll_Controller>();
        EXPECT_FALSE(doll.isInCD);
        EXPECT_EQ(doll.mySortingGroup->sortingLayerName(), "Floor01");
        EXPECT_NEAR(pip.position().y, -4.7f, 1e-4);
    }
}
