#include "props/Prop_Foot.h"

#include "core/Physics.h"
#include "core/World.h"
#include "props/Prop_Controller.h"

namespace paw {

void Prop_Foot::reflect(Reflector<Prop_Foot>& r) {
    r.field("propParent", &Prop_Foot::propParent);
    r.field("mycollider", &Prop_Foot::mycollider);
    r.field("level", &Prop_Foot::level);
    r.field("x", &Prop_Foot::x);
    r.field("floorColliderVector", &Prop_Foot::floorColliderVector);
}

void Prop_Foot::awake() {
    propParent.reset(object().getInParent<Prop_Controller>());
    mycollider.reset(object().get<BoxCollider2D>());
}

// Surfaces on layers 9 and 10 hold items up; a shop counter only unpurchased ones.
bool Prop_Foot::holdsUp(const SceneObject& surface) const {
    if (surface.layer() != kPropSurfaceLayer && surface.layer() != kFloorLayer) return false;
    if (surface.tag() != "ShopCounter") return true;
    Prop_Controller* prop = propParent.get();
    return prop && prop->object().tag() == "Unpurchased";
}

// Hands the surface to the item. A surface without an ENV_FloorCollider keeps the level
// and kind the foot already held.
void Prop_Foot::standOn(const FloorContact& surface) {
    level = surface.level;
    x = surface.kind;
    floorColliderVector = surface.position;
    if (Prop_Controller* prop = propParent.get()) {
        prop->collidingWithFloor = true;
        prop->FloorLayer = level;
        prop->FloorCollisionEnum = x;
        prop->floorVector = floorColliderVector;
    }
}

void Prop_Foot::onTriggerEnter(Collider2D& other) {
    if (!holdsUp(other.object())) return;
    const FloorContact entered = FloorContact::read(other, level, x);
    // Items rest only on levels with a draw band of their own (shelves and floors); the
    // levels of a staircase are the dolls': an item falls on through them.
    if (Prop_Controller::sortingLayerForLevel(entered.level).empty()) return;
    floors_.enter(entered);
    // The landing hop lifts the foot a little: into a shelf just above the floor it landed
    // on (the cupboard's lower shelf) it takes neither the shelf's level nor its band.
    if (Prop_Controller* prop = propParent.get(); prop && prop->hopping()) return;
    standOn(entered);
    if (Prop_Controller* prop = propParent.get()) prop->SetFloorLayer(x);
}

// Still inside another surface: the item now counts as on the latest of those.
void Prop_Foot::onTriggerExit(Collider2D& other) {
    const int layer = other.object().layer();
    if (layer != kPropSurfaceLayer && layer != kFloorLayer) return;
    floors_.leave(other);
    // The hop puts the foot back into the surface it landed on: the item stays on that one.
    if (Prop_Controller* prop = propParent.get(); prop && prop->hopping()) return;
    if (const FloorContact* still = floors_.latest()) {
        standOn(*still);
        return;
    }
    level = kNoFloorLevel;
    if (Prop_Controller* prop = propParent.get()) prop->collidingWithFloor = false;
}

std::optional<float> Prop_Foot::lowestSurfaceBottom() const {
    return lowestFloorBottom(world(), {kPropSurfaceLayer, kFloorLayer});
}

} // namespace paw
