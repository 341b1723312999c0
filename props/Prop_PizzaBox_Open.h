// An open pizza box: its slices are lifted out one by one; the picture shows the slices
// left, and the box goes away once the last slice has been taken.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class SpriteRenderer;

class Prop_PizzaBox_Open : public Behaviour {
    PAW_COMPONENT(Prop_PizzaBox_Open)
  public:
    int numberOfServings = 6;
    bool pizzaIsFinished = false;
    Ref<SpriteRenderer> mySpriteRenderer;
    std::string portions05, portions04, portions03, portions02, portions01;

    void RemovePortion();
    // A finished box leaves the prop keeper and is destroyed.
    void CheckIfPizzaIsFinished();
};

} // namespace paw
