// A shopping bag that holds up to five item templates; a tap tips them all out at the bag
// and the bag goes. The items are made like every item of the house: listed in the prop
// keeper, under its object, falling to the floor below.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class Prop_ShoppingBag : public Behaviour {
    PAW_COMPONENT(Prop_ShoppingBag)
  public:
    static constexpr int kSlots = 5;
    int itemCount = 0;
    std::string item01, item02, item03, item04, item05;

    void RemoveItemsFromBag();
    // Puts an item template into the next free slot; a full bag refuses it.
    void AddItemToBag(std::string newProp);
    std::string* slot(int n);
};

} // namespace paw
