// Draw order (sorting layers, order in layer, depth, sorting groups) and the camera's
// mapping between screen pixels and the world.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace paw;

namespace {

// A sprite to draw; parent names an earlier entry (by index) to sit under, or -1.
struct Item {
    // The cases fill these fields by position as well as by name, so moving one changes what the
    // entries mean. {"Doll", "Default", 0, 0, -1, "House", 5} is a root sprite on Default with
    // order 0 and depth 0, carrying a group on House with order 5.
    const char* name;
    const char* layer = "Default";
    int order = 0;
    float z = 0;
    int parent = -1;
    const char* groupLayer = nullptr; // this object also carries a sorting group
    int groupOrder = 0;
    // When false, the object draws nothing itself and serves as a group, a parent or a pick
    // target.
    bool sprite = true;
    int pickLayer = -1; // a 1 x 1 trigger on this physics layer, for the pick
};

// Names come out from back to front, the order in which the list is drawn.
std::vector<std::string> drawOrder(World& w) {
    std::vector<std::string> out;
    for (const DrawItem& d : buildDrawList(w))
        out.push_back(d.renderer->object().name());
    return out;
}

// Builds the items (every one a root or a child of an earlier one) and activates them.
void build(World& w, const std::vector<Item>& items) {
    // Holds the objects in the order of the items, so that a parent index can be looked up. An
    // item must come after its parent, since the index is not checked.
    std::vector<SceneObject*> made;
    for (const Item& it : items) {
        SceneObject& o = w.createObject(it.name, it.parent >= 0 ? made[it.parent] : nullptr);
        // The depth is local, so a child's z counts from its parent's.
        o.setLocalPosition({0, 0, it.z});
        if (it.groupLayer) {
            auto& g = o.add<SortingGroup>();
            g.setSortingLayerName(it.groupLayer);
            g.sortingOrder = it.groupOrder;
        }
        if (it.sprite) {
            auto& s = o.add<SpriteRenderer>();
            s.setSortingLayerName(it.layer);
            s.sortingOrder = it.order;
        }
        if (it.pickLayer >= 0) {
            o.setLayer(it.pickLayer);
            o.add<BoxCollider2D>().isTrigger = true;
        }
        made.push_back(&o);
    }
    // Only roots are activated, and only after all the parts and children are in place; the
    // children become active along with their root.
    for (SceneObject* o : made)
        if (!o->parent()) w.activate(*o);
}

} // namespace

// In the case with the doll, the group's place (House, 5) puts the whole doll between Behind at 4
// and Ahead at 6. Inside the group the members sort by their own orders: Doll 0, Body 1, Head 3.
// Glow is on the higher layer Dolls and outside the group, so it comes last.
TEST(DrawOrder, LayersThenOrderThenDepthWithGroupsDrawnAsOneUnit) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> backToFront;
    };
    const Case cases[] = {
        {"sorting layers in the listed order",
         {{"Doll", "Dolls"}, {"Wall", "Background"}, {"Sofa", "House"}, {"Loose", "Default"}},
         {"Loose", "Wall", "Sofa", "Doll"}},
        {"order in layer within a layer",
         {{"B", "House", 2}, {"A", "House", -1}, {"C", "House", 7}},
         {"A", "B", "C"}},
        {"the layer outranks the order",
         {{"High", "Background", 100}, {"Low", "House", -100}},
         {"High", "Low"}},
        {"more negative z is drawn later, in front",
         {{"Near", "House", 0, -2}, {"Far", "House", 0, 3}, {"Mid", "House", 0, 0}},
         {"Far", "Mid", "Near"}},
        {"ties keep the order objects were made",
         {{"First", "House"}, {"Second", "House"}},
         {"First", "Second"}},
        {"a group draws its members together at its own place",
         {{"Behind", "House", 4},
          {"Doll", "Default", 0, 0, -1, "House", 5},
          {"Head", "Default", 3, 0, 1},
          {"Body", "Default", 1, 0, 1},
          {"Ahead", "House", 6},
          {"Glow", "Dolls", 0}}, // a higher layer but outside the group
         {"Behind", "Doll", "Body", "Head", "Ahead", "Glow"}},
        {"a member's high layer does not lift it out of its group",
         {{"Group", "Default", 0, 0, -1, "Background", 0, false},
          {"Member", "Dolls", 0, 0, 0},
          {"Sofa", "House", 0}},
         {"Member", "Sofa"}},
        {"groups inside groups",
         {{"Outer", "Default", 0, 0, -1, "House", 0, false},
          {"Inner", "Default", 0, 0, 0, "Default", 1, false},
          {"InnerArt", "Default", 9, 0, 1},
          {"OuterArt", "Default", 0, 0, 0},
          {"After", "House", 1}},
         {"OuterArt", "InnerArt", "After"}},
        {"the group's depth counts among equals",
         {{"FrontGroup", "Default", 0, -1, -1, "House", 0, false},
          {"InFront", "Default", 0, 2, 0}, // its own depth would put it behind
          {"BackSprite", "House", 0, 0}},
         {"BackSprite", "InFront"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // The names run from back to front. Default is not among them and ends up furthest back,
        // which is why Loose is drawn first in the first case.
        w.sortingLayers().setLayers(
            {"Background", "House", "Dolls"}); // "Default" goes in front of the list
        build(w, c.items);
        EXPECT_EQ(drawOrder(w), c.backToFront);
    }
}

TEST(DrawOrder, OnlyEnabledSpritesOnActiveObjectsAreDrawn) {
    World w;
    // Child names entry 2, Off, as its parent, so it has an enabled sprite of its own and is
    // hidden only through that parent.
    build(w, {{"Shown"}, {"Hidden"}, {"Off"}, {"Child", "Default", 0, 0, 2}, {"Gone"}});
    w.find("Hidden")->get<SpriteRenderer>()->setEnabled(false);
    w.find("Off")->setActive(false);
    // No step follows, so the list has to leave out an object that was asked to go but is not yet
    // freed.
    w.destroy(*w.find("Gone"));
    EXPECT_EQ(drawOrder(w), (std::vector<std::string>{"Shown"}))
        << "a child of an inactive object is not drawn";
}

TEST(DrawOrder, ADisabledGroupLetsItsMembersSortOnTheirOwn) {
    World w;
    w.sortingLayers().setLayers({"House", "Dolls"});
    // While the group is enabled, its layer Dolls carries Member in front of Sofa. Without it
    // Member falls back to its own layer, Default, which lies behind House.
    build(w, {{"Group", "Default", 0, 0, -1, "Dolls", 0, false},
              {"Member", "Default", 0, 0, 0},
              {"Sofa", "House"}});
    EXPECT_EQ(drawOrder(w), (std::vector<std::string>{"Sofa", "Member"}));
    w.find("Group")->get<SortingGroup>()->setEnabled(false);
    EXPECT_EQ(drawOrder(w), (std::vector<std::string>{"Member", "Sofa"}));
}

TEST(DrawOrder, AnUnknownSortingLayerIsLoggedOnceAndDrawsInDefault) {
    World w;
    // Default is listed by name here, so it keeps its place between Back and House instead of
    // going to the very back.
    w.sortingLayers().setLayers({"Back", "Default", "House"});
    // Behind has order 99 and is still drawn first, because its layer decides before its order.
    // Lost and Also have orders 2 and 3, which place them after Before at 1 once all three share
    // Default.
    build(w, {{"Behind", "Back", 99},
              {"Before", "Default", 1},
              {"Lost", "Nowhere", 2},
              {"Also", "Nowhere", 3},
              {"After", "House", 0}});
    // The third time the unknown name is set, after Lost and Also in build(); still only one line
    // may be logged.
    w.find("Lost")->get<SpriteRenderer>()->setSortingLayerName("Nowhere");

    int lines = 0;
    for (const std::string& l : w.log().lines())
        lines += l.find("Unknown sorting layer \"Nowhere\"") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(w.find("Lost")->get<SpriteRenderer>()->sortingLayerName(), "Nowhere")
        << "the name is kept as given";
    EXPECT_EQ(drawOrder(w),
              (std::vector<std::string>{"Behind", "Before", "Lost", "Also", "After"}));
}

// In the case three groups deep, FrontDoll comes first as Floor02 beats the Floor01 of Doll.
// Inside Tray, the layer of Spoon (Floor02) beats that of Cup (Floor01), although Cup has the
// higher order. Lid's layer counts only inside Cup, so Lid comes just before Cup and after Spoon.
// An object that holds others is picked after its members, hence Tray and then Doll at the end.
TEST(DrawOrder, ThePickPutsFirstWhatIsDrawnInFrontWhenGroupsNest) {
    // Dolls (12) carry a sorting group with their parts inside; a prop (17) held in a paw
    // brings its own group along, nested in the doll's.
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> frontFirst; // the pick at the origin
    };
    const Case cases[] = {
        {"a held prop goes behind the doll drawn in front of its holder",
         {{.name = "Holder", .groupLayer = "Floor01", .sprite = false, .pickLayer = 12},
          {.name = "HeldProp", .parent = 0, .groupLayer = "Characters", .pickLayer = 17},
          {.name = "FrontDoll", .groupLayer = "Floor02", .sprite = false, .pickLayer = 12},
          {.name = "FrontBody", .parent = 2}},
         {"FrontDoll", "HeldProp", "Holder"}},
        {"a held prop in front of the doll behind its holder",
         {{.name = "BackDoll", .groupLayer = "Floor01", .sprite = false, .pickLayer = 12},
          {.name = "BackBody", .parent = 0},
          {.name = "Holder", .groupLayer = "Floor02", .sprite = false, .pickLayer = 12},
          {.name = "HeldProp", .parent = 2, .groupLayer = "Floor01", .pickLayer = 17}},
         {"HeldProp", "Holder", "BackDoll"}},
        {"inside one doll the inner groups decide",
         {{.name = "Doll", .groupLayer = "Floor01", .sprite = false, .pickLayer = 12},
          {.name = "Cup",
           .parent = 0,
           .groupLayer = "Characters",
           .groupOrder = 2,
           .pickLayer = 17},
          {.name = "Spoon",
           .parent = 0,
           .groupLayer = "Characters",
           .groupOrder = 1,
           .pickLayer = 17}},
         {"Cup", "Spoon", "Doll"}},
        {"three groups deep: each level decides among its own members",
         {{.name = "Doll", .groupLayer = "Floor01", .sprite = false, .pickLayer = 12},
          {.name = "Tray",
           .parent = 0,
           .groupLayer = "Characters",
           .sprite = false,
           .pickLayer = 17},
          {.name = "Cup", .parent = 1, .groupLayer = "Floor01", .groupOrder = 1, .pickLayer = 17},
          {.name = "Lid", .parent = 2, .groupLayer = "Floor02", .pickLayer = 17},
          {.name = "Spoon", .parent = 1, .groupLayer = "Floor02", .pickLayer = 17},
          {.name = "FrontDoll", .groupLayer = "Floor02", .sprite = false, .pickLayer = 12},
          {.name = "FrontBody", .parent = 5}},
         {"FrontDoll", "Spoon", "Lid", "Cup", "Tray", "Doll"}},
        {"equal places: the one drawn later is in front",
         {{.name = "Earlier", .layer = "Floor01", .pickLayer = 17},
          {.name = "Later", .layer = "Floor01", .pickLayer = 17}},
         {"Later", "Earlier"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for each case, so registering the types has to bear repeating.
        registerCoreTypes();
        World w;
        w.sortingLayers().setLayers({"Floor01", "Floor02", "Characters"});
        build(w, c.items);
        std::vector<std::string> picked;
        // The triggers are all centred on x 0, y 0, so the pick meets each of them and only the
        // draw order decides their places.
        for (Collider2D* col : w.physics().pick({0, 0}))
            picked.push_back(col->object().name());
        EXPECT_EQ(picked, c.frontFirst);

        // The same order as the drawing: nothing picked is drawn behind the one picked next.
        // An object draws where its own sprite is; one with none, at its first member.
        std::vector<DrawItem> drawn = buildDrawList(w);
        // An object's own sprite wins even if a member's was found earlier in the list, so the
        // scan goes on after first is set. In the first case HeldProp is drawn at 0 and FrontBody
        // at 1, which gives Holder 0 and FrontDoll 1. The result is -1 when neither the object nor
        // anything under it is drawn.
        auto drawnAt = [&](const std::string& name) {
            std::ptrdiff_t first = -1;
            for (size_t i = 0; i < drawn.size(); ++i) {
                const SceneObject& o = drawn[i].renderer->object();
                if (o.name() == name) return static_cast<std::ptrdiff_t>(i);
                for (const SceneObject* p = o.parent(); p && first < 0; p = p->parent())
                    if (p->name() == name) first = static_cast<std::ptrdiff_t>(i);
            }
            return first;
        };
        // Equal indexes are allowed, because an object without a sprite shares the index of its
        // first member. Writing i + 1 < size avoids size - 1, which would wrap around for an empty
        // pick.
        for (size_t i = 0; i + 1 < picked.size(); ++i)
            EXPECT_GE(drawnAt(picked[i]), drawnAt(picked[i + 1]))
                << picked[i] << " is picked before " << picked[i + 1];
    }
}

namespace {

// The draw list is every enabled sprite on an active object, sorted by its draw path (the
// pick's key), each at its world pose.
void expectDrawnInPathOrder(World& w) {
    struct Drawn {
        const SpriteRenderer* renderer;
        std::vector<SortKey> path;
    };
    // Worked out anew from the objects on each call, so it owes nothing to what buildDrawList may
    // keep between frames.
    std::vector<Drawn> expected;
    // Takes the one sprite that get() returns for an object. There is no separate test for
    // destroyed objects, so one that was asked to go must already be missing from objects() or
    // count as inactive for the two lists to agree.
    for (SceneObject* o : w.objects())
        if (auto* r = o->get<SpriteRenderer>(); r && r->enabled() && o->activeInHierarchy())
            expected.push_back({r, drawPathOf(*o)});
    // The arguments are swapped to sort from back to front: a goes first when b is drawn in front
    // of it. std::sort does not keep the order of equal elements, so the paths must tell apart
    // even objects whose layer, order and depth are the same.
    std::sort(expected.begin(), expected.end(),
              [](const Drawn& a, const Drawn& b) { return drawnInFront(b.path, a.path); });
    std::vector<DrawItem> drawn = buildDrawList(w);
    // Ends this helper when the lengths differ, since the loop below uses one index for both
    // lists. The calling test goes on regardless.
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const SceneObject& o = expected[i].renderer->object();
        EXPECT_EQ(drawn[i].renderer, expected[i].renderer)
            << "at " << i << ": " << drawn[i].renderer->object().name() << ", expected "
            << o.name();
        // Read fresh from the object, so a pose left over from an earlier frame shows up as a
        // difference.
        const Pose pose = o.worldPose();
        EXPECT_TRUE(drawn[i].pose.position == pose.position &&
                    drawn[i].pose.rotation == pose.rotation && drawn[i].pose.scale == pose.scale)
            << o.name();
    }
}

} // namespace

// Random trees of sprites and sorting groups (nested, disabled, on inactive or destroyed
// objects, two of a kind on one object, equal keys): the draw list is every enabled sprite
// on an active object, sorted by the draw path the pick uses, each at its world pose.
TEST(DrawOrder, TheListIsEverySpriteSortedByItsDrawPath) {
    registerCoreTypes();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A seed repeats its tree with the same standard library. Another library may turn the
        // same engine output into other numbers, because the standard does not fix how
        // uniform_int_distribution does it.
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. n must be at least 1, so a call with made.size() needs a list that is
        // not empty.
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        const char* layers[] = {"Default", "Back", "Middle", "Front"};
        World w;
        w.sortingLayers().setLayers({"Back", "Middle", "Front"});
        std::vector<SceneObject*> made;
        for (int i = 0; i < 300; ++i) {
            // The first object and about a quarter of the others are roots. A parent is always
            // picked from the objects already made, so the tree cannot contain a loop.
            SceneObject* parent =
                made.empty() || pick(4) == 0 ? nullptr : made[pick(int(made.size()))];
            SceneObject& o = w.createObject("o" + std::to_string(i), parent);
            // Depths run only from -2 to 1, so among 300 objects many tie and the later rules for
            // ties get used.
            o.setLocalPosition({float(pick(5)), float(pick(5)), float(pick(4) - 2)});
            if (pick(5) == 0) o.setLocalRotation(float(pick(90)));
            if (pick(5) == 0) o.setLocalScale({2, 0.5f, float(1 + pick(2))});
            // One to three parts are asked for per object, each a group one time in four, so the
            // same kind can be asked for twice.
            for (int k = 0, parts = 1 + pick(3); k < parts; ++k) {
                // With one branch cast to the shared base, the other converts to it, and the lines
                // below can treat a group and a sprite alike.
                Sortable& s = pick(4) == 0 ? static_cast<Sortable&>(o.add<SortingGroup>())
                                           : o.add<SpriteRenderer>();
                s.setSortingLayerName(layers[pick(4)]);
                s.sortingOrder = pick(3) - 1;
                if (pick(8) == 0) s.setEnabled(false);
            }
            if (pick(12) == 0) o.setActive(false);
            made.push_back(&o);
        }
        for (SceneObject* o : made)
            if (!o->parent()) w.activate(*o);
        // The same object can come up twice, or a parent and then its child, so destroy() also
        // meets objects that are already going. This test never steps the world, so the pointers
        // in made stay usable in the rounds below.
        for (int k = 0; k < 10; ++k)
            w.destroy(*made[pick(int(made.size()))]);

        // Drawn as it is, again unchanged, then after a few sprites changed their place.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (round == 2)
                for (int k = 0; k < 20; ++k) {
                    SceneObject& o = *made[pick(int(made.size()))];
                    if (auto* r = o.get<SpriteRenderer>()) r->sortingOrder = pick(3) - 1;
                    // Changes the local depth by -1, 0 or 1, which also shifts whatever sits under
                    // the object.
                    o.setLocalPosition(o.localPosition() + Vec3{0, 0, float(pick(3) - 1)});
                }
            expectDrawnInPathOrder(w);
        }
    }
}

// The draw list keeps what it learnt of the tree from frame to frame; whatever changes
// between two frames (a new parent, even one that draws nothing; activity; enabled parts;
// keys; poses; objects made, destroyed and freed), each frame's list is the one made from
// scratch.
TEST(DrawOrder, EachFrameShowsTheWorldAsItIsAfterChanges) {
    registerCoreTypes();
    const char* layers[] = {"Default", "Back", "Front"};
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        World w;
        w.sortingLayers().setLayers({"Back", "Front"});
        std::vector<SceneObject*> made;
        auto make = [&] {
            SceneObject* parent =
                made.empty() || pick(3) == 0 ? nullptr : made[pick(int(made.size()))];
            // The number serves only the messages. It can repeat once made has been replaced by a
            // shorter list, so objects are compared by pointer.
            SceneObject& o = w.createObject("o" + std::to_string(made.size()), parent);
            o.setLocalPosition({float(pick(5)), 0, float(pick(3) - 1)});
            if (pick(5) == 0) o.add<SortingGroup>().setSortingLayerName(layers[pick(3)]);
            if (pick(4) != 0) o.add<SpriteRenderer>().setSortingLayerName(layers[pick(3)]);
            if (!parent) w.activate(o);
            made.push_back(&o);
        };
        for (int i = 0; i < 120; ++i)
            make();
        for (int frame = 0; frame < 40; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            // Zero to three changes, so about a quarter of the frames ask for the list of an
            // unchanged world.
            for (int k = 0, changes = pick(4); k < changes; ++k) {
                SceneObject& o = *made[pick(int(made.size()))];
                // A destroyed object stays in made until the next step frees it, so it can still
                // be picked here.
                if (o.destroyed()) continue;
                SceneObject* other = made[pick(int(made.size()))];
                switch (pick(8)) {
                case 0:
                    // The new parent may be the object itself or something below it. Nothing here
                    // filters that out, so setParent() receives such requests too.
                    o.setParent(other->destroyed() || pick(3) == 0 ? nullptr : other);
                    break;
                case 1:
                    o.setActive(!o.activeSelf());
                    break;
                case 2:
                    if (auto* s = o.get<SpriteRenderer>()) s->setEnabled(!s->enabled());
                    break;
                case 3:
                    if (auto* g = o.get<SortingGroup>()) g->setEnabled(!g->enabled());
                    break;
                case 4:
                    if (auto* s = o.get<SpriteRenderer>()) s->sortingOrder = pick(3) - 1;
                    break;
                case 5:
                    o.setLocalPosition(o.localPosition() + Vec3{1, 0, float(pick(3) - 1)});
                    break;
                case 6:
                    w.destroy(o);
                    break;
                default:
                    make();
                }
            }
            // Checked before any step, while objects destroyed in this frame still exist.
            expectDrawnInPathOrder(w);
            if (pick(4) == 0) {
                w.step(0.02f); // frees what was destroyed
                // The step may have freed objects that made still points to, so the list is taken
                // again from the world. If nothing is left, one object is made, because pick(0)
                // would ask for a range with no values.
                made = w.objects();
                if (made.empty()) make();
            }
        }
    }
}

// Over many frames of random writes of everything that places a sprite (the order and layer
// of sprites and sorting groups, every pose setter, parents with and without the world pose
// kept, enabled parts, activity, destruction, objects and parts added), the list kept from
// frame to frame is the one made from scratch; and so it stays when the list of another
// world, or another thread's list of this one, was made in between.
TEST(DrawOrder, TheKeptListIsTheOneMadeFromScratchAfterAnyWrites) {
    registerCoreTypes();
    const char* layers[] = {"Default", "Back", "Front"};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto small = [&] { return float(pick(3) - 1); }; // -1, 0, 1: equal keys are common
        World w, other;
        w.sortingLayers().setLayers({"Back", "Front"});
        std::vector<SceneObject*> made;
        auto make = [&] {
            SceneObject* parent =
                made.empty() || pick(3) == 0 ? nullptr : made[pick(int(made.size()))];
            // A destroyed object can still be picked as a parent before the next step; the new
            // object then becomes a root.
            if (parent && parent->destroyed()) parent = nullptr;
            SceneObject& o = w.createObject("o" + std::to_string(made.size()), parent);
            o.setLocalPosition({small(), small(), small()});
            if (pick(4) == 0) o.add<SortingGroup>().setSortingLayerName(layers[pick(3)]);
            if (pick(4) != 0) o.add<SpriteRenderer>().setSortingLayerName(layers[pick(3)]);
            if (!parent) w.activate(o);
            made.push_back(&o);
        };
        for (int i = 0; i < 150; ++i)
            make();
        // Gives the second world one sprite, so that its list is not empty when it is drawn in
        // between.
        SceneObject& elsewhere = other.createObject("elsewhere");
        elsewhere.add<SpriteRenderer>();
        other.activate(elsewhere);

        for (int frame = 0; frame < 300; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            for (int k = 0, writes = pick(6); k < writes; ++k) {
                SceneObject& o = *made[pick(int(made.size()))];
                if (o.destroyed()) continue;
                SceneObject* to = made[pick(int(made.size()))];
                auto* s = o.get<SpriteRenderer>();
                auto* g = o.get<SortingGroup>();
                // Either pointer may be null when the object lacks that part, and the cast keeps
                // it null, so the first three cases test part before using it.
                Sortable* part = pick(2) == 0 ? static_cast<Sortable*>(s) : g;
                switch (pick(14)) {
                case 0:
                    if (part) part->sortingOrder = pick(3) - 1;
                    break;
                case 1:
                    if (part) part->setSortingLayerName(layers[pick(3)]);
                    break;
                case 2:
                    if (part) part->setEnabled(!part->enabled());
                    break;
                case 3:
                    o.setLocalPosition(o.localPosition() + Vec3{small(), 0, small()});
                    break;
                case 4:
                    // Either sets the angle to -45, 0 or 45, or turns the object by 90 from where
                    // it is.
                    pick(2) == 0 ? o.setLocalRotation(45 * small()) : o.rotate(90);
                    break;
                case 5:
                    // The x scale becomes 0, 1 or 2 and the z scale -2, 0 or 2, so flattened and
                    // mirrored objects, with whatever sits under them, are covered too.
                    o.setLocalScale({1 + small(), 1, small() * 2});
                    break;
                case 6:
                    o.setPosition({small(), small(), small()});
                    break;
                case 7:
                    o.setRotation(30 * small());
                    break;
                case 8:
                    o.setParent(to->destroyed() || pick(4) == 0 ? nullptr : to, pick(2) == 0);
                    break;
                case 9:
                    o.setActive(!o.activeSelf());
                    break;
                case 10:
                    w.destroy(o);
                    break;
                case 11:
                    // Adds a part only where s or g was found missing above, so this case never
                    // puts a second one of a kind on an object.
                    if (!s) o.add<SpriteRenderer>().sortingOrder = pick(3) - 1;
                    if (!g && pick(2) == 0) o.add<SortingGroup>();
                    break;
                default:
                    make();
                }
            }
            expectDrawnInPathOrder(w);
            // Three of the sixteen values do something; after the others the next frame follows
            // directly, and the kept list is used again with nothing in between.
            switch (pick(16)) {
            case 0:
                w.step(0.02f); // frees what was destroyed
                made = w.objects();
                if (made.empty()) make();
                break;
            case 1:
                // Makes the other world's list between two of w's. If what is kept were mixed up
                // between worlds, the check here or w's next one would fail.
                elsewhere.setLocalPosition({small(), 0, small()});
                expectDrawnInPathOrder(other);
                break;
            case 2:
                // Joined at once, so the two threads never use the world at the same time.
                // GoogleTest keeps its traces per thread, so a failure reported from this one
                // comes without the seed and frame.
                std::thread([&] { expectDrawnInPathOrder(w); }).join();
                break;
            }
        }
    }
}

// For 1280 x 720 with the camera at (3, 2) and half height 5, the half width is 5 * 1280 / 720,
// about 8.89. The bottom left pixel is then near (-5.89, -3) and the top right near (11.89, 7).
TEST(Camera, ScreenAndWorldMapBothWaysWithTheOriginBottomLeft) {
    struct Case {
        Vec2 resolution;
        bool camera; // without a main camera: at the origin, half height 7
    };
    const Case cases[] = {{{1280, 720}, true},
                          {{800, 600}, true},
                          {{2732, 2048}, true},
                          {{720, 1280}, true},
                          {{1280, 720}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution.x) + " x " + std::to_string(c.resolution.y) +
                     (c.camera ? "" : " without a camera"));
        registerCoreTypes();
        World w;
        w.setResolution(c.resolution);
        // These values hold for the case without a camera; the branch below replaces them when
        // there is one.
        Vec3 centre{0, 0, -100};
        float half = 7;
        if (c.camera) {
            SceneObject& cam = w.createObject("Main Camera");
            cam.setTag("MainCamera");
            cam.setLocalPosition({3, 2, -10});
            cam.add<Camera>().orthographicSize = 5;
            w.activate(cam);
            centre = {3, 2, -10};
            half = 5;
        }
        float widthPerHeight = c.resolution.x / c.resolution.y;
        Vec3 bottomLeft = w.screenToWorld({0, 0, 0});
        EXPECT_NEAR(bottomLeft.x, centre.x - half * widthPerHeight, 1e-4);
        EXPECT_NEAR(bottomLeft.y, centre.y - half, 1e-4);
        // The z given is a distance in front of the camera: 10 from a camera at z -10 lands on z
        // 0, and without a camera on z -90.
        Vec3 middle = w.screenToWorld({c.resolution.x / 2, c.resolution.y / 2, 10});
        EXPECT_NEAR(middle.x, centre.x, 1e-4);
        EXPECT_NEAR(middle.y, centre.y, 1e-4);
        EXPECT_NEAR(middle.z, centre.z + 10, 1e-4);
        Vec3 topRight = w.screenToWorld({c.resolution.x, c.resolution.y, 0});
        EXPECT_NEAR(topRight.x, centre.x + half * widthPerHeight, 1e-4);
        EXPECT_NEAR(topRight.y, centre.y + half, 1e-4);

        for (Vec2 p : {Vec2{0, 0}, Vec2{17, 400}, Vec2{c.resolution.x - 1, 3},
                       Vec2{c.resolution.x / 3, c.resolution.y}}) {
            Vec3 back = w.worldToScreen(w.screenToWorld({p.x, p.y, 0}));
            // Looser than the checks in world units, because pixel coordinates here go beyond
            // 2000, where neighbouring floats are already more than 0.0001 apart, and the way
            // there and back rounds several times.
            EXPECT_NEAR(back.x, p.x, 1e-2);
            EXPECT_NEAR(back.y, p.y, 1e-2);
        }
    }
}

TEST(Camera, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera) {
    registerCoreTypes();
    World w;
    auto make = [&](const char* name, const char* tag, float x) -> Camera& {
        SceneObject& o = w.createObject(name);
        o.setTag(tag);
        o.setLocalPosition({x, 0, -10});
        Camera& cam = o.add<Camera>();
        w.activate(o);
        return cam;
    };
    // Made first and enabled, so only its tag keeps it from being chosen. The three cameras stand
    // at different x, which lets the last check tell which one is in use.
    make("Side", "Untagged", 50);
    Camera& first = make("First", "MainCamera", 10);
    Camera& second = make("Second", "MainCamera", 20);
    EXPECT_EQ(w.mainCamera(), &first);
    first.setEnabled(false);
    EXPECT_EQ(w.mainCamera(), &second);
    // Here the camera itself stays enabled and its object is inactive, which rules it out as well;
    // with First still disabled, none is left.
    second.object().setActive(false);
    EXPECT_EQ(w.mainCamera(), nullptr);
    first.setEnabled(true);
    // (640, 360) is the middle of the 1280 x 720 screen, so it maps to the x of the camera in use,
    // which is First's 10 again.
    EXPECT_NEAR(w.screenToWorld({640, 360, 0}).x, 10, 1e-4)
        << "the mapping follows the camera in use";
}
