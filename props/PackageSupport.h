// What the reward packages share: the parts every package has, making a new item that
// joins the prop keeper like every other, and the calls to the courier at the door.
#pragma once

#include "core/Behaviour.h"
#include "world/NoRepeatDraw.h"

#include <optional>
#include <string>
#include <vector>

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

// A lift of a package that the registry's courier brought (the pizza box and the grocery
// bags). The first lift collects it: the courier goes, the large grab area goes, the
// picture shows, "Reward_Collected_<kind>" is sent and the package joins the kept items.
// The second opens it: the effect and sound play and the picture goes; the place returned,
// (x, y, -2) of the package, is where its contents are made. An opened package ignores
// every later lift (nothing returned, as for a collecting lift).
std::optional<Vec3> liftCourierPackage(Behaviour& package, const PackageParts& parts,
                                       bool& isCollected, bool& isOpened, const std::string& kind);
// A grocery bag's four items, made side by side at x - 0.5, x - 0.2, x + 0.2 and x + 0.5.
void spawnBagContents(World& world, const std::vector<std::string>& contents, Vec3 at,
                      SceneObject* parent, Ref<SceneObject>* (&gifts)[4]);
// Draws a grocery bag's four items from its list without recent repeats (the kind's own
// history), into contents; returns the last index drawn (-1 from an empty list).
int drawBagContents(World& world, const std::vector<std::string>& list, DrawHistory& history,
                    std::vector<std::string>& contents);
// The empty package leaves play a second after opening (started by each package).
void removeEmptyPackage(SceneObject& package);

} // namespace paw
