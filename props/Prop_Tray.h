// A tray: the first time it is lifted it leaves a fresh tray (made from clonedTray) where
// it first stood; every new tray does the same once.
#pragma once

#include "core/Behaviour.h"
#include "core/Math.h"

#include <string>

namespace paw {

class Prop_Tray : public Behaviour {
    PAW_COMPONENT(Prop_Tray)
  public:
    std::string clonedTray; // the template of a tray

    void start() override;
    void OnSelect();

  private:
    bool oneUse = true;
    Vec3 spawnLocation;
    Ref<SceneObject> newTray;
};

} // namespace paw
