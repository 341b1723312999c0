// The camera's collider: after every scene load it is handed to every doll, which turns it
// off while she flies into a slot on the shown tab and back on once she is in.
//
// The dolls are reached through the doll keeper once the house has one; until then every
// doll of the world gets it.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class BoxCollider2D;

class CameraCollider : public Behaviour {
    PAW_COMPONENT(CameraCollider)
  public:
    Ref<BoxCollider2D> myBoxCollider;

    void onEnable() override;
    void onDisable() override;
    void OnLevelFinishedLoading(int buildIndex);
};

} // namespace paw
