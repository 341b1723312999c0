// Handles to scene objects and their components. A handle remembers the object's slot
// and generation in its world; once the object is destroyed the slot's generation moves
// on and every handle to it, or to any of its components, reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace paw {

class World;
class SceneObject;

struct ObjectId {
    uint32_t slot = std::numeric_limits<uint32_t>::max();
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

// Liveness test shared by every handle type (defined in World.cpp).
bool isObjectAlive(const World* world, ObjectId id);
World* worldOf(const SceneObject& object);
ObjectId idOf(const SceneObject& object);

template <class T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o)
        : ptr_(o.ptrUnchecked()), world_(o.worldUnchecked()), id_(o.idUnchecked()) {}

    void reset(T* p = nullptr) {
        ptr_ = p;
        if (p) {
            const SceneObject& obj = objectOf(*p);
            world_ = worldOf(obj);
            id_ = idOf(obj);
        } else {
            world_ = nullptr;
            id_ = {};
        }
    }
    // The referenced object, or null once it is gone.
    T* get() const { return ptr_ && isObjectAlive(world_, id_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    // True when the handle was never set (as opposed to set and since destroyed).
    bool isNull() const { return ptr_ == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    T* ptrUnchecked() const { return ptr_; }
    World* worldUnchecked() const { return world_; }
    ObjectId idUnchecked() const { return id_; }

  private:
    template <class U> static const SceneObject& objectOf(const U& c) {
        if constexpr (std::is_base_of_v<SceneObject, U>)
            return c;
        else
            return c.object();
    }
    T* ptr_ = nullptr;
    World* world_ = nullptr;
    ObjectId id_;
};

} // namespace paw
