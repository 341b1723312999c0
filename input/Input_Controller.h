// The single entry point for touch in every scene. Once per frame it walks the touch list
// and, per finger (ids 0..9, each independent), picks the object under a new touch and
// routes it by physics layer:
//
//   12 doll     pick, OnTouchBegan      drag          OnTouchEnded
//   17 prop     pick, OnTouchBegan      drag          OnTouchEnded (+ costume / food)
//   21 pan      remember the origin     pan camera    nothing
//    8 fixture  remember the object     nothing       OnTap
//
// It only decides where things go while a finger is down; what a picked or dropped doll
// or prop does is its own behaviour's business. Several fingers may hold one doll or prop;
// it is let go when the last of them lifts, and a prop is picked up only by the first.
#pragma once

#include "core/Behaviour.h"

#include <array>

namespace paw {

struct Touch;

class Input_Controller : public Behaviour {
    PAW_COMPONENT(Input_Controller)
  public:
    static constexpr int kFingers = 10;
    static constexpr int kFixtureLayer = 8, kDollLayer = 12, kPropLayer = 17, kPanLayer = 21;

    bool drawerOpen = false;
    float xScreenMin = -30, xScreenMax = 80;
    float yScreenMin = -6.5f;
    float yScreenMax = 6.5f;
    float LeftEdgeBoundary4x3 = -15.4f, RightEdgeBoundary4x3 = 66.6f;
    float ScreenAspectRatio = 0;
    float LeftEdgeBoundary = 0, RightEdgeBoundary = 0;
    Vec3 newPositionalVector;
    std::array<Vec3, kFingers> TouchOffset{};
    std::array<Ref<SceneObject>, kFingers> touchedObjects{};
    Vec3 touchPosition;
    Vec3 newGOcenter;
    Vec3 Origin;
    Vec3 Diference;

    void awake() override;
    void update() override;
    void CalculateEdgeBoundaries();
    // The fingers on this object hold nothing from now on (they stay down): a scene load
    // that places a held doll or prop takes it out of the fingers first.
    void forget(const SceneObject& held);
    // The camera was put somewhere by the game: a finger panning the house takes the new
    // view as its starting point at its next step instead of dragging the old one back.
    void ReanchorPans() { panAnchorStale_ = true; }
    // World point (main camera) of a touch's screen position, screen z 0.
    Vec3 TouchPos(const Touch& t) const;

  private:
    void drag(SceneObject& held, int finger, const Touch& t);
    void pan(const Touch& t);
    bool heldByAnotherFinger(const SceneObject& held) const;
    void release(SceneObject& held, bool tap);
    void begin(int finger, const Touch& t);
    bool panAnchorStale_ = false;
};

} // namespace paw
