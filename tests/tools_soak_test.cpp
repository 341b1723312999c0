// The soak's rules and its shrinking: each rule is shown broken on the shipped first scene
// (a doll or an item put in a place no play should leave it, a doll asleep in a bed that
// does not know her, a pose made infinite, a counter lowered, a listener left behind, a
// reward trip or a star's flight left hanging), a script that breaks a rule stops the
// runner with exit code 3, a failing script shrinks to the lines that matter, and a soak
// repeats for its seed.
#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Foot.h"
#include "dolls/Doll_Head.h"
#include "fixtures/ENV_Bed.h"
#include "fixtures/ENV_FloorCollider.h"
#include "input/Input_Controller.h"
#include "props/MACHINE_Container.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Hat.h"
#include "tools/Invariants.h"
#include "tools/Runner.h"
#include "tools/Soak.h"
#include "ui/UI_CharacterDrawer_Slot.h"
#include "ui/UI_CharacterDrawer_Tab.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_Star_Meter.h"
#include "world/Doll_Persistence.h"
#include "world/FSM.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_DOLLS.h"
#include "world/PERSIST_PROPS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <sstream>

using namespace paw;

namespace {

// The shipped first scene after its dolls have found their floors, checked every frame.
struct Played {
    // The members are built before this body runs, so the draw-order counters are already zero
    // when the session opens. open returns an error text or nothing, hence the check that it holds
    // no value. The ten frames, a sixth of a second, let the dolls settle, and the rules have to
    // hold in each of them, so a case starts from a scene known to keep them all.
    explicit Played(std::string scene = "1") {
        Session::Options o;
        o.scene = std::move(scene);
        EXPECT_FALSE(session.open(o).has_value());
        for (int i = 0; i < 10; ++i) {
            session.step(1.0f / 60.0f, {});
            EXPECT_EQ(firstBroken(rules.check(world())), "");
        }
    }
    // The counters are the game's own statics: they start again at zero before the rules
    // take their first reading, so an earlier world's count does not look like a fall.
    int countersReset = (FSM::dollCount = FSM::propCount = 0);
    // Members are built in the order they are declared: the counters, the session, the rules.
    // Moving this above countersReset would zero the counters after the session had been made.
    Session session;
    // The rules remember readings between checks, which is how a counter that went down is
    // noticed. One instance therefore belongs to one world and is used for all the checks of a
    // case.
    Invariants rules;
    World& world() { return session.world(); }
    // Finds a doll only while she hangs under the doll keeper. Once stowed in a drawer slot she
    // has another path, so the cases below take the reference first and move her afterwards.
    Doll_Controller& doll(const std::string& name) {
        SceneObject* o = world().find("PERSISTENCE/PERSIST_DOLLS/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->get<Doll_Controller>();
    }
    // Like doll(), by the path under the prop keeper: an item in a paw or a container is no longer
    // found this way.
    SceneObject& item(const std::string& name) {
        SceneObject* o = world().find("PERSISTENCE/PERSIST_PROPS/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    Prop_Controller& prop(const std::string& name) { return *item(name).get<Prop_Controller>(); }
    // Looks through the whole world by plain name and takes the first match, so it also finds
    // dolls in the drawer and parts deep in a hierarchy, such as the basket's "Opening". A missing
    // name is recorded as a failure, and some other object is returned because a reference has to
    // refer to something.
    SceneObject& named(const std::string& name) {
        for (SceneObject* o : world().objects())
            if (o->name() == name) return *o;
        ADD_FAILURE() << name;
        return *world().objects().front();
    }
    // Plays without checking the rules, unlike the loop in the constructor; a caller who wants
    // them checked on each frame has to do it between single frames.
    void play(int frames) {
        for (int i = 0; i < frames; ++i)
            session.step(1.0f / 60.0f, {});
    }
};

// A finger on the doll and the doll selected, with nothing else of a lift done.
void holdWithoutLifting(Played& p, Doll_Controller& d) {
    auto* input = p.world().find("PERSISTENCE/UI Manager")->get<Input_Controller>();
    // The finger's side of a hold, and on the next line the doll's side. Both are needed: with
    // isSelected alone she is reported as selected with no finger on her.
    input->touchedObjects[0].reset(&d.object());
    d.isSelected = true;
}

// Writes an entry of the bed table, as a bed does.
void bedTable(int bed, bool taken, int doll) {
    *PERSISTENCE::instance->isOccupiedBed(bed) = taken;
    *PERSISTENCE::instance->dollInBed(bed) = doll;
}

// Runs the rules once and joins what broke, one line for each; "" means they all held. The tests
// search this text for a piece, so the order of the rules does not matter to them.
std::string brokenText(World& w, Invariants& rules) {
    std::string all;
    for (const Invariants::Broken& b : rules.check(w))
        all += b.text() + "\n";
    return all;
}

// Every frame of the cases' spoiled scene is checked; the report holds what broke.
struct SpoilCase {
    const char* name;
    // Changes the settled scene by hand, once, before the first check.
    std::function<void(Played&)> spoil;
    int frames = 0;       // played after the spoil, every one checked
    const char* expected; // a piece of the report, "" for none
};

// The reports of all the checks are added up. A case that expects a piece of text passes if any
// check reports it, even beside other broken rules, while a case that expects "" needs every check
// to stay silent.
void expectReports(const SpoilCase& c, Played& p) {
    c.spoil(p);
    // Checked at once, before a frame is played, because the game could repair the spoiled state
    // in its next update and the rule would then never see it.
    std::string report = brokenText(p.world(), p.rules);
    for (int i = 0; i < c.frames; ++i) {
        p.session.step(1.0f / 60.0f, {});
        report += brokenText(p.world(), p.rules);
    }
    // Looks at the first character: a zero there means the text is empty and nothing may be
    // reported.
    if (*c.expected)
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    else
        EXPECT_EQ(report, "");
}

// Plays each case on a scene of its own (`scene` of the first house, after `prepare`).
void expectEachReports(std::span<const SpoilCase> cases, const std::string& scene = "1",
                       const std::function<void(Played&)>& prepare = {}) {
    for (const SpoilCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, since a spoiled one cannot be trusted for the next. It also
        // sets the static counters back to zero.
        Played p(scene);
        // An std::function left empty is false here, so cases without a common preparation skip
        // it.
        if (prepare) prepare(p);
        expectReports(c, p);
    }
}

// Replaces a file left by an earlier case or run under the same name. The stream closes at the end
// of its statement, so the script can be read as soon as the path is returned.
std::string writeTemp(const std::string& name, const std::string& text) {
    auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

TEST(SoakRules, EachRuleReportsThePlaceNoPlayMayLeave) {
    // The rows that expect "" matter as much as the others: they hold states that look wrong at
    // first sight but do occur in play, and a rule made stricter must not begin to report them.
    const SpoilCase cases[] = {
        {.name = "settled scene", .spoil = [](Played&) {}, .expected = ""},
        {.name = "hanging in the held band",
         .spoil = [](Played& p) { p.doll("Mimi").mySortingGroup->setSortingLayerName("Selected"); },
         .expected =
             "doll: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" kinematic in mid-air with no finger on her"},
        {.name = "above her floor",
         .spoil =
             [](Played& p) {
                 // Lifted by one unit while her body stays kinematic, so nothing pulls her back
                 // down before the check.
                 SceneObject* o = p.world().find("PERSISTENCE/PERSIST_DOLLS/Tom");
                 o->setPosition(o->position() + Vec3{0, 1, 0});
             },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Tom\" kinematic in mid-air"},
        {.name = "selected with no finger",
         .spoil = [](Played& p) { p.doll("Pip").isSelected = true; },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Pip\" selected with no finger on her"},
        {.name = "falling out of the world, not put back",
         .spoil =
             [](Played& p) {
                 p.doll("Bun").setEnabled(false); // her own put-back does not run
                 // Made dynamic so that she counts as falling, and then put far below the house.
                 // Five more frames are checked because with her controller off she has to be
                 // reported at some point and not necessarily at once.
                 p.doll("Bun").myRigidbody2D->bodyType = BodyType::Dynamic;
                 p.world().find("PERSISTENCE/PERSIST_DOLLS/Bun")->setPosition({9, -40, -11});
             },
         .frames = 5,
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Bun\" fell below the lowest floor"},
        {.name = "let go below the world and put back",
         .spoil =
             [](Played& p) {
                 // The same drop as in the case before, but with her controller running. All six
                 // checks have to stay silent, the one straight after the drop included, so the
                 // rule has to leave her own put-back the time to act.
                 p.doll("Bun").myRigidbody2D->bodyType = BodyType::Dynamic;
                 p.world().find("PERSISTENCE/PERSIST_DOLLS/Bun")->setPosition({9, -40, -11});
             },
         .frames = 5,
         .expected = ""},
        {.name = "dynamic but not simulated",
         .spoil =
             [](Played& p) {
                 p.doll("Bun").myRigidbody2D->bodyType = BodyType::Dynamic;
                 // Dynamic says that she falls, while a body out of the simulation is not moved by
                 // it: together they would leave her hanging.
                 p.doll("Bun").myRigidbody2D->simulated = false;
             },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Bun\" dynamic but not simulated"},
        {.name = "feet in no floor",
         .spoil = [](Played& p) { p.doll("Sunny").collidingWithFloor = false; },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Sunny\" standing on level 3 but her feet "
                     "are in no floor"},
        {.name = "in her slot but not over the drawer",
         .spoil =
             [](Played& p) {
                 // The reference is taken before she is stowed, because the next line moves her
                 // from the keeper to her slot.
                 Doll_Controller& d = p.doll("Clover");
                 d.DollInCDOnSceneChange();
                 // One mark is cleared after a proper stowing, so the marks disagree in this point
                 // alone.
                 d.overCharacterDrawer = false;
             },
         .expected = "in her drawer slot but not over the drawer"},
        {.name = "stowed by a load, never dropped there",
         .spoil =
             [](Played& p) {
                 Doll_Controller& d = p.doll("Clover");
                 d.DollInCDOnSceneChange();
                 // A scene load stows a doll without the mark that a drop into the drawer leaves.
                 // This is a lawful state, and the rules must accept her in the slot without it.
                 d.isInCD = false;
             },
         .frames = 3,
         .expected = ""},
        {.name = "in her slot that is marked empty",
         .spoil =
             [](Played& p) {
                 Doll_Controller& d = p.doll("Clover");
                 d.DollInCDOnSceneChange();
                 d.isInCD = true;
                 // Frees the slot while she still hangs in it. Elsewhere in these tests the same
                 // call follows taking her out, which is the order that keeps slot and doll in
                 // agreement.
                 d.UpdateDollOccupancyCD();
             },
         .expected = "in her drawer slot but the slot is marked empty"},
        {.name = "two dolls in one slot",
         .spoil =
             [](Played& p) {
                 Doll_Controller &mimi = p.doll("Mimi"), &tom = p.doll("Tom");
                 // Tom gets Mimi's slot in both of his fields, the object and its component.
                 // Changing one would trip the rule about a doll who names two slots instead.
                 tom.myCharacterDrawerSlot = mimi.myCharacterDrawerSlot;
                 tom.myCDSlot_Component = mimi.myCDSlot_Component;
                 // Both are stowed and marked as dropped there, so each looks right by herself and
                 // the fault is visible only when the two are compared.
                 for (Doll_Controller* d : {&mimi, &tom}) {
                     d->DollInCDOnSceneChange();
                     d->isInCD = true;
                 }
             },
         .expected = "Slot 1/Tom\" and \"PERSISTENCE/Main Camera/CharacterDrawer/Panel/Slot "
                     "1/Mimi\" share slot"},
        {.name = "a pose that is not finite",
         .spoil =
             [](Played& p) {
                 // One NaN in the scale is enough to spoil a pose. It is put on "Floors", which
                 // has the floors as its children, and the report has to name that object.
                 p.world().find("Floors")->setLocalScale({NAN, 1, 1});
             },
         .expected = "finite: \"Floors\" has a pose that is not finite"},
        {.name = "a counter that went down",
         .spoil = [](Played&) { --FSM::dollCount; },
         .expected = "counters: FSM.dollCount went down"},
    };
    expectEachReports(cases);
}

// The reward loop's trips and flights end: a real delivery and a real island trip keep every
// rule, a delivery or trip or flight left hanging is reported.
TEST(SoakRules, EachRewardRuleReportsATripOrFlightLeftHanging) {
    // The return type is written out because a lambda would otherwise drop the reference and
    // return a copy of the component. The meter is looked up anew on each call, as each case has a
    // world of its own.
    auto meter = [](Played& p) -> UI_Reward_Meter& {
        return *p.world().find("PERSISTENCE/Reward Meter")->get<UI_Reward_Meter>();
    };
    auto stars = [](Played& p) -> UI_Star_Meter& {
        return *p.world().find("PERSISTENCE/Star Meter")->get<UI_Star_Meter>();
    };
    const SpoilCase cases[] = {
        {.name = "a delivery to the door",
         .spoil =
             [&](Played& p) {
                 // Starts a delivery the way the game does and checks all 200 frames of it, about
                 // 3.3 seconds. The flag the later cases set by hand is lawful while a real
                 // delivery runs, so the rule has to tell the two apart.
                 meter(p).UpdateRewardMeter(true);
                 meter(p).TriggerRewardDelivery();
             },
         .frames = 200,
         .expected = ""},
        {.name = "a trip to the island",
         .spoil =
             [&](Played& p) {
                 // The trip is played for the same 200 frames. It leaves the first scene on the
                 // way, so the rules have to hold across the change of scene as well.
                 meter(p).UpdateRewardMeter(true);
                 meter(p).TriggerTripToIsland();
             },
         .frames = 200,
         .expected = ""},
        {.name = "a delivery whose door is gone",
         .spoil = [&](Played& p) { meter(p).deliveryUnderWay = true; },
         .expected = "rewards: a delivery waits for a front door that is gone"},
        {.name = "a trip away from the island",
         .spoil = [&](Played& p) { meter(p).tripUnderWay = true; },
         .expected = "rewards: an island trip is under way in scene 1"},
        {.name = "the star meter hidden for no trip",
         .spoil = [&](Played& p) { stars(p).object().setActive(false); },
         .expected = "rewards: the star meter is hidden with no island trip under way"},
        {.name = "a star flying into the hidden meter",
         .spoil =
             [&](Played& p) {
                 // The state is built so that the hidden meter is allowed: a trip is marked as
                 // under way, and scene 3 is loaded because a trip in scene 1 would be reported by
                 // itself. What is left to complain about is the star in flight.
                 meter(p).tripUnderWay = true;
                 p.world().loadSceneNow(3);
                 stars(p).object().setActive(false);
                 stars(p).starsInFlight = 1;
             },
         .expected = "rewards: a star flies into the hidden star meter (1 in flight)"},
    };
    expectEachReports(cases);
}

// Puts the hat on the doll's head, as letting it go over her head does.
void wearHat(Played& p, const char* hat, const char* doll) {
    // The Prop_Hat is searched for through the item's hierarchy, since the component need not sit
    // on the item's top object. The head is passed as its scene object, not as the component.
    p.item(hat).getInChildren<Prop_Hat>()->CheckIfDollShouldWearHat(&p.doll(doll).myHead->object(),
                                                                    true);
}

TEST(SoakRules, EachItemRuleReportsThePlaceNoPlayMayLeave) {
    // Hands out the arm's scene object by reference, because ChildPropToPaw takes the object and
    // the Doll_Arm is fetched from it where a case needs it.
    auto armOf = [](Played& p, const char* doll) -> SceneObject& {
        return *p.doll(doll).myLeftArm.get();
    };
    const SpoilCase cases[] = {
        {.name = "settled scene", .spoil = [](Played&) {}, .frames = 30, .expected = ""},
        {.name = "selected with no finger",
         .spoil = [](Played& p) { p.prop("Apple").isSelected = true; },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Apple\" selected with no finger on it"},
        {.name = "above its shelf",
         .spoil =
             [](Played& p) {
                 // Raised by one unit with nothing else changed: the item still counts as resting,
                 // but there is no shelf at that height.
                 p.item("Mug").setPosition(p.item("Mug").position() + Vec3{0, 1, 0});
             },
         .frames = 5,
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Mug\" kinematic in mid-air with no finger"},
        {.name = "resting in another level's band",
         .spoil = [](Played& p) { p.prop("Duck").mySortingGroup->setSortingLayerName("Floor07"); },
         .frames = 5,
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Duck\" kinematic in mid-air"},
        {.name = "dynamic but not simulated",
         .spoil =
             [](Played& p) {
                 p.prop("Ball").myRigidbody2D->bodyType = BodyType::Dynamic;
                 p.prop("Ball").myRigidbody2D->simulated = false;
             },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Ball\" dynamic but not simulated"},
        {.name = "falling out of the world, not put back",
         .spoil =
             [](Played& p) {
                 p.prop("Teddy").setEnabled(false); // its own put-back does not run
                 // The item's version of the doll case above: with its controller off nothing
                 // brings it back, so the fall has to be reported within the checks that follow.
                 p.prop("Teddy").myRigidbody2D->bodyType = BodyType::Dynamic;
                 p.item("Teddy").setPosition({13.9f, -40, -11});
             },
         .frames = 5,
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Teddy\" fell below the lowest surface"},
        {.name = "let go below the world and put back",
         .spoil =
             [](Played& p) {
                 // Here the controller runs and has to put the item back. Thirty frames, half a
                 // second, are checked, and none of them may report it.
                 p.prop("Teddy").myRigidbody2D->bodyType = BodyType::Dynamic;
                 p.item("Teddy").setPosition({13.9f, -40, -11});
             },
         .frames = 30,
         .expected = ""},
        {.name = "scaled to nothing with its collider on",
         .spoil =
             [](Played& p) {
                 // Scaling to zero is only a part of hiding an item: its collider stays on, so an
                 // item nobody can see could still be touched.
                 p.item("Banana").setLocalScale({0, 0, 0});
             },
         .expected =
             "prop: \"PERSISTENCE/PERSIST_PROPS/Banana\" hidden (scale 0) but its collider"},
        {.name = "hidden for another scene",
         .spoil =
             [](Played& p) {
                 p.prop("Banana").propIsOnLevel = 2;
                 // This call has to act on the new level and hide the item completely. The next
                 // case changes the level and leaves the call out, and there the item is reported
                 // as shown in the wrong scene.
                 p.prop("Banana").SAMURAIkitty();
             },
         .frames = 5,
         .expected = ""},
        {.name = "shown in a scene it does not belong to",
         .spoil = [](Played& p) { p.prop("Banana").propIsOnLevel = 2; },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Banana\" shown in scene 1 but it belongs "
                     "to scene 2"},
        {.name = "under the keeper, not listed",
         .spoil =
             [](Played& p) {
                 // Takes the item out of the list while it stays a child of the keeper, so the
                 // hierarchy and the list disagree.
                 std::erase(PERSIST_PROPS::instance->allProps, Ref<SceneObject>(&p.item("Milk")));
             },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Milk\" hangs under the prop keeper but "
                     "is not in PERSIST_PROPS.allProps"},
        {.name = "in a paw",
         .spoil = [&](Played& p) { p.prop("Cupcake").ChildPropToPaw(&armOf(p, "Pip")); },
         .frames = 5,
         .expected = ""},
        {.name = "in a paw that holds nothing",
         .spoil =
             [&](Played& p) {
                 p.prop("Cupcake").ChildPropToPaw(&armOf(p, "Pip"));
                 // ChildPropToPaw ties item and paw to each other. Only the paw's half is undone
                 // here, so the item still claims a paw that knows nothing of it.
                 armOf(p, "Pip").get<Doll_Arm>()->itemBeingHeld.reset();
             },
         .expected = "Cupcake\" in the paw \"PERSISTENCE/PERSIST_DOLLS/Pip/"},
        {.name = "worn on a head",
         .spoil = [](Played& p) { wearHat(p, "Crown", "Pip"); },
         .frames = 5,
         .expected = ""},
        {.name = "on a head that wears another hat",
         .spoil =
             [](Played& p) {
                 wearHat(p, "Crown", "Pip");
                 // The hat still hangs on the head while the head's own reference is empty. The
                 // rule compares both directions, as it does for paws and containers.
                 p.doll("Pip").myHead->hatOnHead.reset();
             },
         .expected = "Crown\" on the head \"PERSISTENCE/PERSIST_DOLLS/Pip/Head\", which wears "
                     "something else"},
        {.name = "a paw's item, still under the keeper",
         .spoil = [](Played& p) { p.prop("Cupcake").isChildedToDoll = true; },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Cupcake\" in a paw but parented to "
                     "\"PERSISTENCE/PERSIST_PROPS\""},
        {.name = "in the basket",
         .spoil =
             [](Played& p) {
                 // AddProp does both halves, the container's slot and the item's own marks, so
                 // this row shows what the next one breaks.
                 p.named("Opening").get<Prop_Container>()->AddProp(&p.item("Cupcake 2"));
             },
         .frames = 5,
         .expected = ""},
        {.name = "in the basket, which lists it in no slot",
         .spoil =
             [](Played& p) {
                 auto* basket = p.named("Opening").get<Prop_Container>();
                 basket->AddProp(&p.item("Cupcake 2"));
                 // The basket was empty, so the item went into the first slot. Emptying that slot
                 // by hand leaves the item convinced that it is inside.
                 basket->firstProp.reset();
             },
         .expected = "Cupcake 2\" in the container \"PERSISTENCE/PERSIST_PROPS/Basket/Opening\", "
                     "which lists it in no slot"},
        {.name = "on a plate it is not on",
         .spoil = [](Played& p) { p.prop("Kitchen banana").onPlate = true; },
         .expected = "Kitchen banana\" on a plate but parented to"},
        {.name = "in a washing machine that does not list it",
         .spoil = [](Played& p) { p.prop("Kitchen apple").inMachine = true; },
         .expected = "Kitchen apple\" in the washing machine, which lists it in no slot"},
        {.name = "a draw order beyond the count",
         .spoil = [](Played& p) { p.prop("Juice 1").myOrderInLayer = FSM::propCount + 1; },
         .expected = "Juice 1\" has draw order"},
        {.name = "asleep with no bed",
         .spoil = [](Played& p) { p.doll("Mimi").dollIsSleeping = true; },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" asleep but her bed is gone"},
        {.name = "seated on a chair put away",
         .spoil =
             [](Played& p) {
                 Doll_Controller& d = p.doll("Luna");
                 // Being seated is spread over the body's flag, the doll's own flag and her
                 // reference to the chair. All three are set so that she counts as seated and the
                 // chair is what is wrong.
                 d.myBody->isSitting = true;
                 d.OnChair = true;
                 d.ChairTransform.reset(&p.named("Kitchen chair"));
                 // The chair still exists and her reference to it is still good; it is merely
                 // inactive, which a test for a missing chair would not catch.
                 p.named("Kitchen chair").setActive(false);
             },
         .expected = "doll: \"PERSISTENCE/PERSIST_DOLLS/Luna\" seated on the inactive chair"},
    };
    expectEachReports(cases);
}

// Upstairs a doll put to bed sleeps in it, and the bed table names her.
TEST(SoakRules, SleepingDollsBedKnowsHer) {
    struct Case {
        const char* name;
        std::function<void(Played&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {.name = "asleep in her bed", .spoil = [](Played&) {}, .expected = ""},
        {.name = "the table names another doll",
         .spoil = [](Played&) { *PERSISTENCE::instance->dollInBed(1) = 77; },
         .expected = "asleep in bed 1, whose entry names doll 77"},
        {.name = "the table marks her bed free",
         .spoil = [](Played&) { *PERSISTENCE::instance->isOccupiedBed(1) = false; },
         .expected = "and is marked free"},
        {.name = "her bed put away",
         .spoil = [](Played& p) { p.named("Bed 1").setActive(false); },
         .expected = "asleep but her bed is gone"},
        {.name = "held while asleep",
         .spoil =
             [](Played& p) {
                 // Mimi is asleep at the top level here, not under the keeper, so she is found by
                 // plain name; the expected text also shows her name without a path.
                 Doll_Controller& d = *p.named("Mimi").get<Doll_Controller>();
                 holdWithoutLifting(p, d);
                 // Finger, selection and the held layer together make her count as held. Nothing
                 // of her sleep is undone, so two places are true at once.
                 d.mySortingGroup->setSortingLayerName("Selected");
             },
         .expected = "\"Mimi\" in 2 places at once: held, in bed"},
        {.name = "falling while asleep",
         .spoil =
             [](Played& p) {
                 // A dynamic body is the mark of falling. It is the one thing changed, and her bed
                 // and her sleep stay as they were.
                 p.named("Mimi").get<Doll_Controller>()->myRigidbody2D->bodyType =
                     BodyType::Dynamic;
             },
         .expected = "in 2 places at once: in bed, falling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p("2"); // upstairs every doll starts in the drawer: Mimi is taken out
        SceneObject& mimi = p.named("Mimi");
        // Taken off her slot before the slot is freed. In the opposite order the slot would be
        // marked empty with her still in it, which the rules report.
        mimi.setParent(nullptr);
        Doll_Controller& d = *mimi.get<Doll_Controller>();
        d.UpdateDollOccupancyCD(); // out of the drawer, as a lift and a release leave her
        // She is marked as on the bed and told which bed it is before PutDollToBed runs, the state
        // these cases need to reach sleep.
        d.OnBed = true;
        d.BedTransform.reset(&p.named("Bed 1"));
        d.PutDollToBed(true, &p.named("Bed 1"));
        // Half a second, more than twice the fifth of a second that the slide under the blanket
        // takes, so she has arrived and is asleep.
        p.play(30);
        ASSERT_TRUE(d.dollIsSleeping);
        // The scene has to be clean before it is spoiled; otherwise a report could come from the
        // preparation and the case would prove nothing.
        ASSERT_EQ(brokenText(p.world(), p.rules), "");
        c.spoil(p);
        // No frame is played between the spoil and this check, so nothing can put the state right
        // first.
        const std::string report = brokenText(p.world(), p.rules);
        if (*c.expected)
            EXPECT_NE(report.find(c.expected), std::string::npos) << report;
        else
            EXPECT_EQ(report, "");
    }
}

// Let go over a bed, a doll slides under its blanket for a fifth of a second: a place of her
// own, checked on every frame of the slide.
TEST(SoakRules, DollSlidingIntoBedIsInAPlaceOfHerOwn) {
    struct Case {
        const char* name;
        // The doll is passed as well, since the case has already found her and moved her to the
        // top level.
        std::function<void(Played&, Doll_Controller&)> spoil;
        const char* expected;
    };
    const Case cases[] = {
        {.name = "sliding under the blanket",
         .spoil = [](Played&, Doll_Controller&) {},
         .expected = ""},
        {.name = "drawn in a floor's layer",
         .spoil = [](Played&,
                     Doll_Controller& d) { d.mySortingGroup->setSortingLayerName("Floor01"); },
         .expected = "sliding into bed but drawn in \"Floor01\""},
        {.name = "her bed put away",
         .spoil = [](Played& p, Doll_Controller&) { p.named("Bed 1").setActive(false); },
         .expected = "sliding into bed but her bed is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p("2"); // upstairs every doll starts in the drawer: Mimi is taken out
        SceneObject& mimi = p.named("Mimi");
        mimi.setParent(nullptr);
        Doll_Controller& d = *mimi.get<Doll_Controller>();
        d.UpdateDollOccupancyCD(); // out of the drawer, as a lift and a release leave her
        d.BedTransform.reset(&p.named("Bed 1")); // OnBed stays off, as in play
        d.PutDollToBed(true, &p.named("Bed 1"));
        // Spoiled at once after the call that starts the slide, as the slide is over after about
        // 12 frames.
        c.spoil(p, d);
        std::string report;
        // Four frames are about 0.07 s of the 0.2 s slide, so she is still on her way at each
        // check, and the assertion in the loop makes sure of it.
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(d.isSlidingIntoBed());
            // Checked before the frame is played, so that the first state of the slide is covered
            // too.
            report += brokenText(p.world(), p.rules);
            p.play(1);
        }
        if (*c.expected)
            EXPECT_NE(report.find(c.expected), std::string::npos) << report;
        else
            EXPECT_EQ(report, "");
    }
}

namespace {

// The floor Tom's feet stand in, as an object the test may change.
SceneObject& tomsFloor(Played& p) {
    const SceneObject* feet = p.doll("Tom").myFeet.get();
    // Goes from her feet to the collider they stand in, not by the floor's name, so the cases
    // change the very floor the rule will look at. It works only while Tom is under the keeper and
    // standing.
    const Collider2D* floor = feet->get<Doll_Foot>()->floorStoodIn();
    EXPECT_NE(floor, nullptr);
    return floor->object();
}

// Upstairs, Mimi taken out of the drawer and laid into bed 1, asleep there.
void mimiAsleepInBed1(Played& p) {
    SceneObject& mimi = p.named("Mimi");
    // The order matters: off the slot, slot freed, bed named, put to bed. The rules compare slot,
    // doll and bed, and a step left out would be reported before any case had spoiled anything.
    mimi.setParent(nullptr);
    Doll_Controller& d = *mimi.get<Doll_Controller>();
    d.UpdateDollOccupancyCD(); // out of the drawer, as a lift and a release leave her
    d.OnBed = true;
    d.BedTransform.reset(&p.named("Bed 1"));
    d.PutDollToBed(true, &p.named("Bed 1"));
    p.play(30);
    // A failed ASSERT leaves just this helper. The case that called it still goes on, but the test
    // is marked as failed.
    ASSERT_TRUE(d.dollIsSleeping);
}

// Reaches a bed's own marks, while bedTable() writes the registry's entry for it. The two are
// meant to agree, and the cases below change one side or the other.
ENV_Bed& bedNamed(Played& p, const std::string& name) {
    return *p.named(name).get<ENV_Bed>();
}

} // namespace

// The beds from the bed table's side: a bed marked taken holds the doll it names, the bed
// table agrees with the beds of the scene, and its entries of beds of another scene name a
// doll who was in that bed when the scene went. Spoiled upstairs (Mimi asleep in bed 1) and
// downstairs.
TEST(SoakRules, EveryBedTakenHoldsTheDollItNames) {
    // Occupancy is written down three times: on the bed, in the registry's table and on the
    // sleeping doll. Most rows change a single one, so that the report shows which pair disagrees.
    const SpoilCase upstairs[] = {
        {.name = "asleep in bed 1", .spoil = [](Played&) {}, .frames = 2, .expected = ""},
        {.name = "a bed marked taken by a doll in the drawer",
         .spoil =
             [](Played& p) {
                 Doll_Controller& pip = *p.named("Pip").get<Doll_Controller>();
                 ENV_Bed& bed = bedNamed(p, "Bed 2");
                 // The bed's own marks are set first and the table after them, all naming Pip.
                 // They agree with each other; the only thing missing is Pip herself.
                 bed.isOccupied = true;
                 // A bed refers to a doll through her dollsArse, not through her controller or her
                 // top object.
                 bed.dollInBed = pip.dollsArse;
                 bed.ConnectDollWithBed(pip.dollID);
             },
         .expected = "Pip\", who is not in it"},
        {.name = "a bed marked taken by nobody",
         .spoil =
             [](Played& p) {
                 // The bed is marked taken but its dollInBed stays empty. The table is filled as
                 // well, so that the bed and the table agree on its being taken.
                 bedNamed(p, "Bed 2").isOccupied = true;
                 bedNamed(p, "Bed 2").ConnectDollWithBed(3);
             },
         .expected = "beds: bed 2 (\"Beds/Bed 2\") is marked taken by nobody"},
        {.name = "the bed table has a free bed taken",
         .spoil = [](Played&) { bedTable(2, true, 4); },
         .expected = "bed 2 (\"Beds/Bed 2\") is marked free, but the bed table has it taken by "
                     "doll 4"},
        {.name = "the bed table has her bed free",
         .spoil = [](Played&) { *PERSISTENCE::instance->isOccupiedBed(1) = false; },
         .expected = "bed 1 (\"Beds/Bed 1\") is marked taken, but the bed table has it free"},
        {.name = "her bed marked free",
         .spoil = [](Played& p) { bedNamed(p, "Bed 1").isOccupied = false; },
         .expected = "asleep in bed 1, which is marked free"},
        {.name = "her bed marked taken by another",
         .spoil =
             [](Played& p) {
                 // Mimi goes on sleeping here while the bed names Pip, so the report comes from
                 // her side.
                 bedNamed(p, "Bed 1").dollInBed = p.named("Pip").get<Doll_Controller>()->dollsArse;
             },
         .expected = "asleep in bed 1, which is marked taken by another"},
        {.name = "a load downstairs wakes her in the drawer: her bed's entry stays",
         .spoil =
             [](Played& p) {
                 // Gives her a level of her own before the load, as letting her go in that scene
                 // would, so that the load finds her in the state real play leaves.
                 p.named("Mimi").get<Doll_Controller>()->currentLevel = 2; // as let go there
                 // Bed 1 is not part of scene 1. Its entry has to survive the load and may go on
                 // naming her although she is awake in the drawer, because she was in that bed
                 // when its scene went.
                 p.world().loadScene(1);
             },
         .frames = 5,
         .expected = ""},
    };
    // The preparation runs for each row on its own scene, so each starts with Mimi asleep in bed
    // 1.
    expectEachReports(upstairs, "2", mimiAsleepInBed1);
    // No preparation here: nobody has slept in this world, so an entry for an upstairs bed has no
    // doll to justify it, whether the id exists (2) or not (77).
    const SpoilCase downstairs[] = {
        {.name = "an upstairs bed's entry names a doll who never lay in it",
         .spoil = [](Played&) { bedTable(3, true, 2); },
         .expected = "beds: the bed table has bed 3 of another scene taken by doll 2, but "
                     "\"PERSISTENCE/PERSIST_DOLLS/"},
        {.name = "an upstairs bed's entry names no doll",
         .spoil = [](Played&) { bedTable(3, true, 77); },
         .expected = "beds: the bed table has bed 3 of another scene taken by doll 77, who is no "
                     "doll"},
    };
    expectEachReports(downstairs);
}

// Each place of a doll is known by its own marks: a doll in two places at once is reported
// with both, a doll in a slot not her own or in none of the places is reported, and standing
// is read from the floor her feet stand in, not only from her own fields.
TEST(SoakRules, EachDollIsInExactlyOnePlaceAndStandsOnTheFloorUnderHer) {
    // Each row adds one mark of a second place, or takes away what makes the first one true, and
    // leaves all the rest as it settled. A rule that trusted a single field would miss several of
    // them.
    const SpoilCase cases[] = {
        {.name = "standing", .spoil = [](Played&) {}, .expected = ""},
        {.name = "sitting while she stands",
         .spoil = [](Played& p) { p.doll("Tom").myBody->isSitting = true; },
         .expected = "in 2 places at once: seated, standing"},
        {.name = "held while she stands",
         .spoil = [](Played& p) { holdWithoutLifting(p, p.doll("Tom")); },
         .expected = "in 2 places at once: held, standing"},
        {.name = "in another doll's slot",
         .spoil =
             [](Played& p) {
                 Doll_Controller& clover = p.doll("Clover");
                 // She is stowed properly in her own slot first, so that the slot she hangs in is
                 // the one thing wrong after the next line.
                 clover.DollInCDOnSceneChange();
                 clover.object().setParent(p.doll("Mimi").myCharacterDrawerSlot.get());
             },
         .expected = "in the drawer slot \"PERSISTENCE/Main Camera/CharacterDrawer/Panel/Slot 1\", "
                     "which is not hers"},
        {.name = "drawn in the drawer out of her slot, not flying",
         .spoil =
             [](Played& p) {
                 // Only the layer she is drawn in changes. A doll flying to her slot may have this
                 // layer, so the rule has to make sure that she is neither in a slot nor on the
                 // way to one.
                 p.doll("Tom").mySortingGroup->setSortingLayerName("CharacterDrawer");
             },
         .expected = "\"PERSISTENCE/PERSIST_DOLLS/Tom\" drawn in the drawer but neither in a slot "
                     "nor flying to one"},
        {.name = "parented to a floor",
         .spoil = [](Played& p) { p.doll("Tom").object().setParent(p.world().find("Floors")); },
         .expected = "\"Floors/Tom\" parented to \"Floors\""},
        {.name = "her floor of another level",
         .spoil = [](Played& p) { tomsFloor(p).get<ENV_FloorCollider>()->floorColliderLevel = 9; },
         .frames = 4,
         .expected = "standing on level 2 but her floor \"Floors/Floor 2 east\" is level 9"},
        {.name = "her floor lowered under her feet",
         .spoil =
             [](Played& p) {
                 SceneObject& floor = tomsFloor(p);
                 // A small step, so that her feet are still in this floor and the report can name
                 // it. The floor now holds her at -0.200 - 0.05 = -0.250 while she, being
                 // kinematic, stays at -0.200.
                 floor.setPosition(floor.position() - Vec3{0, 0.05f, 0});
             },
         .frames = 4,
         .expected = "\"PERSISTENCE/PERSIST_DOLLS/Tom\" standing on level 2 at y -0.200, but her "
                     "floor \"Floors/Floor 2 east\" holds her at -0.250"},
    };
    expectEachReports(cases);
}

// Every doll of the house is present once, each the doll keeper's entry of her id, and an
// inactive doll is hidden only for a scene some keeper keeps her for.
TEST(SoakRules, EveryDollIsPresentOnceAndHiddenOnlyForAnotherScene) {
    // Hiding a doll is right only when a keeper has her down for another scene. The last rows take
    // that condition apart: the wrong scene, the right one, and the right one with the keeper's
    // entry gone.
    const SpoilCase cases[] = {
        {.name = "every doll once", .spoil = [](Played&) {}, .expected = ""},
        {.name = "a doll destroyed",
         .spoil = [](Played& p) { p.world().destroy(p.doll("Pip").object()); },
         .frames = 1,
         .expected = "roster: doll 2 (\"Pip\") is missing"},
        {.name = "two objects of one doll id",
         .spoil = [](Played& p) { p.doll("Tom").dollID = 0; },
         .expected = "roster: 2 objects are doll 0: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" and "
                     "\"PERSISTENCE/PERSIST_DOLLS/Tom\""},
        {.name = "listed under another id",
         .spoil =
             [](Played&) {
                 auto& dolls = PERSIST_DOLLS::instance->allDolls;
                 // Both dolls stay in the list and nothing is missing; only the positions are
                 // wrong. The position in the list is the doll's id, so a test for mere presence
                 // would not notice.
                 std::swap(dolls[0], dolls[1]);
             },
         .expected = "roster: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" (doll 0) is not the doll "
                     "keeper's entry of her id"},
        {.name = "hidden in the scene she is kept for",
         .spoil = [](Played& p) { p.doll("Mimi").object().setActive(false); },
         .expected = "\"PERSISTENCE/PERSIST_DOLLS/Mimi\" hidden, but the keepers keep her for this "
                     "scene (1)"},
        {.name = "hidden for another scene",
         .spoil =
             [](Played& p) {
                 // Her record is changed to scene 2 before she is hidden, which is what makes the
                 // hidden doll lawful.
                 p.doll("Mimi").myDollPersistence->dollIsOnLevel = 2;
                 p.doll("Mimi").object().setActive(false);
             },
         .expected = ""},
        {.name = "hidden with no keeper",
         .spoil =
             [](Played& p) {
                 p.doll("Mimi").myDollPersistence->dollIsOnLevel = 2;
                 p.doll("Mimi").object().setActive(false);
                 // Mimi is doll 0, so this is her entry. Her own record still says scene 2, but no
                 // keeper is left who would bring her back there.
                 PERSIST_DOLLS::instance->allDolls[0].reset();
             },
         .expected = "\"PERSISTENCE/PERSIST_DOLLS/Mimi\" hidden, but no keeper keeps her for "
                     "another scene"},
    };
    expectEachReports(cases);
}

// The drawer's slots and the dolls agree from both sides.
TEST(SoakRules, DrawerSlotsAndDollsNameEachOther) {
    // Returns a reference, with the type written out for that reason. The number is the one in the
    // slot's name and counts from 1.
    auto slot = [](Played& p, int n) -> UI_CharacterDrawer_Slot& {
        return *p.world()
                    .find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Slot " + std::to_string(n))
                    ->get<UI_CharacterDrawer_Slot>();
    };
    // The link between a slot and a doll is held on both sides and for each tab, and so is the
    // mark that the slot is taken. The rows break one direction at a time.
    const SpoilCase cases[] = {
        {.name = "as shipped", .spoil = [](Played&) {}, .expected = ""},
        {.name = "a slot lists a doll of another slot",
         .spoil = [&](Played& p) { slot(p, 1).tab01Doll.reset(&p.doll("Tom")); },
         .expected = "drawer: slot \"PERSISTENCE/Main Camera/CharacterDrawer/Panel/Slot 1\" lists "
                     "\"PERSISTENCE/PERSIST_DOLLS/Tom\" on tab 1, who names another slot or tab"},
        {.name = "a doll names a tab her slot lists another doll on",
         .spoil =
             [](Played& p) {
                 Doll_Controller& mimi = p.doll("Mimi");
                 // Her slot stays the same and just the tab moves to the second one, where that
                 // slot belongs to another doll.
                 mimi.myCDTab_Component.reset(
                     p.world()
                         .find("PERSISTENCE/Main Camera/CharacterDrawer/Panel/Tab (2)")
                         ->get<UI_CharacterDrawer_Tab>());
             },
         .expected = "drawer: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" names slot \"PERSISTENCE/Main "
                     "Camera/CharacterDrawer/Panel/Slot 1\" on tab 2, which lists another doll"},
        {.name = "a doll names two slots",
         .spoil =
             [](Played& p) {
                 // Of her two fields for the slot only the object is changed; the component still
                 // belongs to her old slot, so she names two.
                 p.doll("Mimi").myCharacterDrawerSlot = p.doll("Tom").myCharacterDrawerSlot;
             },
         .expected = "drawer: \"PERSISTENCE/PERSIST_DOLLS/Mimi\" names two slots"},
        {.name = "a slot marked taken while its doll stands",
         .spoil = [&](Played& p) { slot(p, 2).isOccupiedOnTab01 = true; },
         .expected = "Slot 2\" is marked taken on tab 1, but \"PERSISTENCE/PERSIST_DOLLS/Tom\" is "
                     "not in it"},
        {.name = "a slot marked taken on a tab with no doll",
         .spoil = [&](Played& p) { slot(p, 3).isOccupiedOnTab05 = true; },
         .expected = "Slot 3\" is marked taken on tab 5 by no doll"},
    };
    expectEachReports(cases);
}

// The keepers' lists name live objects of their kind, and the drawer tabs' event calls live
// listeners only.
TEST(SoakRules, KeepersListNoObjectThatIsGone) {
    // The rows that destroy something play one frame afterwards, so that the rules see the world
    // once the object has been removed and the list still holds its entry.
    const SpoilCase cases[] = {
        {.name = "as shipped", .spoil = [](Played&) {}, .expected = ""},
        {.name = "an item destroyed while the prop keeper lists it",
         .spoil = [](Played& p) { p.world().destroy(p.item("Milk")); },
         .frames = 1,
         .expected = "links: PERSIST_PROPS.allProps lists an object that is gone"},
        {.name = "the doll keeper lists an item",
         .spoil =
             [](Played& p) { PERSIST_DOLLS::instance->allDolls.emplace_back(&p.item("Milk")); },
         .expected = "links: PERSIST_DOLLS.allDolls lists \"PERSISTENCE/PERSIST_PROPS/Milk\", "
                     "which is no doll (entry 18)"},
        {.name = "a free-star spot destroyed",
         .spoil =
             [](Played& p) {
                 p.world().destroy(*p.world().find("PERSISTENCE/Free Stars/Star_03"));
             },
         .frames = 1,
         .expected = "links: ECON_FreeStar_Manager spot 3 is gone"},
        {.name = "the drum holds a destroyed item",
         .spoil =
             [](Played& p) {
                 PERSISTENCE::instance->firstProp.reset(&p.item("Milk"));
                 // The count is raised along with the slot, so the drum's copy looks properly
                 // filled and the destroyed item is its only fault.
                 PERSISTENCE::instance->slotsFilled = 1;
                 p.world().destroy(p.item("Milk"));
             },
         .frames = 1,
         .expected = "links: PERSISTENCE drum slot 1 holds an item that is gone"},
    };
    expectEachReports(cases);
    Played p;
    // Raw memory of the right size and alignment in which no tab was ever built. It gives an
    // address that belongs to no object of the world, as a destroyed listener's would, without
    // reading freed memory.
    alignas(UI_CharacterDrawer_Tab) unsigned char notATab[sizeof(UI_CharacterDrawer_Tab)];
    auto* gone = reinterpret_cast<UI_CharacterDrawer_Tab*>(notATab);
    // The event stores the address and does not look behind it. From here until the removal the
    // event must not be raised, since that would run HidePanel on memory that is no tab.
    UI_CharacterDrawer_Tab::ChangeTabEvent.add<&UI_CharacterDrawer_Tab::HidePanel>(gone);
    const std::string report = brokenText(p.world(), p.rules);
    // Taken out before anything is expected of the report: the event is static and outlives this
    // test, so an entry left behind would be called by a later one.
    UI_CharacterDrawer_Tab::ChangeTabEvent.remove<&UI_CharacterDrawer_Tab::HidePanel>(gone);
    EXPECT_NE(report.find("links: UI_CharacterDrawer_Tab.ChangeTabEvent calls a listener that is "
                          "gone"),
              std::string::npos)
        << report;
}

TEST(SoakRules, ListenerOfAGoneObjectIsReported) {
    Played p;
    alignas(Doll_Controller) unsigned char notADoll[sizeof(Doll_Controller)];
    auto* gone = reinterpret_cast<Doll_Controller*>(notADoll);
    Doll_Controller::OnDollSortingGroupIncrement
        .add<&Doll_Controller::ReducePositionInOrderInLayer>(gone);
    // The check comes straight after the listener is added, with no frame between: a frame could
    // raise the event and call it.
    std::string report = brokenText(p.world(), p.rules);
    Doll_Controller::OnDollSortingGroupIncrement
        .remove<&Doll_Controller::ReducePositionInOrderInLayer>(gone);
    EXPECT_NE(report.find("links: Doll_Controller.OnDollSortingGroupIncrement calls a listener "
                          "that is gone"),
              std::string::npos)
        << report;
}

namespace {

// The first component of type T in the world, or null.
template <class T> T* first(Played& p) {
    // Goes by the order of the world's list, so which container or arm is found depends on the
    // scene. The cases using it therefore leave the object's name out of the expected text.
    for (SceneObject* o : p.world().objects())
        if (T* t = o->get<T>()) return t;
    return nullptr;
}

} // namespace

// Items are where the keeper and the holders expect them: one the keeper keeps hidden
// belongs to another scene, and a container's, the drum's or a paw's place for an item
// holds one that is in it.
TEST(SoakRules, ItemsAreWhereTheKeeperAndTheirHoldersExpectThem) {
    const SpoilCase cases[] = {
        {.name = "as shipped", .spoil = [](Played&) {}, .frames = 2, .expected = ""},
        {.name = "an item hidden in its own scene",
         .spoil =
             [](Played& p) {
                 Prop_Controller& milk = p.prop("Milk");
                 // The case makes sense only if the item belongs to the scene being played;
                 // otherwise hiding it would be right and nothing would be reported.
                 ASSERT_EQ(milk.propIsOnLevel, 1);
                 // Hidden completely: scale, collider and simulation. With the collider left on,
                 // another rule would report it instead.
                 milk.object().setLocalScale({0, 0, 0});
                 milk.myBoxCollider2D->setEnabled(false);
                 milk.myRigidbody2D->simulated = false;
             },
         .expected = "prop: \"PERSISTENCE/PERSIST_PROPS/Milk\" is hidden in scene 1, which it "
                     "belongs to"},
        {.name = "a container's slot names an item lying on the floor",
         .spoil =
             [](Played& p) {
                 Prop_Container* box = first<Prop_Container>(p);
                 ASSERT_NE(box, nullptr);
                 box->firstProp.reset(&p.item("Milk"));
                 // Slot and count are filled as AddProp would leave them, but the item is not
                 // told, so it still lies on the floor by its own account.
                 box->slotsFilled = 1;
             },
         .expected = "held: \"PERSISTENCE/PERSIST_PROPS/Milk\" lies in slot 1 of \""},
        {.name = "the drum names an item out of the machine",
         .spoil =
             [](Played& p) {
                 MACHINE_Container* drum = first<MACHINE_Container>(p);
                 ASSERT_NE(drum, nullptr);
                 // The drum's slot is filled directly, so the item lacks the inMachine mark that
                 // the rule looks for on what the drum holds.
                 drum->firstProp.reset(&p.item("Milk"));
                 drum->slotsFilled = 1;
             },
         .expected = "\" but is not marked in the machine"},
        {.name = "the registry's copy of the drum names an item out of the machine",
         .spoil =
             [](Played& p) {
                 // The registry has its own copy of the drum's slots, apart from the machine in
                 // the scene, and it has to be checked separately.
                 PERSISTENCE::instance->firstProp.reset(&p.item("Milk"));
                 PERSISTENCE::instance->slotsFilled = 1;
             },
         .expected = "held: \"PERSISTENCE/PERSIST_PROPS/Milk\" lies in slot 1 of the registry's "
                     "drum but is not marked in the machine"},
        {.name = "a paw holds an item lying on the floor",
         .spoil =
             [](Played& p) {
                 Doll_Arm* paw = first<Doll_Arm>(p);
                 ASSERT_NE(paw, nullptr);
                 // Both of the paw's marks are set so that it looks like a real hold. The item
                 // keeps its place and its parent, which is what gives the paw away.
                 paw->currentlyHoldingProp = true;
                 paw->itemBeingHeld.reset(&p.item("Milk"));
             },
         .expected = "held: \"PERSISTENCE/PERSIST_PROPS/Milk\" is held by the paw \""},
    };
    expectEachReports(cases);
}

// The world's own lists (the scene-loaded listeners, the screen's controls) name live
// behaviours and controls only, and a listener hears each load once.
TEST(SoakRules, TheWorldsListsNameNoObjectThatIsGone) {
    alignas(UiRect) unsigned char notABehaviour[sizeof(UiRect)];
    // Listeners are registered under an address that serves as a key. A pointer to raw memory will
    // do, as long as nobody reads through it.
    const void* gone = notABehaviour;
    struct Case {
        const char* name;
        // undo takes the planted entry out again before the world goes on or is destroyed, because
        // the world itself would use the address.
        std::function<void(Played&)> spoil, undo;
        const char* expected;
    };
    const Case cases[] = {
        {.name = "a scene-loaded listener that is gone",
         .spoil = [&](Played& p) { p.world().onSceneLoaded(gone, [](int) {}); },
         .undo = [&](Played& p) { p.world().offSceneLoaded(gone); },
         .expected = "links: the scene-loaded listeners call a listener that is gone"},
        {.name = "a keeper listening twice",
         .spoil = [](Played& p) { p.world().onSceneLoaded(PERSIST_DOLLS::instance, [](int) {}); },
         .undo = [](Played&) {},
         .expected = "links: \"PERSISTENCE/PERSIST_DOLLS\" (PERSIST_DOLLS) hears each scene "
                     "load 2 times"},
        {.name = "a control that is gone",
         .spoil =
             [&](Played& p) {
                 // The list is handed out as const, so the cast is needed to plant an entry.
                 // Undoing it with pop_back is right only because nothing adds a control in
                 // between and the planted one is still the last.
                 auto& controls = const_cast<std::vector<UiRect*>&>(p.world().ui().controls());
                 controls.push_back(reinterpret_cast<UiRect*>(notABehaviour));
             },
         .undo =
             [](Played& p) {
                 const_cast<std::vector<UiRect*>&>(p.world().ui().controls()).pop_back();
             },
         .expected = "links: the screen's controls hold an object that is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Played p;
        c.spoil(p);
        const std::string report = brokenText(p.world(), p.rules);
        // Comes before the expectation and before Played ends, so a failing case does not leave
        // the bad entry in place either.
        c.undo(p);
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
    }
}

// A selected doll without a finger breaks a rule of the game, as the first table shows. The
// Runtime set must say nothing about it, so that it can be used where the game's own rules are not
// meant to be enforced.
TEST(SoakRules, RuntimeRulesLeaveTheGameAlone) {
    Played p;
    Invariants runtime(Invariants::Rules::Runtime);
    p.doll("Pip").isSelected = true;
    EXPECT_EQ(brokenText(p.world(), runtime), "");
}

TEST(SoakRunner, ScriptThatBreaksARuleStopsWithExitCode3) {
    struct Case {
        const char* script;
        bool check;
        int exit;
    };
    // The second and third rows play the same script. The exit code 3 has to come from the check
    // being on, not from the call itself.
    const Case cases[] = {
        {.script = "frames 5\n", .check = true, .exit = 0},
        {.script = "call Mimi Doll_Controller OnTouchBegan\nframes 5\n", .check = true, .exit = 3},
        {.script = "call Mimi Doll_Controller OnTouchBegan\nframes 5\n", .check = false, .exit = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The counters are static and carry over from the case before. They are set to zero before
        // the runner starts its world, as Played does for its own.
        FSM::dollCount = FSM::propCount = 0;
        RunOptions o;
        o.script = writeTemp("pawhouse-soak-test.script", c.script);
        o.checkInvariants = c.check;
        std::ostringstream err;
        EXPECT_EQ(runHeadless(o, {}, err), c.exit) << err.str();
        if (c.exit == 3) {
            EXPECT_NE(err.str().find("line 2 of " + o.script +
                                     ": invariant broken: doll: \"Mimi\" selected with no finger"),
                      std::string::npos)
                << err.str();
        }
    }
}

TEST(SoakShrink, FailingScriptShrinksToTheLinesThatBreakTheRule) {
    // Each inner list is one action. The fourth is the one that breaks the rule; the others are
    // ordinary play around it that the shrinking has to recognise as needless.
    std::vector<std::vector<std::string>> actions = {
        {"down 0 -12 -4.5", "frames 3", "move 0 -10 0", "frames 4", "up 0", "frames 30"},
        {"frames 200"},
        {"down 1 9 -4.5", "frames 2", "up 1", "frames 2"},
        {"call Tom Doll_Controller OnTouchBegan", "frames 120"},
        {"down 2 28 4.4", "frames 3"},
    };
    Session::Options o;
    const std::string broken = "doll: \"Tom\" selected with no finger on her";
    // Makes sure that the fourth action alone causes exactly this report; without that the
    // expected result below would mean nothing.
    ASSERT_EQ(replayScript(o, {actions[3]}), broken);
    std::vector<std::string> shrunk = shrinkScript(o, actions, broken, 200);
    // Of the fifteen lines two remain: the call, and one line that plays a frame, without which no
    // rule would be checked. The second is not compared as text, because its frame count may have
    // been made smaller.
    ASSERT_EQ(shrunk.size(), 2u);
    EXPECT_EQ(shrunk[0], "call Tom Doll_Controller OnTouchBegan");
    // A shrunk script is worth keeping only if it still breaks the same rule, so it is played once
    // more.
    EXPECT_EQ(replayScript(o, shrunk), broken);
}

// The kind is what tells two failures apart while shrinking. The first pair differs in the doll's
// name and in the details in brackets and has to be equal; the second has the same doll but
// another rule and has to differ.
TEST(SoakShrink, KindOfARuleLeavesOutNamesAndNumbers) {
    EXPECT_EQ(brokenKind("doll: \"PERSISTENCE/PERSIST_DOLLS/Tom\" kinematic in mid-air with no "
                         "finger on her (\"Selected\", y "
                         "-2.350)"),
              brokenKind("doll: \"PERSISTENCE/PERSIST_DOLLS/Pip\" kinematic in mid-air with no "
                         "finger on her (\"Floor01\")"));
    EXPECT_NE(brokenKind("doll: \"PERSISTENCE/PERSIST_DOLLS/Tom\" selected with no finger on her"),
              brokenKind("doll: \"PERSISTENCE/PERSIST_DOLLS/Tom\" held but not kinematic"));
}

TEST(Soak, SameSeedPlaysTheSameGame) {
    // Each call builds its own options and plays a whole session, so nothing but the seed is
    // shared between the three.
    auto session = [](uint64_t seed) {
        Session::Options o;
        o.seed = seed;
        std::string openError;
        SoakSession s = playSoakSession(o, 2000, openError);
        EXPECT_EQ(openError, "");
        return s;
    };
    // Seed 7 is played twice to show that it repeats, and seed 8 once to show that the seed has an
    // effect at all.
    SoakSession a = session(7), b = session(7), c = session(8);
    // Enough actions that equal lists mean something; two empty ones would be equal as well.
    EXPECT_GT(a.actions.size(), 20u);
    EXPECT_EQ(a.actions, b.actions);
    EXPECT_EQ(a.broken, b.broken);
    EXPECT_NE(a.actions, c.actions);
}

TEST(ScriptPlayback, FramesStopAtTheLimitAndARestartedSessionStartsAfresh) {
    Session s;
    ASSERT_EQ(s.open({}), std::nullopt);
    const uint64_t start = s.world().frameCount();
    ScriptPlayback playback(s);
    // The limit holds for the playback as a whole, not for a line: 3 of the 5 frames go to the
    // first line, and the wait and the last line share the 2 that are left. Lines that reach the
    // limit are cut short and still return "".
    playback.limitFrames(5);
    EXPECT_EQ(playback.play("frames 3"), "");
    EXPECT_EQ(playback.play("wait 1"), "");
    EXPECT_EQ(playback.play("frames 2"), "");
    EXPECT_EQ(s.world().frameCount(), start + 5) << "five frames in all, by any line";
    // A load is still carried out when no frames are left, since the limit counts frames and not
    // lines.
    EXPECT_EQ(playback.play("load 0"), "");
    EXPECT_EQ(s.world().activeSceneIndex(), 0);

    // Restarting gives up the scene loaded meanwhile and goes back to the one the session was
    // opened with, at the frame count it had then.
    ASSERT_EQ(s.restart(), std::nullopt);
    EXPECT_EQ(s.world().activeSceneIndex(), 1) << "the scene it opened with";
    EXPECT_EQ(s.world().frameCount(), start);
    EXPECT_NE(s.world().find("PERSISTENCE/PERSIST_DOLLS/Mimi"), nullptr);
}

// The runner's lines for what the window does besides fingers, each played on the shipped
// first scene with the rules checked after every frame.
TEST(ScriptPlayback, WindowEventsPlayAsTheWindowMakesThem) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        // The frame count and the time before the first line are passed along, so a case can check
        // how far its lines moved them.
        std::function<void(Session&, uint64_t startFrame, double startTime)> expect;
    };
    auto selected = [](Session& s, const char* doll) { // a held doll hangs at the top level
        for (SceneObject* o : s.world().objects())
            if (o->name() == doll)
                if (auto* d = o->get<Doll_Controller>()) return d->isSelected;
        ADD_FAILURE() << "no doll " << doll;
        return false;
    };
    const Case cases[] = {
        {.name = "a doll held while the window has focus",
         .lines = {"down 0 -12 -4.5", "frames 3"},
         .expect = [&](Session& s, uint64_t, double) { EXPECT_TRUE(selected(s, "Mimi")); }},
        {.name = "focus lost: the finger holding a doll is cancelled",
         .lines = {"down 0 -12 -4.5", "down 1 9 -4.5", "frames 3", "cancel", "frames 2"},
         .expect = [&](Session& s, uint64_t, double) { EXPECT_FALSE(selected(s, "Mimi")); }},
        {.name = "a finger put down again after focus came back holds the doll",
         .lines = {"down 0 -12 -4.5", "frames 3", "cancel", "frames 1", "down 0 -12 -4.5",
                   "frames 3"},
         .expect = [&](Session& s, uint64_t, double) { EXPECT_TRUE(selected(s, "Mimi")); }},
        {.name = "a stall is one frame, cut to the longest the window plays",
         .lines = {"stall 30"},
         .expect =
             [](Session& s, uint64_t frame, double time) {
                 EXPECT_EQ(s.world().frameCount(), frame + 1);
                 // Thirty seconds of stall move the game time by kMaxFrameDt only, in a single
                 // frame. The time is compared with a small tolerance because it is a sum of
                 // fractions.
                 EXPECT_NEAR(s.world().timeExact() - time, kMaxFrameDt, 1e-6);
             }},
        {.name = "a short stall is a frame that long",
         .lines = {"stall 0.02"},
         .expect =
             [](Session& s, uint64_t frame, double time) {
                 EXPECT_EQ(s.world().frameCount(), frame + 1);
                 EXPECT_NEAR(s.world().timeExact() - time, 0.02, 1e-6);
             }},
        {.name = "a resize holds for the world and the next start",
         .lines = {"resize 1024 768", "frames 2", "restart", "frames 1", "resize 768 1024",
                   "frames 2"},
         .expect =
             [](Session& s, uint64_t, double) {
                 // The second size has to win although a restart lies between the two, so a
                 // restart must neither restore the old size nor block a later change.
                 EXPECT_EQ(s.world().resolution().x, 768);
                 EXPECT_EQ(s.world().resolution().y, 1024);
             }},
        {.name = "a restart starts afresh on the saved preferences, no finger down",
         .lines = {"down 0 -12 -4.5", "frames 3", "restart", "frames 2"},
         .expect =
             [&](Session& s, uint64_t frame, double) {
                 // The restart sets the count back to its value after opening, so the three frames
                 // played before it do not show and two remain.
                 EXPECT_EQ(s.world().frameCount(), frame + 2);
                 EXPECT_EQ(s.world().preferences().getInt("1001"), 1);
                 EXPECT_FALSE(selected(s, "Mimi"));
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_EQ(s.open({}), std::nullopt);
        // Stored before the script begins, so that the restart case can find it again in the new
        // world.
        s.world().preferences().setInt("1001", 1);
        const uint64_t frame = s.world().frameCount();
        const double time = s.world().timeExact();
        ScriptPlayback playback(s);
        Invariants rules;
        // Called after each frame played; any text it returns counts as a broken rule, and "" lets
        // the play go on. It asks the session for its world each time because a restart may
        // replace it.
        playback.afterFrame = [&] { return firstBroken(rules.check(s.world())); };
        // The new world starts its counters at zero. Rules that remembered the old, higher
        // readings would report that as a counter going down, so they are replaced with fresh
        // ones.
        playback.restarted = [&] { rules = Invariants(); };
        for (const std::string& line : c.lines) {
            // The line's form is checked without a session first, so a misspelt line is told apart
            // from one that fails in play.
            ASSERT_EQ(ScriptPlayback::check(line), "") << line;
            ASSERT_EQ(playback.play(line), "") << line;
        }
        EXPECT_EQ(playback.broken(), "");
        c.expect(s, frame, time);
    }
}

// A restart in a replayed or shrunk script: the rules start again with the new world (the
// draw-order counters start again at zero), and a rule broken after it is still found.
TEST(SoakShrink, ReplayedRestartStartsTheRulesAgain) {
    Session::Options o;
    // The 20 frames before the restart give the rules readings from the first world, which must
    // not be held against the second.
    EXPECT_EQ(replayScript(o, {"frames 20", "restart", "frames 20"}), "");
    EXPECT_EQ(replayScript(
                  o, {"frames 2", "restart", "call Tom Doll_Controller OnTouchBegan", "frames 5"}),
              "doll: \"Tom\" selected with no finger on her");
}

// The session being played is on disk, action by action, before each action plays.
TEST(Soak, JournalHoldsEveryActionBeforeItPlays) {
    Session::Options o;
    o.seed = 5;
    std::ostringstream journal;
    std::string openError;
    // The journal is optional and passed as a pointer; the session writes to it while it plays.
    SoakSession s = playSoakSession(o, 300, openError, &journal);
    ASSERT_EQ(openError, "");
    std::string expected;
    // Rebuilds the journal from the actions returned: each line on its own, then an empty line
    // after each action. That empty line is what separates the actions for whoever reads the
    // journal back.
    for (const auto& action : s.actions) {
        for (const std::string& line : action)
            expected += line + "\n";
        expected += "\n";
    }
    EXPECT_EQ(journal.str(), expected);
}

// Given the frames earlier sessions played, the journal tells before each action the frames
// played in all when it began, so the last one tells how far a run that crashed got.
TEST(Soak, JournalTellsTheFramesPlayedWhenEachActionBegan) {
    Session::Options o;
    o.seed = 5;
    std::ostringstream journal;
    std::string openError;
    // The last argument is the number of frames played by earlier sessions; the count in the
    // journal goes on from there. Without it, as in the test before, no count is written.
    SoakSession s = playSoakSession(o, 300, openError, &journal, 1000);
    ASSERT_EQ(openError, "");
    std::vector<long long> began;
    std::string rest, expected;
    std::istringstream in(journal.str());
    for (std::string line; std::getline(in, line);) {
        long long n = 0;
        char tail[16] = {};
        // A line "# 1000 frames played" gives n = 1000 and tail = "played", two values read. The
        // width of 15 leaves room for the closing zero in the 16 characters. Any other line is
        // taken as part of an action.
        if (std::sscanf(line.c_str(), "# %lld frames %15s", &n, tail) == 2 &&
            std::string(tail) == "played")
            began.push_back(n);
        else
            rest += line + "\n";
    }
    for (const auto& action : s.actions) {
        for (const std::string& line : action)
            expected += line + "\n";
        expected += "\n";
    }
    EXPECT_EQ(rest, expected) << "the actions themselves as without the count";
    // One count for each action; asserted before front() and back() are read, which need a list
    // that is not empty.
    ASSERT_EQ(began.size(), s.actions.size());
    EXPECT_EQ(began.front(), 1000);
    EXPECT_TRUE(std::is_sorted(began.begin(), began.end()));
    // The last action began before the session's last frame was played, so its count is below the
    // total.
    EXPECT_LT(began.back(), 1000 + s.frames);
    EXPECT_GT(began.back(), 1000 + s.frames / 2) << "the count moves on with the play";
}

// What the monkey plays, read from its lines as the runner reads them: every kind of action
// turns up, every line is a good script line, and taps go to the things of layer 0 (the hob,
// the bin, the toilet, the washing machine, the seats) about as often as to the fixtures.
TEST(Soak, MonkeyPlaysEveryKindOfActionInTheScriptFormat) {
    Played p;
    // Boxes of the tappable things, gathered in two groups so that the downs can be assigned to
    // one or the other by position alone.
    std::vector<Aabb> layer0, fixtures;
    for (SceneObject* o : p.world().objects())
        for (Collider2D* c : o->getAll<Collider2D>()) {
            // On layer 0 only objects with these tags count, as other things share the layer; on
            // layer 8 all colliders are taken.
            static const std::set<std::string> tags{"Hob", "Bin", "Toilet", "Machine", "Chair"};
            if (o->layer() == 0 && tags.count(o->tag())) layer0.push_back(c->bounds());
            if (o->layer() == 8) fixtures.push_back(c->bounds());
        }
    // The comparison at the end would say little if the scene offered hardly anything to tap on
    // this layer.
    ASSERT_GE(layer0.size(), 5u);
    // Compares x and y only, with the edges counted as inside; depth plays no part. Overlapping
    // boxes count once, since any match is enough.
    auto within = [](const std::vector<Aabb>& boxes, float x, float y) {
        return std::any_of(boxes.begin(), boxes.end(), [&](const Aabb& b) {
            return x >= b.min.x && x <= b.max.x && y >= b.min.y && y <= b.max.y;
        });
    };
    std::map<std::string, int> seen;
    int onLayer0 = 0, onFixtures = 0;
    std::set<int> down, lifted; // ids down, as the runner's fingers are
    for (const auto& action : monkeyActions(p.world(), 11, 4000)) {
        // Both count what happens within one frame. They start at zero for each action and again
        // after each line of frames.
        int moves = 0, ups = 0;
        std::set<int> downThisFrame;
        for (const std::string& line : action) {
            ASSERT_EQ(ScriptPlayback::check(line), "") << line;
            std::istringstream in(line);
            std::string verb;
            // Defaults for lines that have fewer fields: "up 0" sets the id and leaves x and y at
            // 0, while "down 0 -12 -4.5" fills all three.
            int id = -1;
            float x = 0, y = 0;
            in >> verb >> id >> x >> y;
            if (verb == "frames") {
                // Playing frames closes the frame being gathered: two moves since the last one
                // mean that two fingers moved together. When there were fewer, the count goes to
                // the empty key, which nobody reads.
                seen[moves > 1 ? "fingers moving in one frame" : ""]++;
                seen[ups > 1 ? "fingers lifting in one frame" : ""]++;
                moves = ups = 0;
                downThisFrame.clear();
                // Lifted fingers leave the set only now, when a frame is played. A move that
                // follows a lift within the same frame therefore still counts as a finger that is
                // down.
                for (int l : lifted)
                    down.erase(l);
                lifted.clear();
            } else if (verb == "down" || verb == "sdown") {
                if (verb == "down") {
                    // A yes adds 1 and a no adds 0. Only "down" is counted, not "sdown", and a
                    // point in both groups counts for both.
                    onLayer0 += within(layer0, x, y);
                    onFixtures += within(fixtures, x, y);
                }
                down.insert(id);
                downThisFrame.insert(id);
            } else if ((verb == "up" || verb == "move") && !down.count(id)) {
                // Tested ahead of the two plain branches, so "up" and "move" below deal only with
                // fingers that are down.
                seen["a finger not down lifting or moving"]++;
            } else if (verb == "up") {
                ++ups;
                lifted.insert(id);
                if (downThisFrame.count(id)) seen["down and up in one frame"]++;
            } else if (verb == "move") {
                ++moves;
            } else if (verb == "cancel") {
                seen["cancel"]++;
                // A cancel lifts all the fingers, and like a single lift it takes effect in the
                // set with the next line of frames.
                lifted.insert(down.begin(), down.end());
            } else if (verb == "restart") {
                seen["restart"]++;
                // A restart leaves no finger down, so both sets are emptied at once without
                // waiting for a frame.
                down.clear();
                lifted.clear();
            } else {
                // What is left counts under its own word; stall, resize and load are looked up
                // this way below.
                seen[verb]++;
            }
        }
    }
    // Asking the map for a kind that was not seen creates it with 0, so a missing kind fails by
    // name and not by a lookup error.
    for (const char* kind :
         {"fingers moving in one frame", "fingers lifting in one frame", "down and up in one frame",
          "a finger not down lifting or moving", "cancel", "stall", "resize", "restart", "load"})
        EXPECT_GT(seen[kind], 0) << kind;
    // A loose bound, since the places are drawn by chance: with 90 downs on fixtures, more than 30
    // on layer 0 are enough. It fails when the monkey hardly touches that layer at all.
    EXPECT_GT(onLayer0, onFixtures / 3)
        << onLayer0 << " downs on layer 0, " << onFixtures << " on fixtures";
}
