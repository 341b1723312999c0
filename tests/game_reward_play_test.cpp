// The reward loop on the shipped first house, played with fingers: the delivery's cover
// over the scene's own buttons, scene 1 left while a courier is on his way, the camera
// reaching the door whatever the drawer or a finger does, a parcel lifted at once, and
// free stars tapped where they stand and hidden where they have no place.
#include "ShippedHouse.h"

#include "core/Analytics.h"
#include "core/Rendering.h"
#include "core/Ui.h"
#include "fixtures/ENV_FrontDoor.h"
#include "props/Prop_DeliveryBox.h"
#include "ui/ECON_StarObject.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_Star_Meter.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

#include <string>

using namespace paw;
using namespace paw::testing;

namespace {

struct RewardHouse : ShippedHouse {
    RewardHouse() {
        ENV_FrontDoor::deliveryPersonCounter = 1; // the postman first, with a parcel
        run(0.5f);
    }
    UI_Reward_Meter& meter() { return *PERSISTENCE::instance->myRewardMeter.get(); }
    SceneObject& badge() { return object("PERSISTENCE/Reward Meter/Badge"); }
    SceneObject& curtain() { return *PERSISTENCE::instance->LoadingCurtain.get(); }
    void run(float seconds) { frames(int(seconds * 60)); }
    void earn(int rewards) {
        for (int i = 0; i < rewards; ++i)
            meter().UpdateRewardMeter(true);
        meter().UpdateRewardMeterBounce(true);
        run(0.6f); // the badge pops in
    }
    Vec2 centreOf(SceneObject& o) {
        UiRect::Rect r = o.get<UiRect>()->screenRect(world().resolution());
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
    // A finger down and up on a control, with other fingers held where they are.
    void press(SceneObject& control, std::vector<Touch> held = {}) {
        Vec2 c = centreOf(control);
        std::vector<Touch> down = held, up = held;
        down.push_back({5, TouchPhase::Began, c});
        up.push_back({5, TouchPhase::Ended, c});
        frames(1, down);
        frames(1, up);
    }
    // A top-level object of the scene now loaded.
    SceneObject* sceneObject(const char* name) {
        for (SceneObject* o : world().roots())
            if (o->name() == name && o->activeInHierarchy()) return o;
        return nullptr;
    }
    int parcels() {
        int n = 0;
        for (auto& r : PERSIST_PROPS::instance->allProps)
            n += r.get() &&
                 (r->tag() == "DeliveryBox" || r->tag() == "PizzaBox" || r->tag() == "GroceryBag");
        return n;
    }
    int collected() {
        int n = 0;
        for (const AnalyticsEvent& e : world().analytics().sent())
            n += e.name == "FreeStar_Collected";
        return n;
    }
    std::vector<ECON_StarObject*> litStars() {
        std::vector<ECON_StarObject*> lit;
        for (SceneObject* o : world().objects())
            if (auto* s = o->get<ECON_StarObject>(); s && s->isLit) lit.push_back(s);
        return lit;
    }
    void tapAt(Vec3 at, int fingerId = 0) {
        frames(1, {finger(fingerId, TouchPhase::Began, {at.x, at.y})});
        frames(1, {finger(fingerId, TouchPhase::Ended, {at.x, at.y})});
    }
};

} // namespace

// While the courier comes, the cover lies over the scene's school and map buttons: a
// finger on them reaches the cover, and the delivery runs to its end in scene 1.
TEST(RewardPlay, TheDeliveryCoverTakesTheFingersOnTheScenesButtons) {
    for (const char* button : {"School Button", "Map Button"}) {
        SCOPED_TRACE(button);
        RewardHouse h;
        h.earn(2);
        h.press(h.badge());
        ASSERT_TRUE(h.meter().LoadingPanel->activeSelf());
        SceneObject* leave = h.sceneObject(button);
        ASSERT_NE(leave, nullptr);
        EXPECT_EQ(&h.world().ui().controlAt(h.centreOf(*leave))->object(),
                  h.meter().LoadingPanel.get());
        h.press(*leave);
        h.run(2.5f);
        EXPECT_EQ(h.world().activeSceneIndex(), 1);
        EXPECT_EQ(h.meter().rewardCounter, 1);
        EXPECT_EQ(h.parcels(), 1);
        EXPECT_FALSE(h.meter().deliveryUnderWay);
        EXPECT_TRUE(h.meter().myButton->interactable);
    }
}

// A delivery called from upstairs, and scene 1 left again under its cover (a load from
// elsewhere): in the garden the curtain comes down, the reward is still there and the
// badge brings the next courier.
TEST(RewardPlay, ADeliveryLeftUnderItsCoverLowersTheCurtainAndKeepsTheReward) {
    RewardHouse h;
    h.earn(2);
    h.world().loadScene(2);
    h.run(1.0f);
    ASSERT_EQ(h.world().activeSceneIndex(), 2);
    h.press(h.badge());
    h.run(1.2f); // in scene 1, the door open, the courier on his way
    ASSERT_EQ(h.world().activeSceneIndex(), 1);
    h.curtain().setActive(true);
    h.world().loadScene(3);
    h.run(1.0f);
    ASSERT_EQ(h.world().activeSceneIndex(), 3);
    EXPECT_FALSE(h.curtain().activeSelf());
    EXPECT_FALSE(h.meter().LoadingPanel->activeSelf());
    EXPECT_FALSE(h.meter().rewardMeterIsChangingScene);
    EXPECT_EQ(h.meter().rewardCounter, 2);
    EXPECT_EQ(h.parcels(), 0);
    h.press(h.badge());
    h.run(4.0f);
    EXPECT_EQ(h.world().activeSceneIndex(), 1);
    EXPECT_EQ(h.meter().rewardCounter, 1);
    EXPECT_EQ(h.parcels(), 1);
    EXPECT_FALSE(h.curtain().activeSelf());
}

// The camera reaches the door and stays there for the courier, whether the drawer was
// sliding shut or a finger was panning the house when the badge was tapped.
TEST(RewardPlay, TheCameraReachesTheDoorWhateverHeldIt) {
    struct Case {
        const char* name;
        bool drawerClosing = false;
        bool panning = false;
    };
    const Case cases[] = {
        {.name = "the drawer sliding shut", .drawerClosing = true},
        {.name = "a finger panning the house", .panning = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RewardHouse h;
        h.earn(1);
        std::vector<Touch> held;
        if (c.drawerClosing) {
            SceneObject& drawerButton = h.object("PERSISTENCE/Drawer Button");
            h.press(drawerButton);
            h.run(1.0f);
            ASSERT_TRUE(h.camera().drawerIsOpen);
            h.press(drawerButton); // the closing slide starts
            ASSERT_TRUE(h.camera()._isLerping);
        }
        if (c.panning) {
            Touch pan = h.finger(0, TouchPhase::Began, {h.cameraAt().x + 2, 6.0f});
            h.frames(1, {pan});
            ASSERT_NE(h.input().touchedObjects[0].get(), nullptr);
            ASSERT_EQ(h.input().touchedObjects[0]->layer(), Input_Controller::kPanLayer);
            pan.phase = TouchPhase::Stationary;
            held.push_back(pan);
        }
        h.press(h.badge(), held);
        ASSERT_TRUE(h.meter().deliveryUnderWay);
        for (int i = 0; i < 90; ++i)
            h.frames(1, held);
        EXPECT_FLOAT_EQ(h.cameraAt().x, h.meter().frontDoorCameraPosition.x);
        EXPECT_FLOAT_EQ(h.cameraAt().y, 0);
        EXPECT_FALSE(h.camera()._isLerping);
    }
}

// A parcel lifted the moment it is at the door sends the courier away mid-walk; the badge
// works again all the same.
TEST(RewardPlay, AParcelLiftedAtOnceLeavesTheBadgeWorking) {
    RewardHouse h;
    h.earn(2);
    h.meter().TriggerRewardDelivery();
    h.run(1.1f);
    ENV_FrontDoor* door = h.meter().myFrontDoor.get();
    ASSERT_NE(door, nullptr);
    SceneObject* parcel = door->lastParcel.get();
    ASSERT_NE(parcel, nullptr);
    parcel->get<Prop_DeliveryBox>()->OnSelect();
    h.run(3.0f);
    EXPECT_FALSE(h.meter().deliveryUnderWay);
    EXPECT_TRUE(h.meter().myButton->interactable);
    h.press(h.badge());
    EXPECT_TRUE(h.meter().deliveryUnderWay) << "the next delivery starts";
    EXPECT_EQ(h.meter().rewardCounter, 0);
}

// Lit free stars tapped with fingers, through the tap dispatcher: two fingers on two stars
// collect both, two fingers on one star collect it once.
TEST(RewardPlay, FreeStarsTappedWithFingers) {
    RewardHouse h;
    h.run(25.0f);
    std::vector<ECON_StarObject*> lit = h.litStars();
    ASSERT_GE(lit.size(), 3u);
    Vec3 a = lit[0]->object().position(), b = lit[1]->object().position();
    Vec3 c = lit[2]->object().position();
    h.frames(1, {h.finger(0, TouchPhase::Began, {a.x, a.y}),
                 h.finger(1, TouchPhase::Began, {b.x, b.y})});
    h.frames(1, {h.finger(0, TouchPhase::Ended, {a.x, a.y}),
                 h.finger(1, TouchPhase::Ended, {b.x, b.y})});
    h.run(0.7f);
    EXPECT_EQ(h.collected(), 2);
    EXPECT_EQ(PERSISTENCE::instance->myStarMeter->meterCount, 2);
    EXPECT_FALSE(lit[0]->isLit);
    EXPECT_FALSE(lit[1]->isLit);
    h.frames(1, {h.finger(0, TouchPhase::Began, {c.x, c.y}),
                 h.finger(1, TouchPhase::Began, {c.x, c.y})});
    h.frames(1, {h.finger(0, TouchPhase::Ended, {c.x, c.y}),
                 h.finger(1, TouchPhase::Ended, {c.x, c.y})});
    h.run(0.7f);
    EXPECT_EQ(h.collected(), 3);
    EXPECT_EQ(PERSISTENCE::instance->myStarMeter->meterCount, 3);
}

// In the garden and on the map a lit star neither shows nor takes a tap; back in the house
// it shows again at its place and can be collected.
TEST(RewardPlay, LitStarsHideWhereTheyHaveNoPlace) {
    for (int away : {3, 0}) {
        SCOPED_TRACE(away);
        RewardHouse h;
        h.run(13.0f);
        std::vector<ECON_StarObject*> lit = h.litStars();
        ASSERT_FALSE(lit.empty());
        ECON_StarObject* star = lit[0];
        h.world().loadScene(away);
        h.run(1.0f);
        ASSERT_EQ(h.world().activeSceneIndex(), away);
        EXPECT_TRUE(star->isLit);
        EXPECT_FALSE(star->object().get<SpriteRenderer>()->enabled());
        EXPECT_FALSE(star->myCollider->enabled());
        Vec3 at = star->object().position();
        h.tapAt(at);
        EXPECT_EQ(h.collected(), 0);
        h.world().loadScene(1);
        h.run(1.0f);
        ASSERT_EQ(h.world().activeSceneIndex(), 1);
        EXPECT_TRUE(star->object().get<SpriteRenderer>()->enabled());
        at = star->object().position();
        h.tapAt(at);
        EXPECT_EQ(h.collected(), 1);
    }
}
