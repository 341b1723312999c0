// The doll's mouth: where food and drink are offered. Eating plays its sparkle and sound.
// Offering food and drink to it builds on the food and drink props.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class ParticleSystem;
class AudioSource;
class Collider2D;

class Doll_Mouth : public Behaviour {
    PAW_COMPONENT(Doll_Mouth)
  public:
    Ref<ParticleSystem> myParticleSystem;
    Ref<Collider2D> myCollider; // the mouth's trigger
    Ref<AudioSource> myAudioSource;

    void EatSomething();
};

} // namespace paw
