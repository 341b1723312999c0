#include "dolls/Doll_Foot.h"

#include "core/Physics.h"
#include "dolls/Doll_Controller.h"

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
    if (auto* f = floor.get<ENV_FloorCollider>()) {
        level = f->floorColliderLevel;
        x = f->collidesWith;
    }
    floorColliderVector = floor.position();
    Doll_Controller* doll = dollParent.get();
    if (!doll) return;
    doll->collidingWithFloor = true;
    doll->FloorLayer = level;
    doll->FloorCollisionEnum = x;
    doll->floorVector = floorColliderVector;
    doll->SetFloorLayer(x);
}

// The doll keeps its last FloorLayer and floorVector; only the flag drops.
void Doll_Foot::onTriggerExit(Collider2D& other) {
    if (other.object().layer() != kFloorLayer) return;
    level = 0;
    if (Doll_Controller* doll = dollParent.get()) doll->collidingWithFloor = false;
}

} // namespace paw
