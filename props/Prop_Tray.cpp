/*
 * Leaves a replacement behind when a tray is first selected: OnSelect instantiates clonedTray at
 * the position start() stored, gives the copy to whichever keeper singleton exists and marks it
 * with the active scene.
 */
#include "props/Prop_Tray.h"

#include "core/Rendering.h"
#include "core/World.h"
#include "props/Prop_Controller.h"
#include "world/PERSISTENCE.h"
#include "world/PERSIST_PROPS.h"

namespace paw {

void Prop_Tray::reflect(Reflector<Prop_Tray>& r) {
    r.field("clonedTray", &Prop_Tray::clonedTray);
    r.op("OnSelect", &Prop_Tray::OnSelect);
}

// On the first frame, so that a tray placed after its creation remembers where it stands.
void Prop_Tray::start() {
    spawnLocation = object().position();
}

void Prop_Tray::OnSelect() {
    if (!oneUse) return;
    if (SceneObject* copy = world().instantiate(clonedTray)) {
        copy->setPosition(spawnLocation);
        copy->setRotation(0);
        newTray.reset(copy);
        if (PERSIST_PROPS* keeper = PERSIST_PROPS::instance) {
            keeper->keepProp(*copy);
        } else if (PERSISTENCE* registry = PERSISTENCE::instance) {
            // Without a PERSIST_PROPS the copy still goes under the registry's parent for props;
            // with neither singleton it stays where instantiate put it.
            copy->setParent(registry->PropsParent.get());
        }
        if (auto* prop = copy->get<Prop_Controller>())
            prop->propIsOnLevel = world().activeSceneIndex();
    }
    if (auto* art = object().getInChildren<SpriteRenderer>(true)) art->setEnabled(true);
    // Spent even when instantiate returned null, so a later selection does not try again.
    oneUse = false;
}

} // namespace paw
