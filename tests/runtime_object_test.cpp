// Scene objects: handles that outlive their objects, the transform hierarchy, and finding
// objects and behaviours.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace paw;

namespace {

// Exercises scene objects through a live World: handles that empty when their object goes, parent
// and child transforms, child order, and lookups by path or behaviour type. The tests share no
// state, since each builds its own World, and the reparenting table builds one per row.
// Destruction is requested with destroy and carried out by a later step, so handle checks come on
// both sides of that step. The marker behaviour carries a number so that a lookup can show which
// instance it returned, and the two helpers compare positions with a tolerance and list children
// by name.
class RtMarker : public Behaviour {
    PAW_COMPONENT(RtMarker)
  public:
    explicit RtMarker(int v = 0) : value(v) {}
    int value;
};

// Compares each component on its own with an absolute tolerance of 1e-4, because rotation and
// scaling leave small float errors. The label names the failing check, since a failure is reported
// here and not at the caller.
void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

} // namespace

TEST(Handles, ReadEmptyOnceTheObjectIsDestroyed) {
    World w;
    SceneObject& parent = w.createObject("Parent");
    SceneObject& child = w.createObject("Child", &parent);
    auto& marker = child.add<RtMarker>(3);
    w.activate(parent);

    Ref<SceneObject> toParent(&parent), toChild(&child);
    Ref<RtMarker> toMarker(&marker);
    Ref<Behaviour> asBase = toMarker; // a handle converts to a base type and keeps tracking
    Ref<SceneObject> never;
    EXPECT_EQ(toMarker->value, 3);
    EXPECT_TRUE(asBase);
    EXPECT_TRUE(never.isNull());
    EXPECT_FALSE(never);

    w.destroy(parent);
    EXPECT_TRUE(toChild) << "still there until the end of the frame";
    // Only the parent was passed to destroy, yet this step must empty the handles to its child and
    // to the child's behaviour too.
    w.step(0.02f);
    EXPECT_FALSE(toParent);
    EXPECT_FALSE(toChild);
    EXPECT_FALSE(toMarker);
    EXPECT_FALSE(asBase);
    EXPECT_EQ(toMarker.get(), nullptr);
    // The operator is called by name to get the raw pointer. Writing toMarker->value here would
    // read through null.
    EXPECT_EQ(toMarker.operator->(), nullptr);
    EXPECT_FALSE(toChild.isNull()) << "set once, now gone: not the same as never set";
    EXPECT_TRUE(toChild == never) << "every empty handle reads the same";
}

TEST(Handles, AReusedSlotDoesNotBringAnOldHandleBack) {
    World w;
    SceneObject& first = w.createObject("First");
    first.add<RtMarker>(1);
    w.activate(first);
    Ref<SceneObject> old(&first);
    Ref<RtMarker> oldMarker(first.get<RtMarker>());
    // Copied now because the reference to the first object must not be used once the step has
    // removed it.
    uint64_t oldId = first.id();
    w.destroy(first);
    w.step(0.02f);

    // The freed slot is taken by the next object.
    SceneObject& second = w.createObject("Second");
    second.add<RtMarker>(2);
    w.activate(second);
    Ref<SceneObject> fresh(&second);
    // Reads the stored slot even though the old handle is empty. Without a proven reuse of the
    // slot, the checks below would pass without testing anything.
    EXPECT_EQ(fresh.idUnchecked().slot, old.idUnchecked().slot);
    EXPECT_FALSE(old);
    EXPECT_FALSE(oldMarker);
    EXPECT_TRUE(fresh);
    EXPECT_FALSE(old == fresh);
    // This id is separate from the slot: the slot comes back, the id does not.
    EXPECT_GT(second.id(), oldId) << "ids keep counting up in creation order";
}

TEST(Transform, ReparentingKeepsTheWorldPoseUnlessToldNotTo) {
    struct Case {
        const char* name;
        bool toNewParent; // else detach
        bool keepWorldPose;
        Vec3 worldPosition;
        float worldRotation;
        Vec3 worldScale;
    };
    // The child sits at local (1, 0) under a parent at (2, 3), turned 90 degrees, scale 2.
    const Case cases[] = {
        {"detach keeps where it is", false, true, {2, 5, 0}, 90, {2, 2, 1}},
        {"detach keeps where it is even when asked not to", false, false, {2, 5, 0}, 90, {2, 2, 1}},
        {"moved to a new parent, kept in place", true, true, {2, 5, 0}, 90, {2, 2, 1}},
        {"moved to a new parent, local pose kept",
         true,
         false,
         {-10.5f, 1, 0},
         180,
         {0.5f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& parent = w.createObject("Parent");
        parent.setLocalPosition({2, 3, 0});
        parent.setLocalRotation(90);
        parent.setLocalScale({2, 2, 1});
        SceneObject& other = w.createObject("Other");
        other.setLocalPosition({-10, 1, 0});
        other.setLocalRotation(180);
        other.setLocalScale({0.5f, 0.5f, 1});
        SceneObject& child = w.createObject("Child", &parent);
        child.setLocalPosition({1, 0, 0});
        // Local (1, 0) is scaled by 2 to (2, 0), turned 90 degrees to (0, 2), then moved by (2, 3)
        // to (2, 5).
        expectNear(child.position(), {2, 5, 0}, "before");

        child.setParent(c.toNewParent ? &other : nullptr, c.keepWorldPose);
        // In the row that keeps the local pose, (1, 0) is halved to (0.5, 0), turned 180 degrees
        // to (-0.5, 0) and moved by (-10, 1) to (-10.5, 1).
        expectNear(child.position(), c.worldPosition, "position");
        EXPECT_NEAR(child.rotation(), c.worldRotation, 1e-4);
        expectNear(child.lossyScale(), c.worldScale, "scale");
        EXPECT_EQ(child.parent(), c.toNewParent ? &other : nullptr);
        // The old parent must drop its link as well, or the child would be listed under two
        // parents.
        EXPECT_TRUE(parent.children().empty());
    }
}

TEST(Transform, SettingTheWorldPoseUnderATurnedParent) {
    World w;
    SceneObject& parent = w.createObject("Parent");
    parent.setLocalPosition({1, 1, 0});
    parent.setLocalRotation(90);
    parent.setLocalScale({2, 2, 1});
    SceneObject& child = w.createObject("Child", &parent);
    child.setPosition({1, 3, -1});
    // Undoes the parent's transform in reverse: (1, 3) less (1, 1) is (0, 2), turned back 90
    // degrees is (2, 0), halved is (1, 0). Z passes through, as the parent has z 0 and z scale 1.
    expectNear(child.localPosition(), {1, 0, -1}, "local");
    expectNear(child.position(), {1, 3, -1}, "world");
    child.setRotation(30);
    // The world angle less the parent's: 30 - 90 = -60.
    EXPECT_NEAR(child.localRotation(), -60, 1e-4);

    parent.setLocalPosition({5, 5, 0}); // the subtree follows its parent
    expectNear(child.position(), {5, 7, -1}, "after the parent moved");
}

TEST(Transform, ANewParentCannotBeInTheSubtree) {
    World w;
    SceneObject& a = w.createObject("A");
    SceneObject& b = w.createObject("B", &a);
    // A is already above B, so this would close a loop in the tree. Both this call and the one
    // making A its own parent must leave the links as they were.
    a.setParent(&b);
    a.setParent(&a);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(b.parent(), &a);
}

TEST(Transform, ReparentingUnderAnInactiveParentDisablesAndBack) {
    World w;
    SceneObject& off = w.createObject("Off");
    off.setActive(false);
    SceneObject& on = w.createObject("On");
    SceneObject& item = w.createObject("Item");
    w.activate(off);
    w.activate(on);
    w.activate(item);
    // The object's own flag stays on; only the state derived from its ancestors changes, which is
    // why the next move can bring it back without a setActive call.
    item.setParent(&off);
    EXPECT_FALSE(item.activeInHierarchy());
    EXPECT_TRUE(item.activeSelf());
    item.setParent(&on);
    EXPECT_TRUE(item.activeInHierarchy());
}

namespace {

// Also checks that each listed child points back to this parent, so comparing the names tests the
// links in both directions.
std::vector<std::string> childNames(const SceneObject& o) {
    std::vector<std::string> out;
    for (const SceneObject* c : o.children()) {
        out.push_back(c->name());
        EXPECT_EQ(c->parent(), &o) << c->name();
    }
    return out;
}

} // namespace

// Children keep their order as lists grow past what an object holds inside itself and
// shrink back, whether they move one at a time or leave in a destruction pass.
TEST(Transform, ChildrenKeepTheirOrderAcrossFullAndGrownLists) {
    // Three more than fit inside the object, so the list must outgrow its inline storage.
    constexpr int kMany = static_cast<int>(SceneObject::kInlineChildren) + 3;
    World w;
    SceneObject& big = w.createObject("Big");
    big.setLocalPosition({3, 1, 0});
    SceneObject& small = w.createObject("Small");
    // The turn makes keeping a world position require a new local one, so a move that merely
    // copied the local pose would fail.
    small.setLocalRotation(90);
    std::vector<SceneObject*> kids;
    std::vector<std::string> bigNames, smallNames = {"s0", "s1"};
    for (int i = 0; i < kMany; ++i) {
        kids.push_back(&w.createObject("k" + std::to_string(i), &big));
        kids.back()->setLocalPosition({static_cast<float>(i), 0, 0});
        bigNames.push_back("k" + std::to_string(i));
    }
    for (const auto& n : smallNames)
        w.createObject(n, &small);
    w.activate(big);
    w.activate(small);
    EXPECT_EQ(childNames(big), bigNames);

    // Every other child moves across, in place on screen: the full list shrinks back to
    // what it holds inside, the small one grows past it.
    std::vector<std::string> bigLeft;
    for (int i = 0; i < kMany; ++i) {
        if (i % 2 == 1) {
            bigLeft.push_back(bigNames[i]);
            continue;
        }
        kids[i]->setParent(&small);
        // A moved child joins at the end, after s0 and s1, so the expected names grow in the order
        // of the moves.
        smallNames.push_back(bigNames[i]);
        // Child i sat at local (i, 0) under a parent at (3, 1), so k2 must still be at (5, 1).
        expectNear(kids[i]->position(), {3.0f + static_cast<float>(i), 1, 0}, "moved");
    }
    EXPECT_EQ(childNames(big), bigLeft);
    EXPECT_EQ(childNames(small), smallNames);
    EXPECT_EQ(w.find("Small/k2"), kids[2]);
    EXPECT_EQ(w.find("Big/k3"), kids[3]);

    // A destruction pass takes some from the middle of the grown list and one from the
    // other; the rest stay in order and every handle to the gone ones reads empty.
    std::vector<Ref<SceneObject>> gone = {Ref<SceneObject>(kids[0]), Ref<SceneObject>(kids[4]),
                                          Ref<SceneObject>(kids[3])};
    // Each handle can still be dereferenced here because the objects stay alive until the step.
    for (auto& g : gone)
        w.destroy(*g);
    w.step(0.02f);
    for (auto& g : gone)
        EXPECT_FALSE(g);
    // k0 and k4 had moved to the small list and k3 had stayed in the big one. Erasing by name
    // keeps the order of the rest.
    std::erase(smallNames, "k0");
    std::erase(smallNames, "k4");
    std::erase(bigLeft, "k3");
    EXPECT_EQ(childNames(small), smallNames);
    EXPECT_EQ(childNames(big), bigLeft);
}

TEST(Finding, ObjectsByPathAndBehavioursDownAndUpTheTree) {
    World w;
    SceneObject& house = w.createObject("House");
    SceneObject& floor = w.createObject("Floor 1", &house);
    SceneObject& room = w.createObject("Room", &floor);
    SceneObject& shelf = w.createObject("Shelf", &floor);
    SceneObject& leaf = w.createObject("Leaf", &room);
    SceneObject& lamp =
        w.createObject("Lamp", &house); // nearer the top, but after Floor 1's subtree
    SceneObject& hidden = w.createObject("Hidden", &house);
    lamp.add<RtMarker>(4);
    room.add<RtMarker>(1);
    shelf.add<RtMarker>(2);
    hidden.add<RtMarker>(3);
    hidden.setActive(false);
    w.activate(house);

    EXPECT_EQ(w.find("House/Floor 1/Room"), &room);
    EXPECT_EQ(w.find("House/Floor 1/Nowhere"), nullptr);
    EXPECT_EQ(w.find("Floor 1"), nullptr) << "paths start at a top-level object";
    // A path given to an object starts at its children, so its own name is left out.
    EXPECT_EQ(house.find("Floor 1/Shelf"), &shelf);
    EXPECT_EQ(room.path(), "House/Floor 1/Room");

    struct Case {
        const char* name;
        RtMarker* found;
        int value; // 0: none found
    };
    // From the house, depth first meets Room (1) before Shelf (2) and Lamp (4). A search level by
    // level would return Lamp, which hangs directly below the house.
    const Case cases[] = {
        {"in children: depth first", house.getInChildren<RtMarker>(), 1},
        {"in children: itself first", shelf.getInChildren<RtMarker>(), 2},
        {"in children: inactive ones skipped", hidden.getInChildren<RtMarker>(), 0},
        {"in children: inactive ones when asked", hidden.getInChildren<RtMarker>(true), 3},
        {"in parents: itself first", shelf.getInParent<RtMarker>(), 2},
        {"in parents: the nearest above", leaf.getInParent<RtMarker>(), 1},
        {"in parents: none above", floor.getInParent<RtMarker>(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero can stand for a null result because no marker in this test holds 0.
        EXPECT_EQ(c.found ? c.found->value : 0, c.value);
    }
}
