// A candy in a dispenser: the first time it is lifted out it leaves a fresh candy (made
// from its template, at rest) where it lay, so the dispenser always holds one.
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
    void start() override;
    void OnSelect();

  private:
    bool oneUse = true;
    Vec3 spawnLocation;
};

} // namespace paw
