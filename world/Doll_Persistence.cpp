#include "world/Doll_Persistence.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "fixtures/ENV_FloorCollider.h"
#include "world/DollData.h"
#include "world/PERSIST_DOLLS.h"

namespace paw {

void DollData::reflect(Reflector<DollData>& r) {
    r.field("level", &DollData::level);
    r.field("position", &DollData::position);
    r.field("sortingLayerName", &DollData::sortingLayerName);
    r.field("myOrderInLayer", &DollData::myOrderInLayer);
    r.field("costumeIndex", &DollData::costumeIndex);
    r.field("isInCharacterDrawer", &DollData::isInCharacterDrawer);
}

void Doll_Persistence::reflect(Reflector<Doll_Persistence>& r) {
    r.field("dollIsOnLevel", &Doll_Persistence::dollIsOnLevel);
    r.field("lastPosition", &Doll_Persistence::lastPosition);
    r.field("lastSortingLayer", &Doll_Persistence::lastSortingLayer);
    r.field("MyDoll", &Doll_Persistence::MyDoll);
    r.field("stairScene", &Doll_Persistence::stairScene);
}

void Doll_Persistence::awake() {
    MyDoll.reset(object().get<Doll_Controller>());
    lastPosition = object().position();
    if (SortingGroup* group = object().getInChildren<SortingGroup>())
        lastSortingLayer = group->sortingLayerName();
}

Doll_Persistence::Placement Doll_Persistence::byLevel(int active, int level, Placement home) {
    if (active == 3) return Placement::stow;
    if (active != 1 && active != 2) return Placement::nothing;
    if (level == active) return home;
    return level >= 1 && level <= 4 ? Placement::stow : Placement::nothing;
}

void Doll_Persistence::NINJAkitty() {
    Doll_Controller* doll = MyDoll.get();
    if (!doll) return;
    dollIsOnLevel = doll->currentLevel;
    int active = world().activeSceneIndex();
    Placement p = Placement::nothing;
    if (doll->overCharacterDrawer) {
        p = byLevel(active, dollIsOnLevel, Placement::takeOut);
        if (p == Placement::takeOut && doll->isInCD) p = Placement::nothing;
    } else if (doll->isOnStaircase) {
        dollIsOnLevel = active;
        if (active == 4) {
            p = Placement::stow;
        } else {
            carryAlongStaircase(*doll, active);
            // Carried where this scene has no stair (a scene without one, or arriving by way
            // of the map, which moves nobody): into the drawer, not hanging in the air.
            if (!feetOnACarryingStair(world(), *doll)) p = Placement::stow;
        }
    } else {
        p = byLevel(active, dollIsOnLevel, Placement::putBack);
    }
    // A doll a finger holds in the scene she lives in stays in the finger; one the load
    // moves elsewhere (her slot, her last rest) is let go first.
    if (doll->isSelected && p == Placement::putBack) p = Placement::nothing;
    if (p != Placement::nothing) {
        doll->letGoForLoad();
        doll->endTimedMovesForLoad();
    }
    switch (p) {
    case Placement::stow:
        doll->DollInCDOnSceneChange();
        break;
    case Placement::takeOut:
        takeOutOfDrawer(*doll, active);
        break;
    case Placement::putBack:
        putBack(*doll);
        break;
    case Placement::nothing:
        break;
    }
}

bool feetOnACarryingStair(const World& world, const Doll_Controller& doll) {
    const SceneObject* feet = doll.myFeet.get();
    const Collider2D* foot = feet ? feet->get<Collider2D>() : nullptr;
    if (!foot) return false;
    const Aabb at = foot->bounds();
    for (const SceneObject* o : world.objects()) {
        const ENV_FloorCollider* f = o->get<ENV_FloorCollider>();
        if (!f || f->floorColliderLevel < 54 || f->floorColliderLevel > 56 ||
            !o->activeInHierarchy())
            continue;
        for (const Collider2D* c : o->getAll<Collider2D>())
            if (c->enabled() && c->isTrigger && c->bounds().overlaps(at)) return true;
    }
    return false;
}

// The staircases of scenes 1, 2 and 3 continue one another: a doll on a stair is carried
// onto the same stair of the new scene, by the x offset between the two and at the stair's
// height there (stairs 56, 55, 54 in that order), measured from scene 1's stairs. When
// neither the scene of her stairs nor the scene before is 1, 2 or 3, she is taken to stand
// on scene 1's stairs, except that coming into scene 1 she does not move.
void Doll_Persistence::carryAlongStaircase(Doll_Controller& doll, int active) {
    struct Stairs {
        float x; // from scene 1's stairs
        float y[3];
    };
    constexpr Stairs kStairs[] = {{0, {}},
                                  {0, {-1.29f, -0.98f, -0.66f}},
                                  {23.32f, {-1.25f, -0.92f, -0.62f}},
                                  {23.3f, {-1.22f, -0.91f, -0.59f}}};
    if (active < 1 || active > 3) return;
    int stair = 56 - doll.FloorLayer; // 0, 1, 2 for floor layers 56, 55, 54
    if (stair < 0 || stair > 2) return;
    int from = stairScene;
    if (from < 1 || from > 3)
        from = PERSIST_DOLLS::instance ? PERSIST_DOLLS::instance->lastScene : 0;
    if (from < 1 || from > 3) {
        if (active == 1) return; // no move into scene 1 from elsewhere
        from = 1;
    }
    Vec3 p = doll.object().position();
    doll.object().setPosition(
        {p.x + kStairs[active].x - kStairs[from].x, kStairs[active].y[stair], -3});
    stairScene = active;
}

void Doll_Persistence::takeOutOfDrawer(Doll_Controller& doll, int active) {
    SceneObject& o = doll.object();
    o.setParent(nullptr);
    o.setPosition(lastPosition);
    SortingGroup* group = doll.mySortingGroup.get();
    if (group) group->setSortingLayerName(lastSortingLayer);
    o.setLocalScale({1, 1, 0});
    doll.overCharacterDrawer = false;
    if (doll.OnChair && lastRestSeated)
        if (Doll_Body* body = doll.myBody.get()) body->DollHasBeenSeated(true);
    if (doll.OnBed) {
        if (active == 2) doll.ResetDollInBed();
        if (group) group->setSortingLayerName("HiddenDoll");
    }
    doll.UpdateDollOccupancyCD();
}

void Doll_Persistence::putBack(Doll_Controller& doll) {
    SceneObject& o = doll.object();
    o.setPosition(lastPosition);
    o.setLocalScale({1, 1, 0});
    if (SortingGroup* group = doll.mySortingGroup.get())
        group->setSortingLayerName(lastSortingLayer);
}

} // namespace paw
