// The scene-wide registry: house state shared by every scene, reached through the static
// instance. A keep-alive singleton. For now it holds the fur colours dolls can take; the
// rest of the house state joins it as the features that own it arrive.
#pragma once

#include "core/Behaviour.h"

#include <vector>

namespace paw {

class PERSISTENCE : public Behaviour {
    PAW_COMPONENT(PERSISTENCE)
  public:
    static inline PERSISTENCE* instance = nullptr;
    std::vector<Color> furColours;

    void awake() override;
    void onDestroy() override;
};

} // namespace paw
