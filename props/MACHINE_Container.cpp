/*
 * Keeps a stack of items in step in two places: the drum's slot references and the registry's
 * copies of them. AddProp pushes onto the top and RemoveProp pops from it, with slotsFilled as
 * both the count and the number of the top slot. awake rebuilds the stack from the registry when
 * there is one. ForgetGoneProp closes a gap lower down and then lets RemoveProp do the popping,
 * while its registry twin does the same on the registry's copies alone.
 */
#include "props/MACHINE_Container.h"

#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Container.h"
#include "props/Prop_Controller.h"
#include "props/Prop_Costume.h"
#include "world/PERSISTENCE.h"

namespace paw {

void MACHINE_Container::reflect(Reflector<MACHINE_Container>& r) {
    using M = MACHINE_Container;
    r.field("containerIsFull", &M::containerIsFull);
    r.field("slotsFilled", &M::slotsFilled);
    r.field("firstProp", &M::firstProp);
    r.field("secondProp", &M::secondProp);
    r.field("thirdProp", &M::thirdProp);
    r.field("fourthProp", &M::fourthProp);
    r.field("fifthProp", &M::fifthProp);
    r.field("myBoxCollider2D", &M::myBoxCollider2D);
    r.field("myPropMask", &M::myPropMask);
    r.op("WashProps", &M::WashProps);
}

namespace {
constexpr Vec3 kPlaces[MACHINE_Container::kSlots] = {{58.4f, -13.26f, -1},
                                                     {58.8f, -13.26f, -2},
                                                     {59.2f, -13.26f, -3},
                                                     {58.4f, -13.26f, -4},
                                                     {58.8f, -13.26f, -5}};
// Each shift cancels its slot's distance from kHome, so the touch areas of all five items land on
// the same spot. Slot 1 lies at 58.4, -13.26 and is shifted by 0.4, 1, which gives 58.8, -12.26. A
// changed place needs its shift changed with it.
constexpr Vec2 kShifts[MACHINE_Container::kSlots] = {
    {0.4f, 1}, {0, 1}, {-0.4f, 1}, {0.4f, 1}, {0, 1}};

void switchCollider(SceneObject* prop, bool on) {
    if (!prop) return;
    if (auto* c = prop->get<BoxCollider2D>()) c->setEnabled(on);
}
} // namespace

// The slots' places are those of a drum standing at kHome under the items' parent; a drum
// that stands elsewhere takes its places along with it, so its items lie in it.
Vec3 MACHINE_Container::placesShift(const SceneObject& prop) const {
    const Vec3 at = object().position();
    const SceneObject* parent = prop.parent();
    const Vec3 origin = parent ? parent->position() : Vec3{};
    // With the parent at the origin and the drum at x = 60, the shift is 60 - 58.8 = 1.2, so slot
    // 1 moves from 58.4 to 59.6. The z part stays 0 to keep the slots' own depths of -1 to -5.
    return {at.x - origin.x - kHome.x, at.y - origin.y - kHome.y, 0};
}

// Numbers run from 1 and are not checked here, so callers must keep them within 1 to kSlots.
Ref<SceneObject>& MACHINE_Container::slot(int number) {
    Ref<SceneObject>* slots[kSlots] = {&firstProp, &secondProp, &thirdProp, &fourthProp,
                                       &fifthProp};
    return *slots[number - 1];
}

Ref<SceneObject>* MACHINE_Container::registrySlot(int number) {
    PERSISTENCE* r = PERSISTENCE::instance;
    if (!r) return nullptr;
    Ref<SceneObject>* slots[kSlots] = {&r->firstProp, &r->secondProp, &r->thirdProp, &r->fourthProp,
                                       &r->fifthProp};
    return slots[number - 1];
}

void MACHINE_Container::awake() {
    // Found before any item is placed, because placeInSlot copies this collider's size and offset
    // to the items.
    myBoxCollider2D.reset(object().get<BoxCollider2D>());
    PERSISTENCE* r = PERSISTENCE::instance;
    if (!r) return;
    r->WashingMachine.reset(&object());
    // The clamp keeps the loop below, and later uses of the count as a slot number, inside the
    // five slots.
    slotsFilled = std::clamp(r->slotsFilled, 0, kSlots);
    for (int n = 1; n <= kSlots; ++n)
        slot(n) = *registrySlot(n);
    for (int n = 1; n <= slotsFilled; ++n)
        if (SceneObject* prop = slot(n).get()) placeInSlot(*prop, n);
    containerIsFull = slotsFilled == kSlots;
}

// Pushes an item onto the stack. Null, a full drum and an item that has a Prop_Container in it are
// refused before anything changes. An item without a Prop_Controller is still stored, but its body
// is left as it was.
void MACHINE_Container::AddProp(SceneObject* GObeingAdded) {
    if (!GObeingAdded || containerIsFull || slotsFilled >= kSlots) return;
    if (GObeingAdded->getInChildren<Prop_Container>(true)) return;
    auto* prop = GObeingAdded->get<Prop_Controller>();
    if (prop)
        if (Rigidbody2D* body = prop->myRigidbody2D.get()) {
            // A kinematic body with no velocity stays where its slot puts it instead of falling
            // out of the drum.
            body->bodyType = BodyType::Kinematic;
            body->velocity = {0, 0};
        }
    const int n = slotsFilled + 1;
    slotsFilled = n;
    if (PERSISTENCE* r = PERSISTENCE::instance) r->slotsFilled = n;
    placeInSlot(*GObeingAdded, n);
    // The item that was on top until now stops taking touches, since all the touch areas overlap.
    // RemoveProp switches it on again once it is back on top.
    if (n >= 2) switchCollider(slot(n - 1).get(), false);
    if (n == kSlots) containerIsFull = true;
    if (prop) prop->inMachine = true;
    if (auto* g = GObeingAdded->getInChildren<SortingGroup>(true)) g->setEnabled(false);
}

void MACHINE_Container::RemoveProp(SceneObject* GObeingRemoved) {
    if (slotsFilled <= 0 || !GObeingRemoved) return;
    if (auto* prop = GObeingRemoved->get<Prop_Controller>()) prop->inMachine = false;
    // Only the top item is popped, so the filled slots stay without gaps. ForgetGoneProp therefore
    // has to move an item to the top before it calls this.
    if (slot(slotsFilled).get() != GObeingRemoved) return;
    slot(slotsFilled).reset();
    if (Ref<SceneObject>* mirror = registrySlot(slotsFilled)) mirror->reset();
    if (slotsFilled == kSlots) containerIsFull = false;
    --slotsFilled;
    if (PERSISTENCE* r = PERSISTENCE::instance) r->slotsFilled = slotsFilled;
    if (slotsFilled >= 1) switchCollider(slot(slotsFilled).get(), true);
}

// The slot (in the drum and the registry), its place, and a touch area over the porthole.
void MACHINE_Container::placeInSlot(SceneObject& prop, int number) {
    slot(number).reset(&prop);
    if (Ref<SceneObject>* mirror = registrySlot(number)) mirror->reset(&prop);
    prop.setLocalPosition(kPlaces[number - 1] + placesShift(prop));
    // The item takes over the drum's own touch area, so a finger on the porthole finds it whatever
    // its picture's size. This needs a box collider on both.
    if (auto* c = prop.get<BoxCollider2D>())
        if (BoxCollider2D* mine = myBoxCollider2D.get()) {
            c->size = mine->size;
            c->offset = mine->offset + kShifts[number - 1];
        }
}

void MACHINE_Container::ForgetGoneProp(SceneObject* gone) {
    int n = 1;
    // The bounds are tested before slot(n) is read, as slot does not check its number.
    while (n <= slotsFilled && n <= kSlots && slot(n).get() != gone)
        ++n;
    if (!gone || n > slotsFilled || n > kSlots) return;
    // The items above move down; the gone item then counts as the top one and leaves.
    for (; n < slotsFilled; ++n)
        if (SceneObject* above = slot(n + 1).get()) placeInSlot(*above, n);
    // With A, B, C in the drum and A gone, B is now in slot 1 and C in slot 2. A is put in slot 3
    // so that RemoveProp accepts it as the top item, clears that slot here and in the registry,
    // and lowers the count to 2.
    slot(slotsFilled).reset(gone);
    RemoveProp(gone);
}

void MACHINE_Container::ForgetGonePropInRegistry(SceneObject* gone) {
    PERSISTENCE* r = PERSISTENCE::instance;
    if (!r || !gone) return;
    const int filled = std::clamp(r->slotsFilled, 0, kSlots);
    int n = 1;
    while (n <= filled && registrySlot(n)->get() != gone)
        ++n;
    if (n > filled) return;
    // References are only copied down, with no item moved. For three items with the first one
    // gone, 2 goes to 1, 3 goes to 2, slot 3 is cleared and the count becomes 2.
    for (; n < filled; ++n)
        *registrySlot(n) = *registrySlot(n + 1);
    registrySlot(filled)->reset();
    r->slotsFilled = filled - 1;
}

} // namespace paw

namespace paw {

// Goes through all five slots whatever the count, so the numbers of empty slots are logged too.
// Items without a Prop_Costume are passed over.
void MACHINE_Container::WashProps() {
    for (int n = 1; n <= kSlots; ++n) {
        world().log().write(std::to_string(n));
        if (SceneObject* prop = slot(n).get())
            if (auto* costume = prop->getInChildren<Prop_Costume>()) costume->WashCostume();
    }
}

bool MACHINE_Container::holdsBelowTop(const SceneObject& prop) const {
    // slot returns a reference that can be written to and so is not const. The cast is sound as
    // long as this method only reads through it.
    auto* self = const_cast<MACHINE_Container*>(this);
    for (int n = 1; n < slotsFilled && n <= kSlots; ++n)
        if (self->slot(n).get() == &prop) return true;
    return false;
}

} // namespace paw
