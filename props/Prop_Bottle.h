// A bottle: the part of a bottle item (tagged "Bottle") that holds its liquid. Carried
// against an empty glass it tips, pours one unit into it and shows what is left (full,
// half, empty); once the last unit is poured the "DrinkFinished" event goes out, and the
// empty bottle lies down when the glass leaves it.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

#include <string>

namespace paw {

class Animator;
class AudioSource;
class Collider2D;
class SortingGroup;
class SpriteRenderer;

class Prop_Bottle : public Behaviour {
    PAW_COMPONENT(Prop_Bottle)
  public:
    int unitsInBottle = 2;
    Color liquidColor;
    Ref<SceneObject> glassReference;
    Ref<SpriteRenderer> contentsSpriteRenderer;
    Ref<SortingGroup> mySortingGroup; // the bottle's; "Selected" while carried
    Ref<Animator> myAnimator;
    Ref<AudioSource> myAudioSource; // the pouring sound
    std::string HalfBottleImage, FullBottleImage;

    void awake() override;
    void start() override;

    // A glass touched the carried bottle: pours one unit into it unless it is full.
    void OverGlass(bool isGlassFull, Collider2D* otherCollider);
    // The glass left: tilts back upright, or down on its side once empty.
    void StopPouring();
    void LayBottleOnSide();
    Sequence RotateBottle(float overTime, float targetRotation);

  private:
    // Shows the contents for the units left; `poured` when a unit has just gone, so the
    // last one poured reports the bottle finished (a bottle made empty reports nothing).
    void updateAppearance(bool poured);
};

} // namespace paw
