/*
 * Keeps a container's items as a stack in ten numbered slots, with slotsFilled as both the count
 * and the number of the top slot. AddProp fills the next slot and RemoveProp frees only the top
 * one, each switching colliders so that the top item alone takes touches. ForgetGoneProp closes a
 * gap lower down by shifting items, then leaves the rest to RemoveProp. Prop_Controller calls
 * these on release, on lift and when an item goes out of play.
 */
#include "props/Prop_Container.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_Container::reflect(Reflector<Prop_Container>& r) {
    using C = Prop_Container;
    r.field("containerIsFull", &C::containerIsFull);
    r.field("slotsFilled", &C::slotsFilled);
    r.field("firstProp", &C::firstProp);
    r.field("secondProp", &C::secondProp);
    r.field("thirdProp", &C::thirdProp);
    r.field("fourthProp", &C::fourthProp);
    r.field("fifthProp", &C::fifthProp);
    r.field("sixthProp", &C::sixthProp);
    r.field("seventhProp", &C::seventhProp);
    r.field("eightProp", &C::eightProp);
    r.field("ninthProp", &C::ninthProp);
    r.field("tenthProp", &C::tenthProp);
    r.field("myBoxCollider2D", &C::myBoxCollider2D);
    r.field("myPropMask", &C::myPropMask);
}

namespace {
struct SlotPlace {
    Vec3 position;
    // Cancels the slot's x and y: slot 1 lies at (-0.4, 0.6) and shifts by (0.4, -0.6), so the
    // touch area stays put whichever slot is on top.
    Vec2 shift; // added to the container's collider offset
};
constexpr SlotPlace kPlaces[Prop_Container::kSlots] = {
    {{-0.4f, 0.6f, -1}, {0.4f, -0.6f}}, {{0, 0.6f, -2}, {0, -0.6f}},
    {{0.4f, 0.6f, -3}, {-0.4f, -0.6f}}, {{-0.4f, 0.4f, -4}, {0.4f, -0.4f}},
    {{0, 0.3f, -5}, {0, -0.3f}},        {{0.4f, 0.4f, -6}, {-0.4f, -0.4f}},
    {{0.2f, 0.4f, -7}, {-0.2f, -0.4f}}, {{-0.4f, 0.2f, -8}, {0.4f, -0.2f}},
    {{0, 0.2f, -9}, {0, -0.2f}},        {{0.4f, 0.2f, -10}, {-0.4f, -0.2f}},
};

void switchCollider(SceneObject* prop, bool on) {
    if (!prop) return;
    if (auto* c = prop->get<BoxCollider2D>()) c->setEnabled(on);
}
} // namespace

void Prop_Container::awake() {
    myBoxCollider2D.reset(object().get<BoxCollider2D>());
}

// Slots count from 1 and the number is not checked here, so callers must keep it within 1 to
// kSlots.
Ref<SceneObject>& Prop_Container::slot(int number) {
    Ref<SceneObject>* slots[kSlots] = {&firstProp, &secondProp, &thirdProp,   &fourthProp,
                                       &fifthProp, &sixthProp,  &seventhProp, &eightProp,
                                       &ninthProp, &tenthProp};
    return *slots[number - 1];
}

void Prop_Container::AddProp(SceneObject* GObeingAdded) {
    if (!GObeingAdded || containerIsFull || slotsFilled >= kSlots) return;
    if (GObeingAdded->getInChildren<Prop_Container>(true)) return;
    GObeingAdded->setParent(&object());
    const int n = slotsFilled + 1;
    slotsFilled = n;
    placeInSlot(*GObeingAdded, n);
    if (n >= 2) switchCollider(slot(n - 1).get(), false);
    if (n == kSlots) {
        containerIsFull = true;
        if (Collider2D* mask = myPropMask.get()) mask->setEnabled(true);
    }
    if (auto* prop = GObeingAdded->get<Prop_Controller>()) prop->inContainer = true;
    // RemoveProp leaves the group off; Prop_Controller::OnTouchBegan switches it on again at the
    // lift.
    if (auto* g = GObeingAdded->getInChildren<SortingGroup>(true)) g->setEnabled(false);
}

void Prop_Container::RemoveProp(SceneObject* GObeingRemoved) {
    // The count is tested first, because an empty container would otherwise ask for slot 0.
    if (slotsFilled < 1 || !GObeingRemoved || slot(slotsFilled).get() != GObeingRemoved) return;
    slot(slotsFilled).reset();
    // Full no more: the mask goes off again, so items over the container can settle.
    if (slotsFilled == kSlots) {
        containerIsFull = false;
        if (Collider2D* mask = myPropMask.get()) mask->setEnabled(false);
    }
    --slotsFilled;
    if (slotsFilled >= 1) switchCollider(slot(slotsFilled).get(), true);
    if (auto* prop = GObeingRemoved->get<Prop_Controller>()) prop->inContainer = false;
}

// The slot's place, and a touch area over the container's opening.
void Prop_Container::placeInSlot(SceneObject& prop, int number) {
    slot(number).reset(&prop);
    prop.setLocalPosition(kPlaces[number - 1].position);
    if (auto* c = prop.get<BoxCollider2D>())
        if (BoxCollider2D* mine = myBoxCollider2D.get()) {
            // Prop_Controller::restoreCollider brings back the item's own size and offset when it
            // is next lifted.
            c->size = mine->size;
            c->offset = mine->offset + kPlaces[number - 1].shift;
        }
}

// With four items and the second one gone, the third and fourth move to slots 2 and 3, the gone
// item is written into slot 4, and three remain.
void Prop_Container::ForgetGoneProp(SceneObject* gone) {
    int n = 1;
    while (n <= slotsFilled && n <= kSlots && slot(n).get() != gone)
        ++n;
    if (!gone || n > slotsFilled || n > kSlots) return;
    // The items above move down; the gone item then counts as the top one and leaves.
    for (; n < slotsFilled; ++n)
        if (SceneObject* above = slot(n + 1).get()) placeInSlot(*above, n);
    // RemoveProp ignores all but the top item, so without this the count would not drop.
    slot(slotsFilled).reset(gone);
    RemoveProp(gone);
}

bool Prop_Container::holdsBelowTop(const SceneObject& prop) const {
    auto* self = const_cast<Prop_Container*>(this);
    // Stops short of the top slot: with three filled, only slots 1 and 2 are compared.
    for (int n = 1; n < slotsFilled && n <= kSlots; ++n)
        if (self->slot(n).get() == &prop) return true;
    return false;
}

} // namespace paw
