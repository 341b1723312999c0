// The doll's feet: a trigger that senses floor triggers (physics layer 10) and tells the
// doll which floor it stands in, so the doll can settle on it.
#pragma once

#include "core/Behaviour.h"
#include "fixtures/ENV_FloorCollider.h"

namespace paw {

class Doll_Controller;

class Doll_Foot : public Behaviour {
    PAW_COMPONENT(Doll_Foot)
  public:
    Vec3 floorColliderVector;
    Ref<Doll_Controller> dollParent;
    int level = 0;
    ENV_FloorCollider::FloorCollidesWith x = ENV_FloorCollider::FloorCollidesWith::Both;

    static constexpr int kFloorLayer = 10;

    void awake() override;
    void onTriggerEnter(Collider2D& other) override;
    void onTriggerExit(Collider2D& other) override;
};

} // namespace paw
