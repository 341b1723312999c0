// Where a doll last came to rest outside the drawer, and the doll's placement after a
// scene load. The doll writes lastPosition and lastSortingLayer each time it lands, sits
// or finishes lying down in bed; both start as the place and draw band it was made with,
// so a doll taken out of the drawer before it ever rested appears where it was made.
//
// Placement (NINJAkitty), by the loaded scene ("active") and the doll's level:
//   over the drawer  active 1 or 2: its own level is taken out of the drawer (unless the
//                    player put it there), levels 1..4 of the other scenes are stowed;
//                    active 3: stowed; otherwise nothing.
//   on a staircase   carried onto the same stair of the new scene: x moves by the offset
//                    between the two scenes' staircases, y and z are the stair's. The
//                    offset is taken from the scene whose stairs she stands on (stairScene),
//                    so a doll who stays on a stair while the map or another scene is
//                    visited still arrives on the stair; while that scene is not known the
//                    scene loaded before is taken.
//   otherwise        as over the drawer, but its own level is put back where it rested.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class Doll_Controller;
class World;

// Whether her feet are in a stair floor of the scene that carries dolls across loads (stair
// levels 54 to 56); a doll carried along a stair to a place without one goes to her drawer.
bool feetOnACarryingStair(const World& world, const Doll_Controller& doll);

class Doll_Persistence : public Behaviour {
    PAW_COMPONENT(Doll_Persistence)
  public:
    int dollIsOnLevel = 0;
    Vec3 lastPosition;
    std::string lastSortingLayer;
    Ref<Doll_Controller> MyDoll;
    int stairScene = -1; // the scene whose stairs her x is on; -1 not known
    // Her last rest place was a seat (she sat there), not a floor or a bed: taken out of the
    // drawer she sits again. Being in a chair's trigger (OnChair) is not enough: a doll made
    // beside a chair stands there.
    bool lastRestSeated = false;

    void awake() override;
    // The doll's placement for the scene just loaded; called by the doll keeper.
    void NINJAkitty();

  private:
    enum class Placement { nothing, stow, takeOut, putBack };
    static Placement byLevel(int active, int level, Placement home);
    void carryAlongStaircase(Doll_Controller& doll, int active);
    void takeOutOfDrawer(Doll_Controller& doll, int active);
    void putBack(Doll_Controller& doll);
};

} // namespace paw
