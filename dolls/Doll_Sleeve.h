// The sleeve over a doll's arm: the costume's sleeve art for the arm's pose, by costume
// index, from the registry's two sleeve lists.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Doll_Arm;
class SpriteRenderer;

class Doll_Sleeve : public Behaviour {
    PAW_COMPONENT(Doll_Sleeve)
  public:
    Ref<Doll_Arm> myArm;
    Ref<SpriteRenderer> mySpriteRenderer;

    // Shows the sleeve of that costume for the arm's current pose; an index with no art
    // in the registry's lists leaves the sleeve as it is.
    void ChangeArmOutfit(int toCostumeIndex);
};

} // namespace paw
