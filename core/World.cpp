#include "World.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <new>
#include <typeinfo>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A freed object's place stays unreadable until it is taken again, so a stale pointer to
// it is still caught.
#define PAW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PAW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PAW_POISON(p, n) ((void)(p), (void)(n))
#define PAW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace paw {

// ---- Log and random --------------------------------------------------------------------

void Log::write(std::string line) {
    if (echo) std::cerr << line << '\n';
    lines_.push_back(std::move(line));
}

void Log::writeOnce(const std::string& key, std::string line) {
    if (once_.insert(key).second) write(std::move(line));
}

bool Log::contains(const std::string& text) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

Random::Random() {
    engine_.seed(
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(engine_);
}

float Random::range(float min, float max) {
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(engine_);
}

// ---- Handles -----------------------------------------------------------------------------

bool isObjectAlive(const World* world, ObjectId id) {
    return world && world->isAlive(id);
}

bool World::isAlive(ObjectId id) const {
    return id.slot < slots_.size() && slots_[id.slot].object &&
           slots_[id.slot].generation == id.generation;
}

// ---- Objects ----------------------------------------------------------------------------

World::World() : physics_(*this), ui_(*this), pointers_(*this), types_(&TypeRegistry::global()) {
    setAnalytics(std::make_unique<MemoryAnalytics>());
    setAds(std::make_unique<PlaceholderAdvertising>());
    setPreferences(std::make_unique<MemoryPreferences>());
}

void World::setAnalytics(std::unique_ptr<Analytics> s) {
    s->world_ = this;
    analytics_ = std::move(s);
}
void World::setAds(std::unique_ptr<Advertising> s) {
    s->world_ = this;
    ads_ = std::move(s);
}
void World::setPreferences(std::unique_ptr<Preferences> s) {
    s->world_ = this;
    preferences_ = std::move(s);
}

World::~World() {
    // Tear down like the end of a run: disable and destroy everything so that static
    // events and singletons let go of this world's behaviours. Destruction asked for and not
    // yet done goes first, then every top-level object, all in one pass.
    for (auto& r : sequences_)
        r.cancelled = true;
    std::vector<SceneObject*> batch;
    for (ObjectId id : std::exchange(destroyQueue_, {}))
        if (SceneObject* o = objectAt(id)) batch.push_back(o);
    for (SceneObject* o : order_)
        if (!o->parent_ && !o->destroyPending_) batch.push_back(o);
    removeObjects(batch, false);
    // Leaving behaviours may still ask for a load; a world that is going builds nothing new,
    // or what it built would never be disabled or destroyed.
    flushDestroyed();
    pendingLoad_.reset();
    for (auto& r : sequences_)
        if (r.handle) r.handle.destroy();
    sequences_.clear();
    for (Slot& s : slots_)
        if (s.object) std::exchange(s.object, nullptr)->~SceneObject();
}

void* World::ObjectStore::take() {
    if (free_.empty()) {
        blocks_.push_back(std::make_unique<Place[]>(kPerBlock));
        Place* block = blocks_.back().get();
        for (size_t i = kPerBlock; i-- > 0;)
            give(&block[i]);
    }
    void* place = free_.back();
    free_.pop_back();
    PAW_UNPOISON(place, sizeof(Place));
    return place;
}

void World::ObjectStore::give(void* place) {
    PAW_POISON(place, sizeof(Place));
    free_.push_back(place);
}

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.object = new (objectStore_.take()) SceneObject(*this, std::move(name));
    SceneObject& o = *s.object;
    o.id_ = {slot, s.generation};
    o.serial_ = nextSerial_++;
    order_.push_back(&o);
    ++liveCount_;
    layoutChanged();
    if (parent) {
        o.setParent(parent, false);
        // A child added to a live object joins the lifecycle at once.
        if (parent->lifecycleStarted_) {
            o.lifecycleStarted_ = true;
            o.activeInHierarchy_ = o.activeSelf_ && parent->activeInHierarchy_;
        }
    }
    return o;
}

void World::collectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (SceneObject* c : o.children_)
        collectSubtree(*c, out);
}

void World::activate(SceneObject& root) {
    std::vector<SceneObject*> tree;
    collectSubtree(root, tree);
    for (SceneObject* o : tree)
        o->lifecycleStarted_ = true;
    root.updateActiveInHierarchy(root.parent_ ? root.parent_->activeInHierarchy_ : true);
    for (SceneObject* o : tree) {
        if (!o->activeInHierarchy_ || o->destroyPending_) continue;
        runCreation(*o);
    }
}

// Creation of one object: awake for each behaviour not yet created, then onEnable for each
// enabled one. All are created before any is enabled, so an object destroyed during its own
// creation has nothing enabled to undo.
void World::runCreation(SceneObject& o) {
    std::vector<Behaviour*> createdNow;
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Behaviour* b = o.components_[i]->asBehaviour();
        if (!b || b->noMoreCalls_ || b->awoken_) continue;
        b->awoken_ = true;
        createdNow.push_back(b);
        b->awake();
        if (o.destroyPending_) return silenceDestroyedInCreation(o, createdNow);
        if (!o.activeInHierarchy_) return; // the rest are created when it comes back
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Behaviour* b = o.components_[i]->asBehaviour();
        if (!b || b->noMoreCalls_ || !b->awoken_ || !b->enabled() || b->enableCalled_) continue;
        b->enableCalled_ = true;
        b->onEnable();
        if (o.destroyPending_ || !o.activeInHierarchy_) return;
    }
}

// The behaviours created in this pass, and every behaviour of the subtree not yet created,
// get no further call. Behaviours enabled in earlier passes (one added to a live object
// destroyed it) are torn down as usual when the object goes.
void World::silenceDestroyedInCreation(SceneObject& o, const std::vector<Behaviour*>& createdNow) {
    for (Behaviour* b : createdNow)
        silence(*b);
    std::vector<SceneObject*> tree;
    collectSubtree(o, tree);
    for (SceneObject* t : tree)
        for (auto& c : t->components_)
            if (Behaviour* b = c->asBehaviour(); b && !b->awoken_) silence(*b);
}

// No further call reaches the behaviour, not even a scene-loaded listener it left behind.
void World::silence(Behaviour& b) {
    b.noMoreCalls_ = true;
    offSceneLoaded(dynamic_cast<const void*>(&b));
}

void World::subtreeActivated(SceneObject& o) {
    o.updateActiveInHierarchy(o.parent_ ? o.parent_->activeInHierarchy_ : true);
    std::vector<SceneObject*> tree;
    collectSubtree(o, tree);
    for (SceneObject* t : tree) {
        if (!t->activeInHierarchy_ || t->destroyPending_) continue;
        runCreation(*t);
    }
}

void World::subtreeDeactivated(SceneObject& o) {
    std::vector<SceneObject*> tree;
    collectSubtree(o, tree);
    o.updateActiveInHierarchy(false);
    for (SceneObject* t : tree) {
        stopSequencesOf(*t, false);
        for (size_t i = 0; i < t->components_.size(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(t->components_[i].get());
            if (b && b->enableCalled_ && !b->noMoreCalls_) {
                b->enableCalled_ = false;
                b->onDisable();
            }
        }
    }
}

void World::behaviourEnabledChanged(Behaviour& b) {
    if (b.noMoreCalls_ || !b.awoken_ || !b.object().activeInHierarchy()) return;
    if (b.enabled() && !b.enableCalled_) {
        b.enableCalled_ = true;
        b.onEnable();
    } else if (!b.enabled() && b.enableCalled_) {
        b.enableCalled_ = false;
        b.onDisable();
    }
}

void World::layoutChanged() {
    static std::atomic<uint64_t> versions{0};
    layoutVersion_ = ++versions;
}

void World::noteDrawChanged(const SceneObject& o) {
    if (drawChangesLost_) return;
    // Each object is noted once a round, so only objects freed since (a layout change, after
    // which the draw list lists everything again anyway) make the list outgrow the objects.
    if (drawChanges_.size() > order_.size()) {
        drawChangesLost_ = true;
        drawChanges_.clear();
        return;
    }
    drawChanges_.push_back(o.id_.slot);
}

bool World::takeDrawChanges(uint64_t reader, std::vector<uint32_t>& slots) const {
    const bool whole = reader != 0 && reader == drawReader_ && !drawChangesLost_;
    slots.clear();
    slots.swap(drawChanges_);
    drawReader_ = reader;
    drawChangesLost_ = false;
    ++drawRound_;
    return whole;
}

void World::componentAdded(Component& c) {
    layoutChanged();
    if (Behaviour* b = c.asBehaviour()) {
        behaviours_.push_back(b);
        pendingStarts_.push_back(b);
        b->order_ = nextBehaviourOrder_++;
        if (b->calls_ & Behaviour::kUpdate) {
            updaters_.push_back(b);
            b->inUpdaters_ = true;
        }
        if (b->calls_ & Behaviour::kFixedUpdate) fixedUpdaters_.push_back(b);
        SceneObject& o = c.object();
        physics_.behaviourAdded(o);
        // Added to a live object during play: creation and enable run at once.
        if (o.lifecycleStarted_ && o.activeInHierarchy_ && !o.destroyPending_) runCreation(o);
    } else if (Rigidbody2D* body = c.asRigidbody()) {
        physics_.addBody(*body);
    } else if (Collider2D* col = c.asCollider()) {
        physics_.addCollider(*col);
    } else if (dynamic_cast<Camera*>(&c)) {
        cameraCache_ = nullptr;
    } else if (auto* control = dynamic_cast<UiRect*>(&c)) {
        ui_.controlAdded(*control);
    }
}

SceneObject* World::instantiate(const std::string& templateName, SceneObject* parent) {
    if (!scenes_) {
        log_.write("World: no content to instantiate \"" + templateName + "\" from");
        return nullptr;
    }
    SceneObject* o = scenes_->instantiateTemplate(*this, templateName);
    if (!o) return nullptr;
    if (parent) o->setParent(parent, false);
    activate(*o);
    return o;
}

void World::destroy(SceneObject& object) {
    if (object.destroyPending_) return;
    std::vector<SceneObject*> tree;
    collectSubtree(object, tree);
    // The subtree's sequences stop now: one on an object being destroyed never resumes and
    // no longer counts as running; the removal pass cancels and frees them.
    for (SceneObject* t : tree) {
        t->destroyPending_ = true;
        physics_.objectStateChanged(*t);
    }
    object.noteDrawChanged(); // its subtree leaves the draw list with it
    destroyQueue_.push_back(object.handleId());
}

void World::discard(SceneObject& root) {
    removeObjects({&root}, true);
}

void World::keepAlive(SceneObject& object) {
    SceneObject* r = object.root();
    r->keepAlive_ = true;
}

std::vector<SceneObject*> World::roots() const {
    std::vector<SceneObject*> out;
    for (SceneObject* o : order_)
        if (!o->parent_ && !o->destroyPending_) out.push_back(o);
    return out;
}

std::vector<SceneObject*> World::objects() const {
    std::vector<SceneObject*> out;
    out.reserve(order_.size());
    for (SceneObject* o : order_)
        if (!o->destroyPending_) out.push_back(o);
    return out;
}

SceneObject* World::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (SceneObject* o : order_) {
        if (o->parent_ || o->destroyPending_ || o->name_ != first) continue;
        if (slash == std::string_view::npos) return o;
        if (SceneObject* f = o->find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

// Counts the loads and removal passes under way while it lives.
struct World::Nested {
    int& depth;
    explicit Nested(int& d) : depth(++d) {}
    ~Nested() { --depth; }
};

// ---- Removal ------------------------------------------------------------------------------

SceneObject* World::objectAt(ObjectId id) const {
    return isAlive(id) ? slots_[id.slot].object : nullptr;
}

void World::removeObjects(const std::vector<SceneObject*>& roots, bool sceneUnload) {
    Nested pass(nested_);
    std::vector<SceneObject*> leaving;
    if (sceneUnload) leaving.reserve(liveCount_); // most go: the list is grown once
    // Below a leaving object everything leaves, so only a subtree's top can hang under an
    // object that stays: those with a parent are noted as they are marked.
    std::vector<SceneObject*> underParents;
    for (SceneObject* r : roots) {
        if (r->parent_ && !r->leaving_) underParents.push_back(r);
        markLeaving(*r, leaving);
    }
    if (leaving.empty()) return;
    const uint64_t reparents = reparents_;
    LeavingParts parts;
    callLeavingHooks(leaving, parts);
    leaveSubsystems(leaving, parts, sceneUnload);
    // A leaving hook that moved an object may have put a leaving one under a staying parent
    // anywhere: then every leaving object is looked at.
    detachFromParents(reparents_ == reparents ? underParents : leaving);
    freeSequenceFrames();
    freeObjects(leaving);
}

// Marks a subtree as leaving (a part already in the pass is not taken twice), parents first.
void World::markLeaving(SceneObject& o, std::vector<SceneObject*>& leaving) {
    if (o.leaving_) return;
    o.leaving_ = o.destroyPending_ = true;
    leaving.push_back(&o);
    for (SceneObject* c : o.children_)
        markLeaving(*c, leaving);
}

namespace {

// Asks for what a walk over the leaving objects reads next, ahead of it, since a large batch
// is larger than the caches: the object eight places on, its component list four on, and its
// components two on.
void prefetchLeaving(const std::vector<SceneObject*>& leaving, size_t i) {
    if (i + 8 < leaving.size()) __builtin_prefetch(&leaving[i + 8]->components());
    if (i + 4 < leaving.size()) __builtin_prefetch(leaving[i + 4]->components().data());
    if (i + 2 < leaving.size())
        for (const auto& c : leaving[i + 2]->components())
            __builtin_prefetch(c.get());
}

} // namespace

// onDisable (if enabled) and onDestroy (if created) for every behaviour, object by object.
// Their timed sequences stop first, in one look at the running ones (a leaving object is
// marked, so no hook can start a new one on it). The same walk sorts out the parts that
// leave the subsystems next and marks the leaving behaviours, so the components are read
// once.
void World::callLeavingHooks(const std::vector<SceneObject*>& leaving, LeavingParts& parts) {
    for (RunningSequence& r : sequences_)
        if (!r.cancelled && (!isAlive(r.ownerObject) || r.owner->object().leaving_)) stop(r);
    const uint64_t layout = layoutVersion_;
    for (size_t k = 0; k < leaving.size(); ++k) {
        prefetchLeaving(leaving, k);
        SceneObject* t = leaving[k];
        for (size_t i = 0; i < t->components_.size(); ++i) {
            Component& c = *t->components_[i];
            Behaviour* b = c.asBehaviour();
            if (!b) {
                parts.note(c);
                continue;
            }
            b->leaving_ = true;
            if (b->noMoreCalls_) continue;
            if (b->enableCalled_) {
                b->enableCalled_ = false;
                b->onDisable();
            }
            if (b->awoken_) b->onDestroy();
            silence(*b);
        }
    }
    // A hook that made an object or added a component may have added parts already walked
    // past: they are sorted out again, whole.
    parts.complete = layoutVersion_ == layout;
}

namespace {

enum class PartKind : uint8_t { Other, Camera, Control };

// Whether a component is a camera or an on-screen control, by its class: a failed
// dynamic_cast walks the class tree, which shows when a pass frees every sprite.
PartKind partKind(Component& c) {
    thread_local std::vector<std::pair<const std::type_info*, PartKind>> known;
    const std::type_info& type = typeid(c);
    for (const auto& [t, kind] : known)
        if (t == &type) return kind;
    for (const auto& [t, kind] : known)
        if (*t == type) return kind;
    const PartKind kind = dynamic_cast<Camera*>(&c)   ? PartKind::Camera
                          : dynamic_cast<UiRect*>(&c) ? PartKind::Control
                                                      : PartKind::Other;
    known.emplace_back(&type, kind);
    return kind;
}

} // namespace

void World::LeavingParts::note(Component& c) {
    if (Collider2D* col = c.asCollider())
        colliders.push_back(col);
    else if (Rigidbody2D* body = c.asRigidbody())
        bodies.push_back(body);
    else if (const PartKind kind = partKind(c); kind == PartKind::Camera)
        camera = true;
    else if (kind == PartKind::Control)
        controls.push_back(static_cast<const UiRect*>(&c));
}

// Colliders leave the physics (the other side told, unless a scene unload drops them
// silently), bodies too, controls leave the on-screen list, and the camera cache forgets a
// leaving camera.
void World::leaveSubsystems(const std::vector<SceneObject*>& leaving, LeavingParts& parts,
                            bool sceneUnload) {
    if (!parts.complete) {
        parts = {};
        for (SceneObject* t : leaving)
            for (auto& c : t->components_)
                if (Behaviour* b = c->asBehaviour())
                    b->leaving_ = true;
                else
                    parts.note(*c);
    }
    if (parts.camera) cameraCache_ = nullptr;
    physics_.removeAll(parts.colliders, parts.bodies, sceneUnload);
    ui_.removeControls(std::move(parts.controls));
}

// Each staying parent lets go of its leaving children in one sweep of its child list; the
// colliders of a leaving subtree no longer count above it, and the physics lists again what
// its moved subtrees hold. `candidates` holds every leaving object that may have a staying
// parent (the top of each leaving subtree, whose count holds all below it).
void World::detachFromParents(const std::vector<SceneObject*>& candidates) {
    std::vector<SceneObject*> parents;
    bool colliders = false;
    for (SceneObject* t : candidates) {
        colliders = colliders || t->collidersBelow_ != 0;
        SceneObject* parent = t->parent_;
        if (!parent || parent->leaving_) continue;
        if (parents.empty() || parents.back() != parent) parents.push_back(parent);
        if (t->collidersBelow_) parent->countCollidersBelow(-int64_t{t->collidersBelow_});
        t->parent_ = nullptr;
    }
    if (colliders) physics_.treeChanged();
    std::sort(parents.begin(), parents.end(), std::less<>());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (SceneObject* parent : parents) {
        auto& children = parent->children_;
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [](const SceneObject* c) { return c->leaving_; }),
                       children.end());
    }
}

// A stopped sequence's frame holds its behaviour (locals may touch it as they go): free the
// frames of the leaving objects' sequences while their behaviours still exist.
void World::freeSequenceFrames() {
    for (RunningSequence& r : sequences_) {
        if (!r.cancelled || !r.handle || r.running) continue;
        if (SceneObject* o = objectAt(r.ownerObject); o && o->leaving_)
            std::exchange(r.handle, {}).destroy();
    }
}

// The end of the pass: the world's lists let go of the objects, then their memory goes and
// their slots move on to the next generation, so every handle to them reads empty.
void World::freeObjects(const std::vector<SceneObject*>& leaving) {
    layoutChanged();
    order_.erase(std::remove_if(order_.begin(), order_.end(),
                                [](const SceneObject* o) { return o->leaving_; }),
                 order_.end());
    // Each leaving behaviour was marked as the pass sorted out its object's parts, so the
    // lists read the behaviours alone, not their objects too.
    auto leaves = [](const Behaviour* b) { return b->leaving_; };
    for (auto* list : {&behaviours_, &pendingStarts_, &updaters_, &fixedUpdaters_})
        list->erase(std::remove_if(list->begin(), list->end(), leaves), list->end());
    for (size_t k = 0; k < leaving.size(); ++k) {
        prefetchLeaving(leaving, k);
        leaving[k]->components_.clear();
    }
    // Grown once: a growing list would ask the allocator for a large block again and again
    // while it is busy taking back the objects' small ones.
    freeSlots_.reserve(freeSlots_.size() + leaving.size());
    for (SceneObject* t : leaving) {
        Slot& s = slots_[t->id_.slot];
        ++s.generation;
        freeSlots_.push_back(t->id_.slot);
        --liveCount_;
        s.object->~SceneObject();
        objectStore_.give(std::exchange(s.object, nullptr));
    }
}

// Destruction asked for during the frame (or before it). Leaving calls may ask for more;
// each round is one pass. A request whose object has already gone (with a scene unload,
// or with an ancestor) finds its handle empty.
void World::flushDestroyed() {
    while (!destroyQueue_.empty()) {
        std::vector<SceneObject*> batch;
        for (ObjectId id : std::exchange(destroyQueue_, {}))
            if (SceneObject* o = objectAt(id)) batch.push_back(o);
        removeObjects(batch, false);
    }
}

void World::endOfFrame() {
    flushDestroyed();
    freeStoppedSequences();
    if (pendingLoad_) {
        int index = *pendingLoad_;
        pendingLoad_.reset();
        doLoad(index);
    }
}

// ---- Frame ------------------------------------------------------------------------------

// Behaviours wait in the pending list (in the order they were added) until they start or
// get no more calls; one that is disabled or inactive waits on.
void World::runPendingStarts() {
    bool anyDone = false;
    for (size_t i = 0, n = pendingStarts_.size(); i < n; ++i) {
        Behaviour* b = pendingStarts_[i];
        if (b->started_ || b->noMoreCalls_) {
            anyDone = true;
            continue;
        }
        if (!b->awoken_ || !b->isActiveAndEnabled() || b->object().destroyPending_) continue;
        b->started_ = true;
        anyDone = true;
        b->start();
    }
    if (anyDone)
        pendingStarts_.erase(
            std::remove_if(pendingStarts_.begin(), pendingStarts_.end(),
                           [](const Behaviour* b) { return b->started_ || b->noMoreCalls_; }),
            pendingStarts_.end());
}

void World::step(float dt) {
    inFrame_ = true;
    ++frame_;
    deltaTime_ = dt;
    time_ += dt;

    ui_.processTouches(touches_);
    pointers_.processTouches(touches_);
    runPendingStarts();

    const double stepLength = physics_.fixedStep;
    while (fixedTime_ + stepLength <= time_ + 1e-9) {
        fixedTime_ += stepLength;
        inPhysicsStep_ = true;
        for (size_t i = 0, n = fixedUpdaters_.size(); i < n; ++i) {
            Behaviour* b = fixedUpdaters_[i];
            if (b->started_ && !b->noMoreCalls_ && b->isActiveAndEnabled() &&
                !b->object().destroyPending_)
                b->fixedUpdate();
        }
        physics_.step(physics_.fixedStep);
        inPhysicsStep_ = false;
    }

    runPendingStarts();
    runUpdates();
    resumeSequences();
    ads_->advance(time_);
    endOfFrame();
    inFrame_ = false;
}

// The per-frame calls of the awake behaviours, in the order they were added. One added
// during the calls has not started, so it waits for the next frame; one gone to sleep leaves
// the list once the calls are over.
void World::runUpdates() {
    inUpdates_ = true;
    for (updateAt_ = 0; updateAt_ < updaters_.size(); ++updateAt_) {
        Behaviour* b = updaters_[updateAt_];
        if (b->started_ && !b->updatesAsleep_ && !b->noMoreCalls_ && b->isActiveAndEnabled() &&
            !b->object().destroyPending_)
            b->update();
    }
    inUpdates_ = false;
    if (!fellAsleep_) return;
    fellAsleep_ = false;
    std::erase_if(updaters_, [](Behaviour* b) {
        if (!b->updatesAsleep_) return false;
        b->inUpdaters_ = false;
        return true;
    });
}

void World::sleepUpdates(Behaviour& b) {
    if (b.updatesAsleep_ || !b.inUpdaters_) return;
    b.updatesAsleep_ = fellAsleep_ = true;
}

// Back in its place in the order; a place the calls under way have passed is called from
// the next frame on, as it would have been had it never slept.
void World::wakeUpdates(Behaviour& b) {
    if (!b.updatesAsleep_) return;
    b.updatesAsleep_ = false;
    if (b.inUpdaters_) return;
    auto at =
        std::lower_bound(updaters_.begin(), updaters_.end(), b.order_,
                         [](const Behaviour* x, uint64_t order) { return x->order_ < order; });
    const auto index = static_cast<size_t>(at - updaters_.begin());
    updaters_.insert(at, &b);
    b.inUpdaters_ = true;
    if (inUpdates_ && index <= updateAt_) ++updateAt_;
}

void Behaviour::sleepUpdates() {
    world().sleepUpdates(*this);
}
void Behaviour::wakeUpdates() {
    world().wakeUpdates(*this);
}

// ---- Scenes -----------------------------------------------------------------------------

void World::loadScene(int index) {
    // Never inside another load or a removal pass (a leaving or new behaviour asking): the
    // objects those are walking would go under them.
    if (inFrame_ || nested_ > 0)
        pendingLoad_ = index;
    else
        doLoad(index);
}

void World::loadScene(const std::string& name) {
    int index = scenes_ ? scenes_->sceneIndex(name) : -1;
    if (index < 0) {
        log_.write("Scene \"" + name + "\" is not in the build list");
        return;
    }
    loadScene(index);
}

std::optional<std::string> World::loadSceneNow(int index) {
    if (!scenes_) return std::string("no content to load scenes from");
    if (scenes_->sceneName(index).empty())
        return "scene " + std::to_string(index) + " is not in the build list of house \"" +
               scenes_->houseName() + "\"";
    pendingLoad_.reset();
    Nested load(nested_);
    // Build first: a scene that cannot be built leaves the old one playing.
    std::vector<SceneObject*> oldRoots;
    for (SceneObject* o : order_)
        if (!o->parent_ && !o->destroyPending_ && !o->keepAlive_) oldRoots.push_back(o);
    size_t firstNew = order_.size();
    if (auto err = scenes_->buildScene(*this, index)) return err;
    std::vector<SceneObject*> newRoots;
    for (size_t i = firstNew; i < order_.size(); ++i)
        if (order_[i] && !order_[i]->parent_) newRoots.push_back(order_[i]);
    // Unload: objects of the old scene leave silently (their contacts are dropped).
    removeObjects(oldRoots, true);
    activeScene_ = index;
    ++loads_;
    for (SceneObject* r : newRoots)
        if (!r->destroyPending_) activate(*r);
    auto listeners = sceneLoaded_;
    for (auto& [key, fn] : listeners)
        fn(index);
    flushDestroyed(); // duplicates of kept-alive singletons go before the first frame
    return std::nullopt;
}

bool World::outlastsSceneUnload(const Behaviour& instance) const {
    if (&instance.world() != this) return true;
    const SceneObject* r = instance.object().root();
    return r->keepAlive_ || r->destroyPending_;
}

void World::passOverLeftOut(uint64_t objects, bool hadCamera) {
    nextSerial_ += objects;
    if (hadCamera) cameraCache_ = nullptr;
}

void World::rewindObjectSerials(uint64_t next) {
    for (SceneObject* o : order_)
        if (o->serial_ >= next) return; // still held: serials are never given twice
    nextSerial_ = next;
}

void World::doLoad(int index) {
    if (auto err = loadSceneNow(index)) log_.write("Scene load failed: " + *err);
}

std::string World::activeSceneName() const {
    return scenes_ && activeScene_ >= 0 ? scenes_->sceneName(activeScene_) : std::string{};
}

void World::offSceneLoaded(const void* key) {
    sceneLoaded_.erase(std::remove_if(sceneLoaded_.begin(), sceneLoaded_.end(),
                                      [key](auto& p) { return p.first == key; }),
                       sceneLoaded_.end());
}

void World::forEachHeld(const std::function<void(const void*, const char*)>& f) const {
    for (const Behaviour* b : behaviours_)
        f(b, "the world's behaviours");
    for (const Behaviour* b : pendingStarts_)
        f(b, "the behaviours to start");
    for (const Behaviour* b : updaters_)
        f(b, "the behaviours to update");
    for (const Behaviour* b : fixedUpdaters_)
        f(b, "the behaviours to step");
}

std::vector<const void*> World::sceneLoadedKeys() const {
    std::vector<const void*> keys;
    keys.reserve(sceneLoaded_.size());
    for (const auto& [key, fn] : sceneLoaded_)
        keys.push_back(key);
    return keys;
}

// ---- Camera and screen ----------------------------------------------------------------------

Camera* World::mainCamera() const {
    if (cameraCache_ && cameraCache_->isActiveAndEnabled() &&
        cameraCache_->object().tag() == "MainCamera")
        return cameraCache_;
    cameraCache_ = nullptr;
    for (SceneObject* o : order_) {
        if (!o || o->destroyPending_ || !o->activeInHierarchy_ || o->tag() != "MainCamera")
            continue;
        if (Camera* c = o->get<Camera>(); c && c->enabled()) {
            cameraCache_ = c;
            break;
        }
    }
    return cameraCache_;
}

Vec3 World::screenToWorld(Vec3 screen) const {
    Camera* cam = mainCamera();
    Vec3 c = cam ? cam->object().position() : Vec3{0, 0, -100};
    float ortho = cam ? cam->orthographicSize : 7.0f;
    float h = resolution_.y > 0 ? resolution_.y : 1;
    float upp = 2 * ortho / h;
    return {c.x + (screen.x - resolution_.x / 2) * upp, c.y + (screen.y - resolution_.y / 2) * upp,
            c.z + screen.z};
}

Vec3 World::worldToScreen(Vec3 world) const {
    Camera* cam = mainCamera();
    Vec3 c = cam ? cam->object().position() : Vec3{0, 0, -100};
    float ortho = cam ? cam->orthographicSize : 7.0f;
    float ppu = resolution_.y / (2 * ortho);
    return {(world.x - c.x) * ppu + resolution_.x / 2, (world.y - c.y) * ppu + resolution_.y / 2,
            world.z - c.z};
}

// ---- Sequences ----------------------------------------------------------------------------

SequenceId World::startSequence(Behaviour& owner, Sequence s) {
    Sequence::Handle h = s.release();
    if (!h) return 0;
    if (!owner.object().activeInHierarchy() || owner.object().destroyPending_) {
        log_.writeOnce("inactive-sequence:" + owner.object().path(),
                       "A timed sequence cannot start on the inactive object \"" +
                           owner.object().path() + "\"");
        h.destroy();
        return 0;
    }
    SequenceId id = nextSequence_++;
    h.promise().world = this;
    sequences_.push_back({id, &owner, owner.object().handleId(), h, false, true});
    h.resume();
    // The vector may have grown while the sequence ran (it may start others).
    if (RunningSequence* r = sequenceEntry(id)) {
        r->running = false;
        if (h.done())
            stop(*r);
        else if (!r->cancelled)
            queueSequence(*r);
    }
    return id;
}

World::RunningSequence* World::sequenceEntry(SequenceId id) {
    return const_cast<RunningSequence*>(std::as_const(*this).sequenceEntry(id));
}

const World::RunningSequence* World::sequenceEntry(SequenceId id) const {
    auto at = std::lower_bound(sequences_.begin(), sequences_.end(), id,
                               [](const RunningSequence& r, SequenceId x) { return r.id < x; });
    return at != sequences_.end() && at->id == id ? &*at : nullptr;
}

namespace {
// The heap's order: the earliest due time on top.
bool dueLater(const auto& a, const auto& b) {
    return a.until != b.until ? a.until > b.until : a.id > b.id;
}
} // namespace

void World::queueSequence(const RunningSequence& r) {
    const SequenceWait& w = r.handle.promise().wait;
    if (w.kind == SequenceWait::Kind::Seconds) {
        timed_.push_back({w.until, r.id});
        std::push_heap(timed_.begin(), timed_.end(), dueLater<TimedSequence, TimedSequence>);
        return;
    }
    // Nearly always the newest: placed from the back.
    auto at = std::lower_bound(waiting_.begin(), waiting_.end(), r.id);
    if (at == waiting_.end() || *at != r.id) waiting_.insert(at, r.id);
}

// Stopped sequences leave; their places in the queues are dropped when next looked at, and
// the heap is rebuilt when most of it is such places (long waits stopped early).
void World::freeStoppedSequences() {
    if (!sequencesStopped_) return;
    sequencesStopped_ = false;
    std::erase_if(sequences_, [](RunningSequence& r) {
        if (!r.cancelled) return false;
        if (r.handle) r.handle.destroy();
        return true;
    });
    if (timed_.size() <= 2 * sequences_.size() + 64) return;
    std::erase_if(timed_, [&](const TimedSequence& t) { return !sequenceEntry(t.id); });
    std::make_heap(timed_.begin(), timed_.end(), dueLater<TimedSequence, TimedSequence>);
}

bool World::runs(const RunningSequence& r) const {
    return !r.cancelled && isAlive(r.ownerObject) && !r.owner->object().destroyPending_;
}

bool World::isSequenceRunning(SequenceId id) const {
    const RunningSequence* r = sequenceEntry(id);
    return r && runs(*r);
}

size_t World::runningSequenceCount() const {
    return static_cast<size_t>(std::count_if(sequences_.begin(), sequences_.end(),
                                             [&](const RunningSequence& r) { return runs(r); }));
}

std::vector<World::SequenceInfo> World::sequenceList() const {
    std::vector<SequenceInfo> out;
    out.reserve(sequences_.size());
    for (const auto& r : sequences_)
        out.push_back({r.id, r.owner, r.ownerObject, r.cancelled});
    return out;
}

void World::stopSequencesOf(const SceneObject& object, bool subtree) {
    for (auto& r : sequences_) {
        if (r.cancelled) continue;
        if (!isAlive(r.ownerObject)) {
            stop(r);
            continue;
        }
        const SceneObject& o = r.owner->object();
        if (&o == &object || (subtree && o.isDescendantOf(&object))) stop(r);
    }
}

void World::stopSequencesOf(const Behaviour& owner) {
    // An entry of a removed behaviour may hold the same address as a new one: it is already
    // stopped, and its object's handle is empty.
    for (auto& r : sequences_)
        if (r.owner == &owner && isAlive(r.ownerObject)) stop(r);
}

// The sequences due this frame, in start order: every one waiting on a frame or another
// sequence, and those waiting on a time that has come. One started during the pass waits
// for the next frame; one stopped before its turn is not resumed.
void World::resumeSequences() {
    due_.clear();
    std::swap(due_, waiting_);
    const auto untimed = static_cast<std::ptrdiff_t>(due_.size());
    while (!timed_.empty() && time_ + 1e-7 >= timed_.front().until) {
        std::pop_heap(timed_.begin(), timed_.end(), dueLater<TimedSequence, TimedSequence>);
        due_.push_back(timed_.back().id);
        timed_.pop_back();
    }
    if (due_.size() > static_cast<size_t>(untimed)) {
        std::sort(due_.begin() + untimed, due_.end());
        std::inplace_merge(due_.begin(), due_.begin() + untimed, due_.end());
    }
    for (size_t i = 0; i < due_.size(); ++i)
        resumeIfReady(due_[i]);
}

void World::resumeIfReady(SequenceId id) {
    RunningSequence* r = sequenceEntry(id);
    if (!r || r->cancelled) return;
    if (!isAlive(r->ownerObject) || !r->owner->object().activeInHierarchy() ||
        r->owner->object().destroyPending_)
        return stop(*r);
    const SequenceWait& w = r->handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
    case SequenceWait::Kind::None:
        ready = true;
        break;
    case SequenceWait::Kind::Frame:
        ready = frame_ > w.frame;
        break;
    case SequenceWait::Kind::Seconds:
        ready = frame_ > w.frame && time_ + 1e-7 >= w.until;
        break;
    case SequenceWait::Kind::Sequence:
        ready = !isSequenceRunning(w.other);
        break;
    }
    if (!ready) return queueSequence(*r);
    Sequence::Handle h = r->handle;
    r->running = true;
    h.resume();
    // The vector may have grown while the sequence ran: find the entry again.
    r = sequenceEntry(id);
    if (!r) return;
    r->running = false;
    if (h.done())
        stop(*r);
    else if (!r->cancelled)
        queueSequence(*r);
}

void WaitSecondsAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = {SequenceWait::Kind::Seconds, static_cast<double>(p.world->now()) + seconds,
              p.world->frameCount(), 0};
}
void WaitFrameAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = {SequenceWait::Kind::Frame, 0, p.world->frameCount(), 0};
}
bool WaitSequenceAwaiter::await_ready() const noexcept {
    return false;
}
void WaitSequenceAwaiter::await_suspend(Sequence::Handle h) const {
    auto& p = h.promise();
    p.wait = {SequenceWait::Kind::Sequence, 0, p.world->frameCount(), other};
}
WaitSequenceAwaiter waitFor(SequenceId other) {
    return {other};
}

SequenceId Behaviour::startSequence(Sequence s) {
    return world().startSequence(*this, std::move(s));
}
bool Behaviour::isSequenceRunning(SequenceId id) const {
    return world().isSequenceRunning(id);
}
void Behaviour::stopAllSequences() {
    world().stopSequencesOf(*this);
}

// ---- Calls ------------------------------------------------------------------------------

std::string World::call(SceneObject& target, const std::string& behaviour,
                        const std::string& operation, const Value& arg) {
    const TypeInfo* info = types_->find(behaviour);
    if (!info) return "unknown behaviour \"" + behaviour + "\"";
    for (auto& c : target.components_)
        if (behaviour == c->typeName()) return types_->call(*c, operation, arg);
    return "object \"" + target.path() + "\" has no " + behaviour;
}

void World::invoke(const Binding& b) {
    if (b.empty()) return;
    SceneObject* t = b.target.get();
    if (!t) {
        log_.writeOnce("binding:" + b.behaviour + "." + b.operation,
                       "A binding to " + b.behaviour + "." + b.operation + " has no live target");
        return;
    }
    if (std::string e = call(*t, b.behaviour, b.operation, b.argument); !e.empty())
        log_.writeOnce("binding-error:" + t->path() + b.operation,
                       "Binding " + b.operation + ": " + e);
}

} // namespace paw
