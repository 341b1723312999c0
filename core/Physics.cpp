#include "Physics.h"

#include "Behaviour.h"
#include "Rendering.h"
#include "World.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace paw {

// ---- Shapes -----------------------------------------------------------------------------

Aabb Hull::bounds() const {
    Aabb b{points[0], points[0]};
    for (int i = 1; i < count; ++i) {
        b.min = {std::min(b.min.x, points[i].x), std::min(b.min.y, points[i].y)};
        b.max = {std::max(b.max.x, points[i].x), std::max(b.max.y, points[i].y)};
    }
    b.min = b.min - Vec2{radius, radius};
    b.max = b.max + Vec2{radius, radius};
    return b;
}

Rigidbody2D* Collider2D::attachedBody() const {
    for (const SceneObject* o = &object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (Rigidbody2D* body = c->asRigidbody()) return body;
    return nullptr;
}

Hull Collider2D::worldHull() const {
    Pose p = object().worldPose();
    Hull h;
    float sx = std::fabs(p.scale.x), sy = std::fabs(p.scale.y);
    auto toWorld = [&](Vec2 local) {
        Vec3 w = p.apply({local.x, local.y, 0});
        return Vec2{w.x, w.y};
    };
    switch (shape_) {
    case ColliderShape::Box: {
        Vec2 hs = size * 0.5f;
        h.count = 4;
        h.points = {toWorld(offset + Vec2{-hs.x, -hs.y}), toWorld(offset + Vec2{hs.x, -hs.y}),
                    toWorld(offset + Vec2{hs.x, hs.y}), toWorld(offset + Vec2{-hs.x, hs.y})};
        break;
    }
    case ColliderShape::Circle:
        h.count = 1;
        h.points[0] = toWorld(offset);
        h.radius = radius * std::max(sx, sy);
        break;
    case ColliderShape::Capsule: {
        float w = size.x * sx, ht = size.y * sy;
        Vec2 c = toWorld(offset);
        Vec2 axis;
        if (ht >= w) {
            h.radius = w / 2;
            axis = paw::rotate({0, ht / 2 - h.radius}, p.rotation);
        } else {
            h.radius = ht / 2;
            axis = paw::rotate({w / 2 - h.radius, 0}, p.rotation);
        }
        h.count = 2;
        h.points[0] = c - axis;
        h.points[1] = c + axis;
        break;
    }
    }
    return h;
}

namespace {

float cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float pointSegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a;
    float len2 = ab.dot(ab);
    float t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0f, 1.0f) : 0.0f;
    return (p - (a + ab * t)).length();
}

bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
    float d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

float segmentDistance(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    if (segmentsCross(a, b, c, d)) return 0;
    return std::min({pointSegmentDistance(a, c, d), pointSegmentDistance(b, c, d),
                     pointSegmentDistance(c, a, b), pointSegmentDistance(d, a, b)});
}

// Inside (or on) a convex polygon given in either winding.
bool insidePolygon(Vec2 p, const Hull& h) {
    if (h.count < 3) return false;
    bool pos = false, neg = false;
    for (int i = 0; i < h.count; ++i) {
        float c = cross(h.points[(i + 1) % h.count] - h.points[i], p - h.points[i]);
        if (c > 0) pos = true;
        if (c < 0) neg = true;
    }
    return !(pos && neg);
}

} // namespace

float hullDistance(const Hull& a, const Hull& b) {
    float core;
    if (insidePolygon(b.points[0], a) || insidePolygon(a.points[0], b)) {
        core = 0;
    } else {
        core = INFINITY;
        int ea = a.count == 1 ? 1 : (a.count == 2 ? 1 : a.count);
        int eb = b.count == 1 ? 1 : (b.count == 2 ? 1 : b.count);
        for (int i = 0; i < ea; ++i) {
            Vec2 p0 = a.points[i], p1 = a.points[(i + 1) % a.count];
            for (int j = 0; j < eb; ++j) {
                Vec2 q0 = b.points[j], q1 = b.points[(j + 1) % b.count];
                core = std::min(core, segmentDistance(p0, p1, q0, q1));
            }
        }
    }
    return std::max(0.0f, core - a.radius - b.radius);
}

bool hullsOverlap(const Hull& a, const Hull& b) {
    if (!a.bounds().overlaps(b.bounds())) return false;
    return hullDistance(a, b) <= 0.0f;
}

bool Collider2D::overlapPoint(Vec2 p) const {
    Hull h = worldHull();
    if (!h.bounds().contains(p)) return false;
    Hull pt;
    pt.count = 1;
    pt.points[0] = p;
    return hullDistance(h, pt) <= 0.0f;
}

// ---- World ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    for (auto& row : matrix_)
        row.set();
}

void PhysicsWorld::setLayersInteract(int a, int b, bool on) {
    matrix_[a & 31][b & 31] = on;
    matrix_[b & 31][a & 31] = on;
}

void PhysicsWorld::addCollider(Collider2D& c) {
    c.serial_ = nextSerial_++;
    colliders_.push_back(&c);
}

void PhysicsWorld::removeAll(const std::vector<Collider2D*>& colliders,
                             const std::vector<Rigidbody2D*>& bodies, bool silent) {
    std::vector<Rigidbody2D*> goneBodies(bodies);
    std::sort(goneBodies.begin(), goneBodies.end(), std::less<>());
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(),
                                 [&](Rigidbody2D* b) {
                                     return std::binary_search(goneBodies.begin(), goneBodies.end(),
                                                               b, std::less<>());
                                 }),
                  bodies_.end());

    // Each leaving collider's place in the given order, found by address.
    constexpr size_t kStays = SIZE_MAX;
    std::vector<std::pair<const Collider2D*, size_t>> places;
    places.reserve(colliders.size());
    for (size_t i = 0; i < colliders.size(); ++i)
        places.emplace_back(colliders[i], i);
    std::sort(places.begin(), places.end(), std::less<>());
    auto placeOf = [&](const Collider2D* c) {
        auto it =
            std::lower_bound(places.begin(), places.end(), std::pair{c, size_t{0}}, std::less<>());
        return it != places.end() && it->first == c ? it->second : kStays;
    };
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                    [&](Collider2D* c) { return placeOf(c) != kStays; }),
                     colliders_.end());

    // A contact ends with the first of its sides to leave; the other side is told, unless it
    // leaves too.
    std::vector<std::pair<size_t, Pair>> ended;
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [&](const Pair& p) {
                                       size_t first = std::min(placeOf(p.ca), placeOf(p.cb));
                                       if (first == kStays) return false;
                                       ended.emplace_back(first, p);
                                       return true;
                                   }),
                    contacts_.end());
    if (silent) return;
    std::stable_sort(ended.begin(), ended.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [first, p] : ended) {
        Collider2D& gone = *colliders[first];
        Collider2D& other = p.ca == &gone ? *p.cb : *p.ca;
        if (!other.object().destroyed()) tell(other, gone, ContactEvent::End);
    }
}

bool PhysicsWorld::touching(const Collider2D& a, const Collider2D& b) const {
    Pair key{std::min(a.serial_, b.serial_), std::max(a.serial_, b.serial_), nullptr, nullptr};
    return std::binary_search(contacts_.begin(), contacts_.end(), key);
}

void PhysicsWorld::tell(Collider2D& self, Collider2D& other, ContactEvent e) {
    SceneObject& o = self.object();
    if (!o.activeInHierarchy() || o.destroyed()) return;
    const auto& comps = o.components();
    for (size_t i = 0; i < comps.size(); ++i) {
        Behaviour* b = comps[i]->asBehaviour();
        if (!b || !b->receivesCalls()) continue;
        switch (e) {
        case ContactEvent::Begin:
            b->onTriggerEnter(other);
            break;
        case ContactEvent::Stay:
            b->onTriggerStay(other);
            break;
        case ContactEvent::End:
            b->onTriggerExit(other);
            break;
        }
    }
}

void PhysicsWorld::report(const Pair& p, ContactEvent e) {
    tell(*p.ca, *p.cb, e);
    tell(*p.cb, *p.ca, e);
}

void PhysicsWorld::step(float dt) {
    integrate(dt);
    gatherProxies();
    sortProxies();
    findPairs();
    diffContacts();
    reportContacts();
}

// Gravity on dynamic bodies, then velocity on dynamic and kinematic ones.
void PhysicsWorld::integrate(float dt) {
    for (Rigidbody2D* b : bodies_) {
        SceneObject& o = b->object();
        if (!b->simulated || !o.activeInHierarchy() || o.destroyed() ||
            b->bodyType == BodyType::Static)
            continue;
        if (b->bodyType == BodyType::Dynamic) b->velocity.y += gravity * b->gravityScale * dt;
        if (b->velocity.x != 0 || b->velocity.y != 0) {
            Vec3 pos = o.position();
            o.setPosition({pos.x + b->velocity.x * dt, pos.y + b->velocity.y * dt, pos.z});
        }
    }
}

// One proxy per collider in play, with its world shape and bounds; the rest sit idle.
void PhysicsWorld::gatherProxies() {
    proxies_.clear();
    idle_.clear();
    for (Collider2D* c : colliders_) {
        SceneObject& o = c->object();
        Rigidbody2D* body = nullptr;
        if (!c->enabled() || !o.activeInHierarchy() || o.destroyed() ||
            ((body = c->attachedBody()) && !body->simulated)) {
            idle_.push_back(c);
            continue;
        }
        Proxy p{c,
                c->worldHull(),
                {},
                body,
                !body || body->bodyType == BodyType::Static,
                c->isTrigger,
                o.layer(),
                false};
        p.box = p.hull.bounds();
        p.axisAligned = c->shape() == ColliderShape::Box &&
                        p.hull.points[0].y == p.hull.points[1].y &&
                        p.hull.points[0].x == p.hull.points[3].x;
        proxies_.push_back(p);
    }
}

// The colliders are kept in last step's sweep order, so the proxies arrive nearly sorted and
// an insertion sort is close to linear. A big reshuffle (the first step after a scene load)
// gives up and sorts in full.
void PhysicsWorld::sortProxies() {
    const size_t budget = 8 * proxies_.size() + 64;
    size_t moves = 0;
    for (size_t i = 1; i < proxies_.size() && moves <= budget; ++i) {
        Proxy p = proxies_[i];
        size_t j = i;
        for (; j > 0 && proxies_[j - 1].box.min.x > p.box.min.x; --j)
            proxies_[j] = proxies_[j - 1];
        proxies_[j] = p;
        moves += i - j;
    }
    if (moves > budget)
        std::sort(proxies_.begin(), proxies_.end(),
                  [](const Proxy& a, const Proxy& b) { return a.box.min.x < b.box.min.x; });
    size_t k = 0;
    for (const Proxy& p : proxies_)
        colliders_[k++] = p.collider;
    for (Collider2D* c : idle_)
        colliders_[k++] = c;
}

// Sweep and prune on x: this step's overlapping pairs that can report, sorted by serials.
void PhysicsWorld::findPairs() {
    scratch_.clear();
    for (size_t i = 0; i < proxies_.size(); ++i) {
        const Proxy& a = proxies_[i];
        for (size_t j = i + 1; j < proxies_.size() && proxies_[j].box.min.x <= a.box.max.x; ++j) {
            const Proxy& b = proxies_[j];
            if (!a.isTrigger && !b.isTrigger) continue;
            if (a.isStatic && b.isStatic) continue;
            if (a.body && a.body == b.body) continue;
            if (!layersInteract(a.layer, b.layer)) continue;
            if (!a.box.overlaps(b.box)) continue;
            // Two unturned boxes overlap exactly when their bounds do.
            if (!(a.axisAligned && b.axisAligned) && hullDistance(a.hull, b.hull) > 0) continue;
            if (a.collider->serial_ < b.collider->serial_)
                scratch_.push_back(
                    {a.collider->serial_, b.collider->serial_, a.collider, b.collider});
            else
                scratch_.push_back(
                    {b.collider->serial_, a.collider->serial_, b.collider, a.collider});
        }
    }
    std::sort(scratch_.begin(), scratch_.end());
}

// Last step's contacts against this step's: ends, begins, and stays (a contact stays every
// step it overlaps, its first included). This step's list becomes the contact list.
void PhysicsWorld::diffContacts() {
    ends_.clear();
    begins_.clear();
    stays_.clear();
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < scratch_.size()) {
        if (j == scratch_.size() || (i < contacts_.size() && contacts_[i] < scratch_[j])) {
            ends_.push_back(contacts_[i++]);
        } else if (i == contacts_.size() || scratch_[j] < contacts_[i]) {
            begins_.push_back(scratch_[j]);
            stays_.push_back(scratch_[j++]);
        } else {
            stays_.push_back(scratch_[j]);
            ++i;
            ++j;
        }
    }
    contacts_.swap(scratch_);
}

void PhysicsWorld::reportContacts() {
    for (const Pair& p : ends_)
        report(p, ContactEvent::End);
    for (const Pair& p : begins_)
        report(p, ContactEvent::Begin);
    for (const Pair& p : stays_)
        report(p, ContactEvent::Stay);
}

void PhysicsWorld::overlapPoint(Vec2 point, std::vector<Collider2D*>& out) const {
    for (Collider2D* c : colliders_) {
        SceneObject& o = c->object();
        if (!c->enabled() || !o.activeInHierarchy() || o.destroyed() || !c->overlapPoint(point))
            continue;
        Rigidbody2D* body = c->attachedBody();
        if (body && !body->simulated) continue;
        out.push_back(c);
    }
}

std::vector<Collider2D*> PhysicsWorld::pick(Vec2 point) const {
    std::vector<Collider2D*> hits;
    overlapPoint(point, hits);
    auto group = [](const Collider2D* c) {
        int l = c->object().layer();
        if (l == 8 || l == 12 || l == 17) return 0;
        if (l == 21) return 1;
        return 2;
    };
    // Drawn in front first, by the draw list's own keys; colliders of objects in the same
    // place (one object's, or those of parts that draw nothing under one group) in the
    // order they were made.
    std::vector<std::pair<Collider2D*, std::vector<SortKey>>> keyed;
    keyed.reserve(hits.size());
    for (Collider2D* c : hits)
        keyed.emplace_back(c, drawPathOf(c->object()));
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        int ga = group(a.first), gb = group(b.first);
        if (ga != gb) return ga < gb;
        if (drawnInFront(a.second, b.second)) return true;
        if (drawnInFront(b.second, a.second)) return false;
        return a.first->serial() < b.first->serial();
    });
    for (size_t k = 0; k < keyed.size(); ++k)
        hits[k] = keyed[k].first;
    return hits;
}

} // namespace paw
