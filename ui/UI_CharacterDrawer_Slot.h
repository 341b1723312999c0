// One slot of the character drawer (six in all): where a doll rests while stowed. The same
// six slots serve every tab; per tab a slot has its own doll (tab01Doll ... tab07Doll), an
// occupancy flag (that doll is in the drawer) and a lock (that doll is never parked).
//
// Showing a tab in a slot (ChangeTab): the slot's dolls learn whether their tab is the
// shown one (myCDSlotActive), every stowed doll that is not locked is parked 13 below the
// slot, and the stowed doll of the shown tab comes into view 1.4 below it.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class Doll_Controller;

class UI_CharacterDrawer_Slot : public Behaviour {
    PAW_COMPONENT(UI_CharacterDrawer_Slot)
  public:
    static constexpr int kTabs = 7;
    bool isOccupiedOnTab01 = false, isOccupiedOnTab02 = false, isOccupiedOnTab03 = false,
         isOccupiedOnTab04 = false, isOccupiedOnTab05 = false, isOccupiedOnTab06 = false,
         isOccupiedOnTab07 = false;
    bool isLockedOnTab01 = false, isLockedOnTab02 = false, isLockedOnTab03 = false,
         isLockedOnTab04 = false, isLockedOnTab05 = false, isLockedOnTab06 = false,
         isLockedOnTab07 = false;
    Ref<Doll_Controller> tab01Doll, tab02Doll, tab03Doll, tab04Doll, tab05Doll, tab06Doll,
        tab07Doll;

    // Sets the occupancy flag of tab thisDollsTabNumber (1..7) to x.
    void UpdateDollOccupancy(bool x, int thisDollsTabNumber);
    // Shows the slot's doll for tabNumber (1..4).
    void ChangeTab(int tabNumber);
    // Tab tabNumber's doll learns that its tab is shown; the dolls of tabs 1 to 4 that are
    // not its own learn that theirs is not.
    void UpdateActiveSlots(int newTabNumber);
    // Parks every stowed doll of an unlocked tab out of view.
    void ResetDollsInSlots();

    bool isOccupiedOnTab(int tab) const;
    bool isLockedOnTab(int tab) const;
    Doll_Controller* dollOfTab(int tab) const;
};

} // namespace paw
