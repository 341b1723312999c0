// A shop trolley's handle (a child of the trolley item, tagged "Trolley"). Let go against
// a doll's body while the doll's paws are empty, the doll takes it by the handle and
// pushes it; lifted again, the doll lets go. A doll pushes one trolley at a time: a second
// one let go against her lands like any item.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

#include <string>

namespace paw {

class Collider2D;
class Prop_Controller;
class SortingGroup;
class SpriteRenderer;

class Shop_Trolley : public Behaviour {
    PAW_COMPONENT(Shop_Trolley)
  public:
    bool touchingADoll = false;
    Ref<Collider2D> colliderOnDoll; // the doll body it touches
    Ref<SpriteRenderer> HandleBarRenderer;
    std::string heldHandleBarSprite, unheldHandleBarSprite;
    Vec3 pushedPosition{1.2f, 0, 0}; // local to the doll, next to it
    Ref<SortingGroup> mySortingGroup;

    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
    void CheckIfTrolleyBeingHeld();
    void UpdateAppearance();

  private:
    Prop_Controller* trolley() const;
    // Not pushed by a doll: under the props' parent or at the scene root.
    bool isLoose() const;
};

} // namespace paw
