/*
 * Turns the numbered bed members into lookups by bed number and points the reward meter at the
 * current camera after a scene load. The three bed accessors hand back pointers into this object,
 * so a caller can change an entry in place, and bedOfDoll searches through two of them. The
 * instance is claimed on awake and released on destruction, while the scene-load callback is held
 * from enable to disable.
 */
#include "world/PERSISTENCE.h"

#include "core/Animation.h"
#include "core/KeepAlive.h"
#include "ui/UI_Reward_Meter.h"
#include "ui/UI_Star_Meter.h"

namespace paw {

void PERSISTENCE::reflect(Reflector<PERSISTENCE>& r) {
    r.keptSingleton(instance);
    using P = PERSISTENCE;
    // Each name is paired with its member by hand. Two members of one type, such as two beds,
    // could be swapped here without a compile error.
    r.field("furColours", &P::furColours);
    r.field("myRewardMeter", &P::myRewardMeter);
    r.field("myStarMeter", &P::myStarMeter);
    r.field("Screen01", &P::Screen01);
    r.field("Screen02", &P::Screen02);
    r.field("FullScreenPanel", &P::FullScreenPanel);
    r.field("frontDoorAnimator", &P::frontDoorAnimator);
    r.field("LoadingCurtain", &P::LoadingCurtain);
    r.field("CDButton", &P::CDButton);
    r.field("SceneChangeButton", &P::SceneChangeButton);
    r.field("isOccupiedBed01", &P::isOccupiedBed01);
    r.field("isOccupiedBed02", &P::isOccupiedBed02);
    r.field("isOccupiedBed03", &P::isOccupiedBed03);
    r.field("isOccupiedBed04", &P::isOccupiedBed04);
    r.field("isOccupiedBed05", &P::isOccupiedBed05);
    r.field("isOccupiedBed06", &P::isOccupiedBed06);
    r.field("dollInBed01", &P::dollInBed01);
    r.field("dollInBed02", &P::dollInBed02);
    r.field("dollInBed03", &P::dollInBed03);
    r.field("dollInBed04", &P::dollInBed04);
    r.field("dollInBed05", &P::dollInBed05);
    r.field("dollInBed06", &P::dollInBed06);
    r.field("transformBed01", &P::transformBed01);
    r.field("transformBed02", &P::transformBed02);
    r.field("transformBed03", &P::transformBed03);
    r.field("transformBed04", &P::transformBed04);
    r.field("transformBed05", &P::transformBed05);
    r.field("transformBed06", &P::transformBed06);
    r.field("PropsParent", &P::PropsParent);
    r.field("WashingMachine", &P::WashingMachine);
    r.field("firstProp", &P::firstProp);
    r.field("secondProp", &P::secondProp);
    r.field("thirdProp", &P::thirdProp);
    r.field("fourthProp", &P::fourthProp);
    r.field("fifthProp", &P::fifthProp);
    r.field("slotsFilled", &P::slotsFilled);
    r.field("OutfitListForStraightArm", &P::OutfitListForStraightArm);
    r.field("OutfitListForBentArm", &P::OutfitListForBentArm);
    r.field("OutfitListForStandingOutfit", &P::OutfitListForStandingOutfit);
    r.field("OutfitListForSittingOutfit", &P::OutfitListForSittingOutfit);
    r.field("OutfitListForCapes", &P::OutfitListForCapes);
    r.field("showingFurBehindCostumes", &P::showingFurBehindCostumes);
    r.field("wearingCapeWithCostume", &P::wearingCapeWithCostume);
    r.field("foldedOutfitList", &P::foldedOutfitList);
    r.field("unfoldedOutfitList", &P::unfoldedOutfitList);
    r.field("crumpledOutfitColors", &P::crumpledOutfitColors);
    r.field("crumpledOutfitSprite", &P::crumpledOutfitSprite);
}

bool* PERSISTENCE::isOccupiedBed(int n) {
    // The order of this table is the bed numbering: n = 3 reads flags[2], which is
    // isOccupiedBed03. A caller must check for null before using the result.
    bool* flags[] = {&isOccupiedBed01, &isOccupiedBed02, &isOccupiedBed03,
                     &isOccupiedBed04, &isOccupiedBed05, &isOccupiedBed06};
    return n >= 1 && n <= 6 ? flags[n - 1] : nullptr;
}

int* PERSISTENCE::dollInBed(int n) {
    int* dolls[] = {&dollInBed01, &dollInBed02, &dollInBed03,
                    &dollInBed04, &dollInBed05, &dollInBed06};
    return n >= 1 && n <= 6 ? dolls[n - 1] : nullptr;
}

Ref<SceneObject>* PERSISTENCE::transformBed(int n) {
    Ref<SceneObject>* beds[] = {&transformBed01, &transformBed02, &transformBed03,
                                &transformBed04, &transformBed05, &transformBed06};
    return n >= 1 && n <= 6 ? beds[n - 1] : nullptr;
}

int PERSISTENCE::bedOfDoll(int dollID) const {
    // The accessors are not const because they return writable pointers. Here they are just read,
    // so the method keeps its const promise.
    auto& self = const_cast<PERSISTENCE&>(*this);
    // The occupied flag is tested as well as the number, so a number left in a free bed does not
    // count. If bed 2 is free but holds 4 and bed 5 is occupied by 4, the answer for doll 4 is 5.
    for (int n = 1; n <= 6; ++n)
        if (*self.isOccupiedBed(n) && *self.dollInBed(n) == dollID) return n;
    return 0;
}

void PERSISTENCE::awake() {
    claimKeepAliveInstance(instance, *this);
}

void PERSISTENCE::onEnable() {
    // The callback captures this, so it has to be removed under the same key in onDisable before
    // the object goes away.
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void PERSISTENCE::onDisable() {
    world().offSceneLoaded(this);
}

void PERSISTENCE::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

// The reward meter follows the main camera of the scene just loaded.
void PERSISTENCE::OnLevelFinishedLoading(int) {
    // The scene index is not needed, since the camera is asked of the world itself. Without a
    // meter nothing happens.
    if (UI_Reward_Meter* meter = myRewardMeter.get()) meter->mainCamera.reset(world().mainCamera());
}

} // namespace paw
