#include "world/Doll_Persistence.h"

#include "core/Rendering.h"
#include "core/World.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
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
        if (active == 4)
            p = Placement::stow;
        else
            carryAlongStaircase(*doll, active);
    } else {
        p = byLevel(active, dollIsOnLevel, Placement::putBack);
    }
    // A doll a finger holds in the scene she lives in stays in the finger; one the load
    // moves elsewhere (her slot, her last rest) is let go first.
    if (doll->isSelected && p == Placement::putBack) p = Placement::nothing;
    if (p != Placement::nothing) doll->letGoForLoad();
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

// The staircases of scenes 1, 2 and 3 continue one another: a doll on a stair is carried
// onto the same stair of the new scene, by the x offset between the two and at the stair's
// height there (stairs 56, 55, 54 in that order). The same scene loaded again keeps its
// stairs where they were, so she stays where she stands.
void Doll_Persistence::carryAlongStaircase(Doll_Controller& doll, int active) {
    struct Carry {
        float dx;
        float y[3];
    };
    constexpr Carry kIntoOneFromThree{-23.3f, {-1.29f, -0.98f, -0.66f}};
    constexpr Carry kIntoOneFromTwo{-23.32f, {-1.29f, -0.98f, -0.66f}};
    constexpr Carry kIntoTwo{23.32f, {-1.25f, -0.92f, -0.62f}};
    constexpr Carry kIntoThree{23.3f, {-1.22f, -0.91f, -0.59f}};
    const Carry* carry = nullptr;
    int lastScene = PERSIST_DOLLS::instance ? PERSIST_DOLLS::instance->lastScene : 0;
    if (lastScene == active) return;
    if (active == 1 && lastScene == 3) carry = &kIntoOneFromThree;
    if (active == 1 && lastScene == 2) carry = &kIntoOneFromTwo;
    if (active == 2) carry = &kIntoTwo;
    if (active == 3) carry = &kIntoThree;
    int stair = 56 - doll.FloorLayer; // 0, 1, 2 for floor layers 56, 55, 54
    if (!carry || stair < 0 || stair > 2) return;
    Vec3 p = doll.object().position();
    doll.object().setPosition({p.x + carry->dx, carry->y[stair], -3});
}

void Doll_Persistence::takeOutOfDrawer(Doll_Controller& doll, int active) {
    SceneObject& o = doll.object();
    o.setParent(nullptr);
    o.setPosition(lastPosition);
    SortingGroup* group = doll.mySortingGroup.get();
    if (group) group->setSortingLayerName(lastSortingLayer);
    o.setLocalScale({1, 1, 0});
    doll.overCharacterDrawer = false;
    if (doll.OnChair)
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
