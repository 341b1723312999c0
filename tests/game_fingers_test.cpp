// Two fingers on one item: the first finger lifts it, the second only joins in carrying it.
// The lift runs once, so a kind that acts on each lift (a reward package is collected on the
// first and opened on the second) is not lifted twice by one touch of two fingers.
#include "ItemHouse.h"
#include "input/Camera_Controller.h"
#include "input/Input_Controller.h"
#include "props/Prop_Candy.h"
#include "props/Prop_Costume.h"
#include "props/Prop_DeliveryBox.h"
#include "props/Prop_Food_PizzaSlice.h"
#include "props/Prop_Tray.h"

#include <gtest/gtest.h>

using namespace paw;
using namespace paw::test;

namespace {

// The item house seen through a main camera, with the touch controller routing fingers.
struct FingerHouse : ItemHouse {
    Input_Controller* input = nullptr;

    FingerHouse() {
        SceneObject& camera = world.createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.setPosition({0, 0, -100});
        camera.add<Camera>();
        camera.add<Camera_Controller>();
        world.activate(camera);
        SceneObject& ui = world.createObject("UI Manager");
        input = &ui.add<Input_Controller>();
        input->xScreenMin = -20;
        input->xScreenMax = 20;
        input->yScreenMax = 6.5f;
        world.activate(ui);
    }

    Touch finger(int id, TouchPhase phase, Vec2 at) const {
        const Vec3 s = world.worldToScreen({at.x, at.y, 0});
        return {id, phase, {s.x, s.y}};
    }
    void frame(std::vector<Touch> touches) {
        world.setTouches(std::move(touches));
        world.step(kFrame);
    }
};

} // namespace

TEST(TwoFingers, AnItemHeldByOneFingerIsNotLiftedAgainByAnother) {
    enum class Kind { plain, tray, candy, slice, costume, package };
    struct Case {
        const char* name;
        Kind kind;
        const char* tag = "Untagged";
    };
    const Case cases[] = {
        {.name = "an item", .kind = Kind::plain},
        {.name = "a tray", .kind = Kind::tray},
        {.name = "a candy", .kind = Kind::candy, .tag = "Food"},
        {.name = "a pizza slice", .kind = Kind::slice, .tag = "Food"},
        {.name = "a costume", .kind = Kind::costume, .tag = "Costume"},
        {.name = "a reward package", .kind = Kind::package, .tag = "DeliveryBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FingerHouse h;
        Prop_DeliveryBox* package = nullptr;
        SceneObject& item = h.item("Item", c.tag, {0, 0}, [&](SceneObject& o) {
            Prop_Controller& p = ItemHouse::prop(o);
            switch (c.kind) {
            case Kind::plain:
                break;
            case Kind::tray:
                p.isTray = true;
                o.add<Prop_Tray>();
                break;
            case Kind::candy:
                p.isCandy = true;
                o.add<Prop_Candy>();
                break;
            case Kind::slice:
                p.isSliceOfPizza = true;
                o.add<Prop_Food_PizzaSlice>();
                break;
            case Kind::costume:
                o.add<Prop_Costume>().isStacked = true;
                break;
            case Kind::package:
                package = &o.add<Prop_DeliveryBox>();
                package->LargeCollider.reset(&o.add<CircleCollider2D>()); // off once collected
                package->mySpriteRenderer.reset(o.get<SpriteRenderer>());
                break;
            }
        });
        auto* sound = item.get<AudioSource>();
        const uint64_t before = sound->playCount();
        h.frame({h.finger(0, TouchPhase::Began, {0, 0})});
        // The second finger goes down on it before the first drags it on.
        h.frame({h.finger(1, TouchPhase::Began, {0.1f, 0}),
                 h.finger(0, TouchPhase::Stationary, {0, 0})});
        EXPECT_EQ(h.input->touchedObjects[0].get(), &item);
        EXPECT_EQ(h.input->touchedObjects[1].get(), &item) << "the second finger carries it too";
        EXPECT_EQ(sound->playCount() - before, 1u) << "lifted once";
        if (package) {
            EXPECT_TRUE(package->isCollected);
            EXPECT_FALSE(package->isOpened);
        }
        // Both lift: it is let go once; the next touch lifts it again (and opens the package).
        h.frame(
            {h.finger(0, TouchPhase::Ended, {0, 0}), h.finger(1, TouchPhase::Ended, {0.1f, 0})});
        EXPECT_FALSE(ItemHouse::prop(item).isSelected);
        EXPECT_EQ(sound->playCount() - before, 2u);
        if (package) {
            const Vec3 at = item.position();
            h.frame({h.finger(0, TouchPhase::Began, {at.x, at.y})});
            EXPECT_TRUE(package->isOpened);
        }
    }
}
