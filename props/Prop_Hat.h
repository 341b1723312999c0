// A hat: let go over a doll's head it sits on it, follows the head, tucks the ears away
// unless it is a headband, and is placed by the wearer's species and by the side a
// sleeping doll lies on. The prop behaviour calls it on release (over a head) and on
// pick-up (the ears come back, a sleeping turn is undone).
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"
#include "fixtures/ENV_Bed.h"

namespace paw {

class Doll_Head;

class Prop_Hat : public Behaviour {
    PAW_COMPONENT(Prop_Hat)
  public:
    bool isHeadband = false; // leaves the ears showing
    Vec2 hatOffsetKitty;     // for cats and kittens
    Vec2 hatOffsetBunny;     // for both rabbit species
    Ref<Doll_Head> thisDollsHead;
    bool isRotated = false; // turned for a sleeping doll
    ENV_Bed::bedDirection hatDirection = ENV_Bed::bedDirection::left;

    // Puts the hat on the head of `gameObjectOnHead` when the hat is over it. A hat let go
    // away from the head goes back under the props' parent and falls like any item.
    void CheckIfDollShouldWearHat(SceneObject* gameObjectOnHead, bool overDollsHead);
    void PositionHeadwear();
    void TuckDollEars(bool tuckThem);

  private:
    SceneObject& hatObject() const; // the prop this hat is part of
};

} // namespace paw
