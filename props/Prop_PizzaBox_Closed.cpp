#include "props/Prop_PizzaBox_Closed.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"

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
    const std::optional<Vec3> at =
        liftCourierPackage(*this, parts(), isCollected, isOpened, "PizzaBox");
    if (!at) return;
    newGift.reset(spawnRewardItem(world(), openPizzaBox, *at, propsParent.get()));
    world().analytics().customEvent("Reward_Opened_PizzaBox");
    startSequence(DisableDeliveryContainer());
}

// The empty package leaves play a second after opening.
Sequence Prop_PizzaBox_Closed::DisableDeliveryContainer() {
    co_await waitSeconds(1.0f);
    removeEmptyPackage(object());
}

} // namespace paw
