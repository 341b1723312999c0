/*
 * Tells food and drink when they come over the doll's mouth, handing them the mouth's collider,
 * and plays the eating effects on request. The props decide what happens next; no state is kept
 * here.
 */
#include "dolls/Doll_Mouth.h"

#include "core/Media.h"
#include "core/Physics.h"
#include "props/Prop_Drink.h"
#include "props/Prop_Food.h"

namespace paw {

void Doll_Mouth::reflect(Reflector<Doll_Mouth>& r) {
    r.field("myParticleSystem", &Doll_Mouth::myParticleSystem);
    r.field("myCollider", &Doll_Mouth::myCollider);
    r.field("myAudioSource", &Doll_Mouth::myAudioSource);
    r.op("EatSomething", &Doll_Mouth::EatSomething);
}

void Doll_Mouth::onTriggerEnter(Collider2D& other) {
    const std::string& tag = other.object().tag();
    if (tag == "Food") {
        if (auto* food = other.object().getInChildren<Prop_Food>())
            food->OverMouth(true, myCollider.get());
    } else if (tag == "Drink") {
        // Drink is told only of its arrival; onTriggerExit deals with food alone.
        if (auto* drink = other.object().getInChildren<Prop_Drink>())
            drink->OverMouth(myCollider.get());
    }
}

void Doll_Mouth::onTriggerExit(Collider2D& other) {
    // Food that is already inactive when it leaves gets no call.
    if (other.object().tag() != "Food" || !other.object().activeInHierarchy()) return;
    if (auto* food = other.object().getInChildren<Prop_Food>())
        food->OverMouth(false, myCollider.get());
}

void Doll_Mouth::EatSomething() {
    if (ParticleSystem* p = myParticleSystem.get()) p->Play();
    if (AudioSource* a = myAudioSource.get()) a->Play();
}

} // namespace paw
