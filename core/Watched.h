// A watched field: a small value whose every assignment that changes it tells its owner,
// so a subsystem hears of a change instead of reading the field of every component again
// and again (the physics looks only at colliders and bodies whose fields were written).
//
//     collider.radius = 2;          // the physics looks at this collider in its next step
//     float r = collider.radius;    // reads convert to the value
//     float w = collider.size.x;    // a Vec2's parts read as floats...
//     collider.size = {w, 3};       // ...and are written as a whole
//
// The owner gives its address at construction and has a watchedFieldChanged(const void*
// field) that the field calls with its own address. A watched field is not copied with its
// owner (the owner would be the wrong one).
#pragma once

#include "Math.h"

namespace paw {

template <class T, class Owner> class Watched;

// A part of a watched Vec2: read as a float, never written alone.
class WatchedPart {
  public:
    constexpr operator float() const { return v_; }

  private:
    template <class> friend struct WatchedValue;
    constexpr explicit WatchedPart(float v) : v_(v) {}
    float v_;
};

template <class T> struct WatchedValue {
    constexpr explicit WatchedValue(T v) : value_(v) {}
    constexpr T get() const { return value_; }
    constexpr void put(T v) { value_ = v; }

  private:
    T value_;
};

template <> struct WatchedValue<Vec2> {
    constexpr explicit WatchedValue(Vec2 v) : x(v.x), y(v.y) {}
    WatchedPart x, y;
    constexpr Vec2 get() const { return {x.v_, y.v_}; }
    constexpr void put(Vec2 v) {
        x.v_ = v.x;
        y.v_ = v.y;
    }
    constexpr Vec2 operator+(Vec2 o) const { return get() + o; }
    constexpr Vec2 operator-(Vec2 o) const { return get() - o; }
    constexpr Vec2 operator*(float s) const { return get() * s; }
    constexpr float dot(Vec2 o) const { return get().dot(o); }
    float length() const { return get().length(); }
};

template <class T, class Owner> class Watched : public WatchedValue<T> {
  public:
    using Value = T;
    Watched(Owner* owner, T value) : WatchedValue<T>(value), owner_(owner) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched& o) { return *this = o.get(); }
    Watched& operator=(const T& v) {
        if (!(v == this->get())) {
            this->put(v);
            owner_->watchedFieldChanged(this);
        }
        return *this;
    }
    operator T() const { return this->get(); }
    friend bool operator==(const Watched& a, const T& b) { return a.get() == b; }
    // Sets the value without telling the owner (the owner's own subsystem writing it).
    void setQuietly(const T& v) { this->put(v); }

  private:
    Owner* owner_;
};

template <class F> struct WatchedValueOf { using type = F; };
template <class T, class Owner> struct WatchedValueOf<Watched<T, Owner>> { using type = T; };

} // namespace paw
