/*
 * Counts down the servings of an open pizza box and shows the picture for what is left. Reaching
 * zero only sets pizzaIsFinished; the box leaves play when CheckIfPizzaIsFinished is called
 * afterwards.
 */
#include "props/Prop_PizzaBox_Open.h"

#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_PizzaBox_Open::reflect(Reflector<Prop_PizzaBox_Open>& r) {
    using P = Prop_PizzaBox_Open;
    r.field("numberOfServings", &P::numberOfServings);
    r.field("pizzaIsFinished", &P::pizzaIsFinished);
    r.field("mySpriteRenderer", &P::mySpriteRenderer);
    r.field("portions05", &P::portions05);
    r.field("portions04", &P::portions04);
    r.field("portions03", &P::portions03);
    r.field("portions02", &P::portions02);
    r.field("portions01", &P::portions01);
    r.op("RemovePortion", &P::RemovePortion);
    r.op("CheckIfPizzaIsFinished", &P::CheckIfPizzaIsFinished);
}

void Prop_PizzaBox_Open::RemovePortion() {
    --numberOfServings;
    // The null first entry makes the index equal the servings left: going from 4 to 3 shows
    // portions03. Zero never reaches the lookup, and counts above 5 leave the picture unchanged.
    const std::string* pictures[] = {nullptr,     &portions01, &portions02,
                                     &portions03, &portions04, &portions05};
    if (numberOfServings == 0) {
        pizzaIsFinished = true;
    } else if (numberOfServings >= 1 && numberOfServings <= 5) {
        if (SpriteRenderer* r = mySpriteRenderer.get()) r->sprite = *pictures[numberOfServings];
    }
}

void Prop_PizzaBox_Open::CheckIfPizzaIsFinished() {
    if (!pizzaIsFinished) return;
    Prop_Controller::takeOutOfPlay(object(), Prop_Controller::Leaving::forgottenAndDestroyed);
}

} // namespace paw
