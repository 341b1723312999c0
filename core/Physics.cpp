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

namespace {

// The first rigid body on the object itself (most objects have none, and say so).
Rigidbody2D* ownBody(const SceneObject& o) {
    if (!o.hasRigidbody()) return nullptr;
    for (const auto& c : o.components())
        if (Rigidbody2D* body = c->asRigidbody()) return body;
    return nullptr;
}

// Calls f for each collider on the object, reading its components only up to the last
// collider (none when it holds none).
template <class F> void forOwnColliders(const SceneObject& o, F&& f) {
    uint32_t left = o.collidersHere();
    for (auto it = o.components().begin(); left != 0 && it != o.components().end(); ++it)
        if (Collider2D* c = (*it)->asCollider()) {
            --left;
            f(*c);
        }
}

// The nearest rigid body at or above the object.
Rigidbody2D* nearestBody(const SceneObject* o) {
    for (; o; o = o->parent())
        if (Rigidbody2D* body = ownBody(*o)) return body;
    return nullptr;
}

} // namespace

Rigidbody2D* Collider2D::attachedBody() const {
    return nearestBody(&object());
}

Hull Collider2D::worldHull(const Pose& p) const {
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

namespace {

// Small enough that no distance or product of the shape tests overflows or is not a number.
bool tame(const Hull& h) {
    constexpr float kLimit = 1e15f;
    if (!(std::fabs(h.radius) <= kLimit)) return false;
    for (int i = 0; i < h.count; ++i)
        if (!(std::fabs(h.points[i].x) <= kLimit && std::fabs(h.points[i].y) <= kLimit))
            return false;
    return true;
}

} // namespace

// Whether hullDistance(a, b) <= 0, by the same arithmetic: every distance it takes the
// least of is taken once instead of two or four times, and the walk stops at the first
// that is close enough (the least can only be closer, and rounding keeps the order). Shapes
// whose arithmetic could overflow take the long way.
bool hullsTouch(const Hull& a, const Hull& b) {
    if (!tame(a) || !tame(b)) return hullDistance(a, b) <= 0.0f;
    auto close = [&](float core) { return std::max(0.0f, core - a.radius - b.radius) <= 0.0f; };
    if (insidePolygon(b.points[0], a) || insidePolygon(a.points[0], b)) return close(0);
    const int ea = a.count == 1 || a.count == 2 ? 1 : a.count;
    const int eb = b.count == 1 || b.count == 2 ? 1 : b.count;
    for (int i = 0; i < ea; ++i)
        for (int j = 0; j < eb; ++j)
            if (segmentsCross(a.points[i], a.points[(i + 1) % a.count], b.points[j],
                              b.points[(j + 1) % b.count]))
                return close(0);
    float core = INFINITY;
    // Each corner of one shape against each edge of the other.
    auto corners = [&](const Hull& from, const Hull& to, int edges) {
        for (int k = 0; k < from.count; ++k)
            for (int j = 0; j < edges; ++j) {
                core = std::min(core, pointSegmentDistance(from.points[k], to.points[j],
                                                           to.points[(j + 1) % to.count]));
                if (close(core)) return true;
            }
        return false;
    };
    return corners(b, a, ea) || corners(a, b, eb) || close(core);
}

bool hullsOverlap(const Hull& a, const Hull& b) {
    if (!a.bounds().overlaps(b.bounds())) return false;
    return hullDistance(a, b) <= 0.0f;
}

// A shape scaled to nothing (an object hidden at scale 0, and whatever hangs under it) has
// no area left and holds no point.
bool Collider2D::overlapPoint(Vec2 p) const {
    Hull h = worldHull();
    const Aabb b = h.bounds();
    if (b.min.x == b.max.x && b.min.y == b.max.y) return false;
    if (!b.contains(p)) return false;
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
    if (matrix_[a & 31][b & 31] == on) return;
    matrix_[a & 31][b & 31] = on;
    matrix_[b & 31][a & 31] = on;
    matrixChanged_ = true;
}

void Rigidbody2D::watchedFieldChanged(const void* field) {
    if (registered_) world().physics().bodyChanged(*this, field == &velocity);
}

void Collider2D::watchedFieldChanged(const void*) {
    if (proxy_ != UINT32_MAX) world().physics().colliderChanged(*this);
}

// A new body may take over colliders at and below its object.
void PhysicsWorld::addBody(Rigidbody2D& b) {
    plans_.clear();
    b.object().hasBody_ = true;
    bodies_.push_back(&b);
    b.serial_ = nextBodySerial_++;
    b.registered_ = true;
    wake(b);
    placeSubtree(b.object());
}

void PhysicsWorld::wake(Rigidbody2D& b) {
    if (!b.registered_ || b.awake_) return;
    b.awake_ = true;
    if (!awake_.empty() && awake_.back()->serial_ > b.serial_) awakeUnsorted_ = true;
    awake_.push_back(&b);
}

void PhysicsWorld::queueCheck(uint32_t slot) {
    if (queued_[slot]) return;
    queued_[slot] = 1;
    checkQueue_.push_back(slot);
}

void PhysicsWorld::colliderChanged(Collider2D& c) {
    if (c.proxy_ != UINT32_MAX) queueCheck(c.proxy_);
}

namespace {

// Calls f for each collider at and below the object, skipping the parts that hold none.
template <class F> void forSubtreeColliders(const SceneObject& o, F&& f) {
    forOwnColliders(o, f);
    for (const SceneObject* child : o.children())
        if (child->collidersInSubtree()) forSubtreeColliders(*child, f);
}

} // namespace

void PhysicsWorld::bodyChanged(Rigidbody2D& b, bool velocityOnly) {
    wake(b);
    if (velocityOnly) return;
    forSubtreeColliders(b.object(), [&](Collider2D& c) { colliderChanged(c); });
}

void PhysicsWorld::objectStateChanged(SceneObject& o) {
    if (!o.collidersHere_ && !o.hasBody_) return;
    for (const auto& comp : o.components()) {
        if (Collider2D* c = comp->asCollider())
            colliderChanged(*c);
        else if (Rigidbody2D* b = comp->asRigidbody())
            wake(*b);
    }
}

namespace {

// Empties a collider slot but keeps its lists' memory for the next collider in it, so a
// removal pass frees nothing of them and the next build asks the allocator for nothing.
// Resets a slot's record but keeps the memory of its list for the next collider there.
template <class P, class List> void emptyKeeping(P& p, List P::*list) {
    List kept = std::move(p.*list);
    kept.clear();
    p = P{};
    p.*list = std::move(kept);
}

} // namespace

void PhysicsWorld::addCollider(Collider2D& c) {
    plans_.clear();
    c.serial_ = nextSerial_++;
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        emptyKeeping(proxies_[slot], &Proxy::links);
        hot_[slot] = Hot{};
        hulls_[slot] = Hull{};
        emptyKeeping(ears_[slot], &Ear::listeners);
    } else {
        slot = static_cast<uint32_t>(proxies_.size());
        proxies_.emplace_back();
        hot_.emplace_back();
        hulls_.emplace_back();
        ears_.emplace_back();
        moved_.push_back(0);
        listens_.push_back(0);
        queued_.push_back(0);
        linkMark_.push_back(0);
    }
    moved_[slot] = 0;
    listens_[slot] = kStale;
    proxies_[slot].collider = &c;
    proxies_[slot].serial = c.serial_;
    SceneObject& o = c.object();
    ears_[slot].object = &o;
    ++o.collidersHere_;
    o.countCollidersBelow(1);
    c.proxy_ = slot;
    fresh_.push_back(slot); // placed at the next look, once its fields are set
    queueCheck(slot);
}

// A collider that did not hear stays may now: its contacts join the stay list before the
// next stays are told.
void PhysicsWorld::behaviourAdded(SceneObject& o) {
    forOwnColliders(o, [&](Collider2D& c) {
        if (c.proxy_ == UINT32_MAX) return;
        if (!hearsStays(c.proxy_)) staysPending_.push_back(c.proxy_);
        listens_[c.proxy_] = kStale;
    });
}

void PhysicsWorld::removeAll(const std::vector<Collider2D*>& colliders,
                             const std::vector<Rigidbody2D*>& bodies, bool silent) {
    if (!colliders.empty() || !bodies.empty()) plans_.clear();
    removeBodies(bodies);
    // Each leaving collider's slot, read once: the later steps go by slot.
    std::vector<uint32_t> slots(colliders.size());
    size_t registered = 0;
    for (size_t i = 0; i < colliders.size(); ++i)
        if ((slots[i] = colliders[i]->proxy_) != UINT32_MAX) ++registered;
    const size_t live = proxies_.size() - freeSlots_.size();
    if (registered != 0 && registered == live && releaseEverything(colliders)) return;

    // Each leaving collider's place in the given order, by slot.
    leaveOrder_.resize(proxies_.size(), kStays);
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i] != UINT32_MAX) leaveOrder_[slots[i]] = static_cast<uint32_t>(i);
    auto leaves = [&](const Link& l) { return leaveOrder_[l.slot] != kStays; };

    // A contact ends with the first of its sides to leave; the other side is told, unless it
    // leaves too. Staying partners forget the leaving side. When most leave (a scene unload)
    // the links are read from the side of those that stay, and the contacts left are counted
    // again from theirs (each is a touching link on both sides); otherwise from the leaving
    // side, the contacts among the leaving ones counted off once.
    const bool most = registered * 2 > live;
    std::vector<std::pair<uint32_t, Pair>> ended;
    if (most) {
        size_t touchingEnds = 0;
        for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
            if (leaveOrder_[slot] != kStays || !proxies_[slot].collider) continue;
            bool dropped = false;
            for (const Link& l : proxies_[slot].links) {
                const uint32_t order = leaveOrder_[l.slot];
                if (order == kStays) {
                    touchingEnds += l.touching;
                    continue;
                }
                dropped = true;
                if (l.touching && !silent) ended.emplace_back(order, pairOf(l.slot, slot));
            }
            if (dropped) std::erase_if(proxies_[slot].links, leaves);
        }
        contactTotal_ = touchingEnds / 2;
    } else {
        std::vector<uint32_t> partners;
        const uint32_t gen = ++linkGen_;
        for (const uint32_t slot : slots) {
            if (slot == UINT32_MAX) continue;
            const uint32_t order = leaveOrder_[slot];
            for (const Link& l : proxies_[slot].links) {
                const uint32_t other = leaveOrder_[l.slot];
                if (other != kStays) {
                    if (l.touching && order < other) --contactTotal_;
                    continue;
                }
                if (l.touching) {
                    --contactTotal_;
                    if (!silent) ended.emplace_back(order, pairOf(slot, l.slot));
                }
                if (linkMark_[l.slot] != gen) {
                    linkMark_[l.slot] = gen;
                    partners.push_back(l.slot);
                }
            }
        }
        for (uint32_t slot : partners)
            std::erase_if(proxies_[slot].links, leaves);
    }
    std::erase_if(stayList_, [&](const Pair& p) {
        return leaveOrder_[p.sa] != kStays || leaveOrder_[p.sb] != kStays;
    });

    // Their slots are freed; the queues forget them and the objects going with them. When
    // most colliders leave, the grid is made again from those that stay instead of taking
    // the leaving ones out cell by cell.
    if (most) {
        for (GridLevel& l : levels_)
            l = GridLevel{};
        oversize_.clear();
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        const uint32_t slot = slots[i];
        if (slot == UINT32_MAX) continue;
        if (!most) gridRemove(slot);
        emptyKeeping(proxies_[slot], &Proxy::links);
        hot_[slot] = Hot{};
        emptyKeeping(ears_[slot], &Ear::listeners);
        moved_[slot] = 0;
        queued_[slot] = 0;
        leaveOrder_[slot] = kStays;
        freeSlots_.push_back(slot);
        colliders[i]->proxy_ = UINT32_MAX;
    }
    if (most)
        for (uint32_t slot = 0; slot < proxies_.size(); ++slot)
            if (proxies_[slot].collider && proxies_[slot].level != -1) gridInsert(slot);
    auto freed = [&](uint32_t slot) { return proxies_[slot].collider == nullptr; };
    std::erase_if(fresh_, freed);
    std::erase_if(moveBuffer_, freed);
    std::erase_if(checkQueue_, freed);
    std::erase_if(staysPending_, freed);
    std::erase_if(movedObjects_, [](const SceneObject* o) { return o->destroyed(); });

    if (silent) return;
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    for (const auto& [first, p] : ended) {
        Collider2D& gone = *colliders[first];
        Collider2D& other = p.ca == &gone ? *p.cb : *p.ca;
        if (!other.object().destroyed()) tell(other, gone, ContactEvent::End);
    }
}

// Every body leaving (the world's end) empties the lists at once; otherwise they are swept.
void PhysicsWorld::removeBodies(const std::vector<Rigidbody2D*>& bodies) {
    size_t registered = 0;
    for (Rigidbody2D* b : bodies)
        if (std::exchange(b->registered_, false)) {
            b->awake_ = false;
            ++registered;
        }
    if (registered == bodies_.size()) {
        bodies_.clear();
        awake_.clear();
        return;
    }
    // Most leaving (a scene unload): each listed body says whether it is still registered.
    if (registered * 2 > bodies_.size()) {
        auto left = [](const Rigidbody2D* b) { return !b->registered_; };
        std::erase_if(bodies_, left);
        std::erase_if(awake_, left);
        return;
    }
    // A few: looked up among the leaving ones, so the staying bodies are not read.
    std::vector<Rigidbody2D*> gone(bodies);
    std::sort(gone.begin(), gone.end(), std::less<>());
    auto leaves = [&](Rigidbody2D* b) {
        return std::binary_search(gone.begin(), gone.end(), b, std::less<>());
    };
    std::erase_if(bodies_, leaves);
    std::erase_if(awake_, leaves);
}

// When every registered collider leaves (the world's end, or an unload that keeps nothing;
// removeAll has counted them), no contact has a side left to be told and no partner list
// outlives the pass: the slots, the grid, the contacts and the queues are let go of whole,
// without a look at any link.
bool PhysicsWorld::releaseEverything(const std::vector<Collider2D*>& colliders) {
    for (Collider2D* c : colliders)
        c->proxy_ = UINT32_MAX;
    for (auto* v : {&moved_, &listens_, &queued_})
        v->clear();
    for (auto* v : {&leaveOrder_, &freeSlots_, &fresh_, &moveBuffer_, &checkQueue_, &staysPending_,
                    &oversize_, &linkMark_})
        v->clear();
    for (GridLevel& l : levels_)
        l = GridLevel{};
    proxies_.clear();
    hot_.clear();
    hulls_.clear();
    ears_.clear();
    stayList_.clear();
    contactTotal_ = 0;
    std::erase_if(movedObjects_, [](const SceneObject* o) { return o->destroyed(); });
    return true;
}

std::vector<Collider2D*> PhysicsWorld::colliders() const {
    std::vector<Collider2D*> out;
    for (const Proxy& p : proxies_)
        if (p.collider) out.push_back(p.collider);
    return out;
}

void PhysicsWorld::forEachHeld(const std::function<void(const void*, const char*)>& f) const {
    for (uint32_t slot = 0; slot < proxies_.size(); ++slot) {
        if (!proxies_[slot].collider) continue; // a free slot
        f(ears_[slot].object, "the objects of the colliders");
        for (const Listener& l : ears_[slot].listeners)
            f(l.behaviour, "the contact listeners");
    }
    for (const Pair& p : stayList_) {
        f(p.ca, "the contacts that hear stays");
        f(p.cb, "the contacts that hear stays");
    }
    for (const Rigidbody2D* b : awake_)
        f(b, "the awake bodies");
    for (const auto& [top, plan] : plans_) {
        for (const PlanPart& part : plan.parts) {
            f(part.object, "the parts of moved subtrees");
            if (part.body) f(part.body, "the bodies of moved subtrees");
        }
        for (const PlanCollider& c : plan.colliders)
            f(c.collider, "the colliders of moved subtrees");
    }
}

bool PhysicsWorld::touching(const Collider2D& a, const Collider2D& b) const {
    if (a.proxy_ == UINT32_MAX || b.proxy_ == UINT32_MAX) return false;
    for (const Link& l : proxies_[a.proxy_].links)
        if (l.slot == b.proxy_) return l.touching;
    return false;
}

// ---- Contact calls ----------------------------------------------------------------------

// The behaviours on the collider's object that override a contact call, in their order.
void PhysicsWorld::listListeners(uint32_t slot) {
    Ear& ear = ears_[slot];
    ear.listeners.clear();
    uint8_t calls = 0;
    for (const auto& comp : ear.object->components())
        if (Behaviour* b = comp->asBehaviour();
            b && (b->overriddenCalls() & Behaviour::kContacts)) {
            ear.listeners.push_back({b, b->overriddenCalls()});
            calls |= b->overriddenCalls() & Behaviour::kContacts;
        }
    listens_[slot] = calls;
}

namespace {

uint8_t callOf(int e) {
    return e == 0   ? Behaviour::kTriggerEnter
           : e == 1 ? Behaviour::kTriggerStay
                    : Behaviour::kTriggerExit;
}

} // namespace

void PhysicsWorld::tell(Collider2D& self, Collider2D& other, ContactEvent e) {
    if (self.proxy_ != UINT32_MAX) tell(self.proxy_, other, e);
}

void PhysicsWorld::tell(uint32_t slot, Collider2D& other, ContactEvent e) {
    const uint8_t call = callOf(static_cast<int>(e));
    // Most sides listen for nothing (a floor) or not for this call (stays): one byte says so.
    if (listens_[slot] != kStale && !(listens_[slot] & call)) return;
    SceneObject& o = *ears_[slot].object;
    if (!o.activeInHierarchy() || o.destroyed()) return;
    if (listens_[slot] == kStale) listListeners(slot);
    // By index: a call may add colliders (the slot array may grow) or behaviours (listed
    // again at the next report).
    for (size_t i = 0; i < ears_[slot].listeners.size(); ++i) {
        Listener l = ears_[slot].listeners[i];
        if (!(l.calls & call) || !l.behaviour->receivesCalls()) continue;
        switch (e) {
        case ContactEvent::Begin:
            l.behaviour->onTriggerEnter(other);
            break;
        case ContactEvent::Stay:
            l.behaviour->onTriggerStay(other);
            break;
        case ContactEvent::End:
            l.behaviour->onTriggerExit(other);
            break;
        }
    }
}

void PhysicsWorld::report(const Pair& p, ContactEvent e) {
    tell(p.sa, *p.cb, e);
    tell(p.sb, *p.ca, e);
}

// ---- Step -------------------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
    integrate(dt);
    placeMoved();
    checkStates();
    testMoved();
    clearMoveBuffer();
    updateStayList();
    reportContacts();
}

// Gravity on dynamic bodies, then velocity on dynamic and kinematic ones, in the order the
// bodies came. Only awake bodies are looked at; one that cannot move (static, kinematic at
// rest, not simulated, inactive, destroyed) goes to sleep until something wakes it.
void PhysicsWorld::integrate(float dt) {
    if (awakeUnsorted_) {
        std::sort(awake_.begin(), awake_.end(), [](const Rigidbody2D* a, const Rigidbody2D* b) {
            return a->serial_ < b->serial_;
        });
        awakeUnsorted_ = false;
    }
    size_t keep = 0;
    for (size_t i = 0; i < awake_.size(); ++i) {
        Rigidbody2D* b = awake_[i];
        SceneObject& o = b->object();
        const BodyType type = b->bodyType;
        Vec2 v = b->velocity;
        if (!b->simulated || !o.activeInHierarchy() || o.destroyed() || type == BodyType::Static ||
            (type == BodyType::Kinematic && v.x == 0 && v.y == 0)) {
            b->awake_ = false;
            continue;
        }
        awake_[keep++] = b;
        if (type == BodyType::Dynamic) {
            v.y += gravity * b->gravityScale * dt;
            b->velocity.setQuietly(v);
        }
        if (v.x != 0 || v.y != 0) {
            Vec3 pos = o.position();
            o.setPosition({pos.x + v.x * dt, pos.y + v.y * dt, pos.z});
        }
    }
    awake_.resize(keep);
}

void PhysicsWorld::markMoved(uint32_t slot) {
    if (moved_[slot]) return;
    moved_[slot] = 1;
    moveBuffer_.push_back(slot);
}

namespace {

bool sameHull(const Hull& a, const Hull& b) {
    if (a.count != b.count || a.radius != b.radius) return false;
    for (int i = 0; i < a.count; ++i)
        if (!(a.points[i] == b.points[i])) return false;
    return true;
}

} // namespace

// Places one collider from its fields and pose of the moment: shape, bounds, body, grid
// cells. A change of shape or body puts it in the move buffer.
void PhysicsWorld::placeCollider(uint32_t slot) {
    const Collider2D& c = *proxies_[slot].collider;
    placeCollider(slot, c.worldHull(), c.attachedBody());
}

// The same, with the world shape and body already found.
void PhysicsWorld::placeCollider(uint32_t slot, const Hull& hull, Rigidbody2D* body) {
    Proxy& p = proxies_[slot];
    Hot& h = hot_[slot];
    const Collider2D& c = *p.collider;
    p.offset = c.offset;
    p.size = c.size;
    p.radius = c.radius;
    const bool fresh = p.level < 0;
    if (!fresh && sameHull(hull, hulls_[slot]) && body == h.body) return;
    const bool newBody = body != h.body;
    if (newBody) queueCheck(slot); // in play and static follow the body
    hulls_[slot] = hull;
    h.box = hull.bounds();
    h.body = body;
    h.axisAligned = c.shape() == ColliderShape::Box && hull.points[0].y == hull.points[1].y &&
                    hull.points[0].x == hull.points[3].x;
    markMoved(slot);
    if (!fresh && h.fat.contains(h.box)) {
        if (newBody) linkPartners(slot); // parts of one body are not linked
        return;
    }
    // Out of its fat box: a new one, and the partners it meets.
    h.fat = {h.box.min - Vec2{kFatMargin, kFatMargin}, h.box.max + Vec2{kFatMargin, kFatMargin}};
    if (fresh)
        gridInsert(slot);
    else
        gridUpdate(slot);
    linkPartners(slot);
}

// Links the collider both ways with every collider in the grid whose fat box meets its own,
// but for the colliders of its own body (which never report; a collider whose body changes
// is linked again). Links whose fat boxes no longer meet are dropped when the pair is next tested
// (the collider is in the move buffer), so that a contact between them ends first.
void PhysicsWorld::linkPartners(uint32_t slot) {
    const uint32_t gen = ++linkGen_;
    for (const Link& l : proxies_[slot].links)
        linkMark_[l.slot] = gen;
    linkMark_[slot] = gen;
    const Aabb fat = hot_[slot].fat;
    const Rigidbody2D* body = hot_[slot].body;
    gridQuery(fat, [&](uint32_t other) {
        const Hot& o = hot_[other];
        if (linkMark_[other] == gen || !fat.overlaps(o.fat) || (body && o.body == body)) return;
        proxies_[slot].links.push_back({other, false});
        proxies_[other].links.push_back({slot, false});
    });
}

PhysicsWorld::Link* PhysicsWorld::linkTo(uint32_t slot, uint32_t other) {
    for (Link& l : proxies_[slot].links)
        if (l.slot == other) return &l;
    return nullptr;
}

void PhysicsWorld::unlink(uint32_t slot, uint32_t other) {
    std::vector<Link>& links = proxies_[slot].links;
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].slot == other) {
            links[i] = links.back();
            links.pop_back();
            return;
        }
}

void PhysicsWorld::placeSubtree(SceneObject& o) {
    if (o.collidersBelow_) placePlan(planOf(o));
}

// The list of what placing the subtree reads, made on its first move since the tree last
// changed.
const PhysicsWorld::Plan& PhysicsWorld::planOf(SceneObject& o) {
    auto [it, made] = plans_.try_emplace(&o);
    if (made) listPlan(it->second, o, 0, nearestBody(o.parent()));
    return it->second;
}

// Goes down the subtree past the parts that hold no collider (a sprite, a particle effect)
// without reading them further, and lists each part that holds one or has one below it.
void PhysicsWorld::listPlan(Plan& plan, SceneObject& o, uint32_t up, Rigidbody2D* above) {
    Rigidbody2D* own = ownBody(o);
    const auto index = static_cast<uint32_t>(plan.parts.size());
    const auto first = static_cast<uint32_t>(plan.colliders.size());
    plan.parts.push_back({&o, up, own ? own : above, first, 0});
    forOwnColliders(o, [&](Collider2D& c) {
        if (c.proxy_ != UINT32_MAX) plan.colliders.push_back({&c, c.proxy_});
    });
    plan.parts[index].count = static_cast<uint32_t>(plan.colliders.size()) - first;
    Rigidbody2D* body = plan.parts[index].body;
    for (SceneObject* child : o.children())
        if (child->collidersBelow_) listPlan(plan, *child, index, body);
}

// At many houses the parts of a moved doll are no longer in the cache: everything placing
// it reads is asked for at once, instead of one miss after another. Asking changes nothing
// but when memory is read.
void PhysicsWorld::prefetchPlan(const Plan& plan) const {
    for (const PlanPart& part : plan.parts)
        __builtin_prefetch(part.object);
    for (const PlanCollider& c : plan.colliders) {
        __builtin_prefetch(c.collider);
        __builtin_prefetch(reinterpret_cast<const char*>(c.collider) + 64);
        __builtin_prefetch(&proxies_[c.slot]);
        __builtin_prefetch(&hot_[c.slot]);
        __builtin_prefetch(&hulls_[c.slot]);
    }
}

// Each part's world pose from the one above it (the same arithmetic as worldPose), each
// collider placed with it and its body. Placing moves no object and changes no body or
// tree, so the list stays true while it is read.
void PhysicsWorld::placePlan(const Plan& plan) {
    planPoses_.resize(plan.parts.size());
    for (size_t i = 0; i < plan.parts.size(); ++i) {
        const PlanPart& part = plan.parts[i];
        planPoses_[i] =
            i == 0 ? part.object->worldPose() : part.object->worldPoseUnder(planPoses_[part.up]);
        for (uint32_t k = part.first; k < part.first + part.count; ++k) {
            const PlanCollider& c = plan.colliders[k];
            placeCollider(c.slot, c.collider->worldHull(planPoses_[i]), part.body);
        }
    }
}

// New colliders, and the colliders of every object moved since the last look (its subtree
// moves with it).
void PhysicsWorld::placeMoved() {
    for (uint32_t slot : fresh_)
        if (proxies_[slot].collider) placeCollider(slot);
    fresh_.clear();
    // Placing never moves an object or changes the tree, so the list only empties here and
    // the plans found first stay good.
    placing_.swap(movedObjects_);
    placingPlans_.clear();
    for (SceneObject* o : placing_) {
        o->poseDirty_ = false;
        if (o->collidersBelow_) placingPlans_.push_back(&planOf(*o));
    }
    // The next subtree's memory is on its way while this one is placed.
    constexpr size_t kAhead = 2;
    for (size_t i = 0; i < std::min(kAhead, placingPlans_.size()); ++i)
        prefetchPlan(*placingPlans_[i]);
    for (size_t i = 0; i < placingPlans_.size(); ++i) {
        if (i + kAhead < placingPlans_.size()) prefetchPlan(*placingPlans_[i + kAhead]);
        placePlan(*placingPlans_[i]);
    }
    placing_.clear();
    placingPlans_.clear();
}

// This step's state of one collider; true when its pairs may have changed.
bool PhysicsWorld::takeState(uint32_t slot) {
    Hot& p = hot_[slot];
    const Collider2D& c = *proxies_[slot].collider;
    const SceneObject& o = c.object();
    const bool inPlay =
        c.enabled() && o.activeInHierarchy() && !o.destroyed() && !(p.body && !p.body->simulated);
    const bool isStatic = !p.body || p.body->bodyType == BodyType::Static;
    if (inPlay == p.inPlay && c.isTrigger == p.isTrigger && o.layer() == p.layer &&
        isStatic == p.isStatic)
        return false;
    p.inPlay = inPlay;
    p.isTrigger = c.isTrigger;
    p.layer = o.layer();
    p.isStatic = isStatic;
    return true;
}

// The colliders whose fields or state were written since the last step (and all of them
// when the layer matrix changed): what changed joins the move buffer.
void PhysicsWorld::checkStates() {
    if (matrixChanged_)
        for (uint32_t slot = 0; slot < proxies_.size(); ++slot)
            if (proxies_[slot].collider) queueCheck(slot);
    // By index: placing a collider whose body changed queues it again.
    for (size_t i = 0; i < checkQueue_.size(); ++i) {
        const uint32_t slot = checkQueue_[i];
        queued_[slot] = 0;
        Proxy& p = proxies_[slot];
        if (!p.collider) continue;
        const Collider2D& c = *p.collider;
        if (!(c.offset == p.offset) || !(c.size == p.size) || c.radius != p.radius)
            placeCollider(slot);
        if (takeState(slot) || matrixChanged_) markMoved(slot);
    }
    checkQueue_.clear();
    matrixChanged_ = false;
}

bool PhysicsWorld::pairCanReport(uint32_t sa, uint32_t sb) const {
    const Hot &a = hot_[sa], &b = hot_[sb];
    if (!a.isTrigger && !b.isTrigger) return false;
    if (a.isStatic && b.isStatic) return false;
    if (a.body && a.body == b.body) return false;
    if (!layersInteract(a.layer, b.layer)) return false;
    if (!a.box.overlaps(b.box)) return false;
    // Two unturned boxes overlap exactly when their bounds do.
    return (a.axisAligned && b.axisAligned) || hullsTouch(hulls_[sa], hulls_[sb]);
}

PhysicsWorld::Pair PhysicsWorld::pairOf(uint32_t sa, uint32_t sb) const {
    const Proxy &a = proxies_[sa], &b = proxies_[sb];
    if (a.serial < b.serial) return {a.serial, b.serial, a.collider, b.collider, sa, sb};
    return {b.serial, a.serial, b.collider, a.collider, sb, sa};
}

// Every pair of a moved collider is tested again: what began and what ended, each sorted by
// serials. A pair of two moved colliders is tested from the lower slot.
void PhysicsWorld::testMoved() {
    ends_.clear();
    begins_.clear();
    for (uint32_t slot : moveBuffer_)
        testLinks(slot);
    std::sort(ends_.begin(), ends_.end());
    std::sort(begins_.begin(), begins_.end());
}

void PhysicsWorld::testLinks(uint32_t slot) {
    for (size_t i = 0; i < proxies_[slot].links.size();) {
        Proxy& a = proxies_[slot];
        if (i + 4 < a.links.size()) __builtin_prefetch(&hot_[a.links[i + 4].slot]);
        Link& l = a.links[i];
        const uint32_t other = l.slot;
        if (other < slot && moved_[other]) {
            ++i;
            continue;
        }
        const Hot &ha = hot_[slot], &hb = hot_[other];
        const bool near = ha.fat.overlaps(hb.fat);
        const bool now = near && ha.inPlay && hb.inPlay && pairCanReport(slot, other);
        if (now != l.touching) {
            l.touching = now;
            (now ? begins_ : ends_).push_back(pairOf(slot, other));
            if (now)
                ++contactTotal_;
            else
                --contactTotal_;
            if (Link* mirror = near ? linkTo(other, slot) : nullptr) mirror->touching = now;
        }
        if (near) {
            ++i;
            continue;
        }
        unlink(other, slot);
        a.links[i] = a.links.back();
        a.links.pop_back();
    }
}

bool PhysicsWorld::hearsStays(uint32_t slot) const {
    return listens_[slot] == kStale || (listens_[slot] & Behaviour::kTriggerStay);
}

// This step's ends leave the stay list; its begins join it where a side may hear stays.
void PhysicsWorld::updateStayList() {
    if (!ends_.empty())
        std::erase_if(stayList_, [&, k = size_t{0}](const Pair& p) mutable {
            while (k < ends_.size() && ends_[k] < p)
                ++k;
            return k < ends_.size() && ends_[k] == p;
        });
    scratch_.clear();
    for (const Pair& p : begins_)
        if (hearsStays(p.sa) || hearsStays(p.sb)) scratch_.push_back(p);
    if (scratch_.empty()) return;
    const size_t mid = stayList_.size();
    stayList_.insert(stayList_.end(), scratch_.begin(), scratch_.end());
    std::inplace_merge(stayList_.begin(), stayList_.begin() + static_cast<std::ptrdiff_t>(mid),
                       stayList_.end());
}

// The contacts of colliders that began to listen join the stay list (once).
void PhysicsWorld::mergePendingStays() {
    scratch_.clear();
    for (uint32_t slot : staysPending_)
        if (proxies_[slot].collider)
            for (const Link& l : proxies_[slot].links)
                if (l.touching) scratch_.push_back(pairOf(slot, l.slot));
    staysPending_.clear();
    if (scratch_.empty()) return;
    std::sort(scratch_.begin(), scratch_.end());
    std::vector<Pair> merged;
    merged.reserve(stayList_.size() + scratch_.size());
    std::set_union(stayList_.begin(), stayList_.end(), scratch_.begin(), scratch_.end(),
                   std::back_inserter(merged));
    stayList_.swap(merged);
}

void PhysicsWorld::clearMoveBuffer() {
    for (uint32_t slot : moveBuffer_)
        moved_[slot] = 0;
    moveBuffer_.clear();
}

// Stays are told to objects all over memory, and at many houses these are no longer in the
// cache when their turn comes. A few contacts ahead, what telling one will read is asked for
// in three rounds: first the records by slot and the two colliders (whose objects a listener
// reads), then, from the records that have arrived, the two objects (flags, tag) and the
// listener lists, then the first listener of each side. Asking changes nothing but when memory is
// read.
void PhysicsWorld::prefetchStay(size_t i) const {
    constexpr size_t kFar = 8, kNear = 4, kNext = 2;
    if (i + kFar < stayList_.size()) {
        const Pair& p = stayList_[i + kFar];
        __builtin_prefetch(&ears_[p.sa]);
        __builtin_prefetch(&ears_[p.sb]);
        __builtin_prefetch(p.ca);
        __builtin_prefetch(p.cb);
    }
    if (i + kNear < stayList_.size()) {
        const Pair& p = stayList_[i + kNear];
        for (uint32_t slot : {p.sa, p.sb}) {
            const Ear& ear = ears_[slot];
            if (!ear.object) continue;
            __builtin_prefetch(ear.object);
            __builtin_prefetch(&ear.object->tag());
            __builtin_prefetch(ear.listeners.data());
        }
    }
    if (i + kNext < stayList_.size()) {
        const Pair& p = stayList_[i + kNext];
        for (uint32_t slot : {p.sa, p.sb})
            if (!ears_[slot].listeners.empty())
                __builtin_prefetch(ears_[slot].listeners.front().behaviour);
    }
}

void PhysicsWorld::reportContacts() {
    for (const Pair& p : ends_)
        report(p, ContactEvent::End);
    for (const Pair& p : begins_)
        report(p, ContactEvent::Begin);
    mergePendingStays();
    // By index: a call that makes a collider listen merges its contacts in (those after this
    // one are told in this pass), and a removal pass run from one would change the list.
    for (size_t i = 0; i < stayList_.size(); ++i) {
        prefetchStay(i);
        const Pair p = stayList_[i];
        report(p, ContactEvent::Stay);
        if (staysPending_.empty()) continue;
        mergePendingStays();
        i = static_cast<size_t>(std::lower_bound(stayList_.begin(), stayList_.end(), p) -
                                stayList_.begin());
        if (i == stayList_.size() || !(stayList_[i] == p)) --i; // told: go on after it
    }
    // Sides listed since and found deaf to stays leave the list.
    std::erase_if(stayList_, [&](const Pair& p) { return !hearsStays(p.sa) && !hearsStays(p.sb); });
}

// ---- Grid -------------------------------------------------------------------------------

namespace {

constexpr float kBaseCell = 1.0f;

float cellSize(int level) {
    return kBaseCell * static_cast<float>(1 << (2 * level));
}

// A cell coordinate, clamped (NaN included) so that far-off or broken bounds stay in range.
int32_t cellOf(float v, float size) {
    float c = std::floor(v / size);
    constexpr float kLimit = 1 << 30;
    if (!(c > -kLimit)) return -(1 << 30);
    if (!(c < kLimit)) return 1 << 30;
    return static_cast<int32_t>(c);
}

uint64_t cellKey(int32_t x, int32_t y) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
}

} // namespace

void PhysicsWorld::gridInsert(uint32_t slot) {
    Proxy& p = proxies_[slot];
    const Aabb& fat = hot_[slot].fat;
    const float extent = std::max(fat.max.x - fat.min.x, fat.max.y - fat.min.y);
    int level = 0;
    while (level < kLevels && !(extent <= cellSize(level)))
        ++level;
    if (level == kLevels) {
        p.level = kOversize;
        oversize_.push_back(slot);
        return;
    }
    const float size = cellSize(level);
    p.level = static_cast<int8_t>(level);
    p.x0 = cellOf(fat.min.x, size);
    p.y0 = cellOf(fat.min.y, size);
    p.x1 = cellOf(fat.max.x, size);
    p.y1 = cellOf(fat.max.y, size);
    GridLevel& l = levels_[level];
    ++l.count;
    for (int32_t x = p.x0; x <= p.x1; ++x)
        for (int32_t y = p.y0; y <= p.y1; ++y)
            l.cells.at(cellKey(x, y)).push_back(slot);
}

void PhysicsWorld::gridRemove(uint32_t slot) {
    Proxy& p = proxies_[slot];
    auto take = [slot](std::vector<uint32_t>& v) {
        auto it = std::find(v.begin(), v.end(), slot);
        if (it == v.end()) return;
        *it = v.back();
        v.pop_back();
    };
    if (p.level == kOversize) {
        take(oversize_);
    } else if (p.level >= 0) {
        GridLevel& l = levels_[p.level];
        --l.count;
        for (int32_t x = p.x0; x <= p.x1; ++x)
            for (int32_t y = p.y0; y <= p.y1; ++y) {
                const uint64_t key = cellKey(x, y);
                std::vector<uint32_t>* slots = l.cells.find(key);
                if (!slots) continue;
                take(*slots);
                if (slots->empty()) l.cells.erase(key);
            }
    }
    p.level = -1;
}

// Moves a collider to the cells of its new fat box (nothing to do while they stay the same).
void PhysicsWorld::gridUpdate(uint32_t slot) {
    const Proxy& p = proxies_[slot];
    if (p.level >= 0 && p.level != kOversize) {
        const Aabb& fat = hot_[slot].fat;
        const float extent = std::max(fat.max.x - fat.min.x, fat.max.y - fat.min.y);
        const float size = cellSize(p.level);
        const bool levelHolds = extent <= size && (p.level == 0 || extent > cellSize(p.level - 1));
        if (levelHolds && cellOf(fat.min.x, size) == p.x0 && cellOf(fat.min.y, size) == p.y0 &&
            cellOf(fat.max.x, size) == p.x1 && cellOf(fat.max.y, size) == p.y1)
            return;
    }
    gridRemove(slot);
    gridInsert(slot);
}

// Calls visit once for every collider whose cells meet the box's (a superset of those whose
// bounds overlap it).
template <class F> void PhysicsWorld::gridQuery(const Aabb& box, F&& visit) {
    const uint64_t mark = ++queryMark_;
    auto once = [&](uint32_t slot) {
        if (hot_[slot].queryMark == mark) return;
        hot_[slot].queryMark = mark;
        visit(slot);
    };
    for (int level = 0; level < kLevels; ++level) {
        GridLevel& l = levels_[level];
        if (l.count == 0) continue;
        const float size = cellSize(level);
        const int32_t x0 = cellOf(box.min.x, size), x1 = cellOf(box.max.x, size);
        const int32_t y0 = cellOf(box.min.y, size), y1 = cellOf(box.max.y, size);
        const int64_t span = (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1);
        if (span > static_cast<int64_t>(l.cells.size())) {
            l.cells.forEach([&](uint64_t key, const std::vector<uint32_t>& slots) {
                const auto x = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
                const auto y = static_cast<int32_t>(static_cast<uint32_t>(key));
                if (x < x0 || x > x1 || y < y0 || y > y1) return;
                for (uint32_t slot : slots)
                    once(slot);
            });
            continue;
        }
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                const std::vector<uint32_t>* slots = l.cells.find(cellKey(x, y));
                if (!slots) continue;
                for (uint32_t slot : *slots)
                    once(slot);
            }
    }
    for (uint32_t slot : oversize_)
        once(slot);
}

// ---- Pick -------------------------------------------------------------------------------

void PhysicsWorld::overlapPoint(Vec2 point, std::vector<Collider2D*>& out) {
    placeMoved();
    gridQuery({point, point}, [&](uint32_t slot) {
        Collider2D* c = proxies_[slot].collider;
        SceneObject& o = c->object();
        if (!c->enabled() || !o.activeInHierarchy() || o.destroyed() || !c->overlapPoint(point))
            return;
        Rigidbody2D* body = hot_[slot].body;
        if (body && !body->simulated) return;
        out.push_back(c);
    });
}

std::vector<Collider2D*> PhysicsWorld::pick(Vec2 point) {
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
