// A candy in a dispenser: the first time it is lifted out it leaves a fresh candy where it
// lay, so the dispenser always holds one. The fresh one is made from the candy's template,
// so it rests (normal size, its rest layer, not held), and takes on what a player sees of
// the lifted one: its place, its name and the pictures and tints of its art.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

#include <string>

namespace paw {

class Collider2D;

class Prop_Candy : public Behaviour {
    PAW_COMPONENT(Prop_Candy)
  public:
    Ref<Collider2D> inUnitCollider;    // switched off once the candy is out
    Ref<Collider2D> outOfUnitCollider; // for the content
    std::string candyTemplate;         // what the restocking candy is made from

    void awake() override;
    void OnSelect();

  private:
    void takeLooksOf(SceneObject& copy) const;
    bool oneUse = true;
};

} // namespace paw
