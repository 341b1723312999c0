// The washing machine's drum: items let go over its "Machine" trigger go into its five
// slots, mirrored in the registry so the drum's contents outlive scene loads. Only the top
// item can be lifted out.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

namespace paw {

class BoxCollider2D;
class Collider2D;

class MACHINE_Container : public Behaviour {
    PAW_COMPONENT(MACHINE_Container)
  public:
    static constexpr int kSlots = 5;
    // Where the slots' places are measured from: the drum's own point.
    static constexpr Vec3 kHome{58.8f, -12.26f, 0};
    bool containerIsFull = false;
    int slotsFilled = 0;
    Ref<SceneObject> firstProp, secondProp, thirdProp, fourthProp, fifthProp;
    Ref<BoxCollider2D> myBoxCollider2D;
    Ref<Collider2D> myPropMask;

    // Registers the drum with the registry and takes back the contents kept there, each in
    // its slot's place.
    void awake() override;
    void AddProp(SceneObject* GObeingAdded);
    void RemoveProp(SceneObject* GObeingRemoved);
    // An item taken out of play from any slot (eaten, opened, emptied): the items above it
    // move down one slot each, in the drum and in the registry.
    void ForgetGoneProp(SceneObject* gone);
    // The same while the drum's scene is not loaded: the registry's slots move down, and the
    // drum places its items by them when its scene loads again.
    static void ForgetGonePropInRegistry(SceneObject* gone);
    // Writes each slot's number to the log and washes the costumes in the drum.
    void WashProps();

    // Whether the item lies in a slot below the top one (and so cannot be touched).
    bool holdsBelowTop(const SceneObject& prop) const;

  private:
    Vec3 placesShift(const SceneObject& prop) const;
    Ref<SceneObject>& slot(int number); // 1..5
    void placeInSlot(SceneObject& prop, int number);
    static Ref<SceneObject>* registrySlot(int number); // null without a registry
};

} // namespace paw
