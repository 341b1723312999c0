// The trigger layer against a brute-force reference: a random house of colliders that move
// (a little, inside their fat boxes, and far, out and back in one step), rest, change shape,
// flags, layers and bodies (a body added to a live object), come and go (destroyed during
// the physics step's calls among them, disabled and enabled again in one step), some with
// no listener until one is added, stepped thousands of times. The fields the physics watches
// (size, offset, radius, trigger, body type, simulated, velocity) are written between steps,
// during the step's calls, on a parent's body, and written and written back. Each step the
// reference tests every pair of colliders in play and diffs against its own last step; the contact
// calls the behaviours hear must be exactly the reference's ends, begins and stays, in its order,
// and the pick must find exactly the colliders under the point.
#include "core/CoreTypes.h"
#include "core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace paw;

namespace {

using Journal = std::vector<std::string>;

class RefProbe : public Behaviour {
    PAW_COMPONENT(RefProbe)
  public:
    explicit RefProbe(Journal& j) : journal(&j) {}
    Journal* journal;
    void onTriggerEnter(Collider2D& other) override { note("enter", other); }
    void onTriggerStay(Collider2D& other) override { note("stay", other); }
    void onTriggerExit(Collider2D& other) override { note("exit", other); }
    void note(const char* what, Collider2D& other) {
        journal->push_back(object().name() + "." + what + ":" + other.object().name() + "#" +
                           std::to_string(other.serial()));
    }
};

// Destroys the objects it is given during the physics step's per-step calls.
class RefDestroyer : public Behaviour {
    PAW_COMPONENT(RefDestroyer)
  public:
    std::vector<ObjectId> victims;
    void fixedUpdate() override {
        for (ObjectId id : std::exchange(victims, {}))
            if (world().isAlive(id)) {
                // The world's handle lookup is private; find the object by its id.
                for (SceneObject* o : world().objects())
                    if (o->handleId() == id) {
                        world().destroy(*o);
                        break;
                    }
            }
    }
};

// Writes a collider's or its body's fields during the physics step's per-step calls.
class RefWriter : public Behaviour {
    PAW_COMPONENT(RefWriter)
  public:
    std::vector<ObjectId> targets;
    int turn = 0;
    void fixedUpdate() override {
        for (ObjectId id : std::exchange(targets, {}))
            for (SceneObject* o : world().objects())
                if (o->handleId() == id) {
                    write(*o);
                    break;
                }
    }
    void write(SceneObject& o) {
        Collider2D* c = o.get<Collider2D>();
        Rigidbody2D* body = c->attachedBody();
        switch (turn++ % 4) {
        case 0:
            c->isTrigger = !c->isTrigger;
            break;
        case 1:
            c->size = {c->size.y, c->size.x};
            break;
        case 2:
            c->radius = c->radius + 0.125f;
            break;
        default:
            if (body) body->setKinematic(!body->isKinematic());
            break;
        }
    }
};

// A pair by serials and names: a side may be gone (destroyed) by the time it is compared.
struct RefPair {
    uint64_t a, b;
    std::string na, nb;
    bool operator<(const RefPair& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const RefPair& o) const { return a == o.a && b == o.b; }
};

bool hears(const Collider2D& c) {
    return c.object().get<RefProbe>() != nullptr;
}

bool inPlay(Collider2D& c) {
    SceneObject& o = c.object();
    Rigidbody2D* body = c.attachedBody();
    return c.enabled() && o.activeInHierarchy() && !o.destroyed() && !(body && !body->simulated);
}

bool axisAligned(const Collider2D& c, const Hull& h) {
    return c.shape() == ColliderShape::Box && h.points[0].y == h.points[1].y &&
           h.points[0].x == h.points[3].x;
}

// Every pair in play that reports, sorted by serials.
std::vector<RefPair> referencePairs(World& w) {
    std::vector<Collider2D*> all;
    for (SceneObject* o : w.objects())
        for (Collider2D* c : o->getAll<Collider2D>())
            if (inPlay(*c)) all.push_back(c);
    std::vector<RefPair> out;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) {
            Collider2D &a = *all[i], &b = *all[j];
            Rigidbody2D *ba = a.attachedBody(), *bb = b.attachedBody();
            bool sa = !ba || ba->bodyType == BodyType::Static;
            bool sb = !bb || bb->bodyType == BodyType::Static;
            if (!a.isTrigger && !b.isTrigger) continue;
            if (sa && sb) continue;
            if (ba && ba == bb) continue;
            if (!w.physics().layersInteract(a.object().layer(), b.object().layer())) continue;
            Hull ha = a.worldHull(), hb = b.worldHull();
            if (!ha.bounds().overlaps(hb.bounds())) continue;
            if (!(axisAligned(a, ha) && axisAligned(b, hb)) && hullDistance(ha, hb) > 0) continue;
            if (a.serial() < b.serial())
                out.push_back({a.serial(), b.serial(), a.object().name(), b.object().name()});
            else
                out.push_back({b.serial(), a.serial(), b.object().name(), a.object().name()});
        }
    std::sort(out.begin(), out.end());
    return out;
}

// What the behaviours should hear: ends, then begins, then stays, each pair told to both
// sides (a side whose object is gone or out of play hears nothing).
Journal expectedCalls(World& w, const std::vector<RefPair>& before,
                      const std::vector<RefPair>& now) {
    std::map<uint64_t, Collider2D*> live;
    for (SceneObject* o : w.objects())
        for (Collider2D* c : o->getAll<Collider2D>())
            live[c->serial()] = c;
    Journal j;
    auto tell = [&](uint64_t self, const std::string& name, uint64_t other,
                    const std::string& otherName, const char* what) {
        auto it = live.find(self);
        if (it == live.end() || !it->second->object().activeInHierarchy() || !hears(*it->second))
            return;
        j.push_back(name + "." + what + ":" + otherName + "#" + std::to_string(other));
    };
    auto both = [&](const RefPair& p, const char* what) {
        tell(p.a, p.na, p.b, p.nb, what);
        tell(p.b, p.nb, p.a, p.na, what);
    };
    for (const RefPair& p : before)
        if (!std::binary_search(now.begin(), now.end(), p)) both(p, "exit");
    for (const RefPair& p : now)
        if (!std::binary_search(before.begin(), before.end(), p)) both(p, "enter");
    for (const RefPair& p : now)
        both(p, "stay");
    return j;
}

struct RandomHouse {
    Journal journal;
    World world;
    std::mt19937 rng;
    std::vector<ObjectId> things;
    RefDestroyer* destroyer = nullptr;
    RefWriter* writer = nullptr;
    int made = 0;

    explicit RandomHouse(unsigned seed) : rng(seed) {
        registerCoreTypes();
        world.physics().gravity = 0;
        SceneObject& d = world.createObject("Destroyer");
        destroyer = &d.add<RefDestroyer>();
        writer = &d.add<RefWriter>();
        world.activate(d);
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }
    // A coarse grid of places keeps edges touching exactly now and then.
    float coord(float range) { return static_cast<float>(pick(int(range * 8))) / 8 - range / 2; }

    SceneObject* live(int i) {
        for (SceneObject* o : world.objects())
            if (o->handleId() == things[i]) return o;
        return nullptr;
    }

    // A part is a child beside its parent, carried by the parent's body.
    void make(SceneObject* parent, bool part = false) {
        SceneObject& o = world.createObject("t" + std::to_string(made++), parent);
        o.setLayer(pick(3));
        if (part)
            o.setLocalPosition({coord(1), coord(1), 0});
        else
            o.setLocalPosition({coord(20), coord(6), 0});
        if (chance(10)) o.setLocalRotation(float(pick(90)));
        const int body = part ? 3 : pick(4);
        if (body < 3) o.add<Rigidbody2D>().bodyType = static_cast<BodyType>(body);
        Collider2D* c = nullptr;
        switch (pick(3)) {
        case 0:
            c = &o.add<BoxCollider2D>();
            break;
        case 1:
            c = &o.add<CircleCollider2D>();
            break;
        default:
            c = &o.add<CapsuleCollider2D>();
            break;
        }
        c->isTrigger = chance(60);
        c->size = chance(8) ? Vec2{30, 0.5f} : Vec2{0.25f + coord(2) + 1, 0.5f + coord(2) + 1};
        c->radius = 0.25f + float(pick(4)) / 8;
        if (!chance(15)) o.add<RefProbe>(journal); // the rest hear nothing until one is added
        things.push_back(o.handleId());
        if (!parent) world.activate(o);
    }

    // One random change to one thing.
    void change() {
        if (things.empty() || chance(4)) return make(nullptr);
        const int i = pick(static_cast<int>(things.size()));
        SceneObject* o = live(i);
        if (!o) {
            things.erase(things.begin() + i);
            return;
        }
        Collider2D* c = o->get<Collider2D>();
        Rigidbody2D* body = o->get<Rigidbody2D>();
        switch (pick(23)) {
        case 0:
        case 1:
            o->setLocalPosition(o->localPosition() + Vec3{coord(2), coord(2), 0});
            break;
        case 2:
            c->setEnabled(!c->enabled());
            break;
        case 3:
            o->setActive(!o->activeSelf());
            break;
        case 4:
            c->size = {c->size.x + 0.25f, c->size.y};
            break;
        case 5:
            c->offset = {coord(1), coord(1)};
            break;
        case 6:
            c->isTrigger = !c->isTrigger;
            break;
        case 7:
            o->setLayer(pick(3));
            break;
        case 8:
            if (body) body->simulated = !body->simulated;
            if (body && chance(50)) body->bodyType = static_cast<BodyType>(pick(3));
            if (body && chance(50)) body->velocity = {coord(4), coord(4)};
            break;
        case 9:
            if (chance(50))
                destroyer->victims.push_back(o->handleId()); // during the step's calls
            else
                world.destroy(*o);
            break;
        case 10:
            if (chance(30)) make(o); // a child: its own body or part of the parent's
            break;
        case 11:
            if (chance(20))
                world.physics().setLayersInteract(pick(3), pick(3), chance(50));
            else
                o->rotate(15);
            break;
        case 12:
            c->radius = 0.125f + float(pick(6)) / 8;
            break;
        case 13: { // written and written back: nothing changed
            const Vec2 size = c->size, offset = c->offset;
            const float radius = c->radius;
            c->size = {size.x + 1, size.y};
            c->offset = {offset.x, offset.y - 1};
            c->radius = radius * 2;
            c->isTrigger = !c->isTrigger;
            c->size = size;
            c->offset = offset;
            c->radius = radius;
            c->isTrigger = !c->isTrigger;
            break;
        }
        case 14:
            writer->targets.push_back(o->handleId()); // during the step's calls
            break;
        case 15: // the body that carries it may be a parent's
            if (Rigidbody2D* carrier = c->attachedBody()) {
                if (chance(50))
                    carrier->bodyType = static_cast<BodyType>(pick(3));
                else
                    carrier->simulated = !carrier->simulated;
            }
            break;
        case 16: // a nudge that stays inside the fat box
            o->setLocalPosition(o->localPosition() + Vec3{float(pick(5) - 2) / 16, 0, 0});
            break;
        case 17: { // far away and back before the step, or far away for good
            const Vec3 at = o->localPosition();
            o->setLocalPosition(at + Vec3{chance(50) ? 60.0f : -45.0f, 0, 0});
            if (chance(50)) o->setLocalPosition(at);
            break;
        }
        case 18: // disabled and enabled again, or made inactive and active again, in one step
            if (chance(50)) {
                c->setEnabled(!c->enabled());
                c->setEnabled(!c->enabled());
            } else {
                o->setActive(!o->activeSelf());
                o->setActive(!o->activeSelf());
            }
            break;
        case 19: // a listener joins an object that had none
            if (!o->get<RefProbe>()) o->add<RefProbe>(journal);
            break;
        case 20: // a part beside it, or a body of its own on a part a parent's body carried
            if (!body && o->parent() && chance(50))
                o->add<Rigidbody2D>().bodyType = static_cast<BodyType>(pick(2));
            else if (c->attachedBody())
                make(o, true);
            break;
        case 21: // a shape change that stays inside the fat box, and one written back
            c->size = {c->size.x, c->size.y + 0.125f};
            if (chance(50)) c->size = {c->size.x, c->size.y - 0.125f};
            break;
        case 22: { // grown, shrunk or mirrored: its parts below are placed with it
            constexpr float kScales[] = {0.5f, 1, 1.5f, -1};
            o->setLocalScale({kScales[pick(4)], kScales[pick(4)], 1});
            break;
        }
        }
    }

    // Moves one thing (a pose change only).
    void moveOne() {
        if (things.empty()) return;
        if (SceneObject* o = live(pick(static_cast<int>(things.size()))))
            o->setLocalPosition(o->localPosition() + Vec3{coord(2), coord(2), 0});
    }

    // Objects that hold no collider of their own: holders of parts that do, moved and
    // re-parented with everything under them.
    std::vector<ObjectId> holders;

    SceneObject* find(ObjectId id) {
        for (SceneObject* o : world.objects())
            if (o->handleId() == id) return o;
        return nullptr;
    }
    SceneObject* anyOf(std::vector<ObjectId>& ids) {
        while (!ids.empty()) {
            const int i = pick(static_cast<int>(ids.size()));
            if (SceneObject* o = find(ids[i])) return o;
            ids.erase(ids.begin() + i);
        }
        return nullptr;
    }
    // A thing, a holder, or no object at all.
    SceneObject* anyObject() {
        const int k = pick(5);
        if (k == 0) return nullptr;
        return k < 3 ? anyOf(holders) : anyOf(things);
    }

    // A holder with no collider, perhaps with a body that carries what hangs below it, and
    // perhaps with a holder of its own in between.
    void makeHolder(SceneObject* parent) {
        SceneObject& o = world.createObject("h" + std::to_string(made++), parent);
        o.setLocalPosition({coord(20), coord(6), 0});
        if (chance(30)) o.add<Rigidbody2D>().bodyType = static_cast<BodyType>(pick(3));
        holders.push_back(o.handleId());
        if (!parent) world.activate(o);
    }

    // One random change to the tree: subtrees with and without colliders change parents,
    // holders move, colliders come and go deep in a subtree.
    void changeTree() {
        SceneObject* h = anyOf(holders);
        switch (pick(8)) {
        case 0:
            return makeHolder(chance(50) ? anyObject() : nullptr);
        case 1: // a thing under a holder, a thing, or nowhere
        case 2:
            if (SceneObject* t = anyOf(things)) t->setParent(anyObject(), chance(70));
            return;
        case 3: // a holder and all below it under another object
            if (h) h->setParent(anyObject(), chance(70));
            return;
        case 4: // a holder moves what hangs below it
            if (h) h->setLocalPosition(h->localPosition() + Vec3{coord(2), coord(2), 0});
            return;
        case 5: // a collider deep in a holder's subtree
            if (h) {
                SceneObject* at = h;
                while (!at->children().empty() && chance(60)) {
                    SceneObject* child =
                        at->children()[pick(static_cast<int>(at->children().size()))];
                    if (child->destroyed()) break;
                    at = child;
                }
                make(at, chance(50));
            }
            return;
        case 6: // a holder leaves with its subtree, or a part of it leaves
            if (h && chance(50))
                world.destroy(*h);
            else if (h && !h->children().empty())
                world.destroy(*h->children()[pick(static_cast<int>(h->children().size()))]);
            return;
        default: // a holder turned, grown, or made inactive and active again
            if (!h) return;
            if (chance(50))
                h->rotate(30);
            else if (chance(50))
                h->setLocalScale({chance(50) ? 2.0f : 0.5f, 1, 1});
            else
                h->setActive(!h->activeSelf());
            return;
        }
    }

    std::vector<uint64_t> brutePick(Vec2 p) {
        std::vector<uint64_t> out;
        for (SceneObject* o : world.objects())
            for (Collider2D* c : o->getAll<Collider2D>())
                if (inPlay(*c) && c->overlapPoint(p)) out.push_back(c->serial());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The colliders at and below an object, counted by reading every component.
uint32_t collidersCounted(const SceneObject& o) {
    auto n = static_cast<uint32_t>(o.getAll<Collider2D>().size());
    for (const SceneObject* child : o.children())
        n += collidersCounted(*child);
    return n;
}

// Steps the house, each step after the changes the given call makes, and compares every
// step's contact calls, contact count and pick with the reference.
template <class Change> void playAgainstReference(RandomHouse& house, int steps, Change change) {
    for (int i = 0; i < 60; ++i)
        house.make(nullptr);
    std::vector<RefPair> before;
    int differences = 0;
    for (int step = 0; step < steps && differences < 3; ++step) {
        const int changes = house.chance(30) ? 0 : house.pick(6); // some steps rest
        for (int k = 0; k < changes; ++k)
            change();
        house.journal.clear();
        house.world.step(house.world.physics().fixedStep);
        std::vector<RefPair> now = referencePairs(house.world);
        Journal expected = expectedCalls(house.world, before, now);
        if (house.journal != expected) {
            ++differences;
            ADD_FAILURE() << "step " << step << ": " << house.journal.size() << " calls, "
                          << expected.size() << " expected";
        }
        EXPECT_EQ(house.world.physics().contactCount(), now.size());
        before = now;
        // The pick sees the sizes and offsets of the last step and the poses of now.
        for (int k = 0; k < 2; ++k) {
            if (k == 1) house.moveOne();
            const Vec2 point{house.coord(20), house.coord(6)};
            std::vector<uint64_t> picked;
            for (Collider2D* c : house.world.physics().pick(point))
                picked.push_back(c->serial());
            std::sort(picked.begin(), picked.end());
            EXPECT_EQ(picked, house.brutePick(point)) << "pick at step " << step;
        }
    }
}

} // namespace

TEST(TriggerReference, EveryStepReportsWhatABruteForceTestOfAllPairsFinds) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomHouse house(seed);
        playAgainstReference(house, 1500, [&] { house.change(); });
    }
}

// Subtrees with colliders under holders without, moved between parents and detached,
// colliders added and removed deep in a subtree: the walks that skip parts holding no
// collider must still place every collider that moved, and every object's count of the
// colliders at and below it must be what its components say.
TEST(TriggerReference, SubtreesChangingParentsReportWhatABruteForceTestFinds) {
    for (unsigned seed : {4u, 5u, 6u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomHouse house(seed);
        for (int i = 0; i < 12; ++i)
            house.makeHolder(nullptr);
        int miscounted = 0;
        playAgainstReference(house, 1500, [&] {
            // Checked before each change: after the last step's removals, and the changes
            // made since.
            for (SceneObject* o : house.world.objects())
                if (o->collidersInSubtree() != collidersCounted(*o) && ++miscounted <= 3)
                    ADD_FAILURE() << o->path() << " counts " << o->collidersInSubtree()
                                  << " colliders, holds " << collidersCounted(*o);
            if (house.chance(50))
                house.changeTree();
            else
                house.change();
        });
    }
}

// Bodies moved again and again with the parts below them, while those parts change between
// the moves: a part comes (at the top or deep), leaves, is disabled or enabled, moves to
// another body's subtree or out of every body, or takes a body of its own. A moved body must
// place exactly the colliders it carries now, each with the body it belongs to now.
TEST(TriggerReference, MovedBodiesWhosePartsChangeReportWhatABruteForceTestFinds) {
    for (unsigned seed : {7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomHouse house(seed);
        std::vector<ObjectId> bodies;
        for (int i = 0; i < 8; ++i) {
            SceneObject& o = house.world.createObject("b" + std::to_string(i));
            o.setLocalPosition({house.coord(20), house.coord(6), 0});
            o.add<Rigidbody2D>().bodyType = static_cast<BodyType>(house.pick(2));
            bodies.push_back(o.handleId());
            house.world.activate(o);
            for (int k = 0; k < 3; ++k)
                house.make(&o, true);
        }
        playAgainstReference(house, 1500, [&] {
            if (SceneObject* b = house.anyOf(bodies))
                b->setLocalPosition(b->localPosition() + Vec3{house.coord(2), house.coord(2), 0});
            SceneObject* part = house.anyOf(house.things);
            if (!part) return;
            switch (house.pick(7)) {
            case 0: // a part at the top of a body or below another part
                if (SceneObject* b = house.anyOf(bodies))
                    house.make(house.chance(50) ? b : part, true);
                return;
            case 1:
                house.world.destroy(*part);
                return;
            case 2:
                if (Collider2D* c = part->get<Collider2D>()) c->setEnabled(!c->enabled());
                return;
            case 3: // to another body's subtree, or out of every body
                part->setParent(house.chance(80) ? house.anyOf(bodies) : nullptr, house.chance(70));
                return;
            case 4:
                if (!part->get<Rigidbody2D>() && part->parent())
                    part->add<Rigidbody2D>().bodyType = static_cast<BodyType>(house.pick(2));
                return;
            case 5: // a part moves under its body, its own parts with it
                part->setLocalPosition(part->localPosition() + Vec3{house.coord(1), 0, 0});
                return;
            default:
                house.change();
                return;
            }
        });
    }
}
