// A glass: a trigger tagged "Drink" on the glass item. Carried to a doll's mouth while
// full, the doll drinks it (the "DRINK" animation empties it through DrinkFromProp); a
// potion recolours the drinker's fur. Touching a bottle that is being carried fills it.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

namespace paw {

class Animator;
class Collider2D;
class SortingGroup;
class SpriteRenderer;

class Prop_Drink : public Behaviour {
    PAW_COMPONENT(Prop_Drink)
  public:
    bool glassIsFull = false;
    Color liquidColor;
    bool isPotion = false;
    Color potionColor;
    Ref<SpriteRenderer> mySpriteRenderer; // the liquid
    Ref<SortingGroup> mySortingGroup;     // the glass's; "Selected" while carried
    Ref<Animator> myAnimator;
    Ref<Collider2D> myCollider;
    Ref<SceneObject> dollReference; // the last mouth it came to

    void awake() override;
    void start() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // A mouth: a carried full glass is drunk, unless the mouth is an owl's.
    void OverMouth(Collider2D* otherCollider);
    void UpdateDrinkPropAppearance(bool isGlassFull, Color liquidInBottleColor);
};

} // namespace paw
