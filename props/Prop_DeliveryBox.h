// The delivery box a courier leaves at the front door. Lifted once it is collected (the
// courier goes, "Reward_Collected_DeliveryBox"); lifted again it opens into one present
// drawn from PresentList without recent repeats ("Reward_Opened_DeliveryBox"), and the
// empty box goes a second later. Once opened it ignores further lifts.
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

class Prop_DeliveryBox : public Behaviour {
    PAW_COMPONENT(Prop_DeliveryBox)
  public:
    Ref<SceneObject> propsParent;
    Ref<Collider2D> LargeCollider;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> myPE;
    Ref<AudioSource> mySE;
    bool isCollected = false;
    bool isOpened = false;           // opened: further lifts do nothing
    Ref<Animator> frontDoorAnimator; // the door that delivered it; else the registry's
    std::vector<std::string> PresentList;
    int nextPresent = 0;
    Ref<SceneObject> newGift;
    static inline DrawHistory LastFiveGifts; // shared by every delivery box of the run

    void OnSelect();
    void SelectNextGift();

  private:
    PackageParts parts() const {
        return {propsParent, LargeCollider, mySpriteRenderer, myPE, mySE};
    }
    Sequence DisableDeliveryContainer();
};

} // namespace paw
