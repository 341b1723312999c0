/*
 * Keeps a glass's fill state in step with its liquid sprite and handles its contact with bottles
 * and mouths. Bottles entering or leaving the trigger are told to pour or stop, while
 * UpdateDrinkPropAppearance sets the fill flag, colour and sprite together. A drink happens in two
 * steps: OverMouth clears glassIsFull and starts the animation, and the liquid stays visible until
 * Prop_DrinkController::DrinkFromProp hides it.
 */
#include "props/Prop_Drink.h"

#include "core/Animation.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Head.h"
#include "props/Prop_Bottle.h"

namespace paw {

void Prop_Drink::reflect(Reflector<Prop_Drink>& r) {
    using D = Prop_Drink;
    r.field("glassIsFull", &D::glassIsFull);
    r.field("liquidColor", &D::liquidColor);
    r.field("isPotion", &D::isPotion);
    r.field("potionColor", &D::potionColor);
    r.field("mySpriteRenderer", &D::mySpriteRenderer);
    r.field("mySortingGroup", &D::mySortingGroup);
    r.field("myAnimator", &D::myAnimator);
    r.field("myCollider", &D::myCollider);
    r.field("dollReference", &D::dollReference);
}

void Prop_Drink::awake() {
    if (!mySortingGroup) mySortingGroup.reset(object().getInParent<SortingGroup>());
    if (!myCollider) myCollider.reset(object().get<Collider2D>());
}

void Prop_Drink::start() {
    UpdateDrinkPropAppearance(glassIsFull, liquidColor);
}

void Prop_Drink::onTriggerEnter(Collider2D& other) {
    // Potions take no part in pouring, so this trigger never offers one to a bottle.
    if (other.object().tag() != "Bottle" || isPotion) return;
    if (auto* bottle = other.object().getInChildren<Prop_Bottle>())
        bottle->OverGlass(glassIsFull, myCollider.get());
}

void Prop_Drink::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "Bottle" || isPotion) return;
    if (auto* bottle = other.object().getInChildren<Prop_Bottle>()) bottle->StopPouring();
}

void Prop_Drink::OverMouth(Collider2D* otherCollider) {
    if (!otherCollider) return;
    SceneObject& mouth = otherCollider->object();
    // Recorded before the checks, so a mouth that gets no drink is remembered too.
    dollReference.reset(&mouth);
    SortingGroup* group = mySortingGroup.get();
    const bool carried = group && group->sortingLayerName() == "Selected";
    if (!glassIsFull || !carried || mouth.tag() == "Owl") return;
    if (Animator* a = myAnimator.get()) a->SetTrigger("DRINK");
    // Cleared now rather than at the animation's end, so a second mouth contact while it plays
    // stops at the check above.
    glassIsFull = false;
    if (auto* head = mouth.getInParent<Doll_Head>()) head->JustEaten();
    // A potion drunk full recolours the drinker's fur; only a doll has fur to recolour.
    if (!isPotion) return;
    if (auto* doll = mouth.getInParent<Doll_Controller>()) {
        potionColor.a = 1;
        doll->ChangeFurColour(potionColor);
    }
}

void Prop_Drink::UpdateDrinkPropAppearance(bool isGlassFull, Color liquidInBottleColor) {
    glassIsFull = isGlassFull;
    SpriteRenderer* liquid = mySpriteRenderer.get();
    if (!isGlassFull) {
        if (liquid) liquid->setEnabled(false);
        // The colour passed in is ignored for an empty glass; liquidColor keeps its last value.
        return;
    }
    liquidColor = liquidInBottleColor;
    if (liquid) {
        liquid->setEnabled(true);
        liquid->color = liquidColor;
    }
}

} // namespace paw
