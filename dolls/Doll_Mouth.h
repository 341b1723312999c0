// The doll's mouth: where food and drink are offered. Food and glasses that come over it
// hear of it (food is eaten when let go there, a full glass is drunk at once); eating
// plays its sparkle and sound.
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

    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    void EatSomething();
};

} // namespace paw
