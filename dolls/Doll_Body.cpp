#include "dolls/Doll_Body.h"

#include "core/Media.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Arm.h"
#include "dolls/Doll_Controller.h"
#include "dolls/Doll_Head.h"
#include "dolls/Doll_Sleeve.h"
#include "world/PERSISTENCE.h"

namespace paw {

void Doll_Body::reflect(Reflector<Doll_Body>& r) {
    using B = Doll_Body;
    r.field("isShowingFur", &B::isShowingFur);
    r.field("isWearingCape", &B::isWearingCape);
    r.field("isStandingOnFloor", &B::isStandingOnFloor);
    r.field("floorYposition", &B::floorYposition);
    r.field("isSitting", &B::isSitting);
    r.field("isWearingCostume", &B::isWearingCostume);
    r.field("mySpriteRenderer", &B::mySpriteRenderer);
    r.field("myParticleSystem", &B::myParticleSystem);
    r.field("myAudioSource", &B::myAudioSource);
    r.field("myLeftArm", &B::myLeftArm);
    r.field("myRightArm", &B::myRightArm);
    r.field("myHead", &B::myHead);
    r.field("myBodySpriteRenderer", &B::myBodySpriteRenderer);
    r.field("bodyFurStanding", &B::bodyFurStanding);
    r.field("bodyFurSitting", &B::bodyFurSitting);
    r.field("myCapeSpriteRenderer", &B::myCapeSpriteRenderer);
    r.field("currentOutfitIndex", &B::currentOutfitIndex);
    r.field("myFeetSprite", &B::myFeetSprite);
    r.op("DollHasBeenSeated", &B::DollHasBeenSeated);
    r.op("ChangeBodyOutfit", &B::ChangeBodyOutfit);
}

// The doll has handed over its costume index (Doll_Controller::start runs first). A doll
// that starts dressed takes its costume's fur and cape flags from the registry too, so it
// looks the same as one dressed later. Whether it wears a costume is the template's word:
// sitting on a chair at the start does not make a bare doll costumed.
void Doll_Body::start() {
    if (Doll_Controller* doll = object().getInParent<Doll_Controller>()) isSitting = doll->OnChair;
    if (isWearingCostume) {
        if (const PERSISTENCE* registry = costumeRegistry(currentOutfitIndex)) {
            readCostumeFlags(*registry, currentOutfitIndex);
            showCostume(*registry);
        }
    } else {
        showBareFur();
    }
    showFeet();
}

void Doll_Body::DollHasBeenSeated(bool hasBeenSeated) {
    isSitting = hasBeenSeated;
    isStandingOnFloor = false;
    if (isWearingCostume) {
        if (const PERSISTENCE* registry = costumeRegistry(currentOutfitIndex))
            showCostume(*registry);
    } else {
        showBareFur();
    }
    showFeet();
}

void Doll_Body::ChangeBodyOutfit(int toCostumeIndex) {
    const PERSISTENCE* registry = costumeRegistry(toCostumeIndex);
    if (!registry) return;
    if (ParticleSystem* p = myParticleSystem.get()) p->Play();
    if (AudioSource* a = myAudioSource.get()) a->Play();
    if (SceneObject* head = myHead.get())
        if (Doll_Head* h = head->get<Doll_Head>()) h->JustEaten();
    readCostumeFlags(*registry, toCostumeIndex);
    // A bare doll given a costume keeps it through later pose changes.
    isWearingCostume = true;
    currentOutfitIndex = toCostumeIndex;
    showCostume(*registry);
}

const PERSISTENCE* Doll_Body::costumeRegistry(int index) {
    const PERSISTENCE* registry = PERSISTENCE::instance;
    if (registry && index >= 0 &&
        index < static_cast<int>(registry->OutfitListForStandingOutfit.size()) &&
        index < static_cast<int>(registry->OutfitListForSittingOutfit.size()))
        return registry;
    const std::string n = std::to_string(index);
    world().log().writeOnce("doll-costume:" + n,
                            "Doll_Body: costume " + n + " is not in the registry's costume lists");
    return nullptr;
}

// The fur and cape flags of a costume, and its cape. A flag list shorter than the body
// lists reads as fur shown and no cape.
void Doll_Body::readCostumeFlags(const PERSISTENCE& registry, int index) {
    const auto i = static_cast<size_t>(index);
    const auto& fur = registry.showingFurBehindCostumes;
    const auto& cape = registry.wearingCapeWithCostume;
    const auto& capes = registry.OutfitListForCapes;
    isShowingFur = i < fur.size() ? fur[i] : true;
    isWearingCape = i < cape.size() && cape[i];
    if (SpriteRenderer* r = myCapeSpriteRenderer.get()) {
        const bool show = isWearingCape && i < capes.size() && !capes[i].empty();
        r->sprite = show ? capes[i] : std::string{};
        r->setEnabled(show); // a renderer with no sprite would draw a plain box
    }
}

void Doll_Body::showCostume(const PERSISTENCE& registry) {
    const auto i = static_cast<size_t>(currentOutfitIndex);
    showFurBehindCostume();
    showOnMainSprite(isSitting ? registry.OutfitListForSittingOutfit[i]
                               : registry.OutfitListForStandingOutfit[i],
                     false);
    dressSleeves();
}

// No costume: fur on the main sprite, and the fur layer behind it in the same pose.
void Doll_Body::showBareFur() {
    showOnMainSprite(furOfPose(), true);
    if (SpriteRenderer* fur = myBodySpriteRenderer.get()) {
        if (!furOfPose().empty()) fur->sprite = furOfPose();
        fur->setEnabled(true);
    }
    for (const Ref<SceneObject>& arm : {myLeftArm, myRightArm})
        if (SceneObject* a = arm.get())
            if (Doll_Arm* da = a->get<Doll_Arm>()) da->RemoveArmOutfit();
}

void Doll_Body::showFurBehindCostume() {
    SpriteRenderer* fur = myBodySpriteRenderer.get();
    if (!fur) return;
    fur->setEnabled(isShowingFur);
    if (isShowingFur && !furOfPose().empty()) fur->sprite = furOfPose();
}

void Doll_Body::showOnMainSprite(const std::string& art, bool isFur) {
    SpriteRenderer* r = mySpriteRenderer.get();
    if (!r || art.empty()) return;
    r->sprite = art;
    const SpriteRenderer* fur = myBodySpriteRenderer.get();
    r->color = isFur && fur ? fur->color : Color{};
    r->setEnabled(true);
}

void Doll_Body::dressSleeves() {
    for (const Ref<SceneObject>& arm : {myLeftArm, myRightArm})
        if (SceneObject* a = arm.get())
            if (Doll_Arm* da = a->get<Doll_Arm>())
                if (Doll_Sleeve* sleeve = da->mySleeve.get())
                    sleeve->ChangeArmOutfit(currentOutfitIndex);
}

void Doll_Body::showFeet() {
    if (SceneObject* feet = myFeetSprite.get()) feet->setActive(!isSitting);
}

} // namespace paw
