// A star that drifts slowly into a given icon (bound to an animation event or control):
// ten seconds on the way, then the icon lights.
#pragma once

#include "core/Behaviour.h"

namespace paw {

class ECON_Star : public Behaviour {
    PAW_COMPONENT(ECON_Star)
  public:
    Ref<SceneObject> nextStar;

    void AddStarToMeter();

  private:
    Sequence MoveStarIntoMeter();
    Sequence MoveStar(Vec3 source, Vec3 target, float overTime, bool scaleProp, float targetScale);
};

} // namespace paw
