// The trigger physics layer: gravity on rigid bodies plus trigger contacts. It is not a
// general physics engine; nothing collides, things only fall and overlap.
//
// Contacts: every physics step the layer knows the pairs of enabled colliders on active
// objects that overlap, where at least one collider is a trigger, at least one side has a
// dynamic or kinematic body (a static body counts as none: static-static pairs never
// report), the two belong to different bodies and their layers interact (the layer
// matrix). Each step reports ends, then begins, then stays (a contact stays every step it
// overlaps, the step it begins included), each in the order of the pair's collider serials.
// A contact is reported to the behaviours on each collider's own object that listen for it
// (each collider keeps that list), in the order they were added.
//
// Only what moved is tested again. A collider is "moved" in a step when its world shape
// changed (its object or one above it was moved: the object tells the physics of its first
// change, and the physics places that subtree's colliders again), its size, offset or radius
// changed, it came into or left play (enabled, active, destroyed, body simulated), or its
// trigger flag, layer or body changed. Moved colliders sit in the move buffer; each step
// tests again the pairs of every moved collider and keeps every contact between two
// colliders that did not move. What the step reads of a collider's state is heard of, not
// looked for: a collider's size, offset, radius and trigger flag and a body's type,
// simulated flag and velocity are watched fields (Watched.h) whose writes queue them, and
// enabling a collider or changing an object's layer, activity or destruction queues the
// object's colliders; only queued colliders are looked at. Bodies move only while awake
// (dynamic, or kinematic with a velocity, simulated and active); one that comes to rest
// leaves the list until a write or an activation wakes it. Resting colliders and bodies cost
// a step nothing; a step where nothing moved reports the same stays again.
//
// Broad phase: a hierarchical grid of fat boxes. A collider's fat box is its bounds grown by
// a margin; it stays while the bounds stay inside it, so a collider that moves a little is
// not placed in the grid again. Each collider keeps the list of colliders whose fat boxes
// meet its own (its partners, both ways, each with whether the two touch); the list is made
// from the grid when the fat box is made, and a moved collider tests only its partners.
// Level k of the grid has square cells 4^k units wide; a fat box sits in the finest level
// whose cells are at least its size, so it is in at most 2 x 2 cells and a long floor sits in
// a coarse level instead of in thousands of fine cells (or, as in a sweep along x,
// overlapping everything beside it). A query visits the cells its box covers at every level
// that holds anything (or the whole level when that is fewer). Every collider is in the grid,
// in play or not; the pick filters what it finds by the state of the moment, the step by
// this step's state.
//
// Stays are told from a list of the contacts in which either side may listen for stays (a
// collider whose behaviours were not listed yet counts as listening), kept in pair order, so
// the many contacts nobody hears (a prop resting on a floor) cost a step nothing.
//
// Shapes are rounded convex hulls (box: 4 corners, circle: 1 point and a radius, capsule:
// a segment and a radius), so one distance routine serves every shape pair.
#pragma once

#include "CellTable.h"
#include "Object.h"
#include "Watched.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

namespace paw {

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
std::span<const char* const> enumNames(BodyType*);

class Rigidbody2D : public Component {
    PAW_COMPONENT(Rigidbody2D)
  public:
    Rigidbody2D* asRigidbody() override { return this; }
    // Watched: a write tells the physics, which otherwise leaves a resting body alone.
    Watched<BodyType, Rigidbody2D> bodyType{this, BodyType::Dynamic};
    Watched<bool, Rigidbody2D> simulated{this, true};
    float gravityScale = 1;
    Watched<Vec2, Rigidbody2D> velocity{this, {}};
    bool isKinematic() const { return bodyType == BodyType::Kinematic; }
    void setKinematic(bool k) { bodyType = k ? BodyType::Kinematic : BodyType::Dynamic; }

  private:
    friend class PhysicsWorld;
    template <class, class> friend class Watched;
    void watchedFieldChanged(const void* field);
    uint64_t serial_ = 0; // registration order: bodies move in this order
    bool awake_ = false;  // in the physics' list of bodies that may move
    bool registered_ = false;
};

enum class ColliderShape { Box, Circle, Capsule };

struct Aabb {
    Vec2 min, max;
    bool overlaps(const Aabb& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y;
    }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    bool contains(const Aabb& o) const {
        return o.min.x >= min.x && o.max.x <= max.x && o.min.y >= min.y && o.max.y <= max.y;
    }
};

// A shape in world space: the convex hull of up to four points, grown by a radius.
struct Hull {
    std::array<Vec2, 4> points;
    int count = 0;
    float radius = 0;
    Aabb bounds() const;
};

class Collider2D : public Component {
  public:
    Collider2D* asCollider() override { return this; }
    static constexpr const char* kTypeName = "Collider2D"; // any shape
    ColliderShape shape() const { return shape_; }
    // Watched: a write tells the physics, which otherwise never reads a resting collider.
    Watched<bool, Collider2D> isTrigger{this, false};
    Watched<Vec2, Collider2D> offset{this, {}};
    // Box and capsule size; a capsule is vertical when its height is at least its width.
    Watched<Vec2, Collider2D> size{this, {1, 1}};
    Watched<float, Collider2D> radius{this, 0.5f}; // circle

    // The rigid body this collider belongs to: the nearest at or above its object.
    Rigidbody2D* attachedBody() const;
    Hull worldHull() const { return worldHull(object().worldPose()); }
    // Its world shape when its object's world pose is the one given.
    Hull worldHull(const Pose& pose) const;
    Aabb bounds() const { return worldHull().bounds(); }
    bool overlapPoint(Vec2 p) const;
    uint64_t serial() const { return serial_; }

  protected:
    explicit Collider2D(ColliderShape s) : shape_(s) {}

  private:
    friend class PhysicsWorld;
    template <class, class> friend class Watched;
    void watchedFieldChanged(const void* field);
    ColliderShape shape_;
    uint64_t serial_ = 0;
    uint32_t proxy_ = UINT32_MAX; // its slot in the physics
};

class BoxCollider2D : public Collider2D {
    PAW_COMPONENT(BoxCollider2D)
  public:
    BoxCollider2D() : Collider2D(ColliderShape::Box) {}
};
class CircleCollider2D : public Collider2D {
    PAW_COMPONENT(CircleCollider2D)
  public:
    CircleCollider2D() : Collider2D(ColliderShape::Circle) {}
};
class CapsuleCollider2D : public Collider2D {
    PAW_COMPONENT(CapsuleCollider2D)
  public:
    CapsuleCollider2D() : Collider2D(ColliderShape::Capsule) {}
};

// Distance between two hulls (0 when they intersect), radii included.
float hullDistance(const Hull& a, const Hull& b);
bool hullsOverlap(const Hull& a, const Hull& b);

class PhysicsWorld {
  public:
    explicit PhysicsWorld(World& world);

    float gravity = -30.0f;  // world units per second squared
    float fixedStep = 0.02f; // seconds
    // Whether layers a and b interact; all pairs by default.
    bool layersInteract(int a, int b) const { return matrix_[a & 31][b & 31]; }
    void setLayersInteract(int a, int b, bool on);

    void addBody(Rigidbody2D& b);
    void addCollider(Collider2D& c);
    // A collider's watched field was written, or it was enabled or disabled: it is looked at
    // again in the next step.
    void colliderChanged(Collider2D& c);
    // A body's watched field was written: it wakes, and unless only its velocity changed,
    // the colliders at and below its object are looked at again.
    void bodyChanged(Rigidbody2D& b, bool velocityOnly);
    // The object's layer, activity or destruction changed: its colliders are looked at
    // again and its bodies wake.
    void objectStateChanged(SceneObject& o);
    // A behaviour was added to the object: its colliders list their listeners again.
    void behaviourAdded(SceneObject& o);
    // The object's pose changed (called by the object, once until the physics looks).
    void objectMoved(SceneObject& o) { movedObjects_.push_back(&o); }
    // An object with colliders at or below it changed parents: the lists of what placing a
    // moved subtree reads are made again.
    void treeChanged() { plans_.clear(); }
    // Drops the colliders and bodies of objects that leave together, in one sweep of each
    // list. Silent removal (scene unload) forgets their contacts without end calls;
    // otherwise the other side of each contact is told it ended (unless it leaves too),
    // collider by collider in the order given.
    void removeAll(const std::vector<Collider2D*>& colliders,
                   const std::vector<Rigidbody2D*>& bodies, bool silent);

    // One physics step: integrate bodies, then report trigger contacts.
    void step(float dt);

    // The colliders under a point, in pick order: objects on the routed layers (fixtures 8,
    // dolls 12, props 17) front-most drawn first (by the draw list's own order, nested
    // sorting groups included), then the pan background (21), then any other layer. Poses
    // are those of the moment; a size, offset or radius changed since the last physics step
    // counts from the next step.
    std::vector<Collider2D*> pick(Vec2 point);
    // The colliders that overlap the point, in no particular order.
    void overlapPoint(Vec2 point, std::vector<Collider2D*>& out);

    // Contact pairs currently overlapping (for tests and the state dump).
    size_t contactCount() const { return contactTotal_; }
    // Every registered collider and body (checking tools: each must be on a live object).
    std::vector<Collider2D*> colliders() const;
    const std::vector<Rigidbody2D*>& bodies() const { return bodies_; }
    bool touching(const Collider2D& a, const Collider2D& b) const;
    // Every object, behaviour, collider and body the contact lists point at, each with the
    // list's name (checking tools: each must be live).
    void forEachHeld(const std::function<void(const void*, const char*)>& f) const;

  private:
    struct Pair {
        uint64_t a, b; // serials, a < b
        Collider2D *ca, *cb;
        uint32_t sa, sb; // their slots
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    // A behaviour that listens for contacts, with the calls it overrides.
    struct Listener {
        Behaviour* behaviour;
        uint8_t calls;
    };
    // A collider whose fat box meets this one's, and whether the two touch now.
    struct Link {
        uint32_t slot;
        bool touching;
    };
    // What a test of a pair reads of one collider, by slot, kept together in one cache line
    // each (56 bytes and room to spare: a record that straddled two lines cost a pair test
    // two misses): its bounds, fat box, body and the state its pairs were found with. The
    // grid query's mark sits here too, beside the fat box it is read with.
    struct alignas(64) Hot {
        Aabb box, fat;
        Rigidbody2D* body = nullptr;
        uint64_t queryMark = 0;
        int layer = 0;
        bool inPlay = false;
        bool isTrigger = false;
        bool isStatic = true;
        bool axisAligned = false; // an unturned box: its bounds are its shape
    };
    // Who hears a collider's contacts, by slot: its object and the behaviours on it that
    // listen, reached without the collider or its record.
    struct Ear {
        SceneObject* object = nullptr;
        std::vector<Listener> listeners;
    };
    // The rest of one registered collider: what placing it and the grid read.
    struct Proxy {
        Collider2D* collider = nullptr; // null: a free slot
        uint64_t serial = 0;
        int8_t level = -1; // grid level; kOversize, or -1 while not in the grid
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0; // its fat box's cells at that level
        Vec2 offset, size;
        float radius = 0;
        std::vector<Link> links;
    };
    // What placing a moved subtree reads, listed once and kept until a collider or body
    // comes or goes or a subtree holding colliders changes parents (treeChanged): the
    // parts that hold a collider and the parts on the way to them, in the order a walk down
    // the subtree meets them, each with the part above it in the list and the body its
    // colliders belong to; then every collider with its slot. Placing from the list reads
    // each listed part's pose and each collider, all known at once, instead of going down
    // the subtree part by part through the children and components of each.
    struct PlanPart {
        SceneObject* object;
        uint32_t up;           // the part above, by index (the first part has none)
        Rigidbody2D* body;     // the body of its colliders: its own or the one above
        uint32_t first, count; // its colliders in the plan's list
    };
    struct PlanCollider {
        Collider2D* collider;
        uint32_t slot;
    };
    struct Plan {
        std::vector<PlanPart> parts;
        std::vector<PlanCollider> colliders;
    };
    struct GridLevel {
        CellTable cells;
        size_t count = 0; // colliders at this level
    };
    static constexpr int kLevels = 9;
    static constexpr int8_t kOversize = 100;
    // How far a fat box reaches past the bounds on every side, in world units.
    static constexpr float kFatMargin = 0.5f;
    enum class ContactEvent { Begin, Stay, End };

    void removeBodies(const std::vector<Rigidbody2D*>& bodies);
    bool releaseEverything(const std::vector<Collider2D*>& colliders);
    // The steps of step(), in order.
    void integrate(float dt);
    void placeMoved();
    void checkStates();
    void testMoved();
    void testLinks(uint32_t slot);
    void updateStayList();
    void reportContacts();
    void prefetchStay(size_t i) const;
    void clearMoveBuffer();

    void markMoved(uint32_t slot);
    void queueCheck(uint32_t slot);
    void wake(Rigidbody2D& b);
    void placeCollider(uint32_t slot);
    void placeCollider(uint32_t slot, const Hull& hull, Rigidbody2D* body);
    const Plan& planOf(SceneObject& o);
    void listPlan(Plan& plan, SceneObject& o, uint32_t up, Rigidbody2D* above);
    void prefetchPlan(const Plan& plan) const;
    void placeSubtree(SceneObject& o);
    void placePlan(const Plan& plan);
    bool takeState(uint32_t slot);
    bool pairCanReport(uint32_t sa, uint32_t sb) const;
    Pair pairOf(uint32_t sa, uint32_t sb) const;
    void linkPartners(uint32_t slot);
    Link* linkTo(uint32_t slot, uint32_t other);
    void unlink(uint32_t slot, uint32_t other);
    bool hearsStays(uint32_t slot) const;
    void mergePendingStays();
    void report(const Pair& p, ContactEvent e);
    void tell(Collider2D& self, Collider2D& other, ContactEvent e);
    void tell(uint32_t slot, Collider2D& other, ContactEvent e);
    void listListeners(uint32_t slot);

    // The grid.
    void gridInsert(uint32_t slot);
    void gridRemove(uint32_t slot);
    void gridUpdate(uint32_t slot);
    template <class F> void gridQuery(const Aabb& box, F&& visit);

    World& world_;
    std::bitset<32> matrix_[32];
    bool matrixChanged_ = false;
    std::vector<Rigidbody2D*> bodies_;
    uint64_t nextSerial_ = 1;
    std::vector<Proxy> proxies_;
    std::vector<Hot> hot_;    // by slot
    std::vector<Hull> hulls_; // by slot: world shapes, read when bounds are not enough
    std::vector<Ear> ears_;   // by slot
    // By slot, kept apart so the per-contact passes read a byte: in the move buffer; the
    // contact calls its object's behaviours listen for (kStale: to be listed again).
    std::vector<uint8_t> moved_, listens_;
    // By slot, during removeAll: the leaving collider's place in the order given (kStays
    // for the rest, and for every slot between calls).
    std::vector<uint32_t> leaveOrder_;
    static constexpr uint32_t kStays = UINT32_MAX;
    static constexpr uint8_t kStale = 0xff;
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> fresh_;            // added, not yet placed
    std::vector<SceneObject*> movedObjects_; // poses changed, not yet placed
    std::vector<SceneObject*> placing_;      // scratch for placeMoved
    std::vector<const Plan*> placingPlans_;  // scratch for placeMoved
    std::vector<Pose> planPoses_;            // scratch for placePlan: by part
    // By the subtree's top object; emptied by treeChanged, so every object they hold is live.
    std::unordered_map<const SceneObject*, Plan> plans_;
    std::vector<uint32_t> moveBuffer_; // colliders moved since the last step
    std::vector<uint32_t> checkQueue_; // colliders whose state may have changed
    std::vector<uint8_t> queued_;      // by slot: in checkQueue_
    std::vector<Rigidbody2D*> awake_;  // bodies that may move, by serial when sorted
    bool awakeUnsorted_ = false;
    uint64_t nextBodySerial_ = 1;
    std::array<GridLevel, kLevels> levels_;
    std::vector<uint32_t> oversize_;
    uint64_t queryMark_ = 0;
    std::vector<uint32_t> linkMark_; // by slot: scratch marks of linkPartners and removeAll
    uint32_t linkGen_ = 0;
    size_t contactTotal_ = 0;
    // The contacts in which either side may hear stays, in pair order.
    std::vector<Pair> stayList_, scratch_, ends_, begins_;
    std::vector<uint32_t> staysPending_; // colliders that began to listen: their contacts join
};

} // namespace paw
