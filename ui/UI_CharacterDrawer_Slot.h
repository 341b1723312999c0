// One slot of the character drawer: where a doll rests while stowed. It remembers, per
// tab, whether its doll of that tab is in the drawer.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class UI_CharacterDrawer_Slot : public Behaviour {
    PAW_COMPONENT(UI_CharacterDrawer_Slot)
  public:
    bool isOccupiedOnTab01 = false, isOccupiedOnTab02 = false, isOccupiedOnTab03 = false,
         isOccupiedOnTab04 = false, isOccupiedOnTab05 = false, isOccupiedOnTab06 = false,
         isOccupiedOnTab07 = false;

    // Sets the occupancy flag of tab thisDollsTabNumber (1..7) to x.
    void UpdateDollOccupancy(bool x, int thisDollsTabNumber);
    bool isOccupiedOnTab(int tab) const;
};

} // namespace paw
