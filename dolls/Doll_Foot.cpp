#include "dolls/Doll_Foot.h"

#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"

#include <algorithm>

namespace paw {

void Doll_Foot::reflect(Reflector<Doll_Foot>& r) {
    r.field("floorColliderVector", &Doll_Foot::floorColliderVector);
    r.field("dollParent", &Doll_Foot::dollParent);
    r.field("level", &Doll_Foot::level);
    r.field("x", &Doll_Foot::x);
}

void Doll_Foot::awake() {
    dollParent.reset(object().getInParent<Doll_Controller>());
}

// A floor without an ENV_FloorCollider still counts: the feet keep the level and kind
// they already hold.
void Doll_Foot::onTriggerEnter(Collider2D& other) {
    SceneObject& floor = other.object();
    if (floor.layer() != kFloorLayer) return;
    FloorContact entered{{}, level, x, floor.position()};
    entered.floor.reset(&other);
    if (auto* f = floor.get<ENV_FloorCollider>()) {
        entered.level = f->floorColliderLevel;
        entered.kind = f->collidesWith;
    }
    std::erase_if(floors_, [&](const FloorContact& c) { return c.floor.get() == &other; });
    floors_.push_back(entered);
    standIn(entered);
    if (Doll_Controller* doll = dollParent.get()) doll->SetFloorLayer(x);
}

// Leaving the last floor drops only the doll's flag: it keeps its last FloorLayer and
// floorVector. Leaving one of several hands it the floor entered last among the others.
void Doll_Foot::onTriggerExit(Collider2D& other) {
    if (other.object().layer() != kFloorLayer) return;
    std::erase_if(floors_, [&](const FloorContact& c) { return c.floor.get() == &other; });
    const std::vector<FloorContact>& under = floorsUnderFeet();
    if (!under.empty()) {
        standIn(under.back());
        return;
    }
    level = 0;
    if (Doll_Controller* doll = dollParent.get()) doll->collidingWithFloor = false;
}

const std::vector<Doll_Foot::FloorContact>& Doll_Foot::floorsUnderFeet() {
    std::erase_if(floors_, [](const FloorContact& c) { return !c.floor; });
    return floors_;
}

std::optional<float> Doll_Foot::lowestFloorBottom() const {
    std::optional<float> bottom;
    for (const SceneObject* o : world().objects()) {
        if (o->layer() != kFloorLayer || !o->activeInHierarchy()) continue;
        for (const Collider2D* c : o->getAll<Collider2D>())
            if (c->enabled() && c->isTrigger)
                bottom = std::min(bottom.value_or(1e30f), c->bounds().min.y);
    }
    return bottom;
}

float Doll_Foot::top() const {
    const Collider2D* own = object().get<Collider2D>();
    return own ? own->bounds().max.y : object().position().y;
}

void Doll_Foot::standIn(const FloorContact& floor) {
    level = floor.level;
    x = floor.kind;
    floorColliderVector = floor.position;
    Doll_Controller* doll = dollParent.get();
    if (!doll) return;
    doll->collidingWithFloor = true;
    doll->FloorLayer = level;
    doll->FloorCollisionEnum = x;
    doll->floorVector = floorColliderVector;
}

} // namespace paw
