/*
 * Opens a delivered grocery bag into four items and then removes the empty bag. The shared package
 * helper decides what each lift does; only when it returns a position does OnSelect draw the
 * contents, spawn them there, report the opening and start the delayed removal.
 */
#include "props/Prop_GroceryBag.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"

namespace paw {

void Prop_GroceryBag::reflect(Reflector<Prop_GroceryBag>& r) {
    using P = Prop_GroceryBag;
    r.field("propsParent", &P::propsParent);
    r.field("LargeCollider", &P::LargeCollider);
    r.field("mySpriteRenderer", &P::mySpriteRenderer);
    r.field("myPE", &P::myPE);
    r.field("mySE", &P::mySE);
    r.field("isCollected", &P::isCollected);
    r.field("isOpened", &P::isOpened);
    r.op("OnSelect", &P::OnSelect);
    r.field("GroceryList", &P::GroceryList);
    r.field("contentsOfBag", &P::contentsOfBag);
    r.field("nextPresent", &P::nextPresent);
    r.field("newGift01", &P::newGift01);
    r.field("newGift02", &P::newGift02);
    r.field("newGift03", &P::newGift03);
    r.field("newGift04", &P::newGift04);
}

// The first lift collects, the second opens; an opened package ignores every later lift.
void Prop_GroceryBag::OnSelect() {
    const std::optional<Vec3> at =
        liftCourierPackage(*this, parts(), isCollected, isOpened, "GroceryBag");
    if (!at) return;
    // Must come before the spawn, which takes its item names from contentsOfBag.
    SelectContentsOfBag();
    Ref<SceneObject>* gifts[4] = {&newGift01, &newGift02, &newGift03, &newGift04};
    spawnBagContents(world(), contentsOfBag, *at, propsParent.get(), gifts);
    world().analytics().customEvent("Reward_Opened_GroceryBag");
    startSequence(DisableDeliveryContainer());
}

void Prop_GroceryBag::SelectContentsOfBag() {
    // The history is static, so what one bag draws also counts as recent for the next.
    nextPresent = drawBagContents(world(), GroceryList, LastFiveGifts, contentsOfBag);
}

// The empty package leaves play a second after opening.
Sequence Prop_GroceryBag::DisableDeliveryContainer() {
    // The wait belongs to the sequence, so OnSelect does not block for that second.
    co_await waitSeconds(1.0f);
    removeEmptyPackage(object());
}

} // namespace paw
