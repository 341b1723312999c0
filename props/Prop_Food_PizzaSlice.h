// A pizza slice lying hidden in an open box. Lifted out, it leaves a fresh slice (a copy
// of its template, hidden in the box) while the box has servings left, shows itself and
// becomes an item of the house; the box counts its servings down.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class BoxCollider2D;

class Prop_Food_PizzaSlice : public Behaviour {
    PAW_COMPONENT(Prop_Food_PizzaSlice)
  public:
    Ref<SceneObject> PizzaBox;
    bool inPizzaBox = true;
    Ref<BoxCollider2D> myBoxCollider2D;
    std::string portionTemplate; // what a slice in the box is made from

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void SelectPortion();
    void CheckIfLastPortion();
    // After a load the touch box is switched off and on, so contacts are found again.
    void OnLevelFinishedLoading(int sceneIndex);

  private:
    void ReplacePortion();
    Ref<SceneObject> clonedPortion;
};

} // namespace paw
