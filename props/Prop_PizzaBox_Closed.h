// The closed pizza box a courier leaves at the front door. Lifted once it is collected
// (the courier goes, "Reward_Collected_PizzaBox") and joins the kept items; lifted again it
// opens: the open box with its pizza takes its place ("Reward_Opened_PizzaBox") and the
// closed one goes a second later.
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

class Prop_PizzaBox_Closed : public Behaviour {
    PAW_COMPONENT(Prop_PizzaBox_Closed)
  public:
    Ref<SceneObject> propsParent;
    Ref<Collider2D> LargeCollider;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> myPE;
    Ref<AudioSource> mySE;
    bool isCollected = false;
    bool isOpened = false;    // opened: further lifts do nothing
    std::string openPizzaBox; // template of the open box
    Ref<SceneObject> newGift;

    void OnSelect();

  private:
    PackageParts parts() const {
        return {propsParent, LargeCollider, mySpriteRenderer, myPE, mySE};
    }
    Sequence DisableDeliveryContainer();
};

} // namespace paw
