/*
 * Stores item templates in five numbered string fields and, when emptied, spawns the filled ones
 * at the bag's position before taking the bag out of play. Both operations reach the fields
 * through slot().
 */
#include "props/Prop_ShoppingBag.h"

#include "core/World.h"
#include "props/PackageSupport.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_ShoppingBag::reflect(Reflector<Prop_ShoppingBag>& r) {
    using P = Prop_ShoppingBag;
    r.field("itemCount", &P::itemCount);
    r.field("item01", &P::item01);
    r.field("item02", &P::item02);
    r.field("item03", &P::item03);
    r.field("item04", &P::item04);
    r.field("item05", &P::item05);
    r.op("RemoveItemsFromBag", &P::RemoveItemsFromBag);
    r.op("AddItemToBag", &P::AddItemToBag);
}

// Slots count from 1: slot(1) is item01 and slot(5) is item05. With five items in, AddItemToBag
// asks for slot(6) and gets null, which it reads as full.
std::string* Prop_ShoppingBag::slot(int n) {
    std::string* slots[kSlots] = {&item01, &item02, &item03, &item04, &item05};
    return n >= 1 && n <= kSlots ? slots[n - 1] : nullptr;
}

void Prop_ShoppingBag::RemoveItemsFromBag() {
    const Vec3 at = object().position();
    // Goes by the text in the slots and not by itemCount, so gaps between filled slots do no harm.
    for (int n = 1; n <= kSlots; ++n)
        if (!slot(n)->empty()) spawnRewardItem(world(), *slot(n), at, nullptr);
    Prop_Controller::takeOutOfPlay(object(), Prop_Controller::Leaving::forgottenAndSwitchedOff);
}

void Prop_ShoppingBag::AddItemToBag(std::string newProp) {
    std::string* next = slot(itemCount + 1);
    if (!next) {
        world().log().write("Problem inside : Prop_ShoppingBag");
        return;
    }
    *next = std::move(newProp);
    ++itemCount;
}

} // namespace paw
