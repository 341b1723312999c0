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
    // Created and not yet destroyed: trigger contacts and events may reach it.
    bool receivesCalls() const { return awoken_ && !noMoreCalls_; }

  private:
    friend class World;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false; // onEnable ran and onDisable has not
    bool noMoreCalls_ = false;  // destroyed, or its object destroyed during its creation
};

} // namespace paw
