// The costume kind of a prop, on the prop's object next to its collider. A costume dropped
// on a doll's body swaps outfits with the doll: the doll puts the costume on, and the prop
// turns into the outfit the doll wore, laid down beside a doll that stands on a floor.
// The costume shows folded on a pile, unfolded while a finger holds it, and (for a costume
// that crumples) crumpled in its outfit's colour after it comes off a doll, until washed.
// Its art comes from the registry's outfit lists, by costume index.
#pragma once

#include "core/Behaviour.h"

#include <vector>

namespace paw {

class SpriteRenderer;
class Rigidbody2D;
class BoxCollider2D;
class Collider2D;
class Prop_Controller;

class Prop_Costume : public Behaviour {
    PAW_COMPONENT(Prop_Costume)
  public:
    bool isHeld = false;    // between the lift and the release of its prop
    bool isStacked = false; // lies folded on a pile; only then may a paw take it
    int costumeOutfitIndex = 0;
    bool inGarmentBag = false;    // hangs in a garment bag: a taller touch area
    bool costumeCrumples = false; // comes off a doll crumpled instead of folded
    bool isFolded = true;
    bool touchingADoll = false;
    Color crumpledOutfitColor;
    Ref<Collider2D> colliderOnDoll; // the doll body touched
    int dollOutfitIndex = 0;        // that doll's outfit, read again when let go on her
    bool dollIsStanding = false;
    float dollFloorY = 0;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<Rigidbody2D> myRigidbody2D;
    Ref<Prop_Controller> myPropController;
    Ref<BoxCollider2D> MyBoxCollider2D; // the prop's own box, found on creation

    void awake() override;
    void start() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // Unfolds in the finger.
    void OnTouchBegan();
    // Over a doll: swaps outfits with it. Elsewhere: folds, or shows crumpled.
    void OnTouchEnded();
    // Turns the prop into outfit `index`.
    void ChangeCostumeProp(int index);
    // Lays the prop down beside a doll that stands on a floor.
    void DropCostumeProp();
    void WashCostume();

  private:
    void showFolded();
    void showCrumpled();
    void setBox(float width, float height);

    // The doll bodies touched and not yet left, oldest first; the latest is colliderOnDoll.
    std::vector<Ref<Collider2D>> bodiesTouched_;
};

} // namespace paw
