/*
 * Keeps the glasses and beard a doll wears in step with its face. Items already marked as worn are
 * linked to the face and placed when it wakes, an item whose collider leaves the face is
 * forgotten, and SleepyTime passes the sleeping pose on to both. This code only clears the worn
 * flags and references, so whatever puts an item on must set both.
 */
#include "dolls/Doll_Face.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "props/Prop_Accessory.h"

namespace paw {

void Doll_Face::reflect(Reflector<Doll_Face>& r) {
    using F = Doll_Face;
    r.field("dollSpecies", &F::dollSpecies);
    r.field("dollIsSleeping", &F::dollIsSleeping);
    r.field("directionDollIsSleeping", &F::directionDollIsSleeping);
    r.field("isWearingGlasses", &F::isWearingGlasses);
    r.field("isWearingBeard", &F::isWearingBeard);
    r.field("glassesOnHead", &F::glassesOnHead);
    r.field("beardOnHead", &F::beardOnHead);
    r.field("dollSortingGroup", &F::dollSortingGroup);
}

namespace {
// Needs both the flag and the reference; otherwise the result is null, which awake skips.
Prop_Accessory* wornAccessory(bool wearing, const Ref<SceneObject>& item) {
    return wearing && item ? item->getInChildren<Prop_Accessory>() : nullptr;
}
} // namespace

// Glasses and a beard already worn at creation take their places.
void Doll_Face::awake() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        dollSpecies = doll->thisDoll;
    for (Prop_Accessory* a : {wornAccessory(isWearingGlasses, glassesOnHead),
                              wornAccessory(isWearingBeard, beardOnHead)})
        if (a) {
            a->thisDollsHead.reset(this);
            a->PositionAccessory();
        }
}

// Looked up afresh on each call, because the doll changes layer as she moves between floors.
// Without a doll or sorting group the last stored name is returned.
const std::string& Doll_Face::wearerSortingLayer() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        if (auto* group = doll->object().get<SortingGroup>())
            dollSortingGroup = group->sortingLayerName();
    return dollSortingGroup;
}

void Doll_Face::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "Accessory") return;
    // Compared by identity, so an unworn accessory that merely passes across the face changes
    // nothing.
    if (&other.object() == glassesOnHead.get()) {
        isWearingGlasses = false;
        glassesOnHead.reset();
    } else if (&other.object() == beardOnHead.get()) {
        isWearingBeard = false;
        beardOnHead.reset();
    }
}

// Worn glasses and a beard turn with the sleeping doll; they remember the turn so a lift
// undoes it.
void Doll_Face::SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation) {
    dollIsSleeping = isAsleep;
    for (const Ref<SceneObject>& item : {glassesOnHead, beardOnHead}) {
        Prop_Accessory* a = item ? item->getInChildren<Prop_Accessory>() : nullptr;
        if (!a) continue;
        a->isRotated = isAsleep;
        if (isAsleep) a->accessoryDirection = bedOrientation;
    }
    // Waking leaves the last direction in place, so it describes a current pose only while
    // dollIsSleeping is true.
    if (isAsleep) directionDollIsSleeping = bedOrientation;
}

} // namespace paw
