#include "world/PERSISTENCE.h"

#include "core/KeepAlive.h"

namespace paw {

void PERSISTENCE::reflect(Reflector<PERSISTENCE>& r) {
    r.field("furColours", &PERSISTENCE::furColours);
    r.field("PropsParent", &PERSISTENCE::PropsParent);
    r.field("WashingMachine", &PERSISTENCE::WashingMachine);
    r.field("firstProp", &PERSISTENCE::firstProp);
    r.field("secondProp", &PERSISTENCE::secondProp);
    r.field("thirdProp", &PERSISTENCE::thirdProp);
    r.field("fourthProp", &PERSISTENCE::fourthProp);
    r.field("fifthProp", &PERSISTENCE::fifthProp);
    r.field("slotsFilled", &PERSISTENCE::slotsFilled);
    r.field("OutfitListForStraightArm", &PERSISTENCE::OutfitListForStraightArm);
    r.field("OutfitListForBentArm", &PERSISTENCE::OutfitListForBentArm);
    r.field("OutfitListForStandingOutfit", &PERSISTENCE::OutfitListForStandingOutfit);
    r.field("OutfitListForSittingOutfit", &PERSISTENCE::OutfitListForSittingOutfit);
    r.field("OutfitListForCapes", &PERSISTENCE::OutfitListForCapes);
    r.field("showingFurBehindCostumes", &PERSISTENCE::showingFurBehindCostumes);
    r.field("wearingCapeWithCostume", &PERSISTENCE::wearingCapeWithCostume);
    r.field("foldedOutfitList", &PERSISTENCE::foldedOutfitList);
    r.field("unfoldedOutfitList", &PERSISTENCE::unfoldedOutfitList);
    r.field("crumpledOutfitColors", &PERSISTENCE::crumpledOutfitColors);
    r.field("crumpledOutfitSprite", &PERSISTENCE::crumpledOutfitSprite);
}

void PERSISTENCE::awake() {
    claimKeepAliveInstance(instance, *this);
}

void PERSISTENCE::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

} // namespace paw
