// The doll keeper: a keep-alive singleton whose object carries every doll of the house
// across scene loads. After each load it advances its record of the last two scenes and,
// in the area scenes (1 to 4), has each doll place itself for the new scene
// (Doll_Persistence::NINJAkitty): shown where it last rested, stowed in the drawer, or
// carried along the staircase it stands on. On the map (0) nothing moves.
#pragma once

#include "core/Behaviour.h"

#include <string>
#include <vector>

namespace paw {

class BoxCollider2D;

class PERSIST_DOLLS : public Behaviour {
    PAW_COMPONENT(PERSIST_DOLLS)
  public:
    static inline PERSIST_DOLLS* instance = nullptr;
    std::vector<Ref<SceneObject>> allDolls; // entry i is the doll whose dollID is i
    int lastScene = 0, thisScene = 0;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void OnLevelFinishedLoading(int buildIndex);
    // Hands the camera's collider to every doll, for their flights into the drawer.
    void UpdateCameraCollider(BoxCollider2D* x);
    // What is wrong with the list, for the content check: an entry that is not the doll of
    // its index, or a doll under the keeper that is missing (it would never be placed).
    std::vector<std::string> listProblems() const;
};

} // namespace paw
