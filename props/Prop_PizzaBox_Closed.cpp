#include "props/Prop_PizzaBox_Closed.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "world/PERSIST_PROPS.h"

namespace paw {

void Prop_PizzaBox_Closed::reflect(Reflector<Prop_PizzaBox_Closed>& r) {
    using P = Prop_PizzaBox_Closed;
    r.field("propsParent", &P::propsParent);
    r.field("LargeCollider", &P::LargeCollider);
    r.field("mySpriteRenderer", &P::mySpriteRenderer);
    r.field("myPE", &P::myPE);
    r.field("mySE", &P::mySE);
    r.field("isCollected", &P::isCollected);
    r.field("isOpened", &P::isOpened);
    r.op("OnSelect", &P::OnSelect);
    r.field("openPizzaBox", &P::openPizzaBox);
    r.field("newGift", &P::newGift);
}

// The first lift collects, the second opens; an opened package ignores every later lift.
void Prop_PizzaBox_Closed::OnSelect() {
    if (isOpened) return;
    if (!isCollected) {
        hidePostman(registryFrontDoorAnimator());
        collectPackage(parts());
        isCollected = true;
        world().analytics().customEvent("Reward_Collected_PizzaBox");
        keepPackage(object());
        return;
    }
    isCollected = false;
    isOpened = true;
    openPackage(parts());
    const Vec3 p = object().position();
    const Vec3 at{p.x, p.y, -2};
    newGift.reset(spawnRewardItem(world(), openPizzaBox, at, propsParent.get()));
    world().analytics().customEvent("Reward_Opened_PizzaBox");
    startSequence(DisableDeliveryContainer());
}

// The empty package leaves the keeper's list and the house a second after opening.
Sequence Prop_PizzaBox_Closed::DisableDeliveryContainer() {
    co_await waitSeconds(1.0f);
    if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) keeper->forgetProp(object());
    world().destroy(object());
}

} // namespace paw
