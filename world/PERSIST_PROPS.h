// The prop keeper: a keep-alive singleton whose object is the parent of every item that
// travels between scenes, and whose allProps lists them. After each scene load it asks
// every listed item to show or hide itself for the new scene (Prop_Controller::SAMURAIkitty).
//
// Items the scene places under the keeper's object are listed on creation. One rule keeps
// the list honest from then on: an item is parented to the keeper only through
// keepProp(), which lists it too. An item that hangs under the keeper but is missing from
// allProps would never hear the scene loads and would show on every floor.
#pragma once

#include "core/Behaviour.h"

#include <vector>

namespace paw {

class PERSIST_PROPS : public Behaviour {
    PAW_COMPONENT(PERSIST_PROPS)
  public:
    static inline PERSIST_PROPS* instance = nullptr;
    std::vector<Ref<SceneObject>> allProps;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void OnLevelFinishedLoading(int sceneIndex);

    // Parents the item to the keeper (keeping its world pose) and lists it in allProps
    // unless it is listed already.
    void keepProp(SceneObject& prop);
    bool isKept(const SceneObject& prop) const;
    // Takes an item off the list (a package that is used up and leaves the house).
    void forgetProp(const SceneObject& prop);
};

} // namespace paw
