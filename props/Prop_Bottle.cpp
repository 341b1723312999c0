/*
 * Pours a bottle out unit by unit, with unitsInBottle deciding the picture, the tilt and the
 * moment the bottle counts as finished. OverGlass takes a unit, starts the tilt and passes the
 * colour to the glass. StopPouring later picks the resting angle from what is left. Both turn the
 * bottle through RotateBottle, which runs over several frames while the count and picture change
 * at once.
 */
#include "props/Prop_Bottle.h"

#include "core/Analytics.h"
#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Drink.h"

#include <algorithm>

namespace paw {

void Prop_Bottle::reflect(Reflector<Prop_Bottle>& r) {
    using B = Prop_Bottle;
    r.field("unitsInBottle", &B::unitsInBottle);
    r.field("liquidColor", &B::liquidColor);
    r.field("glassReference", &B::glassReference);
    r.field("contentsSpriteRenderer", &B::contentsSpriteRenderer);
    r.field("mySortingGroup", &B::mySortingGroup);
    r.field("myAnimator", &B::myAnimator);
    r.field("myAudioSource", &B::myAudioSource);
    r.field("HalfBottleImage", &B::HalfBottleImage);
    r.field("FullBottleImage", &B::FullBottleImage);
    r.op("StopPouring", &B::StopPouring);
    r.op("LayBottleOnSide", &B::LayBottleOnSide);
}

void Prop_Bottle::awake() {
    // A group set in the template is kept. Without one here or on a parent, OverGlass ignores
    // every glass.
    if (!mySortingGroup) mySortingGroup.reset(object().getInParent<SortingGroup>());
}

void Prop_Bottle::start() {
    updateAppearance(false);
}

void Prop_Bottle::OverGlass(bool isGlassFull, Collider2D* otherCollider) {
    SortingGroup* group = mySortingGroup.get();
    // A bottle that is not being carried never pours, even when a glass is pushed against it.
    if (!group || group->sortingLayerName() != "Selected" || !otherCollider) return;
    SceneObject& glass = otherCollider->object();
    // The glass is remembered even when it is full or the bottle is empty and nothing gets poured.
    glassReference.reset(&glass);
    if (unitsInBottle <= 0 || isGlassFull) return;
    if (AudioSource* a = myAudioSource.get()) a->Play();
    startSequence(RotateBottle(0.5f, 45));
    // Lowered before the picture is updated, so going from 1 to 0 hides the contents and reports
    // the bottle finished in the same call.
    --unitsInBottle;
    updateAppearance(true);
    if (auto* drink = glass.getInChildren<Prop_Drink>())
        drink->UpdateDrinkPropAppearance(true, liquidColor);
}

void Prop_Bottle::StopPouring() {
    startSequence(RotateBottle(0.5f, unitsInBottle > 0 ? 0.0f : -90.0f));
}

void Prop_Bottle::LayBottleOnSide() {
    // Turns a further 90 degrees from the present angle at once, unlike StopPouring, which heads
    // for a fixed angle.
    object().setLocalRotation(object().localRotation() - 90);
}

Sequence Prop_Bottle::RotateBottle(float overTime, float targetRotation) {
    const float startTime = world().now();
    // Starts from the angle the bottle has now, so a tilt back can begin partway. From 0 to 45
    // over 0.5 seconds, it stands at 22.5 after 0.25.
    const float from = object().localRotation();
    for (;;) {
        const float elapsed = world().now() - startTime;
        // Leaving here first also means that a time of 0 never reaches the division and goes
        // straight to the target.
        if (elapsed >= overTime) break;
        object().setLocalRotation(
            lerp(from, targetRotation, std::clamp(elapsed / overTime, 0.f, 1.f)));
        co_await nextFrame();
    }
    // Frames rarely fall exactly on the end time, so the final angle is set outright.
    object().setLocalRotation(targetRotation);
}

void Prop_Bottle::updateAppearance(bool poured) {
    SpriteRenderer* contents = contentsSpriteRenderer.get();
    // Counts other than 1 and 2 have no picture, so the contents are hidden.
    const std::string* art = unitsInBottle == 2   ? &FullBottleImage
                             : unitsInBottle == 1 ? &HalfBottleImage
                                                  : nullptr;
    if (contents) {
        contents->setEnabled(art != nullptr);
        if (art) contents->sprite = *art;
    }
    if (unitsInBottle != 0 || !poured) return;
    const SceneObject* parent = object().parent();
    // The parent's name is reported where there is one, because this object is only a part of the
    // bottle item.
    world().analytics().customEvent(
        "DrinkFinished",
        {{"drink type", parent ? parent->name() : object().name()}, {"time drunk", world().now()}});
}

} // namespace paw
