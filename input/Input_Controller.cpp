#include "input/Input_Controller.h"

#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "input/Camera_Controller.h"
#include "input/EdgeBoundaries.h"
#include "input/Tap_Controller.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Costume.h"
#include "props/Prop_Food.h"

#include <algorithm>

namespace paw {

void Input_Controller::reflect(Reflector<Input_Controller>& r) {
    using I = Input_Controller;
    r.field("drawerOpen", &I::drawerOpen);
    r.field("xScreenMin", &I::xScreenMin);
    r.field("xScreenMax", &I::xScreenMax);
    r.field("yScreenMin", &I::yScreenMin);
    r.field("yScreenMax", &I::yScreenMax);
    r.field("LeftEdgeBoundary4x3", &I::LeftEdgeBoundary4x3);
    r.field("RightEdgeBoundary4x3", &I::RightEdgeBoundary4x3);
    r.field("ScreenAspectRatio", &I::ScreenAspectRatio);
    r.field("LeftEdgeBoundary", &I::LeftEdgeBoundary);
    r.field("RightEdgeBoundary", &I::RightEdgeBoundary);
    r.field("newPositionalVector", &I::newPositionalVector);
    r.field("TouchOffset", &I::TouchOffset);
    r.field("touchedObjects", &I::touchedObjects);
    r.field("touchPosition", &I::touchPosition);
    r.field("newGOcenter", &I::newGOcenter);
    r.field("Origin", &I::Origin);
    r.field("Diference", &I::Diference);
    r.op("CalculateEdgeBoundaries", &I::CalculateEdgeBoundaries);
}

void Input_Controller::awake() {
    if (Camera_Controller* cam = Camera_Controller::instance) cam->UIManager.reset(this);
    TouchOffset.fill({});
    for (auto& slot : touchedObjects)
        slot.reset();
    CalculateEdgeBoundaries();
}

void Input_Controller::CalculateEdgeBoundaries() {
    calculateEdgeBoundaries(world().resolution(), LeftEdgeBoundary4x3, RightEdgeBoundary4x3,
                            ScreenAspectRatio, LeftEdgeBoundary, RightEdgeBoundary);
}

Vec3 Input_Controller::TouchPos(const Touch& t) const {
    return world().screenToWorld({t.position.x, t.position.y, 0});
}

void Input_Controller::update() {
    const std::vector<Touch>& touches = world().touches();
    bool overControl = false; // a touch began over an on-screen control earlier in the list
    for (const Touch& t : touches) {
        const int f = t.fingerId;
        if (f < 0 || f >= kFingers) continue; // only ten fingers are tracked
        // After a touch over a control only lifts are handled: a finger that has gone never
        // keeps holding what it carried.
        if (overControl && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            continue;
        SceneObject* held = touchedObjects[f].get();
        switch (t.phase) {
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            // A resting finger re-applies its drag or pan every frame.
            if (held && (held->layer() == kPropLayer || held->layer() == kDollLayer))
                drag(*held, f, t);
            else if (held && held->layer() == kPanLayer)
                pan(t);
            break;
        case TouchPhase::Ended:
            touchedObjects[f].reset();
            if (held && !heldByAnotherFinger(*held)) release(*held, true);
            break;
        case TouchPhase::Canceled:
            // The system took the touch away: let go of what the finger holds, as a lift
            // would, so no doll is left hanging in the air; a fixture gets no tap.
            touchedObjects[f].reset();
            if (held && !heldByAnotherFinger(*held)) release(*held, false);
            break;
        case TouchPhase::Began:
            // A touch over an on-screen control ends the frame's picks, drags and pans.
            if (world().ui().isOverControl(t.position))
                overControl = true;
            else
                begin(f, t);
            break;
        }
    }
}

void Input_Controller::drag(SceneObject& held, int finger, const Touch& t) {
    Vec3 p = world().screenToWorld({t.position.x, t.position.y, 0});
    Vec3 c = p - TouchOffset[finger];
    c.x = std::clamp(c.x, xScreenMin, xScreenMax);
    if (held.layer() == kDollLayer) {
        auto* doll = held.get<Doll_Controller>();
        yScreenMin = doll && doll->isPushingTrolley ? -4.5f : -6.5f;
    } else {
        yScreenMin = -6.5f;
    }
    float lower = drawerOpen ? yScreenMin - 5.2f : yScreenMin;
    c.y = std::clamp(c.y, lower, std::max(lower, yScreenMax));
    c.z = -3;
    newGOcenter = c;
    held.setPosition(c);
}

// The point of the house under the finger when the pan began stays under it, until a
// limit is reached.
void Input_Controller::pan(const Touch& t) {
    Camera* cam = world().mainCamera();
    if (!cam) return;
    Vec3 w = TouchPos(t);
    Vec3 camPos = cam->object().position();
    Diference = {w.x - camPos.x, 0, w.z - camPos.z};
    if (panAnchorStale_) {
        // The point now under the finger is the one that stays under it from here.
        Origin.x = camPos.x + Diference.x;
        panAnchorStale_ = false;
    }
    float x = std::clamp(Origin.x - Diference.x, LeftEdgeBoundary,
                         std::max(LeftEdgeBoundary, RightEdgeBoundary));
    newPositionalVector = {x, drawerOpen ? -5.2f : 0.0f, -100};
    cam->object().setPosition(newPositionalVector);
}

// A doll or prop carried by several fingers is let go only when the last of them lifts;
// each finger on a fixture taps it.
void Input_Controller::forget(const SceneObject& held) {
    for (Ref<SceneObject>& slot : touchedObjects)
        if (slot.get() == &held) slot.reset();
}

bool Input_Controller::heldByAnotherFinger(const SceneObject& held) const {
    if (held.layer() != kDollLayer && held.layer() != kPropLayer) return false;
    for (const Ref<SceneObject>& slot : touchedObjects)
        if (slot.get() == &held) return true;
    return false;
}

void Input_Controller::release(SceneObject& held, bool tap) {
    switch (held.layer()) {
    case kDollLayer:
        if (auto* doll = held.get<Doll_Controller>()) doll->OnTouchEnded();
        break;
    case kPropLayer:
        if (auto* prop = held.get<Prop_Controller>()) prop->OnTouchEnded();
        if (held.tag() == "Costume")
            if (auto* costume = held.getInChildren<Prop_Costume>()) costume->OnTouchEnded();
        if (held.tag() == "Food")
            if (auto* food = held.getInChildren<Prop_Food>()) food->OnTouchEnded();
        break;
    case kFixtureLayer:
        if (tap)
            if (auto* fixture = held.get<Tap_Controller>()) fixture->OnTap();
        break;
    default:
        break;
    }
}

void Input_Controller::begin(int finger, const Touch& t) {
    touchPosition = TouchPos(t);
    std::vector<Collider2D*> hits = world().physics().pick({touchPosition.x, touchPosition.y});
    if (hits.empty()) return;
    SceneObject& hit = hits.front()->object();
    switch (hit.layer()) {
    case kDollLayer: {
        touchedObjects[finger].reset(&hit);
        auto* doll = hit.get<Doll_Controller>();
        yScreenMin = doll && doll->isPushingTrolley ? -4.5f : -6.5f;
        if (doll) doll->OnTouchBegan();
        // The doll keeps the grabbed point under the finger.
        TouchOffset[finger] = touchPosition - hit.position();
        break;
    }
    case kPropLayer: {
        // A second finger on an item already held shares the hold: it is no new pick-up
        // (a package would take it for its next lift and open in the fingers).
        const bool alreadyHeld = heldByAnotherFinger(hit);
        touchedObjects[finger].reset(&hit);
        auto* prop = hit.get<Prop_Controller>();
        if (prop && !alreadyHeld) prop->OnTouchBegan();
        if (hit.tag() == "Costume" && !alreadyHeld)
            if (auto* costume = hit.getInChildren<Prop_Costume>()) costume->OnTouchBegan();
        if (prop) TouchOffset[finger] = prop->moveUpByVector;
        break;
    }
    case kPanLayer:
        touchedObjects[finger].reset(&hit);
        Origin = TouchPos(t);
        Origin.y = 0;
        break;
    case kFixtureLayer:
        touchedObjects[finger].reset(&hit);
        break;
    default:
        break; // an unrouted layer leaves the slot as it was
    }
}

} // namespace paw
