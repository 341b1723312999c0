#include "ui/UI_CharacterDrawer_Slot.h"

#include "core/World.h"

namespace paw {

void UI_CharacterDrawer_Slot::reflect(Reflector<UI_CharacterDrawer_Slot>& r) {
    using S = UI_CharacterDrawer_Slot;
    r.field("isOccupiedOnTab01", &S::isOccupiedOnTab01);
    r.field("isOccupiedOnTab02", &S::isOccupiedOnTab02);
    r.field("isOccupiedOnTab03", &S::isOccupiedOnTab03);
    r.field("isOccupiedOnTab04", &S::isOccupiedOnTab04);
    r.field("isOccupiedOnTab05", &S::isOccupiedOnTab05);
    r.field("isOccupiedOnTab06", &S::isOccupiedOnTab06);
    r.field("isOccupiedOnTab07", &S::isOccupiedOnTab07);
}

void UI_CharacterDrawer_Slot::UpdateDollOccupancy(bool x, int thisDollsTabNumber) {
    bool* flags[] = {&isOccupiedOnTab01, &isOccupiedOnTab02, &isOccupiedOnTab03, &isOccupiedOnTab04,
                     &isOccupiedOnTab05, &isOccupiedOnTab06, &isOccupiedOnTab07};
    if (thisDollsTabNumber < 1 || thisDollsTabNumber > 7) {
        world().log().write("ERROR INSIDE : UI_CharacterDrawer_Slot > UpdateDollOccupancy()");
        return;
    }
    *flags[thisDollsTabNumber - 1] = x;
}

bool UI_CharacterDrawer_Slot::isOccupiedOnTab(int tab) const {
    const bool flags[] = {isOccupiedOnTab01, isOccupiedOnTab02, isOccupiedOnTab03,
                          isOccupiedOnTab04, isOccupiedOnTab05, isOccupiedOnTab06,
                          isOccupiedOnTab07};
    return tab >= 1 && tab <= 7 && flags[tab - 1];
}

} // namespace paw
