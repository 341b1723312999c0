#include "props/Prop_Candy.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"
#include "world/PERSIST_PROPS.h"

namespace paw {

void Prop_Candy::reflect(Reflector<Prop_Candy>& r) {
    r.field("inUnitCollider", &Prop_Candy::inUnitCollider);
    r.field("outOfUnitCollider", &Prop_Candy::outOfUnitCollider);
    r.field("candyTemplate", &Prop_Candy::candyTemplate);
    r.op("OnSelect", &Prop_Candy::OnSelect);
}

void Prop_Candy::awake() {
    oneUse = true;
}

// On the first frame: a restocking candy is placed after its creation.
void Prop_Candy::start() {
    spawnLocation = object().position();
}

// The restocking candy is made from the template, not copied from the lifted one: the
// lifted candy is already enlarged and drawn as held, and a copy of it would rest in the
// dispenser that way.
void Prop_Candy::OnSelect() {
    if (!oneUse) return;
    if (SceneObject* copy = world().instantiate(candyTemplate)) {
        copy->setPosition(spawnLocation);
        if (auto* prop = copy->get<Prop_Controller>()) {
            prop->propIsOnLevel = world().activeSceneIndex();
            if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) keeper->keepProp(*copy);
        }
    }
    if (auto* art = object().getInChildren<SpriteRenderer>(true)) art->setEnabled(true);
    oneUse = false;
    if (Collider2D* c = inUnitCollider.get()) c->setEnabled(false);
}

} // namespace paw
