// The doll's face: keeps track of the glasses and the beard it wears, which sit on it and
// turn with a sleeping doll.
#pragma once

#include "core/Behaviour.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_Bed.h"

#include <string>

namespace paw {

class Doll_Face : public Behaviour {
    PAW_COMPONENT(Doll_Face)
  public:
    Doll_Controller::species dollSpecies = Doll_Controller::species::cat; // from the doll
    bool dollIsSleeping = false;
    ENV_Bed::bedDirection directionDollIsSleeping = ENV_Bed::bedDirection::left;
    bool isWearingGlasses = false, isWearingBeard = false;
    Ref<SceneObject> glassesOnHead, beardOnHead;
    std::string dollSortingGroup; // the doll's sorting layer, which worn items draw on

    void awake() override;
    void onTriggerExit(Collider2D& other) override;

    void SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation);
    // The doll's current sorting layer, kept in dollSortingGroup.
    const std::string& wearerSortingLayer();
};

} // namespace paw
