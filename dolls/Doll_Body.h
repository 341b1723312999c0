// The doll's body: the standing or sitting torso, and what the doll knows about the
// floor it stands on. Costumes and the rest of the doll's looks build on it.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class SpriteRenderer;

class Doll_Body : public Behaviour {
    PAW_COMPONENT(Doll_Body)
  public:
    int currentOutfitIndex = 0;
    bool isStandingOnFloor = false;
    float floorYposition = 0;
    bool isSeated = false;
    Ref<SpriteRenderer> myBodySpriteRenderer;
    std::string standingSprite, sittingSprite; // art of the two poses
    Ref<SceneObject> myFeetSprite; // hidden while seated: the sitting art has its own soles

    // Switches between the sitting and the standing pose.
    void DollHasBeenSeated(bool hasBeenSeated);
};

} // namespace paw
