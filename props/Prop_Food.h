// Food: a behaviour two levels below a food item's root (tagged "Food"). The doll's mouth
// tells it when it is over a mouth; let go there, the food is eaten: the "FoodEaten" event
// goes out, whatever held the food (a paw, a container, a machine, a plate) lets go of it,
// the item is switched off, and the doll shows its sparkle and its "Yummy" look.
#pragma once

#include "core/Behaviour.h"

#include <vector>

namespace paw {

class Collider2D;
class Prop_Controller;

class Prop_Food : public Behaviour {
    PAW_COMPONENT(Prop_Food)
  public:
    bool isOverMouth = false;
    Ref<SceneObject> dollReference; // the mouth's object it is over
    Ref<Prop_Controller> myPropController;

    void awake() override;
    // A mouth's contact began (true) or ended (false). Over two mouths at once, leaving one
    // leaves the food over the other, and that one eats it.
    void OverMouth(bool overMouthBool, Collider2D* otherCollider);
    // Eats the food when it is over a mouth; called after the item's own release.
    void OnTouchEnded();

  private:
    SceneObject& foodRoot() const;
    // The mouths the food has entered and not yet left, oldest first.
    std::vector<Ref<SceneObject>> mouthsEntered_;
};

} // namespace paw
