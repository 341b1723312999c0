/*
 * Runs a pan's sizzle effect while it sits over a hob that is on. Trigger contact sets myHob and
 * takes the hob's state at that moment; the static hob events report later switching. Leaving the
 * hob clears both and stops the effect.
 */
#include "props/Prop_FryingPan.h"

#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "fixtures/Machine_Kitchen_Hob.h"

namespace paw {

void Prop_FryingPan::reflect(Reflector<Prop_FryingPan>& r) {
    using P = Prop_FryingPan;
    r.field("isOverHob", &P::isOverHob);
    r.field("hobIsOn", &P::hobIsOn);
    r.field("myParticleSystem", &P::myParticleSystem);
    r.field("mySortingGroup", &P::mySortingGroup);
    r.field("myHob", &P::myHob);
    r.op("ActivateBurners", &P::ActivateBurners);
}

void Prop_FryingPan::onEnable() {
    Machine_Kitchen_Hob::OnActivateBurners.add<&Prop_FryingPan::ActivateBurners>(this);
    // Both events share one handler, which reads the hob's state instead of relying on which event
    // fired. Being static, they must be unsubscribed in onDisable.
    Machine_Kitchen_Hob::OnDeactivateBurners.add<&Prop_FryingPan::ActivateBurners>(this);
}

void Prop_FryingPan::onDisable() {
    Machine_Kitchen_Hob::OnActivateBurners.remove<&Prop_FryingPan::ActivateBurners>(this);
    Machine_Kitchen_Hob::OnDeactivateBurners.remove<&Prop_FryingPan::ActivateBurners>(this);
}

void Prop_FryingPan::sizzle(bool on) {
    if (ParticleSystem* p = myParticleSystem.get()) {
        if (on)
            p->Play();
        else
            p->Stop();
    }
}

void Prop_FryingPan::ActivateBurners() {
    // The events are not tied to one hob, so the pan asks its own. With no hob, hobIsOn keeps its
    // value, which is false after an exit.
    if (Machine_Kitchen_Hob* hob = myHob.get()) hobIsOn = hob->isOn;
    sizzle(hobIsOn);
}

void Prop_FryingPan::onTriggerEnter(Collider2D& other) {
    if (other.object().tag() != "Hob") return;
    isOverHob = true;
    myHob.reset(other.object().get<Machine_Kitchen_Hob>());
    hobIsOn = myHob && myHob->isOn;
    if (hobIsOn) sizzle(true);
}

void Prop_FryingPan::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "Hob") return;
    isOverHob = false;
    hobIsOn = false;
    sizzle(false);
    myHob.reset();
}

} // namespace paw
