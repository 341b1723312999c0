// An item's foot: a trigger that senses the surfaces items stand on (floor triggers on
// physics layer 10, props-only surfaces on layer 9) and tells its item which one it is on,
// so the item can settle there. Shop counters hold up only unpurchased shop items.
//
// The foot knows every surface it is in (FloorContacts, the rule doll feet share). Leaving
// one of two overlapping surfaces keeps the item on the other: the item's floor is always
// the most recently entered surface the foot still overlaps; only when it is in none is
// its floor contact cleared (level 30).
#pragma once

#include "core/Behaviour.h"
#include "fixtures/ENV_FloorCollider.h"
#include "fixtures/FloorContacts.h"

#include <optional>

namespace paw {

class Prop_Controller;
class BoxCollider2D;

class Prop_Foot : public Behaviour {
    PAW_COMPONENT(Prop_Foot)
  public:
    static constexpr int kPropSurfaceLayer = 9, kFloorLayer = 10;
    static constexpr int kNoFloorLevel = 30; // the level after every floor contact ended

    Ref<Prop_Controller> propParent;
    Ref<BoxCollider2D> mycollider;
    int level = 0;
    ENV_FloorCollider::FloorCollidesWith x = ENV_FloorCollider::FloorCollidesWith::Both;
    Vec3 floorColliderVector;

    void awake() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;

    // The bottom of the lowest surface of the world, none when there is none.
    std::optional<float> lowestSurfaceBottom() const;

  private:
    bool holdsUp(const SceneObject& surface) const;
    void standOn(const FloorContact& surface);
    FloorContacts floors_;
};

} // namespace paw
