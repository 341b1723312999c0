/*
 * Loads a scene straight from a press, the caller's index in one class and 0 in the other, unless
 * sceneLoadPending is set; neither class claims the load itself.
 */
#include "ui/UI_Map.h"

#include "core/World.h"
#include "ui/UI_SceneChange.h"

namespace paw {

void UI_Map::reflect(Reflector<UI_Map>& r) {
    r.op("LoadScene", &UI_Map::LoadScene);
}

void UI_Map::LoadScene(int Sceneint) {
    if (!UI_SceneChange::sceneLoadPending) world().loadScene(Sceneint);
}

void UI_Button_Map::reflect(Reflector<UI_Button_Map>& r) {
    r.op("LoadMap", &UI_Button_Map::LoadMap);
}

void UI_Button_Map::LoadMap() {
    if (!UI_SceneChange::sceneLoadPending) world().loadScene(0);
}

} // namespace paw
