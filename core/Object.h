// Scene objects and the components attached to them.
//
// A scene object has a name, a tag, a physics layer (0..31), an active flag, a transform
// (local position, rotation about z in degrees, local scale) with a parent and children,
// and a list of components. The world owns every object; an object owns its components.
// World poses are computed from the parent chain on demand, so moving a parent moves its
// whole subtree without bookkeeping. Every write that can change how an object draws (its
// pose, activity, destruction or parent, or its sprite's or sorting group's order, layer or
// enabled flag) notes the object for the draw list, which reads only what was noted.
#pragma once

#include "Handle.h"
#include "InlineList.h"
#include "Math.h"
#include "Pool.h"

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace paw {

class Component;
class Behaviour;
class Rigidbody2D;
class Collider2D;
class SpriteRenderer;
class SortingGroup;
template <class T> class Reflector;

// A full 2D pose: position (with depth), rotation about z, scale.
struct Pose {
    Vec3 position;
    float rotation = 0;
    Vec3 scale{1, 1, 1};
    // Maps a point given in this pose's local frame into the parent frame.
    Vec3 apply(Vec3 p) const {
        Vec2 q = rotate({p.x * scale.x, p.y * scale.y}, rotation);
        return {position.x + q.x, position.y + q.y, position.z + p.z * scale.z};
    }
    Vec3 applyInverse(Vec3 p) const;
};

class alignas(64) SceneObject {
  public:
    // Children and components kept inside the object, up to these many (most objects of the
    // shipped houses have fewer); more move to pooled storage.
    static constexpr uint32_t kInlineChildren = 4;
    static constexpr uint32_t kInlineComponents = 5;
    using ChildList = InlineList<SceneObject*, kInlineChildren>;
    using ComponentList = InlineList<std::unique_ptr<Component>, kInlineComponents>;

    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    ObjectId handleId() const { return id_; }
    // Unique within a world, given in creation order.
    uint64_t id() const { return serial_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activation runs the lifecycle of the subtree's behaviours (creation, enable) or
    // disables them and stops their timed sequences.
    void setActive(bool active);
    bool destroyed() const { return destroyPending_; }
    bool keptAlive() const { return keepAlive_; }

    // Transform.
    Vec3 localPosition() const { return local_.position; }
    void setLocalPosition(Vec3 p) {
        local_.position = p;
        poseChanged();
    }
    float localRotation() const { return local_.rotation; }
    void setLocalRotation(float deg) {
        local_.rotation = deg;
        poseChanged();
    }
    Vec3 localScale() const { return local_.scale; }
    void setLocalScale(Vec3 s) {
        local_.scale = s;
        poseChanged();
    }
    Pose worldPose() const;
    // Its world pose when its parent's world pose is the one given (the same arithmetic as
    // worldPose, for walks that go down a subtree with the pose in hand).
    Pose worldPoseUnder(const Pose& parentWorld) const;
    Vec3 position() const { return worldPose().position; }
    void setPosition(Vec3 world);
    float rotation() const { return worldPose().rotation; }
    void setRotation(float deg);
    // Rotates about z by deg degrees.
    void rotate(float deg) {
        local_.rotation += deg;
        poseChanged();
    }
    Vec3 lossyScale() const { return worldPose().scale; }

    SceneObject* parent() const { return parent_; }
    // Re-parents the object; keepWorldPose keeps where it is on screen (a detach with a
    // null parent always keeps the world pose).
    void setParent(SceneObject* parent, bool keepWorldPose = true);
    const ChildList& children() const { return children_; }
    SceneObject* root();
    // Finds a descendant by a '/'-separated path of names.
    SceneObject* find(std::string_view path) const;
    bool isDescendantOf(const SceneObject* other) const;
    // Names joined by '/' from the top-level object.
    std::string path() const;

    // Components.
    template <class T, class... A> T& add(A&&... args);
    // The first component of type T on this object.
    template <class T> T* get() const;
    // Depth first, this object first; inactive descendants are skipped unless asked.
    template <class T> T* getInChildren(bool includeInactive = false) const;
    // This object first, then its parents.
    template <class T> T* getInParent() const;
    template <class T> std::vector<T*> getAll() const;
    const ComponentList& components() const { return components_; }
    Component& addComponent(std::unique_ptr<Component> c);
    // The first sorting group and the first sprite renderer added, enabled or not (the draw
    // list's parts of the object), or null.
    const SortingGroup* sortingGroup() const { return sortingGroup_; }
    const SpriteRenderer* spriteRenderer() const { return spriteRenderer_; }
    // The colliders the physics holds on this object, and on it and every object below it
    // (kept as colliders come and as subtrees change parents): walks of the physics skip a
    // part that holds none without reading its components.
    uint32_t collidersHere() const { return collidersHere_; }
    uint32_t collidersInSubtree() const { return collidersBelow_; }
    // Whether a rigid body is among its components (read before looking for it).
    bool hasRigidbody() const { return hasBody_; }

  private:
    friend class World;
    friend class PhysicsWorld;
    friend class Component;
    friend class Sortable;
    void updateActiveInHierarchy(bool parentActive);
    // Adds n colliders (n may be negative) to the subtree counts of this object and of every
    // object above it.
    void countCollidersBelow(int64_t n);
    // The physics hears of the first change of the pose since it last looked (the subtree's
    // colliders are placed again), so resting objects cost it nothing; so does the draw list.
    void poseChanged() {
        if (!poseDirty_) notePoseChanged();
        noteDrawChanged();
    }
    void notePoseChanged();
    // Tells the world's draw list that this object (and so its subtree) may draw otherwise
    // now; the first note since the draw list last looked is kept.
    void noteDrawChanged();

    // What the per-frame walks read (flags, physics counts, pose, tree, draw parts) comes
    // first, in the object's first cache lines.
    World* world_;
    uint64_t serial_ = 0;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // false until the world activates the object
    bool lifecycleStarted_ = false;  // the world has run creation for this subtree
    bool destroyPending_ = false;
    bool leaving_ = false; // in the removal pass under way: its memory goes when the pass ends
    bool keepAlive_ = false;
    bool poseDirty_ = false; // moved since the physics last placed its colliders
    bool hasBody_ = false;   // a rigid body is among its components
    uint32_t collidersHere_ = 0;
    uint32_t collidersBelow_ = 0; // its own included
    Pose local_;
    SceneObject* parent_ = nullptr;
    const SortingGroup* sortingGroup_ = nullptr;
    const SpriteRenderer* spriteRenderer_ = nullptr;
    ComponentList components_;
    ChildList children_;
    std::string name_, tag_ = "Untagged";
    uint64_t drawNotedIn_ = 0; // the world's draw round in which it was last noted
    ObjectId id_;
};

// Anything attached to a scene object. Built-in runtime parts (bodies, colliders,
// sprites...) and the game's behaviours alike.
class Component {
  public:
    virtual ~Component() = default;
    // Components live in pooled storage (Pool.h): making and freeing one asks the allocator
    // for nothing, and those of one type lie together.
    static void* operator new(std::size_t size) { return pool::take(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give(p, size); }
    // An over-aligned type comes from the allocator as it would without a pool.
    static void* operator new(std::size_t size, std::align_val_t a) {
        return ::operator new(size, a);
    }
    static void operator delete(void* p, std::align_val_t a) noexcept { ::operator delete(p, a); }
    // Downcasts for the per-physics-step paths, where a dynamic_cast per component shows.
    virtual Behaviour* asBehaviour() { return nullptr; }
    virtual Rigidbody2D* asRigidbody() { return nullptr; }
    virtual Collider2D* asCollider() { return nullptr; }
    virtual const SpriteRenderer* asSpriteRenderer() const { return nullptr; }
    virtual const SortingGroup* asSortingGroup() const { return nullptr; }
    SceneObject& object() const { return *object_; }
    World& world() const { return object_->world(); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Enabled and on an active object.
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }
    // The type's registered name ("Doll_Controller", "BoxCollider2D").
    virtual const char* typeName() const = 0;

  protected:
    // False until the component is added to an object.
    bool attached() const { return object_ != nullptr; }

  private:
    friend class SceneObject;
    friend class World;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
};

// Declares the registered type name of a component class.
#define PAW_COMPONENT(Name)                                                                        \
  public:                                                                                          \
    static constexpr const char* kTypeName = #Name;                                                \
    const char* typeName() const override {                                                        \
        return kTypeName;                                                                          \
    }                                                                                              \
    static void reflect(Reflector<Name>& r);

template <class T, class... A> T& SceneObject::add(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *c;
    // A behaviour learns which calls its class overrides, so the world skips the rest.
    if constexpr (requires { T::template callsOverriddenBy<T>(); })
        ref.noteOverriddenCalls(T::template callsOverriddenBy<T>());
    addComponent(std::move(c));
    return ref;
}

template <class T> T* SceneObject::get() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> T* SceneObject::getInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = get<T>()) return t;
    for (SceneObject* child : children_)
        if (T* t = child->getInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> T* SceneObject::getInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (T* t = o->get<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::getAll() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

} // namespace paw
