// A grocery bag a courier leaves at the front door. Lifted once it is collected (the
// courier goes, "Reward_Collected_GroceryBag") and joins the kept items; lifted again it
// opens into four items drawn from GroceryList without recent repeats, standing side by
// side ("Reward_Opened_GroceryBag"), and the empty bag goes a second later.
#pragma once

#include "core/Behaviour.h"
#include "props/PackageSupport.h"
#include "world/NoRepeatDraw.h"

#include <string>
#include <vector>

namespace paw {

class Animator;
class AudioSource;
class Collider2D;
class ParticleSystem;
class SpriteRenderer;

class Prop_GroceryBag : public Behaviour {
    PAW_COMPONENT(Prop_GroceryBag)
  public:
    Ref<SceneObject> propsParent;
    Ref<Collider2D> LargeCollider;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> myPE;
    Ref<AudioSource> mySE;
    bool isCollected = false;
    bool isOpened = false; // opened: further lifts do nothing
    std::vector<std::string> GroceryList;
    std::vector<std::string> contentsOfBag; // the next four items
    int nextPresent = 0;
    Ref<SceneObject> newGift01, newGift02, newGift03, newGift04;
    static inline DrawHistory LastFiveGifts; // shared by every bag of this kind
    void OnSelect();
    void SelectContentsOfBag();

  private:
    PackageParts parts() const {
        return {propsParent, LargeCollider, mySpriteRenderer, myPE, mySE};
    }
    Sequence DisableDeliveryContainer();
};

} // namespace paw
