/*
 * Keeps food on a plate as a stack of up to three. slotsFilled is both the stack's height and the
 * choice of which Ref to fill or clear, and plateIsFull turns true with the third item.
 * AddFoodProp switches off the box collider of the item underneath and RemoveFoodProp switches it
 * back on, so the two must stay in step.
 */
#include "areas/xmas/XMAS_Plate.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"

namespace paw {

void XMAS_Plate::reflect(Reflector<XMAS_Plate>& r) {
    r.field("plateIsFull", &XMAS_Plate::plateIsFull);
    r.field("slotsFilled", &XMAS_Plate::slotsFilled);
    r.field("firstProp", &XMAS_Plate::firstProp);
    r.field("secondProp", &XMAS_Plate::secondProp);
    r.field("thirdProp", &XMAS_Plate::thirdProp);
}

namespace {
// An empty Ref or an object without a BoxCollider2D is passed over.
void switchCollider(const Ref<SceneObject>& prop, bool on) {
    if (SceneObject* o = prop.get())
        if (auto* c = o->get<BoxCollider2D>()) c->setEnabled(on);
}
} // namespace

void XMAS_Plate::AddFoodProp(SceneObject* GObeingAdded) {
    if (plateIsFull || !GObeingAdded || GObeingAdded->tag() != "Food") return;
    GObeingAdded->setParent(&object());
    switch (slotsFilled) {
    case 0:
        firstProp.reset(GObeingAdded);
        GObeingAdded->setLocalPosition({-0.2f, 0.12f, -1});
        slotsFilled = 1;
        break;
    case 1:
        secondProp.reset(GObeingAdded);
        GObeingAdded->setLocalPosition({0.21f, 0.12f, -2});
        slotsFilled = 2;
        switchCollider(firstProp, false);
        break;
    case 2:
        thirdProp.reset(GObeingAdded);
        GObeingAdded->setLocalPosition({0, 0.12f, -3});
        slotsFilled = 3;
        // The first item's collider went off when the second landed, so only the second's is left
        // to switch.
        switchCollider(secondProp, false);
        plateIsFull = true;
        break;
    default:
        break;
    }
    if (auto* prop = GObeingAdded->get<Prop_Controller>()) prop->onPlate = true;
    if (auto* g = GObeingAdded->getInChildren<SortingGroup>(true)) g->setEnabled(false);
}

void XMAS_Plate::RemoveFoodProp(SceneObject* GObeingRemoved) {
    world().log().write("RemoveFoodProp");
    if (!GObeingRemoved) return;
    // Each branch pairs the count with its own slot: at slotsFilled 3, passing firstProp reaches
    // the final else and leaves its onPlate alone.
    if (slotsFilled == 1 && firstProp.get() == GObeingRemoved) {
        firstProp.reset();
        slotsFilled = 0;
    } else if (slotsFilled == 2 && secondProp.get() == GObeingRemoved) {
        secondProp.reset();
        slotsFilled = 1;
        switchCollider(firstProp, true);
    } else if (slotsFilled == 3 && thirdProp.get() == GObeingRemoved) {
        thirdProp.reset();
        slotsFilled = 2;
        plateIsFull = false;
        switchCollider(secondProp, true);
    } else {
        return;
    }
    if (auto* prop = GObeingRemoved->get<Prop_Controller>()) prop->onPlate = false;
}

} // namespace paw
