// A shop bag: counts the items put in its container and shows itself full when the
// container is full.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class Prop_Container;
class SpriteRenderer;

class Shop_Bag : public Behaviour {
    PAW_COMPONENT(Shop_Bag)
  public:
    int itemCount = 0;
    Ref<SceneObject> myButton, BackOfBag;
    Ref<SpriteRenderer> mySpriteRenderer;
    std::string emptyBag, fullBag;
    Ref<Prop_Container> myContainer; // whose items the bag counts

    void update() override;
    void increaseContentCount();
    void BagIsFull();
    void EnableAdView();
};

} // namespace paw
