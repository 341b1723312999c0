/*
 * Finishes the drink that Prop_Drink::OverMouth began: glassIsFull is already false by then, so
 * what visibly changes here is the liquid sprite; liquidColor is left alone.
 */
#include "props/Prop_DrinkController.h"

#include "core/Rendering.h"
#include "props/Prop_Drink.h"

namespace paw {

void Prop_DrinkController::reflect(Reflector<Prop_DrinkController>& r) {
    r.field("myDrink", &Prop_DrinkController::myDrink);
    r.op("DrinkFromProp", &Prop_DrinkController::DrinkFromProp);
}

void Prop_DrinkController::DrinkFromProp() {
    Prop_Drink* drink = myDrink.get();
    if (!drink) return;
    drink->glassIsFull = false;
    if (SpriteRenderer* liquid = drink->mySpriteRenderer.get()) liquid->setEnabled(false);
}

} // namespace paw
