/*
 * Turns a slice lying in an open pizza box into a free item and puts the next slice in its place.
 * SelectPortion does this once per slice, guarded by inPizzaBox, and the serving count itself
 * lives in Prop_PizzaBox_Open. CheckIfLastPortion is a separate step that lets a finished box
 * leave play.
 */
#include "props/Prop_Food_PizzaSlice.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"
#include "props/Prop_PizzaBox_Open.h"
#include "world/PERSIST_PROPS.h"

namespace paw {

void Prop_Food_PizzaSlice::reflect(Reflector<Prop_Food_PizzaSlice>& r) {
    using S = Prop_Food_PizzaSlice;
    r.field("PizzaBox", &S::PizzaBox);
    r.field("inPizzaBox", &S::inPizzaBox);
    r.field("myBoxCollider2D", &S::myBoxCollider2D);
    r.field("portionTemplate", &S::portionTemplate);
    r.op("SelectPortion", &S::SelectPortion);
    r.op("CheckIfLastPortion", &S::CheckIfLastPortion);
}

void Prop_Food_PizzaSlice::awake() {
    if (!myBoxCollider2D) myBoxCollider2D.reset(object().get<BoxCollider2D>());
}

void Prop_Food_PizzaSlice::onEnable() {
    // The callback captures this, so onDisable has to unregister it before the slice goes away.
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void Prop_Food_PizzaSlice::onDisable() {
    world().offSceneLoaded(this);
}

void Prop_Food_PizzaSlice::OnLevelFinishedLoading(int) {
    if (BoxCollider2D* c = myBoxCollider2D.get()) {
        // The earlier state is put back, so a collider that was off stays off.
        const bool on = c->enabled();
        c->setEnabled(false);
        c->setEnabled(on);
    }
}

void Prop_Food_PizzaSlice::SelectPortion() {
    if (!inPizzaBox) return;
    // Without a usable box no replacement is made, but the slice still becomes a free item.
    ReplacePortion();
    if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance)
        if (!keeper->isKept(object())) keeper->allProps.emplace_back(&object());
    if (auto* art = object().getInChildren<SpriteRenderer>(true)) art->setEnabled(true);
    inPizzaBox = false;
}

void Prop_Food_PizzaSlice::ReplacePortion() {
    SceneObject* box = PizzaBox.get();
    auto* open = box ? box->get<Prop_PizzaBox_Open>() : nullptr;
    if (!open || open->numberOfServings <= 0) return;
    open->RemovePortion();
    // The count is tested again after the decrement: with 2 servings, this lift leaves 1 and makes
    // a copy; lifting that copy leaves 0 and makes none.
    if (open->numberOfServings <= 0) return;
    SceneObject* copy = world().instantiate(portionTemplate, box);
    if (!copy) return;
    copy->setRotation(0);
    copy->setLocalPosition({0, 0, 0});
    if (auto* prop = copy->get<Prop_Controller>()) prop->cupboardCount = 0;
    // The copy needs its own link to the box, or lifting it could neither count down nor replace
    // itself.
    if (auto* slice = copy->get<Prop_Food_PizzaSlice>()) slice->PizzaBox.reset(box);
    clonedPortion.reset(copy);
}

void Prop_Food_PizzaSlice::CheckIfLastPortion() {
    if (SceneObject* box = PizzaBox.get())
        if (auto* open = box->get<Prop_PizzaBox_Open>()) open->CheckIfPizzaIsFinished();
}

} // namespace paw
