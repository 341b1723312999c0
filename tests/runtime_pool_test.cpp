// Pooled component storage and removal in batches: places are handed out and taken back
// without overlap, handles to a freed component stay empty when its place is used again,
// and the physics lets go of colliders in bulk (most of them, or all of them at once)
// without losing the ones that stay.
#include "core/CoreTypes.h"
#include "core/Pool.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

class PoolMarker : public Behaviour {
    PAW_COMPONENT(PoolMarker)
  public:
    explicit PoolMarker(int v = 0) : value(v) {}
    int value;
};
[[maybe_unused]] void PoolMarker::reflect(Reflector<PoolMarker>&) {}

// Notes its contacts and its leaving hooks as "<object>.<event>[:<other object>]".
class PoolProbe : public Behaviour {
    PAW_COMPONENT(PoolProbe)
  public:
    explicit PoolProbe(Journal& j) : journal(&j) {}
    Journal* journal;
    void onTriggerEnter(Collider2D& other) override { note("enter", other); }
    void onTriggerExit(Collider2D& other) override { note("exit", other); }
    void onDisable() override { journal->push_back(object().name() + ".disable"); }
    void onDestroy() override { journal->push_back(object().name() + ".destroy"); }
    void note(const char* what, Collider2D& other) {
        journal->push_back(object().name() + "." + what + ":" + other.object().name());
    }
};
[[maybe_unused]] void PoolProbe::reflect(Reflector<PoolProbe>&) {}

// Gives its leaving parent (whose parts the removal pass has already walked past) a
// collider from its onDestroy.
class PoolLateCollider : public Behaviour {
    PAW_COMPONENT(PoolLateCollider)
  public:
    void onDestroy() override { object().parent()->add<BoxCollider2D>().isTrigger = true; }
};
[[maybe_unused]] void PoolLateCollider::reflect(Reflector<PoolLateCollider>&) {}

// Moves its own (leaving) object under another one from its onDestroy.
class PoolRunaway : public Behaviour {
    PAW_COMPONENT(PoolRunaway)
  public:
    SceneObject* to = nullptr;
    void onDestroy() override { object().setParent(to); }
};
[[maybe_unused]] void PoolRunaway::reflect(Reflector<PoolRunaway>&) {}

// Gives its leaving parent (already walked past by the removal pass) a behaviour from its
// onDestroy.
class PoolLateBehaviour : public Behaviour {
    PAW_COMPONENT(PoolLateBehaviour)
  public:
    void onDestroy() override { object().parent()->add<PoolMarker>(7); }
};
[[maybe_unused]] void PoolLateBehaviour::reflect(Reflector<PoolLateBehaviour>&) {}

struct Rig {
    Journal journal; // outlives the world
    World world;
    Rig() { world.physics().gravity = 0; }
    SceneObject& make(const std::string& name, Vec3 at, bool probe = true) {
        SceneObject& o = world.createObject(name);
        o.setLocalPosition(at);
        o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        o.add<BoxCollider2D>().isTrigger = true;
        if (probe) o.add<PoolProbe>(journal);
        world.activate(o);
        return o;
    }
    void stepOnce() { world.step(world.physics().fixedStep); }
    bool registered(const SceneObject& o) const {
        const auto all = world.physics().colliders();
        return std::any_of(all.begin(), all.end(),
                           [&](const Collider2D* c) { return &c->object() == &o; });
    }
};

int count(const Journal& j, const std::string& entry) {
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

} // namespace

TEST(ComponentPool, PlacesOfOneSizeNeverOverlapAndComeBackWhenFreed) {
    struct Case {
        const char* name;
        size_t size;
        size_t count;   // enough to fill several chunks
        bool backwards; // freed last first
    };
    const Case cases[] = {
        {.name = "tiny", .size = 1, .count = 9000, .backwards = false},
        {.name = "odd size", .size = 72, .count = 3000, .backwards = true},
        {.name = "large", .size = pool::kLargest, .count = 200, .backwards = false},
        {.name = "beyond the pool", .size = pool::kLargest + 1, .count = 20, .backwards = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char*> places;
        for (size_t i = 0; i < c.count; ++i) {
            auto* p = static_cast<unsigned char*>(pool::take(c.size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
            std::memset(p, static_cast<int>(i & 0xff), c.size);
            places.push_back(p);
        }
        const size_t chunksFull = pool::chunkCount();
        std::vector<unsigned char*> sorted = places;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 1; i < sorted.size(); ++i)
            EXPECT_GE(sorted[i] - sorted[i - 1], static_cast<ptrdiff_t>(c.size)) << "overlap";
        for (size_t i = 0; i < places.size(); ++i)
            EXPECT_EQ(places[i][c.size - 1], static_cast<unsigned char>(i & 0xff)) << i;
        if (c.backwards) std::reverse(places.begin(), places.end());
        // Half freed and taken again: the freed places are handed out before new ones.
        std::vector<unsigned char*> half(places.begin(), places.begin() + places.size() / 2);
        for (unsigned char* p : half)
            pool::give(p, c.size);
        for (unsigned char*& p : half)
            p = static_cast<unsigned char*>(pool::take(c.size));
        EXPECT_LE(pool::chunkCount(), chunksFull) << "the freed places were taken again";
        std::copy(half.begin(), half.end(), places.begin());
        for (unsigned char* p : places)
            pool::give(p, c.size);
        // Emptied chunks are kept: taking as many again asks for no new one.
        for (unsigned char*& p : places)
            p = static_cast<unsigned char*>(pool::take(c.size));
        EXPECT_LE(pool::chunkCount(), chunksFull);
        for (unsigned char* p : places)
            pool::give(p, c.size);
        EXPECT_LE(pool::chunkCount(), chunksFull);
    }
}

TEST(ComponentPool, AHandleToAFreedComponentStaysEmptyWhenItsPlaceIsTakenAgain) {
    struct Case {
        const char* name;
        bool sceneUnload; // the object leaves with a scene unload instead of a destroy
    };
    for (const Case& c : {Case{.name = "destroyed", .sceneUnload = false},
                          Case{.name = "discarded", .sceneUnload = true}}) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& first = w.createObject("First");
        PoolMarker& old = first.add<PoolMarker>(1);
        w.activate(first);
        Ref<PoolMarker> toOld(&old);
        Ref<Behaviour> asBase = toOld;
        if (c.sceneUnload) {
            w.discard(first);
        } else {
            w.destroy(first);
            w.step(0.02f);
        }
        EXPECT_FALSE(toOld);
        EXPECT_FALSE(asBase);

        SceneObject& second = w.createObject("Second");
        PoolMarker& fresh = second.add<PoolMarker>(2);
        w.activate(second);
        ASSERT_EQ(static_cast<void*>(&fresh), static_cast<void*>(toOld.ptrUnchecked()))
            << "the freed place is the next one handed out";
        EXPECT_FALSE(toOld) << "the old handle does not reach the new component";
        EXPECT_EQ(toOld.get(), nullptr);
        EXPECT_FALSE(asBase);
        Ref<PoolMarker> toFresh(&fresh);
        EXPECT_TRUE(toFresh);
        EXPECT_EQ(toFresh->value, 2);
        EXPECT_FALSE(toOld == toFresh);
    }
}

TEST(RemovalInBulk, StayingCollidersKeepTheirContactsAndMeetNewOnes) {
    // Of a row of touching triggers, the given ones leave in one pass (few, most, all but
    // one, all): every contact with a leaver ends once, told to the side that stays; the
    // contacts between stayers go on without a new begin; a newcomer placed over the
    // stayers begins with each of them, and the pick finds every stayer where it is.
    struct Case {
        const char* name;
        int total;
        int leaving; // the first ones made leave
    };
    const Case cases[] = {
        {.name = "a few", .total = 12, .leaving = 2},
        {.name = "most", .total = 12, .leaving = 9},
        {.name = "all but one", .total = 12, .leaving = 11},
        {.name = "all", .total = 12, .leaving = 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        std::vector<SceneObject*> row;
        for (int i = 0; i < c.total; ++i)
            row.push_back(&rig.make("T" + std::to_string(i), {static_cast<float>(i) * 0.6f, 0, 0}));
        rig.stepOnce();
        const size_t before = rig.world.physics().contactCount();
        ASSERT_EQ(before, static_cast<size_t>(c.total - 1)) << "each touches its neighbours";

        rig.journal.clear();
        for (int i = 0; i < c.leaving; ++i)
            rig.world.destroy(*row[i]);
        rig.world.step(0.001f); // no physics step falls in it: the removal tells the ends
        const int staying = c.total - c.leaving;
        if (c.leaving < c.total) {
            const std::string first = "T" + std::to_string(c.leaving);
            EXPECT_EQ(count(rig.journal, first + ".exit:T" + std::to_string(c.leaving - 1)), 1);
        }
        for (const std::string& e : rig.journal)
            EXPECT_TRUE(e.find(".exit:") == std::string::npos ||
                        e.rfind("T" + std::to_string(c.leaving) + ".", 0) == 0)
                << e << ": only the first stayer touched a leaver";
        EXPECT_EQ(rig.world.physics().contactCount(),
                  static_cast<size_t>(std::max(staying - 1, 0)));
        EXPECT_EQ(rig.world.physics().colliders().size(), static_cast<size_t>(staying));

        rig.journal.clear();
        rig.stepOnce();
        for (const std::string& e : rig.journal)
            EXPECT_EQ(e.find(".enter:"), std::string::npos) << e << ": a stay began again";

        // A long newcomer over the whole row.
        SceneObject& bar = rig.world.createObject("Bar");
        bar.setLocalPosition({static_cast<float>(c.total) * 0.3f, 0, 0});
        bar.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
        bar.add<BoxCollider2D>().size = {static_cast<float>(c.total), 0.5f};
        bar.get<BoxCollider2D>()->isTrigger = true;
        bar.add<PoolProbe>(rig.journal);
        rig.world.activate(bar);
        rig.journal.clear();
        rig.stepOnce();
        for (int i = c.leaving; i < c.total; ++i) {
            const std::string name = "T" + std::to_string(i);
            EXPECT_EQ(count(rig.journal, "Bar.enter:" + name), 1) << name;
            const auto under = rig.world.physics().pick({static_cast<float>(i) * 0.6f, -0.4f});
            EXPECT_TRUE(
                std::any_of(under.begin(), under.end(),
                            [&](const Collider2D* col) { return col->object().name() == name; }))
                << name << " is found under a finger";
        }
        EXPECT_EQ(rig.world.physics().contactCount(),
                  static_cast<size_t>(std::max(staying - 1, 0) + staying));
    }
}

TEST(RemovalInBulk, AColliderAddedByALeavingHookLeavesWithItsObject) {
    // A leaving behaviour gives its leaving parent a new collider: it goes with the parent,
    // so the physics holds no collider of a freed object and steps on.
    Rig rig;
    SceneObject& stays = rig.make("Stays", {});
    SceneObject& goes = rig.make("Goes", {0.5f, 0, 0});
    rig.world.createObject("Child", &goes).add<PoolLateCollider>();
    rig.stepOnce();
    rig.world.destroy(goes);
    rig.world.step(0.001f);
    EXPECT_TRUE(rig.registered(stays));
    EXPECT_EQ(rig.world.physics().colliders().size(), 1u);
    rig.stepOnce();
    EXPECT_EQ(rig.world.physics().contactCount(), 0u);
}

TEST(RemovalInBulk, ABehaviourAddedByALeavingHookLeavesTheWorldsLists) {
    // A leaving behaviour gives its leaving parent a new behaviour: it goes with the parent,
    // so the world's lists hold only the behaviours of what stays.
    Rig rig;
    SceneObject& stays = rig.make("Stays", {});
    SceneObject& goes = rig.make("Goes", {5, 0, 0});
    rig.world.createObject("Child", &goes).add<PoolLateBehaviour>();
    rig.stepOnce();
    rig.world.destroy(goes);
    rig.world.step(0.001f);
    std::vector<const void*> held;
    rig.world.forEachHeld([&](const void* b, const char*) { held.push_back(b); });
    const void* staying = stays.get<PoolProbe>();
    EXPECT_FALSE(held.empty());
    for (const void* b : held)
        EXPECT_EQ(b, staying);
}

TEST(RemovalInBulk, ALeavingObjectMovedUnderAStayerByItsHookStillLeavesIt) {
    // A leaving child's hook moves it under an object that stays: the stayer lets go of it
    // and no longer counts its collider.
    Rig rig;
    SceneObject& stays = rig.make("Stays", {});
    SceneObject& goes = rig.make("Goes", {5, 0, 0});
    SceneObject& kid = rig.world.createObject("Kid", &goes);
    kid.add<BoxCollider2D>().isTrigger = true;
    kid.add<PoolRunaway>().to = &stays;
    rig.world.activate(kid);
    Ref<SceneObject> kidRef(&kid);
    rig.stepOnce();
    rig.world.destroy(goes);
    rig.world.step(0.001f);
    EXPECT_FALSE(kidRef);
    EXPECT_TRUE(stays.children().empty());
    EXPECT_EQ(stays.collidersInSubtree(), 1u);
    rig.stepOnce();
    EXPECT_EQ(rig.world.physics().colliders().size(), 1u);
}

TEST(RemovalInBulk, AWorldEndedInTheMiddleOfAFrameCallsEachLeavingHookOnce) {
    // Objects in contact, one of them asked to be destroyed, the other's contact probe
    // still listening, when the world ends before its frame's end: every behaviour is
    // disabled and destroyed once, and nobody hears a contact end.
    Journal journal;
    {
        World w;
        w.physics().gravity = 0;
        auto make = [&](const char* name, float x) -> SceneObject& {
            SceneObject& o = w.createObject(name);
            o.setLocalPosition({x, 0, 0});
            o.add<Rigidbody2D>().bodyType = BodyType::Kinematic;
            o.add<BoxCollider2D>().isTrigger = true;
            o.add<PoolProbe>(journal);
            SceneObject& child = w.createObject(std::string(name) + "Child", &o);
            child.add<CircleCollider2D>().isTrigger = true;
            child.add<PoolProbe>(journal);
            w.activate(o);
            return o;
        };
        SceneObject& a = make("A", 0);
        make("B", 0.5f);
        w.step(w.physics().fixedStep);
        ASSERT_GT(w.physics().contactCount(), 0u);
        journal.clear();
        w.destroy(a);
    }
    for (const char* name : {"A", "AChild", "B", "BChild"}) {
        EXPECT_EQ(count(journal, std::string(name) + ".disable"), 1) << name;
        EXPECT_EQ(count(journal, std::string(name) + ".destroy"), 1) << name;
    }
    for (const std::string& e : journal)
        EXPECT_EQ(e.find(".exit:"), std::string::npos) << e;
    EXPECT_EQ(journal.front(), "A.disable") << "destruction asked for goes first";
}
