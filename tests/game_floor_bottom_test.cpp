// The lowest floor bottom, which a falling doll or item reads once a fall: it is kept from
// call to call, so each way a floor can change must reach the next answer.
#include "core/Physics.h"
#include "core/World.h"
#include "fixtures/FloorContacts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace paw;

namespace {

// Checks that lowestFloorBottom answers for the world as it stands now, although an earlier answer
// is kept. Each case builds fresh floors, asks once so that there is an answer to keep, makes one
// change and asks again. Some changes go through setters and others are plain assignments to size,
// offset or isTrigger, so an answer renewed by setters alone would fail here.
constexpr int kFloor = 10, kOther = 3;

struct Floors {
    World world;
    SceneObject* house;
    SceneObject* low;   // bottom -5.3, under the house
    SceneObject* high;  // bottom 1.7
    SceneObject* aside; // a trigger on another layer, bottom -20.3
    // Low is not activated by itself: it goes live with House, its parent, so moving or
    // deactivating the house must reach it too. A bottom is y plus the offset minus half the
    // height: -5 - 0.3 = -5.3 for Low, 2 - 0.3 = 1.7 for High.
    Floors() {
        house = &world.createObject("House");
        low = &floor("Low", -5, kFloor, house);
        high = &floor("High", 2, kFloor, nullptr);
        aside = &floor("Aside", -20, kOther, nullptr);
        world.activate(*house);
        world.activate(*high);
        world.activate(*aside);
    }
    // Returns the floor not yet activated; the caller activates it or its parent, or it does not
    // count.
    SceneObject& floor(std::string name, float y, int layer, SceneObject* parent) {
        SceneObject& o = world.createObject(std::move(name), parent);
        o.setLayer(layer);
        o.setPosition({0, y, 0});
        auto& box = o.add<BoxCollider2D>();
        box.isTrigger = true;
        box.size = {10, 0.6f};
        return o;
    }
    BoxCollider2D& box(SceneObject* o) { return *o->get<BoxCollider2D>(); }
    std::optional<float> bottom() { return lowestFloorBottom(world, {kFloor}); }
};

} // namespace

TEST(LowestFloorBottom, FollowsEveryChangeOfAFloor) {
    struct Case {
        const char* name;
        void (*change)(Floors&);
        float bottom;
    };
    const Case cases[] = {
        {"nothing changed", [](Floors&) {}, -5.3f},
        {"the lowest moves down",
         [](Floors& f) {
             f.low->setPosition({0, -8, 0});
         },
         -8.3f},
        {"the lowest moves above the other",
         [](Floors& f) {
             f.low->setPosition({0, 5, 0});
         },
         1.7f},
        {"the house under it moves",
         [](Floors& f) {
             f.house->setPosition({3, -1, 0});
         },
         -6.3f},
        {"the lowest grows",
         [](Floors& f) {
             // Half of the new height is 2, so the bottom drops to -5 - 2 = -7 though the object
             // itself stays where it is.
             f.box(f.low).size = {10, 4};
         },
         -7},
        {"the lowest is offset",
         [](Floors& f) {
             f.box(f.low).offset = {0, -1};
         },
         -6.3f},
        {"a lower floor is made",
         [](Floors& f) { f.world.activate(f.floor("Lower", -9, kFloor, nullptr)); }, -9.3f},
        {"the lowest is destroyed, not yet gone", [](Floors& f) { f.world.destroy(*f.low); }, 1.7f},
        {"the lowest is destroyed and gone",
         [](Floors& f) {
             f.world.destroy(*f.low);
             f.world.step(0.01f);
         },
         1.7f},
        {"the lowest is disabled", [](Floors& f) { f.box(f.low).setEnabled(false); }, 1.7f},
        {"the lowest stops being a trigger", [](Floors& f) { f.box(f.low).isTrigger = false; },
         1.7f},
        {"the house is deactivated", [](Floors& f) { f.house->setActive(false); }, 1.7f},
        {"the lowest leaves the floor layer", [](Floors& f) { f.low->setLayer(kOther); }, 1.7f},
        {"a lower trigger joins the floor layer", [](Floors& f) { f.aside->setLayer(kFloor); },
         -20.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Floors f;
        ASSERT_TRUE(f.bottom().has_value()); // the answer is kept from here on
        EXPECT_NEAR(*f.bottom(), -5.3f, 1e-4f);
        c.change(f);
        ASSERT_TRUE(f.bottom().has_value());
        EXPECT_NEAR(*f.bottom(), c.bottom, 1e-4f);
    }
}

TEST(LowestFloorBottom, NoneWithoutAFloorAndAgainWhenOneComes) {
    Floors f;
    ASSERT_TRUE(f.bottom().has_value());
    // Low goes with its parent, so after High is destroyed too the one trigger left is Aside, on
    // another layer.
    f.world.destroy(*f.house);
    f.world.destroy(*f.high);
    f.world.step(0.01f);
    EXPECT_EQ(f.bottom(), std::nullopt);
    // Disabled before it joins the floor layer, so that the layer change alone is seen not to make
    // it a floor.
    f.box(f.aside).setEnabled(false);
    f.aside->setLayer(kFloor);
    EXPECT_EQ(f.bottom(), std::nullopt) << "a disabled trigger is no floor";
    f.box(f.aside).setEnabled(true);
    ASSERT_TRUE(f.bottom().has_value());
    EXPECT_NEAR(*f.bottom(), -20.3f, 1e-4f);
    // Another world never reads this one's answer.
    Floors other;
    // Both worlds now hold different answers, 1.7 here and -20.3 in f, so an answer shared between
    // worlds would fail one of the two checks below.
    other.world.destroy(*other.low);
    EXPECT_NEAR(*other.bottom(), 1.7f, 1e-4f);
    EXPECT_NEAR(*f.bottom(), -20.3f, 1e-4f);
}
