// Trigger physics: which pairs report contacts and to whom, how contacts end, the layer
// matrix, the shapes, gravity, and the pick order under a finger.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

// Writes the contacts its object's colliders report, as "<object>.<event>:<other object>".
class RtContactProbe : public Behaviour {
    PAW_COMPONENT(RtContactProbe)
  public:
    // Keeps a pointer to the journal without owning it, so the journal must live as long as the
    // probe can still be called.
    explicit RtContactProbe(Journal& j) : journal(&j) {}
    Journal* journal;
    // One-shot request to destroy the object from inside a world step, as opposed to a test
    // calling destroy between steps.
    bool destroyInNextUpdate = false;
    void onTriggerEnter(Collider2D& other) override { note("enter", other); }
    void onTriggerStay(Collider2D& other) override { note("stay", other); }
    void onTriggerExit(Collider2D& other) override { note("exit", other); }
    void update() override {
        // The exchange clears the flag before the destroy call, so a further update of the same
        // probe cannot ask for the destruction twice.
        if (std::exchange(destroyInNextUpdate, false)) world().destroy(object());
    }
    void note(const char* what, Collider2D& other) {
        // Entries carry object names, not colliders. Two colliders on one object that meet the
        // same partner therefore write the same entry twice, which the tests count on.
        journal->push_back(object().name() + "." + what + ":" + other.object().name());
    }
};

// Matches whole entries, so "A.enter:B" does not count "B.enter:A". An entry that is absent gives
// 0, and the cast lets the result be compared with the int expectations without a signedness
// mismatch.
int count(const Journal& j, const std::string& entry) {
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

// The three engine body types plus None, which stands for a collider whose object gets no
// Rigidbody2D at all.
enum class Body { Dynamic, Kinematic, Static, None };
const char* bodyName(Body b) {
    switch (b) {
    case Body::Dynamic:
        return "dynamic";
    case Body::Kinematic:
        return "kinematic";
    case Body::Static:
        return "static";
    case Body::None:
        return "no body";
    }
    // Reached only by a value outside the enumerators; it keeps every path returning a printable
    // string.
    return "?";
}

// A world of its own for one test case. Members are destroyed in reverse order of declaration, so
// the journal has to stay above the world whose probes point to it.
struct Rig {
    Journal journal; // outlives the world
    World world;
    Rig() {
        registerCoreTypes();
        // Without gravity the dynamic bodies stay where they are put, so an overlap changes only
        // when a test changes it, however many steps it runs.
        world.physics().gravity = 0;
    }
    // An object with a 1 x 1 box, the given body and a contact probe.
    SceneObject& make(const char* name, Body body, bool trigger, Vec3 at = {},
                      SceneObject* parent = nullptr) {
        // The object is created but not activated. The caller does that, after any further setup
        // such as children, extra colliders or layers.
        SceneObject& o = world.createObject(name, parent);
        // The position is local, so with a parent it is relative to that parent: a foot at {0, -2}
        // sits two units below its doll.
        o.setLocalPosition(at);
        if (body != Body::None)
            o.add<Rigidbody2D>().bodyType = body == Body::Dynamic     ? BodyType::Dynamic
                                            : body == Body::Kinematic ? BodyType::Kinematic
                                                                      : BodyType::Static;
        o.add<BoxCollider2D>().isTrigger = trigger;
        o.add<RtContactProbe>(journal);
        return o;
    }
    // Advances by exactly one fixed step so that one physics step runs per call. The tests that
    // count stays or compare whole journals depend on this.
    void stepOnce() { world.step(world.physics().fixedStep); }
};

} // namespace

// Runs 4 x 4 body pairs with 4 trigger settings, 64 cases in all. Both orders of each body pair
// occur, so a rule that held only for the first collider would show up.
TEST(TriggerContacts, BeginStayAndEndForEveryPairWithATriggerAndABody) {
    // Whether the body pair can report at all: static colliders (a static body or no body)
    // never report against each other.
    const bool bodyPairReports[4][4] = {
        //            dynamic kinematic static no body
        /* dynamic */ {true, true, true, true},
        /* kinematic */ {true, true, true, true},
        /* static */ {true, true, false, false},
        /* no body */ {true, true, false, false},
    };
    // The reports flag covers the trigger half of the rule: one trigger on either side is enough,
    // and two solid colliders report nothing even while they overlap. The body table covers the
    // other half.
    struct Triggers {
        bool a, b, reports;
    };
    const Triggers triggers[] = {
        {true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
    // Must keep the order of the rows and columns of bodyPairReports, because the same indices
    // look up both.
    const Body bodies[] = {Body::Dynamic, Body::Kinematic, Body::Static, Body::None};

    for (int ia = 0; ia < 4; ++ia)
        for (int ib = 0; ib < 4; ++ib)
            for (const Triggers& t : triggers) {
                SCOPED_TRACE(std::string(bodyName(bodies[ia])) + (t.a ? " trigger" : "") + " vs " +
                             bodyName(bodies[ib]) + (t.b ? " trigger" : ""));
                // Both halves of the rule have to allow the pair. Keeping the result as 0 or 1
                // lets it serve as a factor below, where three steps give 3 * expected stays.
                const int expected = bodyPairReports[ia][ib] && t.reports ? 1 : 0;
                Rig rig;
                SceneObject& a = rig.make("A", bodies[ia], t.a);
                // A spans x from -0.5 to 0.5 and B from 0 to 1, so the boxes overlap by half a
                // unit and do not depend on how exact touching is treated.
                SceneObject& b = rig.make("B", bodies[ib], t.b, {0.5f, 0});
                rig.world.activate(a);
                rig.world.activate(b);

                rig.stepOnce();
                EXPECT_EQ(count(rig.journal, "A.enter:B"), expected);
                EXPECT_EQ(count(rig.journal, "B.enter:A"), expected);
                EXPECT_EQ(count(rig.journal, "A.stay:B"), expected)
                    << "a contact stays from its first step";
                // With the step above this makes three steps. Enter came once, while stay has to
                // come once per step and on both sides.
                rig.stepOnce();
                rig.stepOnce();
                EXPECT_EQ(count(rig.journal, "A.stay:B"), 3 * expected);
                EXPECT_EQ(count(rig.journal, "B.stay:A"), 3 * expected);

                // B now spans 4.5 to 5.5, far from A. The move alone reports nothing that is
                // checked here; the following step finds that the overlap has gone.
                b.setPosition({5, 0, 0});
                rig.stepOnce();
                EXPECT_EQ(count(rig.journal, "A.exit:B"), expected);
                EXPECT_EQ(count(rig.journal, "B.exit:A"), expected);
                // A further step with the boxes still apart must not repeat the exit, and no
                // contact may remain in the bookkeeping.
                rig.stepOnce();
                EXPECT_EQ(count(rig.journal, "A.exit:B"), expected) << "one end per contact";
                EXPECT_EQ(rig.world.physics().contactCount(), 0u);
            }
}

// A collider belongs to the nearest body at or above its object, and colliders sharing a body are
// not paired. The test builds a chain of Root, Child and Other and changes only whether Child has
// a body.
TEST(TriggerContacts, CollidersOfTheSameBodyNeverContact) {
    struct Case {
        const char* name;
        bool childHasOwnBody;
        bool reports;
    };
    const Case cases[] = {
        {"root and child of one body", false, false},
        {"a child with its own body belongs to that body", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SceneObject& root = rig.make("Root", Body::Kinematic, true);
        // Root now has a box and a circle around the same point. They overlap each other, which
        // must stay silent, and each of them makes its own contact with a foreign collider, hence
        // the expected count of 2.
        root.add<CircleCollider2D>().isTrigger = true; // a second collider on the same object
        // Without a body of its own the child's collider falls to Root's body, so all colliders in
        // the chain share one body and nothing is reported.
        SceneObject& child =
            rig.make("Child", c.childHasOwnBody ? Body::Kinematic : Body::None, true, {}, &root);
        // Other follows Child: it is on Root's body in the first case and on Child's in the
        // second. So it meets both root colliders in the second case, yet in neither case does it
        // meet Child.
        rig.make("Other", Body::None, true, {}, &child); // under the child, no body of its own
        // Activating the root is enough for the whole chain; the children are not activated
        // separately.
        rig.world.activate(root);
        rig.stepOnce();
        EXPECT_EQ(count(rig.journal, "Root.enter:Child"), c.reports ? 2 : 0)
            << "both root colliders";
        EXPECT_EQ(count(rig.journal, "Root.enter:Root"), 0);
        EXPECT_EQ(count(rig.journal, "Child.enter:Other"), 0);
        EXPECT_EQ(count(rig.journal, "Root.enter:Other"), c.reports ? 2 : 0);
    }
}

// The foot's collider uses the body of the doll above it, which is what lets it report against a
// floor without a body. The callbacks still go to the foot's own object and not to the object that
// holds the body.
TEST(TriggerContacts, AreReportedToTheBehavioursOnEachCollidersOwnObject) {
    Rig rig;
    SceneObject& doll = rig.make("Doll", Body::Kinematic, false);
    rig.make("Foot", Body::None, true, {0, -2}, &doll);
    // The floor spans y from -2.7 to -1.7 and the foot from -2.5 to -1.5, so they overlap. The
    // doll's own box ends at -0.5 and is clear of both.
    SceneObject& floor = rig.make("Floor", Body::None, true, {0, -2.2f});
    rig.world.activate(doll);
    rig.world.activate(floor);

    rig.stepOnce();
    // Comparing the whole journal also fixes the order within a step: both sides hear the enter
    // before either hears the stay.
    EXPECT_EQ(rig.journal, (Journal{"Foot.enter:Floor", "Floor.enter:Foot", "Foot.stay:Floor",
                                    "Floor.stay:Foot"}))
        << "the doll's root hears nothing";

    rig.journal.clear();
    // The floor now spans -0.2 to 0.8, inside the reach of the doll's box (-0.5 to 0.5) and well
    // above the foot.
    floor.setPosition({0, 0.3f, 0}); // now only under the root collider
    rig.stepOnce();
    EXPECT_EQ(count(rig.journal, "Foot.exit:Floor"), 1);
    EXPECT_EQ(count(rig.journal, "Doll.enter:Floor"), 1);
    EXPECT_EQ(count(rig.journal, "Floor.enter:Doll"), 1);
    // Contacts are kept per collider, not per body. Moving from the foot to the root ends one
    // contact and begins another, so the root has no end to report.
    EXPECT_EQ(count(rig.journal, "Doll.exit:Floor"), 0);
}

// Each case takes the prop out of play in a different way and, where possible, brings it back. The
// doll must hear the end in every case.
TEST(TriggerContacts, EndWhenASideLeavesPlayAndBeginAgainWhenItComesBack) {
    struct Case {
        const char* name;
        void (*leave)(SceneObject&);
        void (*comeBack)(SceneObject&); // null: it does not come back
        // True where the object itself stays active and only its collider or body drops out. An
        // object that is inactive or destroyed is not told about its own contacts ending.
        bool leaverHearsTheEnd;
    };
    const Case cases[] = {
        {"collider disabled", [](SceneObject& o) { o.get<BoxCollider2D>()->setEnabled(false); },
         [](SceneObject& o) { o.get<BoxCollider2D>()->setEnabled(true); }, true},
        {"object deactivated", [](SceneObject& o) { o.setActive(false); },
         [](SceneObject& o) { o.setActive(true); }, false},
        {"parent deactivated", [](SceneObject& o) { o.parent()->setActive(false); },
         [](SceneObject& o) { o.parent()->setActive(true); }, false},
        {"body no longer simulated",
         [](SceneObject& o) { o.get<Rigidbody2D>()->simulated = false; },
         [](SceneObject& o) { o.get<Rigidbody2D>()->simulated = true; }, true},
        {"destroyed between frames", [](SceneObject& o) { o.world().destroy(o); }, nullptr, false},
        {"destroyed during a frame",
         [](SceneObject& o) { o.get<RtContactProbe>()->destroyInNextUpdate = true; }, nullptr,
         false},
        {"parent destroyed", [](SceneObject& o) { o.world().destroy(*o.parent()); }, nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Gives the prop a parent, so the cases that deactivate or destroy the parent can act
        // through it without touching the prop directly.
        SceneObject& holder = rig.world.createObject("Holder");
        SceneObject& prop = rig.make("Prop", Body::Kinematic, true, {}, &holder);
        SceneObject& doll = rig.make("Doll", Body::Kinematic, false, {0.3f, 0});
        rig.world.activate(holder);
        rig.world.activate(doll);
        rig.stepOnce();
        // Stops here if no contact began, since the checks for its end would then say nothing
        // about leaving.
        ASSERT_EQ(count(rig.journal, "Doll.enter:Prop"), 1);

        rig.journal.clear();
        c.leave(prop);
        // The case that destroys during a frame has only set a flag so far, and the prop goes when
        // its update runs within a step. The second step also shows that the end is not told
        // again.
        rig.stepOnce();
        rig.stepOnce();
        EXPECT_EQ(count(rig.journal, "Doll.exit:Prop"), 1) << "the other side is told once";
        EXPECT_EQ(count(rig.journal, "Prop.exit:Doll"), c.leaverHearsTheEnd ? 1 : 0);
        EXPECT_EQ(rig.world.physics().contactCount(), 0u);
        rig.journal.clear();
        rig.stepOnce();
        EXPECT_TRUE(rig.journal.empty()) << "nothing more once it has ended";
        // The destroyed props have no way back, so those cases finish here and do not use the prop
        // again.
        if (!c.comeBack) continue;

        rig.journal.clear();
        // Coming back restores the old overlap without any movement. It has to count as a new
        // contact, with an enter on both sides and not just further stays.
        c.comeBack(prop);
        rig.stepOnce();
        EXPECT_EQ(count(rig.journal, "Doll.enter:Prop"), 1) << "the overlap is found again";
        EXPECT_EQ(count(rig.journal, "Prop.enter:Doll"), 1);
    }
}

TEST(TriggerContacts, SeveralLeavingInOnePassEndEachContactOnce) {
    // Two props touching each other and a doll leave in one pass: the doll that stays hears
    // each end once, in the order they were destroyed; the props tell each other nothing.
    struct Case {
        const char* name;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"cup then spoon", "Cup", "Spoon"}, {"spoon then cup", "Spoon", "Cup"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // With centres at 0, 0.2 and 0.4 the unit boxes all overlap one another. That gives three
        // contacts: cup with spoon, cup with doll and spoon with doll.
        SceneObject& cup = rig.make("Cup", Body::Kinematic, true);
        SceneObject& spoon = rig.make("Spoon", Body::Kinematic, true, {0.2f, 0});
        SceneObject& doll = rig.make("Doll", Body::Kinematic, false, {0.4f, 0});
        for (SceneObject* o : {&cup, &spoon, &doll})
            rig.world.activate(*o);
        rig.stepOnce();
        ASSERT_EQ(rig.world.physics().contactCount(), 3u);

        rig.journal.clear();
        // Looked up by name so that the same code can destroy the two props in either order, which
        // the expected journal then has to follow.
        rig.world.destroy(*rig.world.find(c.first));
        rig.world.destroy(*rig.world.find(c.second));
        rig.world.step(0.001f); // no physics step falls in it: the removal tells the ends
        // The whole journal is compared, so an end told twice, or one told between the two leaving
        // props, would fail the test as well as a missing one.
        EXPECT_EQ(rig.journal, (Journal{std::string("Doll.exit:") + c.first,
                                        std::string("Doll.exit:") + c.second}));
        EXPECT_EQ(rig.world.physics().contactCount(), 0u);
    }
}

TEST(TriggerContacts, StayersHearTheEndsOfLeavingPartnersAndKeepTheirOwnContacts) {
    // Two dolls touch each other and every prop laid over them; the props go in one pass.
    // Whether few or most of the colliders leave, each doll hears each prop's end once, in
    // the order the props were destroyed, and the dolls' own contact stays until it ends.
    struct Case {
        const char* name;
        int props;
    };
    const Case cases[] = {{"one prop of three colliders leaves", 1},
                          {"five props of seven colliders leave", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        SceneObject& anna = rig.make("Anna", Body::Kinematic, false);
        SceneObject& bert = rig.make("Bert", Body::Kinematic, true, {0.3f, 0});
        std::vector<SceneObject*> props;
        for (int i = 0; i < c.props; ++i)
            props.push_back(&rig.make(("Prop" + std::to_string(i)).c_str(), Body::Kinematic, true,
                                      {0.1f + 0.02f * static_cast<float>(i), 0}));
        rig.world.activate(anna);
        rig.world.activate(bert);
        for (SceneObject* p : props)
            rig.world.activate(*p);
        rig.stepOnce();
        // One contact between the dolls, two per prop with the dolls, and one per pair of props.
        // One prop gives 1 + 2 + 0 = 3, five give 1 + 10 + 10 = 21.
        const size_t all = 1 + 2 * props.size() + props.size() * (props.size() - 1) / 2;
        ASSERT_EQ(rig.world.physics().contactCount(), all);

        rig.journal.clear();
        Journal ends;
        // Destroys the props in reverse order of creation. If the ends were told in creation
        // order, the five-prop case would fail.
        for (auto p = props.rbegin(); p != props.rend(); ++p) {
            // The expected entries are built before the destroy call, while the prop's name can
            // still be read. For each prop Anna comes before Bert.
            ends.push_back("Anna.exit:" + (*p)->name());
            ends.push_back("Bert.exit:" + (*p)->name());
            rig.world.destroy(**p);
        }
        rig.world.step(0.001f); // no physics step falls in it: the removal tells the ends
        EXPECT_EQ(rig.journal, ends);
        // What is left is the contact between Anna and Bert, which took no part in the removal.
        EXPECT_EQ(rig.world.physics().contactCount(), 1u);

        rig.journal.clear();
        rig.stepOnce();
        // Stays without an enter show that the dolls' contact was carried through the removal and
        // not dropped and found again.
        EXPECT_EQ(rig.journal, (Journal{"Anna.stay:Bert", "Bert.stay:Anna"}));
        rig.journal.clear();
        bert.setPosition({5, 0, 0});
        rig.stepOnce();
        EXPECT_EQ(rig.journal, (Journal{"Anna.exit:Bert", "Bert.exit:Anna"}));
        EXPECT_EQ(rig.world.physics().contactCount(), 0u);
    }
}

// Gives the target objects a contact probe during its own stay call, once armed.
class RtProbeGiver : public Behaviour {
    PAW_COMPONENT(RtProbeGiver)
  public:
    // The journal is only passed on to the probes handed out; the giver writes nothing into it
    // itself.
    explicit RtProbeGiver(Journal& j) : journal(&j) {}
    Journal* journal;
    bool armed = false;
    // Not owned. The objects must still exist when the armed stay call comes.
    std::vector<SceneObject*> targets;
    void onTriggerStay(Collider2D&) override {
        // Disarms before acting, so later stay calls, in this step or another, do not add a second
        // probe that would double the entries.
        if (!std::exchange(armed, false)) return;
        // This adds components while the physics step is still telling the stays, which is the
        // situation the test is about.
        for (SceneObject* t : targets)
            t->add<RtContactProbe>(*journal);
    }
};

TEST(TriggerContacts, AListenerAddedDuringTheStaysHearsTheStaysStillToCome) {
    // Three touching pairs, told in the order they were made: Early-Mate, Giver-Peer,
    // Late-Mate2. Only Peer listens until the giver's stay gives Early and Late a probe: Late's
    // stay comes after it and is heard at once, Early's came before it and is heard from the
    // next step on.
    Rig rig;
    // Builds the same kinematic trigger box as Rig::make but leaves out the probe, so the object's
    // contacts go unrecorded until it is given one.
    auto deaf = [&](const char* name, Vec3 at) -> SceneObject& {
        SceneObject& o = rig.world.createObject(name);
        o.setLocalPosition(at);
        o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        o.add<BoxCollider2D>().isTrigger = true;
        return o;
    };
    SceneObject& early = deaf("Early", {0, 0, 0});
    SceneObject& mate = deaf("Mate", {0.5f, 0, 0});
    // The pairs sit around x = 0, 10 and 20 with partners 0.5 apart, so each object touches its
    // partner and nothing from another pair.
    SceneObject& giverObject = deaf("Giver", {10, 0, 0});
    auto& giver = giverObject.add<RtProbeGiver>(rig.journal);
    SceneObject& peer = rig.make("Peer", Body::Kinematic, true, {10.5f, 0});
    SceneObject& late = deaf("Late", {20, 0, 0});
    SceneObject& mate2 = deaf("Mate2", {20.5f, 0, 0});
    for (SceneObject* o : {&early, &mate, &giverObject, &peer, &late, &mate2})
        rig.world.activate(*o);
    // The first step makes the three contacts while the giver is still unarmed. The order asserted
    // below therefore concerns contacts that already exist.
    giver.targets = {&early, &late};
    rig.stepOnce();

    rig.journal.clear();
    giver.armed = true;
    rig.stepOnce();
    // Early is missing because its pair had been told before the giver's turn. Late's probe was
    // added in the middle of the same pass and already hears its stay.
    EXPECT_EQ(rig.journal, (Journal{"Peer.stay:Giver", "Late.stay:Mate2"}));
    rig.journal.clear();
    rig.stepOnce();
    EXPECT_EQ(rig.journal, (Journal{"Early.stay:Mate", "Peer.stay:Giver", "Late.stay:Mate2"}));
}

// Switches off a single pair of layers and checks it from both sides. Layer 10 must still meet
// itself and 12 must still meet 17, so the setting belongs to the pair and not to either layer.
TEST(TriggerContacts, TheLayerMatrixDecidesWhichLayersInteract) {
    struct Case {
        int a, b;
        bool reports;
    };
    const Case cases[] = {
        {10, 12, false}, {12, 10, false}, {10, 10, true}, {12, 17, true}, {0, 31, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layers " + std::to_string(c.a) + " and " + std::to_string(c.b));
        Rig rig;
        rig.world.physics().setLayersInteract(10, 12, false);
        SceneObject& a = rig.make("A", Body::Kinematic, true);
        // Both boxes lie at the origin, and A brings the body and a trigger. The layers are then
        // the one thing left that can prevent a contact.
        SceneObject& b = rig.make("B", Body::None, false);
        a.setLayer(c.a);
        b.setLayer(c.b);
        rig.world.activate(a);
        rig.world.activate(b);
        rig.stepOnce();
        EXPECT_EQ(count(rig.journal, "A.enter:B"), c.reports ? 1 : 0);
    }
}

TEST(TriggerShapes, OverlapFollowsShapeSizeOffsetAndTheWorldPose) {
    // Describes one collider and its pose, by default a unit box at the origin under a neutral
    // parent. A case states only what differs from that.
    struct Shape {
        ColliderShape shape = ColliderShape::Box;
        Vec2 size{1, 1};
        float radius = 0.5f;
        Vec2 offset{};
        Vec3 position{};
        float rotation = 0;
        Vec3 scale{1, 1, 1};
        float parentRotation = 0;
        Vec3 parentScale{1, 1, 1};
    };
    auto box = [](Vec2 size) {
        Shape s;
        s.size = size;
        return s;
    };
    // The longer side is the axis and the shorter one the width. Size {1, 3} gives round caps of
    // radius 0.5 centred at y = 1 and -1. A dot at {0.55, 1.4} is about 0.68 from the upper
    // centre, more than 0.5 + 0.1, so it misses, while a box of that size reaches it.
    auto capsule = [](Vec2 size, float rotation = 0) {
        Shape s;
        s.shape = ColliderShape::Capsule;
        s.size = size;
        s.rotation = rotation;
        return s;
    };
    auto circle = [](float radius, Vec3 at) {
        Shape s;
        s.shape = ColliderShape::Circle;
        s.radius = radius;
        s.position = at;
        return s;
    };
    // A small circle of radius 0.1 that tests whether a shape reaches a spot. It also hits when
    // its centre lies up to 0.1 outside the shape.
    auto dot = [&](Vec2 at) { return circle(0.1f, {at.x, at.y}); };
    // Takes the shape by value, so the change applies to a copy and the result can be used
    // directly inside the table.
    auto with = [](Shape s, auto change) {
        change(s);
        return s;
    };
    struct Case {
        const char* name;
        Shape a, b;
        bool overlap;
    };
    const Case cases[] = {
        {"boxes sharing a sliver", box({1, 1}),
         with(box({1, 1}),
              [](Shape& s) {
                  // The edges are at 0.5 and 0.49, an overlap of 0.01. The next case uses 1.01 for
                  // a gap of the same width, so the two bracket the boundary.
                  s.position = {0.99f, 0};
              }),
         true},
        {"boxes just apart", box({1, 1}),
         with(box({1, 1}),
              [](Shape& s) {
                  s.position = {1.01f, 0};
              }),
         false},
        {"crossing bars, no corner inside the other", box({4, 0.2f}), box({0.2f, 4}), true},
        {"a box wholly inside another", box({4, 4}),
         with(box({0.2f, 0.2f}),
              [](Shape& s) {
                  // The small box spans 0.9 to 1.1 on both axes, within the big one's -2 to 2, so
                  // no edges cross. A test for crossing edges alone would miss it.
                  s.position = {1, 1};
              }),
         true},
        {"a box wholly inside a circle", circle(5, {1, 0}), box({0.2f, 0.2f}), true},
        {"a box's corner reaches out when rotated",
         with(box({1, 1}), [](Shape& s) { s.rotation = 45; }), dot({0.75f, 0}), true},
        {"the same box unrotated", box({1, 1}), dot({0.75f, 0}), false},
        {"circles touching", circle(0.5f, {}), circle(0.5f, {0.99f, 0}), true},
        {"circles apart", circle(0.5f, {}), circle(0.5f, {1.01f, 0}), false},
        {"a scaled circle grows",
         with(circle(0.5f, {}),
              [](Shape& s) {
                  // The radius grows from 0.5 to 1 and the other circle reaches in to x = 0.9.
                  // Without the scale there would be a gap of 0.4.
                  s.scale = {2, 2, 1};
              }),
         circle(0.5f, {1.4f, 0}), true},
        {"a box scaled wide",
         with(box({1, 1}),
              [](Shape& s) {
                  // The half width becomes 1 and the dot reaches in to 0.95. The next case checks
                  // that the height did not grow: the top stays at 0.5 and the dot begins at 0.55.
                  s.scale = {2, 1, 1};
              }),
         dot({1.05f, 0}), true},
        {"a box scaled wide stays low",
         with(box({1, 1}),
              [](Shape& s) {
                  s.scale = {2, 1, 1};
              }),
         dot({0, 0.65f}), false},
        {"a box's offset moves it",
         with(box({1, 1}),
              [](Shape& s) {
                  s.offset = {2, 0};
              }),
         dot({2, 0}), true},
        {"nothing left at the old place",
         with(box({1, 1}),
              [](Shape& s) {
                  s.offset = {2, 0};
              }),
         dot({0, 0}), false},
        {"a flipped scale mirrors the offset",
         with(box({1, 1}),
              [](Shape& s) {
                  // With x flipped the offset of 1 puts the box's centre at -1. Unmirrored it
                  // would span 0.5 to 1.5 and miss the dot.
                  s.offset = {1, 0};
                  s.scale = {-1, 1, 1};
              }),
         dot({-1, 0}), true},
        {"a tall capsule's cap", capsule({1, 3}), dot({0, 1.55f}), true},
        {"a tall capsule's rounded corner", capsule({1, 3}), dot({0.55f, 1.4f}), false},
        {"a box of the same size has that corner", box({1, 3}), dot({0.55f, 1.4f}), true},
        {"a wide capsule's side cap", capsule({3, 1}), dot({1.55f, 0}), true},
        {"a wide capsule is low", capsule({3, 1}), dot({0, 0.65f}), false},
        {"a tall capsule turned on its side", capsule({1, 3}, 90), dot({1.55f, 0}), true},
        {"and no longer tall", capsule({1, 3}, 90), dot({0, 1.55f}), false},
        {"crossed capsules", capsule({0.2f, 4}, 45), capsule({0.2f, 4}, -45), true},
        {"a parent's rotation and scale carry the collider",
         with(box({1, 1}),
              [](Shape& s) {
                  // The parent first scales the position {1, 0} to {2, 0}, then turns it by 90
                  // degrees to {0, 2}. The box is now 2 x 2 and spans y from 1 to 3, which takes
                  // in the dot at 2.9.
                  s.position = {1, 0};
                  s.parentRotation = 90;
                  s.parentScale = {2, 2, 1};
              }),
         dot({0, 2.9f}), true},
        {"and leave its old place",
         with(box({1, 1}),
              [](Shape& s) {
                  // Same pose as the case before: the box spans x from -1 to 1 and the dot begins
                  // at 1.1, so it passes just beside it.
                  s.position = {1, 0};
                  s.parentRotation = 90;
                  s.parentScale = {2, 2, 1};
              }),
         dot({1.2f, 2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Builds one side of the pair below a parent that carries the parent pose. Activation
        // comes last, after the collider's size, radius, offset and trigger flag are set.
        auto build = [&](const char* name, const Shape& s, bool withBody) -> Collider2D& {
            SceneObject& parent = rig.world.createObject(std::string(name) + "Parent");
            parent.setLocalRotation(s.parentRotation);
            parent.setLocalScale(s.parentScale);
            SceneObject& o = rig.world.createObject(name, &parent);
            o.setLocalPosition(s.position);
            o.setLocalRotation(s.rotation);
            o.setLocalScale(s.scale);
            if (withBody) o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
            // Each case of the switch has to set this, as it is dereferenced straight afterwards.
            // A new collider shape needs a case here too.
            Collider2D* col = nullptr;
            switch (s.shape) {
            case ColliderShape::Box:
                col = &o.add<BoxCollider2D>();
                break;
            case ColliderShape::Circle:
                col = &o.add<CircleCollider2D>();
                break;
            case ColliderShape::Capsule:
                col = &o.add<CapsuleCollider2D>();
                break;
            }
            col->size = s.size;
            col->radius = s.radius;
            col->offset = s.offset;
            col->isTrigger = true;
            rig.world.activate(parent);
            return *col;
        };
        // One body is enough for the pair to be considered at all; B stays a collider without a
        // body.
        Collider2D& a = build("A", c.a, true);
        Collider2D& b = build("B", c.b, false);
        rig.stepOnce();
        // Asks the physics directly, since these objects have no probes. The step before it is
        // what works out the contacts.
        EXPECT_EQ(rig.world.physics().touching(a, b), c.overlap);
    }
}

TEST(TriggerShapes, SizeChangedDuringPlayTakesEffectAtTheNextStep) {
    Rig rig;
    SceneObject& a = rig.make("A", Body::Kinematic, true);
    SceneObject& b = rig.make("B", Body::None, false, {2, 0});
    rig.world.activate(a);
    rig.world.activate(b);
    rig.stepOnce();
    EXPECT_EQ(count(rig.journal, "A.enter:B"), 0);
    // Written straight to the field, with no call to announce it. A grows from -0.5..0.5 to -2..2
    // and so reaches B, which begins at 1.5.
    a.get<BoxCollider2D>()->size = {4, 1};
    rig.stepOnce();
    EXPECT_EQ(count(rig.journal, "A.enter:B"), 1);
}

TEST(Bodies, GravityMovesDynamicBodiesOnlyAndVelocityMovesTheRest) {
    struct Case {
        const char* name;
        BodyType type;
        float gravityScale;
        Vec2 velocity;
        bool simulated, active;
        Vec2 position, finalVelocity; // after 10 steps of 0.02 s under gravity -30
    };
    // Gravity adds -30 * 0.02 = -0.6 per step, so ten steps give a velocity of -6. The fall is 0.6
    // * 0.02 * (1 + 2 + ... + 10) = 0.66; moving by the old velocity would give 0.54 instead.
    const Case cases[] = {
        // Each step adds gravity to the velocity, then moves by the new velocity.
        {"dynamic falls", BodyType::Dynamic, 1, {0, 0}, true, true, {0, -0.66f}, {0, -6}},
        {"gravity scale halves the fall",
         BodyType::Dynamic,
         0.5f,
         {0, 0},
         true,
         true,
         {0, -0.33f},
         {0, -3}},
        {"no gravity keeps its velocity",
         BodyType::Dynamic,
         0,
         {1, 0},
         true,
         true,
         {0.2f, 0},
         {1, 0}},
        {"kinematic does not fall", BodyType::Kinematic, 1, {0, 0}, true, true, {0, 0}, {0, 0}},
        {"kinematic moves by its velocity",
         BodyType::Kinematic,
         1,
         {1, 2},
         true,
         true,
         {0.2f, 0.4f},
         {1, 2}},
        {"static never moves", BodyType::Static, 1, {1, 0}, true, true, {0, 0}, {1, 0}},
        {"not simulated", BodyType::Dynamic, 1, {0, 0}, false, true, {0, 0}, {0, 0}},
        {"inactive", BodyType::Dynamic, 1, {0, 0}, true, false, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.physics().gravity = -30;
        SceneObject& o = w.createObject("Body");
        SceneObject& child = w.createObject("Child", &o);
        // One unit above the body, so its world height must come out as the body's height plus 1
        // after the fall.
        child.setLocalPosition({0, 1, 0});
        auto& body = o.add<Rigidbody2D>();
        body.bodyType = c.type;
        body.gravityScale = c.gravityScale;
        body.velocity = c.velocity;
        body.simulated = c.simulated;
        // Set before activation, so in the inactive case the body is out of play from the first
        // step on.
        o.setActive(c.active);
        w.activate(o);
        for (int i = 0; i < 10; ++i)
            w.step(0.02f);
        // The tolerance takes up the rounding that builds up over ten float steps, yet it is far
        // smaller than the difference one step more or less would make.
        EXPECT_NEAR(o.position().x, c.position.x, 1e-4);
        EXPECT_NEAR(o.position().y, c.position.y, 1e-4);
        EXPECT_NEAR(body.velocity.x, c.finalVelocity.x, 1e-4);
        EXPECT_NEAR(body.velocity.y, c.finalVelocity.y, 1e-4);
        EXPECT_NEAR(child.position().y, c.position.y + 1, 1e-4) << "children ride along";
    }
}

namespace {

// One thing under the finger for the pick: a 1 x 1 box with its draw settings.
struct PickItem {
    // The table fills these fields by position, so their order matters and a new field belongs at
    // the end, with a default.
    const char* name;
    int layer;
    const char* sortingLayer;
    int order;
    float z = 0;
    // When null, no parent is made and the sprite's own sorting settings decide. Otherwise a
    // parent with this layer and groupOrder is created.
    const char* groupLayer = nullptr; // a sorting group on a parent
    int groupOrder = 0;
    Vec2 at{};
};

} // namespace

TEST(Pick, RoutedLayersFrontMostFirstThenTheBackgroundThenTheRest) {
    struct Case {
        const char* name;
        std::vector<PickItem> items;
        std::vector<std::string> order;
    };
    // Layers 8, 12 and 17 act as the routed ones here and 21 as the background, while 0, 10 and 15
    // come last. This grouping goes before any draw order: a fixture on Default, order 0, still
    // precedes a background on Front, order 99.
    const Case cases[] = {
        {"a floor trigger drawn in front never hides a doll",
         {{"Floor", 10, "Front", 5, -5}, {"Doll", 12, "Back", 0}},
         {"Doll", "Floor"}},
        {"a paw drawn in front never hides the doll",
         {{"Paw", 15, "Front", 9}, {"Doll", 12, "Default", 0}},
         {"Doll", "Paw"}},
        {"routed layers by sorting layer first",
         {{"Fixture", 8, "Default", 50}, {"Doll", 12, "Back", 10}, {"Prop", 17, "Front", 0}},
         {"Prop", "Doll", "Fixture"}},
        {"then by order in layer",
         {{"Doll", 12, "Back", 1}, {"Prop", 17, "Back", 2}},
         {"Prop", "Doll"}},
        {"then more negative z in front",
         {{"Doll", 12, "Back", 0, 0}, {"Prop", 17, "Back", 0, -1}},
         {"Prop", "Doll"}},
        {"the background after the routed layers, before the rest",
         {{"Other", 0, "Front", 100},
          {"Background", 21, "Front", 99},
          {"Fixture", 8, "Default", 0}},
         {"Fixture", "Background", "Other"}},
        {"a parent's sorting group counts, not the part's own sprite",
         {{"Prop", 17, "Back", 50}, {"DollPart", 12, "Back", 0, 0, "Front", 0}},
         {"DollPart", "Prop"}},
        {"the other layers among themselves by draw order",
         {{"Floor", 10, "Back", 0}, {"Paw", 15, "Front", 0}},
         {"Paw", "Floor"}},
        {"only what lies under the point",
         {{"Doll", 12, "Back", 0}, {"Away", 12, "Front", 0, 0, nullptr, 0, {3, 0}}},
         {"Doll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        registerCoreTypes();
        // The list runs from back to front. So a prop on Front with order 0 precedes a fixture on
        // Default with order 50.
        w.sortingLayers().setLayers({"Default", "Back", "Front"});
        for (const PickItem& it : c.items) {
            SceneObject* parent = nullptr;
            if (it.groupLayer) {
                parent = &w.createObject(std::string(it.name) + "Group");
                // The group's layer and order stand in for those of the sprites below it. A part
                // on Back, order 0, in a Front group thus precedes a prop on Back, order 50.
                auto& g = parent->add<SortingGroup>();
                g.setSortingLayerName(it.groupLayer);
                g.sortingOrder = it.groupOrder;
            }
            SceneObject& o = w.createObject(it.name, parent);
            o.setLayer(it.layer);
            o.setLocalPosition({it.at.x, it.at.y, it.z});
            auto& sprite = o.add<SpriteRenderer>();
            sprite.setSortingLayerName(it.sortingLayer);
            sprite.sortingOrder = it.order;
            o.add<BoxCollider2D>().isTrigger = true;
            // The topmost object is activated, which brings the child under a group into play
            // along with it.
            w.activate(parent ? *parent : o);
        }
        std::vector<std::string> got;
        // No step is run before this, so the pick has to work from the objects as they stand.
        for (Collider2D* col : w.physics().pick({0, 0}))
            got.push_back(col->object().name());
        EXPECT_EQ(got, c.order);
    }
}

// Each change is made to a doll that can be picked beforehand, and the pick right after it must
// come back empty with no step in between.
TEST(Pick, SkipsDisabledCollidersInactiveObjectsBodiesOutOfPlayAndHiddenShapes) {
    struct Case {
        const char* name;
        void (*change)(SceneObject&);
    };
    const Case cases[] = {
        {"collider disabled", [](SceneObject& o) { o.get<BoxCollider2D>()->setEnabled(false); }},
        {"object inactive", [](SceneObject& o) { o.setActive(false); }},
        {"body not simulated", [](SceneObject& o) { o.add<Rigidbody2D>().simulated = false; }},
        {"object destroyed", [](SceneObject& o) { o.world().destroy(o); }},
        // Hidden at scale 0: the box shrinks to the point it is picked at.
        {"scaled to nothing",
         [](SceneObject& o) {
             o.setLocalScale({0, 0, 0});
         }},
        {"under an object scaled to nothing",
         [](SceneObject& o) {
             SceneObject& pile = o.world().createObject("Pile");
             o.setParent(&pile, false);
             pile.setLocalScale({0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& o = w.createObject("Doll");
        o.setLayer(12);
        // Left without the trigger flag being set, unlike the items in the test above.
        o.add<BoxCollider2D>();
        w.activate(o);
        // Shows that the doll is found before the change, so an empty result afterwards can be put
        // down to the change.
        ASSERT_EQ(w.physics().pick({0, 0}).size(), 1u);
        c.change(o);
        EXPECT_TRUE(w.physics().pick({0, 0}).empty());
    }
}
