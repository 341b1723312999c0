#include "dolls/Doll_Foot.h"

#include "core/Physics.h"
#include "core/World.h"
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
    const FloorContact entered = FloorContact::read(other, level, x);
    floors_.enter(entered);
    standIn(entered);
    if (Doll_Controller* doll = dollParent.get()) doll->SetFloorLayer(x);
}

// Leaving the last floor drops the doll's flag (she keeps her last FloorLayer and
// floorVector), and a doll standing let go falls. Leaving one of several hands it the
// floor entered last among the others; a doll let go that stood on the floor she left
// (her feet shrink back off a stair's edge as she shrinks on release) settles on that
// one, so she never stays drawn and held up by a floor she is no longer in.
void Doll_Foot::onTriggerExit(Collider2D& other) {
    if (other.object().layer() != kFloorLayer) return;
    const FloorContact* before = floors_.latest();
    const bool leftHerFloor = before && before->floor.get() == &other;
    floors_.leave(other);
    if (const FloorContact* still = floors_.latest()) {
        standIn(*still);
        if (Doll_Controller* doll = dollParent.get(); doll && leftHerFloor) {
            doll->isOnStaircase = false; // set again if the floor under her is a stair
            doll->SetFloorLayer(x);
        }
        return;
    }
    level = 0;
    stoodIn_.reset();
    if (Doll_Controller* doll = dollParent.get()) doll->leftLastFloor();
}

void Doll_Foot::forgetGoneFloors() {
    if (!floors_.dropGone()) return;
    level = 0;
    stoodIn_.reset();
    if (Doll_Controller* doll = dollParent.get()) doll->collidingWithFloor = false;
}

const std::vector<Doll_Foot::FloorContact>& Doll_Foot::floorsUnderFeet() {
    return floors_.under();
}

std::optional<float> Doll_Foot::lowestFloorBottom() const {
    return paw::lowestFloorBottom(world(), {kFloorLayer});
}

float Doll_Foot::top() const {
    return colliderTop(object());
}

void Doll_Foot::standIn(const FloorContact& floor) {
    level = floor.level;
    x = floor.kind;
    stoodIn_ = floor.floor;
    floorColliderVector = floor.position;
    Doll_Controller* doll = dollParent.get();
    if (!doll) return;
    doll->collidingWithFloor = true;
    doll->FloorLayer = level;
    doll->FloorCollisionEnum = x;
    doll->floorVector = floorColliderVector;
}

} // namespace paw
