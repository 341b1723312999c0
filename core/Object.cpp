/*
 * Keeps an object's pose, place in the tree and active state in step with the world that owns it.
 * Only local poses are stored, so world reads climb the parent chain and world writes are
 * converted back through the parent's pose. Pose writes note the object for the physics and the
 * draw list, while changes of effective activity are handed to the world.
 */
#include "Object.h"

#include "Behaviour.h"
#include "World.h"

#include <algorithm>

namespace paw {

// Undoes apply in reverse order: shift, turn back, then divide by scale. With position (10,0),
// rotation 90 and scale 2, the point (10,4) gives the offset (0,4), turned back to (4,0), so local
// (2,0). An axis scaled to 0 gives 0 instead of a division by zero.
Vec3 Pose::applyInverse(Vec3 p) const {
    Vec2 q = paw::rotate({p.x - position.x, p.y - position.y}, -rotation);
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {safeDiv(q.x, scale.x), safeDiv(q.y, scale.y), safeDiv(p.z - position.z, scale.z)};
}

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}
SceneObject::~SceneObject() = default;

Pose SceneObject::worldPose() const {
    if (!parent_) return local_;
    return worldPoseUnder(parent_->worldPose());
}

// Rotations add and scales multiply axis by axis, so the skew of a turned child under an unevenly
// scaled parent is not represented.
Pose SceneObject::worldPoseUnder(const Pose& p) const {
    Pose out;
    out.position = p.apply(local_.position);
    out.rotation = p.rotation + local_.rotation;
    out.scale = {p.scale.x * local_.scale.x, p.scale.y * local_.scale.y,
                 p.scale.z * local_.scale.z};
    return out;
}

// The physics hears of a layer change (its colliders' pairs are found again).
void SceneObject::setLayer(int l) {
    if (layer_ == l) return;
    layer_ = l;
    ++world_->layerChanges_;
    world_->physics().objectStateChanged(*this);
}

void SceneObject::setPosition(Vec3 world) {
    local_.position = parent_ ? parent_->worldPose().applyInverse(world) : world;
    poseChanged();
}

void SceneObject::setRotation(float deg) {
    local_.rotation = parent_ ? deg - parent_->rotation() : deg;
    poseChanged();
}

void SceneObject::notePoseChanged() {
    poseDirty_ = true;
    world_->physics().objectMoved(*this);
}

void SceneObject::noteDrawChanged() {
    World& w = *world_;
    // Comparing round numbers spares a flag that would have to be reset on every noted object when
    // a new round starts.
    if (drawNotedIn_ == w.drawRound_) return;
    drawNotedIn_ = w.drawRound_;
    w.noteDrawChanged(*this);
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->isDescendantOf(this)) return; // would make a cycle
    // Taken while the old parent still holds; the local pose is rebuilt from it further down.
    Pose before = worldPose();
    ++world_->reparents_;
    // An object lifted out of a kept tree stays kept: a doll taken off its keeper must
    // survive the next load as it would have under the keeper.
    if (parent_ && !parent && root()->keepAlive_) keepAlive_ = true;
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // Only the ancestors' totals change, as this object's own count travels with it. With 3
        // colliders below, the old chain loses 3 and the new one gains 3, so a shared ancestor
        // ends where it began.
        if (collidersBelow_) parent_->countCollidersBelow(-int64_t{collidersBelow_});
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        if (collidersBelow_) parent_->countCollidersBelow(collidersBelow_);
    }
    if (collidersBelow_) world_->physics().treeChanged();
    poseChanged(); // its colliders may belong to another body now
    if (keepWorldPose || !parent) {
        if (parent_) {
            // World rotation 90 under a parent at 30 is stored as 60, and world scale 2 under
            // scale 4 as 0.5.
            Pose p = parent_->worldPose();
            local_.position = p.applyInverse(before.position);
            local_.rotation = before.rotation - p.rotation;
            auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
            local_.scale = {safeDiv(before.scale.x, p.scale.x), safeDiv(before.scale.y, p.scale.y),
                            safeDiv(before.scale.z, p.scale.z)};
        } else {
            local_ = before;
        }
    }
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // Before creation has run, only the tree and the pose change; no lifecycle call may come from
    // here.
    if (!lifecycleStarted_) return;
    bool was = activeInHierarchy_;
    bool now = activeSelf_ && parentActive;
    if (was == now) return;
    if (now)
        world_->subtreeActivated(*this);
    else
        world_->subtreeDeactivated(*this);
}

// The own flag is stored even under an inactive parent, where nothing else happens yet; it counts
// once the parent becomes active.
void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!lifecycleStarted_) return;
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    bool now = active && parentActive;
    if (now == activeInHierarchy_) return;
    if (now)
        world_->subtreeActivated(*this);
    else
        world_->subtreeDeactivated(*this);
}

void SceneObject::updateActiveInHierarchy(bool parentActive) {
    const bool now = activeSelf_ && parentActive;
    if (now != activeInHierarchy_) {
        // Set before the children are visited, since they take it as their parent's state. A child
        // switched off itself stays inactive and passes that down.
        activeInHierarchy_ = now;
        world_->physics().objectStateChanged(*this);
        noteDrawChanged();
    }
    for (SceneObject* c : children_)
        c->updateActiveInHierarchy(activeInHierarchy_);
}

void SceneObject::countCollidersBelow(int64_t n) {
    // The sum is made in 64 bits so that a negative n works on the unsigned count.
    for (SceneObject* o = this; o; o = o->parent_)
        o->collidersBelow_ = static_cast<uint32_t>(o->collidersBelow_ + n);
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return o;
}

// Takes one name per round and follows the first match without backtracking: with two children
// "A", "A/B" searches only the first. An empty path gives this object, and "A/" the same as "A".
SceneObject* SceneObject::find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (SceneObject* c : cur->children_)
            if (c->name_ == part && !c->destroyPending_) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

bool SceneObject::isDescendantOf(const SceneObject* other) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == other) return true;
    return false;
}

std::string SceneObject::path() const {
    if (!parent_) return name_;
    return parent_->path() + "/" + name_;
}

std::string objectPath(const SceneObject& o) {
    return o.path();
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
    // The owner must be set before the world hears of the component, because world() and object()
    // go through it.
    c->object_ = this;
    if (!sortingGroup_) sortingGroup_ = c->asSortingGroup();
    if (!spriteRenderer_) spriteRenderer_ = c->asSpriteRenderer();
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->componentAdded(ref);
    return ref;
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    // Stored before anyone is told, so that whoever reads enabled() in response sees the new
    // value.
    enabled_ = e;
    if (Collider2D* c = asCollider()) object_->world().physics().colliderChanged(*c);
    if (asSpriteRenderer() || asSortingGroup()) object_->noteDrawChanged();
    if (auto* b = dynamic_cast<Behaviour*>(this)) object_->world().behaviourEnabledChanged(*b);
}

World* worldOf(const SceneObject& object) {
    return &object.world();
}
ObjectId idOf(const SceneObject& object) {
    return object.handleId();
}

} // namespace paw
