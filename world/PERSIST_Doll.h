// The older per-doll keepers PERSIST_Doll_01 to PERSIST_Doll_06: one class per doll, all
// alike but for their own static instance, each a keep-alive singleton on the object of
// the doll it keeps. After a load into scene 1 or 2 the keeper places its doll by the same
// scheme as the doll keeper, with its own stair table:
//   over the drawer    the other floor's doll (level 2 in scene 1, level 1 in scene 2) is
//                      stowed, noting where she stood; the floor's own doll is taken out
//                      where she was last stowed (drawn in her floor's band, her slot
//                      freed), unless the player put her there.
//   on a staircase     carried onto the same stair (x moves, y and z are the stair's);
//                      carried where the scene has no stair, she is stowed in the drawer.
//   otherwise          the other floor's doll is stowed, the floor's own is put back.
// Levels 3 and 4 and every other scene leave the doll as she is.
//
// A doll outside the drawer (and not held) stands where she was left, so before placing her
// the keeper notes that place as her last one: put back (and the next take-out) then returns her
// there, not to where she was made or last stowed.
//
// A doll that also carries a Doll_Persistence would be placed twice after every load (and
// carried along a stair by both tables): give a doll one kind of keeper only.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Doll_Controller;

inline constexpr const char* kPerDollKeeperNames[] = {"PERSIST_Doll_01", "PERSIST_Doll_02",
                                                      "PERSIST_Doll_03", "PERSIST_Doll_04",
                                                      "PERSIST_Doll_05", "PERSIST_Doll_06"};

template <int N> class PerDollKeeper : public Behaviour {
    static_assert(N >= 1 && N <= 6);

  public:
    static constexpr const char* kTypeName = kPerDollKeeperNames[N - 1];
    const char* typeName() const override { return kTypeName; }
    static void reflect(Reflector<PerDollKeeper>& r);

    static inline PerDollKeeper* instance = nullptr;
    int dollIsOnLevel = 0;
    Vec3 lastPosition;
    Ref<Doll_Controller> MyDoll;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void OnLevelFinishedLoading(int buildIndex);
};

using PERSIST_Doll_01 = PerDollKeeper<1>;
using PERSIST_Doll_02 = PerDollKeeper<2>;
using PERSIST_Doll_03 = PerDollKeeper<3>;
using PERSIST_Doll_04 = PerDollKeeper<4>;
using PERSIST_Doll_05 = PerDollKeeper<5>;
using PERSIST_Doll_06 = PerDollKeeper<6>;

// The placement the six keepers share, after a load into scene active of world.
void placeKeptDoll(const World& world, Doll_Controller& doll, int active, int& dollIsOnLevel,
                   Vec3& lastPosition);

extern template class PerDollKeeper<1>;
extern template class PerDollKeeper<2>;
extern template class PerDollKeeper<3>;
extern template class PerDollKeeper<4>;
extern template class PerDollKeeper<5>;
extern template class PerDollKeeper<6>;

} // namespace paw
