/*
 * Places one kept doll after a load into scene 1 or 2. The keeper's load callback hands its doll
 * and its own two stored values to placeKeptDoll, which changes them in place. That function first
 * notes where the doll stands, then chooses a Placement from her state and level, and last carries
 * it out. Staircase dolls are moved while the choice is still being made, because whether they are
 * stowed depends on where they land.
 */
#include "world/PERSIST_Doll.h"

#include "core/KeepAlive.h"
#include "core/Rendering.h"
#include "dolls/Doll_Body.h"
#include "dolls/Doll_Controller.h"
#include "world/Doll_Persistence.h"

#include <string>

namespace paw {

template <int N> void PerDollKeeper<N>::reflect(Reflector<PerDollKeeper>& r) {
    r.keptSingleton(instance);
    r.field("dollIsOnLevel", &PerDollKeeper::dollIsOnLevel);
    r.field("lastPosition", &PerDollKeeper::lastPosition);
    r.field("MyDoll", &PerDollKeeper::MyDoll);
}

template <int N> void PerDollKeeper<N>::awake() {
    // Gives the keeper a place to fall back on before any load has noted where the doll stands.
    lastPosition = object().position();
    claimKeepAliveInstance(instance, *this);
}

template <int N> void PerDollKeeper<N>::onEnable() {
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

template <int N> void PerDollKeeper<N>::onDisable() {
    world().offSceneLoaded(this);
}

template <int N> void PerDollKeeper<N>::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

template <int N> void PerDollKeeper<N>::OnLevelFinishedLoading(int /*buildIndex*/) {
    if (Doll_Controller* doll = MyDoll.get())
        placeKeptDoll(world(), *doll, world().activeSceneIndex(), dollIsOnLevel, lastPosition);
}

// The member bodies are in this source file and the header declares these six as extern, so other
// files link against the instances made here.
template class PerDollKeeper<1>;
template class PerDollKeeper<2>;
template class PerDollKeeper<3>;
template class PerDollKeeper<4>;
template class PerDollKeeper<5>;
template class PerDollKeeper<6>;

namespace {

enum class Placement { nothing, stow, takeOut, putBack };

// Scene 1 stows level 2, scene 2 stows level 1; the floor's own doll gets home.
Placement byLevel(int active, int level, Placement home) {
    // In scene 1 a level 1 doll gets home, a level 2 doll is stowed and a level 3 doll is left
    // alone.
    if (level == active) return home;
    if ((active == 1 && level == 2) || (active == 2 && level == 1)) return Placement::stow;
    return Placement::nothing;
}

// The stairs of the two floors continue one another (stairs 56, 55, 54 in that order).
void carryAlongStaircase(Doll_Controller& doll, int active) {
    struct Carry {
        float dx[3];
        float y[3];
    };
    // The x values are offsets and the y values are absolute. The offsets of the two tables are
    // opposite, so going up and back restores x.
    constexpr Carry kIntoOne{{-9.05f, -8.42f, -7.82f}, {-1.53f, -0.39f, 0.56f}};
    constexpr Carry kIntoTwo{{9.05f, 8.42f, 7.82f}, {-2.34f, -1.86f, -1.34f}};
    const Carry& carry = active == 1 ? kIntoOne : kIntoTwo;
    // FloorLayer 55 gives stair 1: carried into scene 1, x = 10 becomes 1.58 and y becomes -0.39.
    // Any other layer than 54 to 56 leaves the doll where she is.
    int stair = 56 - doll.FloorLayer;
    if (stair < 0 || stair > 2) return;
    Vec3 p = doll.object().position();
    doll.object().setPosition({p.x + carry.dx[stair], carry.y[stair], -3});
}

// Out of the drawer she is drawn in the band of the floor she last stood on and her slot is
// free again, as when a finger takes her out.
void takeOut(Doll_Controller& doll, int active, Vec3 lastPosition) {
    SceneObject& o = doll.object();
    o.setParent(nullptr);
    o.setPosition(lastPosition);
    o.setLocalScale({1, 1, 0});
    doll.overCharacterDrawer = false;
    SortingGroup* group = doll.mySortingGroup.get();
    std::string band = Doll_Controller::sortingLayerForLevel(doll.FloorLayer);
    if (group && !band.empty()) group->setSortingLayerName(band);
    if (doll.OnChair)
        if (Doll_Body* body = doll.myBody.get()) body->DollHasBeenSeated(true);
    // Must follow the band set above, since a doll on a bed needs HiddenDoll to be the layer that
    // remains.
    if (doll.OnBed) {
        if (active == 2) doll.ResetDollInBed();
        if (group) group->setSortingLayerName("HiddenDoll");
    }
    doll.UpdateDollOccupancyCD();
}

} // namespace

void placeKeptDoll(const World& world, Doll_Controller& doll, int active, int& dollIsOnLevel,
                   Vec3& lastPosition) {
    if (active != 1 && active != 2) return;
    dollIsOnLevel = doll.currentLevel;
    // Has to run before the placement is chosen, as putBack returns to this place. Drawer,
    // staircase and held positions are not places of rest, so the older value is kept for them.
    if (!doll.overCharacterDrawer && !doll.isOnStaircase && !doll.isSelected)
        lastPosition = doll.object().position();
    Placement p = Placement::nothing;
    if (doll.overCharacterDrawer) {
        p = byLevel(active, dollIsOnLevel, Placement::takeOut);
        // With isInCD set the doll stays in the drawer even on her own floor.
        if (p == Placement::takeOut && doll.isInCD) p = Placement::nothing;
    } else if (doll.isOnStaircase) {
        dollIsOnLevel = active;
        carryAlongStaircase(doll, active);
        // Carried where this scene has no stair: into the drawer, not hanging in the air.
        if (!feetOnACarryingStair(world, doll)) p = Placement::stow;
    } else {
        p = byLevel(active, dollIsOnLevel, Placement::putBack);
    }
    // A held doll is not put back, but she can still be stowed.
    if (doll.isSelected && p == Placement::putBack) p = Placement::nothing;
    // Comes before the switch so that the hold is ended before she is moved; a doll left alone is
    // not let go.
    if (p != Placement::nothing) doll.letGoForLoad();
    switch (p) {
    case Placement::stow:
        // Noted before stowing, so a later take-out returns her here. For a staircase doll this is
        // the position after the carry.
        lastPosition = doll.object().position();
        doll.DollInCDOnSceneChange();
        break;
    case Placement::takeOut:
        takeOut(doll, active, lastPosition);
        break;
    case Placement::putBack:
        doll.object().setPosition(lastPosition);
        doll.object().setLocalScale({1, 1, 0});
        break;
    case Placement::nothing:
        break;
    }
}

} // namespace paw
