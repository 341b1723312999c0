// The glass's drinking animation calls this to empty the glass and hide its liquid.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Prop_Drink;

class Prop_DrinkController : public Behaviour {
    PAW_COMPONENT(Prop_DrinkController)
  public:
    Ref<Prop_Drink> myDrink;
    void DrinkFromProp();
};

} // namespace paw
