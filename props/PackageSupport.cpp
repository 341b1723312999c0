#include "props/PackageSupport.h"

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
    if (!parent && !keeper)
        if (PERSISTENCE* registry = PERSISTENCE::instance) parent = registry->PropsParent.get();
    SceneObject* item = world.instantiate(templateName, keeper ? &keeper->object() : parent);
    if (!item) return nullptr;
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

} // namespace paw
