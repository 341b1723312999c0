#include "dolls/Doll_Mouth.h"

#include "core/Media.h"
#include "core/Physics.h"

namespace paw {

void Doll_Mouth::reflect(Reflector<Doll_Mouth>& r) {
    r.field("myParticleSystem", &Doll_Mouth::myParticleSystem);
    r.field("myCollider", &Doll_Mouth::myCollider);
    r.field("myAudioSource", &Doll_Mouth::myAudioSource);
    r.op("EatSomething", &Doll_Mouth::EatSomething);
}

void Doll_Mouth::EatSomething() {
    if (ParticleSystem* p = myParticleSystem.get()) p->Play();
    if (AudioSource* a = myAudioSource.get()) a->Play();
}

} // namespace paw
