// A dinner plate: food let go over its "Plate" trigger is stacked on it, up to three
// items; only the top one can be lifted off again.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class XMAS_Plate : public Behaviour {
    PAW_COMPONENT(XMAS_Plate)
  public:
    bool plateIsFull = false;
    int slotsFilled = 0;
    Ref<SceneObject> firstProp, secondProp, thirdProp;

    // Puts a "Food" item on the plate; anything else, or a full plate, does nothing.
    void AddFoodProp(SceneObject* GObeingAdded);
    // Takes the top item off the plate; any other item changes nothing.
    void RemoveFoodProp(SceneObject* GObeingRemoved);
};

} // namespace paw
