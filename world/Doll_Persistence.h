// Where a doll last came to rest outside the drawer, for placing it again after a scene
// load. The doll writes lastPosition and lastSortingLayer each time it lands.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class Doll_Controller;

class Doll_Persistence : public Behaviour {
    PAW_COMPONENT(Doll_Persistence)
  public:
    int dollIsOnLevel = 0;
    Vec3 lastPosition;
    std::string lastSortingLayer;
    Ref<Doll_Controller> MyDoll;

    void awake() override;
};

} // namespace paw
