/*
 * Dresses one sleeve to match a costume index, choosing the art by whether the arm is bent. The
 * index is a position in the outfit lists held by PERSISTENCE.
 */
#include "dolls/Doll_Sleeve.h"

#include "core/Rendering.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "world/PERSISTENCE.h"

namespace paw {

void Doll_Sleeve::reflect(Reflector<Doll_Sleeve>& r) {
    r.field("myArm", &Doll_Sleeve::myArm);
    r.field("mySpriteRenderer", &Doll_Sleeve::mySpriteRenderer);
    r.op("ChangeArmOutfit", &Doll_Sleeve::ChangeArmOutfit);
}

void Doll_Sleeve::ChangeArmOutfit(int toCostumeIndex) {
    Doll_Arm* arm = myArm.get();
    if (!arm) return;
    // Stored before the checks below, so the arm remembers the costume even when no sleeve can be
    // drawn.
    arm->currentOutfitIndex = toCostumeIndex;
    PERSISTENCE* registry = PERSISTENCE::instance;
    SpriteRenderer* sleeve = mySpriteRenderer.get();
    if (!registry || !sleeve) return;
    const auto& list =
        arm->armIsBent ? registry->OutfitListForBentArm : registry->OutfitListForStraightArm;
    // A doll in its bare fur wears no sleeve, whatever pose its arm takes.
    const Doll_Controller* doll = arm->myDollController.get();
    const Doll_Body* body = doll ? doll->myBody.get() : nullptr;
    if (body && !body->isWearingCostume) {
        sleeve->setEnabled(false);
        return;
    }
    // An index outside the list leaves the sleeve untouched: with five outfits, 0 to 4 are
    // accepted and 5 is ignored.
    if (toCostumeIndex < 0 || toCostumeIndex >= static_cast<int>(list.size())) return;
    sleeve->sprite = list[toCostumeIndex];
    sleeve->setEnabled(!sleeve->sprite.empty()); // no art: no sleeve (not a plain box)
}

} // namespace paw
