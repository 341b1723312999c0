// Glasses or a beard: let go over a doll's face it sits on it (one pair of glasses and
// one beard a face), follows the face, and is placed by the wearer's species and by the
// side a sleeping doll lies on.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"
#include "fixtures/ENV_Bed.h"

namespace paw {

class Doll_Face;

class Prop_Accessory : public Behaviour {
    PAW_COMPONENT(Prop_Accessory)
  public:
    enum class kindOfAccessory { glasses = 0, beard = 1 };
    kindOfAccessory thisAccessoryType = kindOfAccessory::glasses;
    Vec2 glassesOffset, beardOffset;           // for cats and kittens
    Vec2 glassesOffsetBunny, beardOffsetBunny; // for both rabbit species
    Ref<Doll_Face> thisDollsHead;
    bool isRotated = false; // turned for a sleeping doll
    ENV_Bed::bedDirection accessoryDirection = ENV_Bed::bedDirection::left;

    // Puts the item on the face of `gameObjectOnHead` when it is over it. An item let go
    // away from the face goes back under the props' parent and falls like any item.
    void CheckIfDollShouldWearAccessory(SceneObject* gameObjectOnHead, bool overDollsHead);
    void PositionAccessory();

  private:
    SceneObject& accessoryObject() const; // the prop this item is part of
};

} // namespace paw
