// The base of every game behaviour: the lifecycle the world calls, trigger contacts, and
// the timed sequences the behaviour owns.
//
// Lifecycle, in this order: awake (when its object is first active), onEnable (once every
// behaviour of its object has had awake), start (before its first per-frame call),
// fixedUpdate (every physics step), update (every frame), onDisable, onDestroy.
#pragma once

#include "Object.h"
#include "Reflect.h"
#include "Sequence.h"

#include <cstdint>
#include <type_traits>

namespace paw {

class Collider2D;
struct PointerEvent;

class Behaviour : public Component {
  public:
    Behaviour* asBehaviour() override { return this; }
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // Trigger contacts reported for a collider on this behaviour's own object; other is
    // the collider on the other side.
    virtual void onTriggerEnter(Collider2D& /*other*/) {}
    virtual void onTriggerStay(Collider2D& /*other*/) {}
    virtual void onTriggerExit(Collider2D& /*other*/) {}

    // Pointer events: a finger pressed, held or lifted a collider of this behaviour's own
    // object (Pointer.h); enabled behaviours only.
    virtual void onPointerDown(const PointerEvent& /*e*/) {}
    virtual void onPointerDrag(const PointerEvent& /*e*/) {}
    virtual void onPointerUp(const PointerEvent& /*e*/) {}

    // Starts a timed sequence owned by this behaviour; it runs at once up to its first wait.
    SequenceId startSequence(Sequence s);
    // Whether the sequence with this id is still running.
    bool isSequenceRunning(SequenceId id) const;
    void stopAllSequences();
    // A behaviour whose update has nothing to do until something changes leaves the
    // per-frame calls; woken, it is called again from the next turn of its place in the
    // order (this frame, when the frame's calls have not passed it yet).
    void sleepUpdates();
    void wakeUpdates();
    bool updatesAsleep() const { return updatesAsleep_; }
    // Created and not yet destroyed: trigger contacts and events may reach it.
    bool receivesCalls() const { return awoken_ && !noMoreCalls_; }

    // The calls a behaviour's class overrides, so the world and the physics call only those
    // (a behaviour made by SceneObject::add knows them; any other counts as overriding all).
    enum Call : uint8_t {
        kUpdate = 1,
        kFixedUpdate = 2,
        kTriggerEnter = 4,
        kTriggerStay = 8,
        kTriggerExit = 16,
        kContacts = kTriggerEnter | kTriggerStay | kTriggerExit,
        kAllCalls = 31
    };
    uint8_t overriddenCalls() const { return calls_; }
    // A member named in D that is still Behaviour's own has the type of a Behaviour member.
    template <class D> static constexpr uint8_t callsOverriddenBy() {
        using Frame = void (Behaviour::*)();
        using Contact = void (Behaviour::*)(Collider2D&);
        uint8_t m = 0;
        if (!std::is_same_v<decltype(&D::update), Frame>) m |= kUpdate;
        if (!std::is_same_v<decltype(&D::fixedUpdate), Frame>) m |= kFixedUpdate;
        if (!std::is_same_v<decltype(&D::onTriggerEnter), Contact>) m |= kTriggerEnter;
        if (!std::is_same_v<decltype(&D::onTriggerStay), Contact>) m |= kTriggerStay;
        if (!std::is_same_v<decltype(&D::onTriggerExit), Contact>) m |= kTriggerExit;
        return m;
    }

  private:
    friend class World;
    friend class SceneObject;
    void noteOverriddenCalls(uint8_t calls) { calls_ = calls; }
    uint8_t calls_ = kAllCalls;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false; // onEnable ran and onDisable has not
    bool noMoreCalls_ = false;  // destroyed, or its object destroyed during its creation
    bool updatesAsleep_ = false;
    bool inUpdaters_ = false; // in the world's per-frame list (asleep or not)
    bool leaving_ = false;    // its object is in the removal pass under way
    uint64_t order_ = 0;      // the order behaviours were added in
};

} // namespace paw
