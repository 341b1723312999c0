// The trigger physics layer: gravity on rigid bodies plus trigger contacts. It is not a
// general physics engine; nothing collides, things only fall and overlap.
//
// Contacts: every physics step the layer collects the pairs of enabled colliders on active
// objects that overlap, where at least one collider is a trigger, at least one side has a
// dynamic or kinematic body (a static body counts as none: static-static pairs never
// report), the two belong to different bodies and their layers interact (the layer
// matrix). Each pair list is kept sorted by collider serial; diffing last step's list
// against this step's gives ends, then begins, then stays (a contact stays every step it
// overlaps, the step it begins included), in a stable order. A contact is reported to the
// behaviours on each collider's own object.
//
// Broad phase: sweep and prune on x over the colliders' world bounds, sorted each step
// (nearly sorted from the last step, so the sort is close to linear).
//
// Shapes are rounded convex hulls (box: 4 corners, circle: 1 point and a radius, capsule:
// a segment and a radius), so one distance routine serves every shape pair.
#pragma once

#include "Object.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <vector>

namespace paw {

enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };
std::span<const char* const> enumNames(BodyType*);

class Rigidbody2D : public Component {
    PAW_COMPONENT(Rigidbody2D)
  public:
    Rigidbody2D* asRigidbody() override { return this; }
    BodyType bodyType = BodyType::Dynamic;
    bool simulated = true;
    float gravityScale = 1;
    Vec2 velocity;
    bool isKinematic() const { return bodyType == BodyType::Kinematic; }
    void setKinematic(bool k) { bodyType = k ? BodyType::Kinematic : BodyType::Dynamic; }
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
    static constexpr const char* kTypeName = "Collider2D"; // any shape
    ColliderShape shape() const { return shape_; }
    bool isTrigger = false;
    Vec2 offset;
    // Box and capsule size; a capsule is vertical when its height is at least its width.
    Vec2 size{1, 1};
    float radius = 0.5f; // circle

    // The rigid body this collider belongs to: the nearest at or above its object.
    Rigidbody2D* attachedBody() const;
    Hull worldHull() const;
    Aabb bounds() const { return worldHull().bounds(); }
    bool overlapPoint(Vec2 p) const;
    uint64_t serial() const { return serial_; }

  protected:
    explicit Collider2D(ColliderShape s) : shape_(s) {}

  private:
    friend class PhysicsWorld;
    ColliderShape shape_;
    uint64_t serial_ = 0;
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

    void addBody(Rigidbody2D& b) { bodies_.push_back(&b); }
    void addCollider(Collider2D& c);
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
    // sorting groups included), then the pan background (21), then any other layer.
    std::vector<Collider2D*> pick(Vec2 point) const;
    // The colliders that overlap the point, in no particular order.
    void overlapPoint(Vec2 point, std::vector<Collider2D*>& out) const;

    // Contact pairs currently overlapping (for tests and the state dump).
    size_t contactCount() const { return contacts_.size(); }
    // Every registered collider and body (checking tools: each must be on a live object).
    const std::vector<Collider2D*>& colliders() const { return colliders_; }
    const std::vector<Rigidbody2D*>& bodies() const { return bodies_; }
    bool touching(const Collider2D& a, const Collider2D& b) const;

  private:
    struct Pair {
        uint64_t a, b; // serials, a < b
        Collider2D *ca, *cb;
        bool operator<(const Pair& o) const { return a != o.a ? a < o.a : b < o.b; }
        bool operator==(const Pair& o) const { return a == o.a && b == o.b; }
    };
    struct Proxy {
        Collider2D* collider;
        Hull hull;
        Aabb box;
        Rigidbody2D* body;
        bool isStatic;
        bool isTrigger;   // copies of the collider's flag and its object's layer, so the
        int layer;        // sweep reads only the proxy array
        bool axisAligned; // an unturned box: its bounds are its shape
    };
    enum class ContactEvent { Begin, Stay, End };
    // The steps of step(), in order.
    void integrate(float dt);
    void gatherProxies();
    void sortProxies();
    void findPairs();
    void diffContacts();
    void reportContacts();
    static void report(const Pair& p, ContactEvent e);
    static void tell(Collider2D& self, Collider2D& other, ContactEvent e);

    World& world_;
    std::bitset<32> matrix_[32];
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    uint64_t nextSerial_ = 1;
    std::vector<Proxy> proxies_;
    std::vector<Collider2D*> idle_; // colliders left out of this step's sweep
    std::vector<Pair> contacts_, scratch_, ends_, begins_, stays_;
};

} // namespace paw
