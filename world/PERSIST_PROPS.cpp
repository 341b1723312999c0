/*
 * Keeps the list of travelling items and passes scene loads on to them. On awake the list is
 * filled from the keeper's children; later keepProp adds and forgetProp removes. All three work by
 * object identity, with isKept guarding against a second entry for the same item.
 */
#include "world/PERSIST_PROPS.h"

#include "core/KeepAlive.h"
#include "props/Prop_Controller.h"
#include "world/PropData.h"

#include <algorithm>

namespace paw {

void PropData::reflect(Reflector<PropData>& r) {
    r.field("level", &PropData::level);
    r.field("position", &PropData::position);
    r.field("expandable", &PropData::expandable);
    r.field("isBeingHeld", &PropData::isBeingHeld);
    r.field("dollBeingHeldBy", &PropData::dollBeingHeldBy);
    r.field("costumeOutfitIndex", &PropData::costumeOutfitIndex);
    r.field("isDisabled", &PropData::isDisabled);
}

void PERSIST_PROPS::reflect(Reflector<PERSIST_PROPS>& r) {
    r.keptSingleton(instance);
    r.field("allProps", &PERSIST_PROPS::allProps);
    r.op("OnLevelFinishedLoading", &PERSIST_PROPS::OnLevelFinishedLoading);
}

// Items the scene places under the keeper are kept from the start, listed or not.
void PERSIST_PROPS::awake() {
    // A copy that fails to become the instance stops here and lists nothing.
    if (!claimKeepAliveInstance(instance, *this)) return;
    for (SceneObject* child : object().children())
        if (child->get<Prop_Controller>() && !isKept(*child)) allProps.emplace_back(child);
}

void PERSIST_PROPS::onEnable() {
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void PERSIST_PROPS::onDisable() {
    world().offSceneLoaded(this);
}

void PERSIST_PROPS::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

void PERSIST_PROPS::OnLevelFinishedLoading(int /*sceneIndex*/) {
    const int active = world().activeSceneIndex();
    if (active < 1 || active > 4) return;
    // The loop walks the vector itself, so keepProp or forgetProp must not change the list from
    // inside SAMURAIkitty. Entries without a live object are skipped.
    for (const Ref<SceneObject>& entry : allProps)
        if (SceneObject* o = entry.get())
            if (auto* prop = o->get<Prop_Controller>()) prop->SAMURAIkitty();
}

bool PERSIST_PROPS::isKept(const SceneObject& prop) const {
    return std::any_of(allProps.begin(), allProps.end(),
                       [&](const Ref<SceneObject>& r) { return r.get() == &prop; });
}

void PERSIST_PROPS::forgetProp(const SceneObject& prop) {
    // Takes the item off the list but leaves its parent unchanged.
    std::erase_if(allProps, [&](const Ref<SceneObject>& r) { return r.get() == &prop; });
}

void PERSIST_PROPS::keepProp(SceneObject& prop) {
    // Parent and list are checked separately, so a child that is not yet listed is still added,
    // and a repeated call changes nothing.
    if (prop.parent() != &object()) prop.setParent(&object());
    if (!isKept(prop)) allProps.emplace_back(&prop);
}

} // namespace paw
