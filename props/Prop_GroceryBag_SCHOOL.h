// The school's grocery bag: a grocery bag that gives exactly the four items it was made
// with unless randomiseContents is set, when it draws them as the grocery bag does (with
// a history of its own kind).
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

class Prop_GroceryBag_SCHOOL : public Behaviour {
    PAW_COMPONENT(Prop_GroceryBag_SCHOOL)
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
    bool randomiseContents = false;
    static inline DrawHistory LastFiveGifts; // shared by every school bag
    void OnSelect();
    void SelectContentsOfBag();

  private:
    PackageParts parts() const {
        return {propsParent, LargeCollider, mySpriteRenderer, myPE, mySE};
    }
    Sequence DisableDeliveryContainer();
};

} // namespace paw
