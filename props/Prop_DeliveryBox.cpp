/*
 * Takes a delivery box through collecting, opening and removal, one stage for each call of
 * OnSelect until it is open. Two flags hold the stage: both start false, isCollected alone is set
 * after the first lift, isOpened alone after the second. Opening draws a present, spawns it at the
 * box and starts the timed removal.
 */
#include "props/Prop_DeliveryBox.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"

namespace paw {

void Prop_DeliveryBox::reflect(Reflector<Prop_DeliveryBox>& r) {
    using P = Prop_DeliveryBox;
    r.field("propsParent", &P::propsParent);
    r.field("LargeCollider", &P::LargeCollider);
    r.field("mySpriteRenderer", &P::mySpriteRenderer);
    r.field("myPE", &P::myPE);
    r.field("mySE", &P::mySE);
    r.field("isCollected", &P::isCollected);
    r.field("isOpened", &P::isOpened);
    r.op("OnSelect", &P::OnSelect);
    r.field("frontDoorAnimator", &P::frontDoorAnimator);
    r.field("PresentList", &P::PresentList);
    r.field("nextPresent", &P::nextPresent);
    r.field("newGift", &P::newGift);
}

// The first lift collects, the second opens; an opened package ignores every later lift.
void Prop_DeliveryBox::OnSelect() {
    if (isOpened) return;
    if (!isCollected) {
        Animator* door = frontDoorAnimator.get();
        hidePostman(door ? door : registryFrontDoorAnimator());
        collectPackage(parts());
        isCollected = true;
        world().analytics().customEvent("Reward_Collected_DeliveryBox");
        return;
    }
    // With isCollected cleared, only the isOpened test at the top keeps a third lift from
    // collecting the box again.
    isCollected = false;
    isOpened = true;
    openPackage(parts());
    const Vec3 p = object().position();
    // The present takes the box's x and y but a fixed depth of -2.
    const Vec3 at{p.x, p.y, -2};
    SelectNextGift();
    // An index outside PresentList spawns nothing, yet the box still counts as opened and leaves.
    if (nextPresent >= 0 && nextPresent < int(PresentList.size()))
        newGift.reset(
            spawnRewardItem(world(), PresentList[size_t(nextPresent)], at, propsParent.get()));
    world().analytics().customEvent("Reward_Opened_DeliveryBox");
    startSequence(DisableDeliveryContainer());
}

void Prop_DeliveryBox::SelectNextGift() {
    // The history is static, so a present drawn by one box counts as recent for the next.
    nextPresent = drawWithoutRecentRepeat(world().random(), int(PresentList.size()), LastFiveGifts);
}

// The empty package leaves play a second after opening.
Sequence Prop_DeliveryBox::DisableDeliveryContainer() {
    co_await waitSeconds(1.0f);
    removeEmptyPackage(object());
}

} // namespace paw
