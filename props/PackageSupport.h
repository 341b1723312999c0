// What the reward packages share: the parts every package has, making a new item that
// joins the prop keeper like every other, and the calls to the courier at the door.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class Animator;
class AudioSource;
class Collider2D;
class ParticleSystem;
class SpriteRenderer;

// The parts of a package, set in its template.
struct PackageParts {
    Ref<SceneObject> propsParent;
    Ref<Collider2D> LargeCollider;
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<ParticleSystem> myPE;
    Ref<AudioSource> mySE;
};

// Makes a copy of an item template at (x, y, -2), unrotated: listed in the prop keeper and
// parented to it (else to the given parent, else the registry's props parent), falling
// under gravity, living in the scene now loaded. Null when there is no such template.
SceneObject* spawnRewardItem(World& world, const std::string& templateName, Vec3 at,
                             SceneObject* parent);
// "HidePostman" on the courier's animator, if it is live.
void hidePostman(Animator* frontDoorAnimator);
// The registry's front-door animator, if live.
Animator* registryFrontDoorAnimator();
// The collect step every package takes: the large grab area goes, the picture shows.
void collectPackage(const PackageParts& parts);
// The open step: the effect and sound play, the picture goes.
void openPackage(const PackageParts& parts);
// Lists the package in the prop keeper so it travels like any kept item.
void keepPackage(SceneObject& package);

} // namespace paw
