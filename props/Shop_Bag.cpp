/*
 * Polls a container every frame and mirrors it: itemCount catches up with slotsFilled, and once
 * the container reports full the bag takes its full picture and hides its back. The container is
 * only read, never changed.
 */
#include "props/Shop_Bag.h"

#include "core/Rendering.h"
#include "props/Prop_Container.h"

namespace paw {

void Shop_Bag::reflect(Reflector<Shop_Bag>& r) {
    using B = Shop_Bag;
    r.field("itemCount", &B::itemCount);
    r.field("myButton", &B::myButton);
    r.field("BackOfBag", &B::BackOfBag);
    r.field("mySpriteRenderer", &B::mySpriteRenderer);
    r.field("emptyBag", &B::emptyBag);
    r.field("fullBag", &B::fullBag);
    r.field("myContainer", &B::myContainer);
    r.op("increaseContentCount", &B::increaseContentCount);
    r.op("BagIsFull", &B::BagIsFull);
    r.op("EnableAdView", &B::EnableAdView);
}

// The bag follows its container: one count per item put in, full when it is full.
void Shop_Bag::update() {
    const Prop_Container* c = myContainer.get();
    if (!c) return;
    // Items added within one frame are caught up together: with itemCount 1 and slotsFilled 3 this
    // runs twice. A smaller slotsFilled leaves the count as it is.
    while (itemCount < c->slotsFilled)
        increaseContentCount();
    // BagIsFull deactivates BackOfBag, so testing activeSelf keeps this from repeating every
    // frame.
    if (c->containerIsFull && BackOfBag && BackOfBag->activeSelf()) BagIsFull();
}

void Shop_Bag::increaseContentCount() {
    ++itemCount;
}

void Shop_Bag::BagIsFull() {
    if (SpriteRenderer* r = mySpriteRenderer.get(); r && !fullBag.empty()) r->sprite = fullBag;
    if (SceneObject* back = BackOfBag.get()) back->setActive(false);
}

void Shop_Bag::EnableAdView() {
    if (SceneObject* button = myButton.get()) button->setActive(true);
}

} // namespace paw
