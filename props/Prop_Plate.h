// A plate that shows itself clean or dirty.
#pragma once

#include "core/Behaviour.h"

#include <string>

namespace paw {

class SpriteRenderer;

class Prop_Plate : public Behaviour {
    PAW_COMPONENT(Prop_Plate)
  public:
    bool plateIsClean = true;
    Ref<SpriteRenderer> mySpriteRenderer;
    std::string CleanPlate, DirtyPlate;

    void awake() override;
};

} // namespace paw
