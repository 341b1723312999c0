#include "dolls/Doll_Face.h"

#include "core/Physics.h"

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
}

// Glasses and beards already worn at creation place themselves once they arrive.
void Doll_Face::awake() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>())
        dollSpecies = doll->thisDoll;
}

void Doll_Face::onTriggerExit(Collider2D& other) {
    if (other.object().tag() != "Accessory") return;
    if (&other.object() == glassesOnHead.get()) {
        isWearingGlasses = false;
        glassesOnHead.reset();
    } else if (&other.object() == beardOnHead.get()) {
        isWearingBeard = false;
        beardOnHead.reset();
    }
}

// Worn glasses and beards turn with a sleeping doll once they arrive; the face keeps the
// direction.
void Doll_Face::SleepyTime(bool isAsleep, ENV_Bed::bedDirection bedOrientation) {
    dollIsSleeping = isAsleep;
    if (isAsleep) directionDollIsSleeping = bedOrientation;
}

} // namespace paw
