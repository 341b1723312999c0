/*
 * Keeps one slot's per-tab records and turns a change of tab into calls on its dolls. ChangeTab
 * first updates which doll's tab is shown, then parks the stowed dolls, then brings one back. The
 * small lookups at the end map a tab number counted from 1 to its member and tolerate numbers out
 * of range. Records exist for seven tabs, while only 1 to 4 can be shown.
 */
#include "ui/UI_CharacterDrawer_Slot.h"

#include "core/World.h"
#include "dolls/Doll_Controller.h"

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
    r.field("isLockedOnTab01", &S::isLockedOnTab01);
    r.field("isLockedOnTab02", &S::isLockedOnTab02);
    r.field("isLockedOnTab03", &S::isLockedOnTab03);
    r.field("isLockedOnTab04", &S::isLockedOnTab04);
    r.field("isLockedOnTab05", &S::isLockedOnTab05);
    r.field("isLockedOnTab06", &S::isLockedOnTab06);
    r.field("isLockedOnTab07", &S::isLockedOnTab07);
    r.field("tab01Doll", &S::tab01Doll);
    r.field("tab02Doll", &S::tab02Doll);
    r.field("tab03Doll", &S::tab03Doll);
    r.field("tab04Doll", &S::tab04Doll);
    r.field("tab05Doll", &S::tab05Doll);
    r.field("tab06Doll", &S::tab06Doll);
    r.field("tab07Doll", &S::tab07Doll);
    r.op("ChangeTab", &S::ChangeTab);
    r.op("UpdateActiveSlots", &S::UpdateActiveSlots);
    r.op("ResetDollsInSlots", &S::ResetDollsInSlots);
}

void UI_CharacterDrawer_Slot::UpdateDollOccupancy(bool x, int thisDollsTabNumber) {
    // Pointers, so the write below reaches the member itself: tab 3 uses index 2,
    // isOccupiedOnTab03.
    bool* flags[] = {&isOccupiedOnTab01, &isOccupiedOnTab02, &isOccupiedOnTab03, &isOccupiedOnTab04,
                     &isOccupiedOnTab05, &isOccupiedOnTab06, &isOccupiedOnTab07};
    // Checked before indexing: 0 or 8 is logged and changes no flag.
    if (thisDollsTabNumber < 1 || thisDollsTabNumber > kTabs) {
        world().log().write("ERROR INSIDE : UI_CharacterDrawer_Slot > UpdateDollOccupancy()");
        return;
    }
    *flags[thisDollsTabNumber - 1] = x;
}

void UI_CharacterDrawer_Slot::ChangeTab(int tabNumber) {
    UpdateActiveSlots(tabNumber);
    // Parks the new tab's doll too if it is stowed and unlocked, so this must run before the call
    // that shows it.
    ResetDollsInSlots();
    // The check follows the parking: ChangeTab(5) logs twice, parks the stowed dolls and shows
    // none.
    if (tabNumber < 1 || tabNumber > 4) {
        world().log().write("Error in UI_CharacterDrawer_Slot");
        return;
    }
    // Only occupancy counts here; a lock keeps a doll from being parked, not from being shown.
    if (isOccupiedOnTab(tabNumber))
        if (Doll_Controller* d = dollOfTab(tabNumber)) d->DollHiddenInCD(false);
}

// Each of the four tabs the drawer has sets its own doll's flag and clears the other
// three, so a doll whose home is tab 4 flies straight to her slot while tab 4 is shown.
void UI_CharacterDrawer_Slot::UpdateActiveSlots(int newTabNumber) {
    // A rejected number leaves each doll's myCDSlotActive as it was.
    if (newTabNumber < 1 || newTabNumber > 4) {
        world().log().write("ERROR INSIDE : UI_CharacterDrawer_Slot > UpdateActiveSlots()");
        return;
    }
    for (int tab = 1; tab <= 4; ++tab)
        if (Doll_Controller* d = dollOfTab(tab)) d->myCDSlotActive = tab == newTabNumber;
}

void UI_CharacterDrawer_Slot::ResetDollsInSlots() {
    // Covers all seven tabs, so stowed dolls of tabs 5 to 7 are parked as well, although those
    // tabs are not shown.
    for (int tab = 1; tab <= kTabs; ++tab)
        if (!isLockedOnTab(tab) && isOccupiedOnTab(tab))
            if (Doll_Controller* d = dollOfTab(tab)) d->DollHiddenInCD(true);
}

bool UI_CharacterDrawer_Slot::isOccupiedOnTab(int tab) const {
    const bool flags[] = {isOccupiedOnTab01, isOccupiedOnTab02, isOccupiedOnTab03,
                          isOccupiedOnTab04, isOccupiedOnTab05, isOccupiedOnTab06,
                          isOccupiedOnTab07};
    // The range is tested first, so tab 0 returns false without reading index -1.
    return tab >= 1 && tab <= kTabs && flags[tab - 1];
}

bool UI_CharacterDrawer_Slot::isLockedOnTab(int tab) const {
    const bool flags[] = {isLockedOnTab01, isLockedOnTab02, isLockedOnTab03, isLockedOnTab04,
                          isLockedOnTab05, isLockedOnTab06, isLockedOnTab07};
    // A tab out of range counts as unlocked; ResetDollsInSlots passes only 1 to kTabs.
    return tab >= 1 && tab <= kTabs && flags[tab - 1];
}

// Null for a tab out of range or one with no doll, so callers test the result before using it.
Doll_Controller* UI_CharacterDrawer_Slot::dollOfTab(int tab) const {
    const Ref<Doll_Controller>* dolls[] = {&tab01Doll, &tab02Doll, &tab03Doll, &tab04Doll,
                                           &tab05Doll, &tab06Doll, &tab07Doll};
    return tab >= 1 && tab <= kTabs ? dolls[tab - 1]->get() : nullptr;
}

} // namespace paw
