/*
 * Carries a package through its life as a set of free functions, with the state flags and part
 * references held by the caller. liftCourierPackage moves a package from untouched to collected to
 * opened, and its second step yields the place for the contents. drawBagContents picks template
 * names, and spawnBagContents turns such names into items through spawnRewardItem. Missing parts
 * and empty names are skipped, so a package may lack an effect, a sound or a gift.
 */
#include "props/PackageSupport.h"

#include "core/Analytics.h"
#include "core/Animation.h"
#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

namespace paw {

SceneObject* spawnRewardItem(World& world, const std::string& templateName, Vec3 at,
                             SceneObject* parent) {
    if (templateName.empty()) return nullptr;
    PERSIST_PROPS* keeper = PERSIST_PROPS::instance;
    // The registry's parent is a last resort, used when there is neither a keeper nor a given
    // parent. A live keeper wins even over a given parent.
    if (!parent && !keeper)
        if (PERSISTENCE* registry = PERSISTENCE::instance) parent = registry->PropsParent.get();
    SceneObject* item = world.instantiate(templateName, keeper ? &keeper->object() : parent);
    if (!item) return nullptr;
    // Set after the item has its first parent, and taken from the caller as it stands, z included.
    item->setPosition(at);
    item->setRotation(0);
    if (keeper)
        keeper->keepProp(*item);
    else if (parent && item->parent() != parent)
        item->setParent(parent);
    if (auto* body = item->get<Rigidbody2D>()) body->bodyType = BodyType::Dynamic;
    if (auto* prop = item->get<Prop_Controller>()) prop->propIsOnLevel = world.activeSceneIndex();
    return item;
}

void hidePostman(Animator* frontDoorAnimator) {
    if (frontDoorAnimator) frontDoorAnimator->SetTrigger("HidePostman");
}

Animator* registryFrontDoorAnimator() {
    PERSISTENCE* registry = PERSISTENCE::instance;
    return registry ? registry->frontDoorAnimator.get() : nullptr;
}

void collectPackage(const PackageParts& parts) {
    if (Collider2D* c = parts.LargeCollider.get()) c->setEnabled(false);
    if (SpriteRenderer* s = parts.mySpriteRenderer.get()) s->setEnabled(true);
}

void openPackage(const PackageParts& parts) {
    if (ParticleSystem* p = parts.myPE.get()) p->Play();
    if (AudioSource* a = parts.mySE.get()) a->Play();
    if (SpriteRenderer* s = parts.mySpriteRenderer.get()) s->setEnabled(false);
}

void keepPackage(SceneObject& package) {
    if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) keeper->keepProp(package);
}

// The two flags go from false, false to collected, then to opened with isCollected false again.
// The caller must keep both between lifts, as they are the only record of the step reached.
std::optional<Vec3> liftCourierPackage(Behaviour& package, const PackageParts& parts,
                                       bool& isCollected, bool& isOpened, const std::string& kind) {
    // Must come before the isCollected test: an opened package has isCollected false and would
    // otherwise be collected a second time.
    if (isOpened) return std::nullopt;
    if (!isCollected) {
        hidePostman(registryFrontDoorAnimator());
        collectPackage(parts);
        isCollected = true;
        package.world().analytics().customEvent("Reward_Collected_" + kind);
        keepPackage(package.object());
        return std::nullopt;
    }
    isCollected = false;
    isOpened = true;
    openPackage(parts);
    const Vec3 p = package.object().position();
    return Vec3{p.x, p.y, -2};
}

// For a bag at x = 10 the items land at 9.5, 9.8, 10.2 and 10.5. Each pointer in gifts must be
// valid, since all four references are reset, to null where nothing was made.
void spawnBagContents(World& world, const std::vector<std::string>& contents, Vec3 at,
                      SceneObject* parent, Ref<SceneObject>* (&gifts)[4]) {
    static constexpr float kOffsets[4] = {-0.5f, -0.2f, 0.2f, 0.5f};
    for (size_t k = 0; k < 4; ++k) {
        // A list shorter than four is filled up with empty names, for which spawnRewardItem
        // returns null.
        std::string item = k < contents.size() ? contents[k] : std::string();
        gifts[k]->reset(spawnRewardItem(world, item, {at.x + kOffsets[k], at.y, at.z}, parent));
    }
}

void removeEmptyPackage(SceneObject& package) {
    Prop_Controller::takeOutOfPlay(package, Prop_Controller::Leaving::forgottenAndDestroyed);
}

int drawBagContents(World& world, const std::vector<std::string>& list, DrawHistory& history,
                    std::vector<std::string>& contents) {
    contents.resize(4);
    int drawn = -1;
    for (std::string& item : contents) {
        // The same history serves all four draws, so items within one bag count as recent for each
        // other as well as those of earlier bags.
        drawn = drawWithoutRecentRepeat(world.random(), int(list.size()), history);
        // A draw of -1 becomes an empty name, so an empty list gives a bag of four empty places
        // rather than a bad index.
        item = drawn >= 0 ? list[size_t(drawn)] : std::string();
    }
    return drawn;
}

} // namespace paw
