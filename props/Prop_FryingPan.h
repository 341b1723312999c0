// A frying pan: sitting on a hob ("Hob" trigger) that is on, it sizzles (its particle
// effect runs); it hears the hob being switched through the hob's static events.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Machine_Kitchen_Hob;
class ParticleSystem;
class SortingGroup;

class Prop_FryingPan : public Behaviour {
    PAW_COMPONENT(Prop_FryingPan)
  public:
    bool isOverHob = false, hobIsOn = false;
    Ref<ParticleSystem> myParticleSystem;
    Ref<SortingGroup> mySortingGroup;
    Ref<Machine_Kitchen_Hob> myHob;

    void onEnable() override;
    void onDisable() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    void ActivateBurners();

  private:
    void sizzle(bool on);
};

} // namespace paw
