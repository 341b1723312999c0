/*
 * Keeps the record of the last two scenes and passes scene loads and the camera collider on to the
 * listed dolls. The load callback is held from enable to disable and updates the record before it
 * asks the dolls to place themselves. A separate check compares the list with the dollIDs and with
 * the keeper's child objects, and returns its findings as text.
 */
#include "world/PERSIST_DOLLS.h"

#include "core/KeepAlive.h"
#include "dolls/Doll_Controller.h"
#include "world/Doll_Persistence.h"

namespace paw {

void PERSIST_DOLLS::reflect(Reflector<PERSIST_DOLLS>& r) {
    r.keptSingleton(instance);
    r.field("allDolls", &PERSIST_DOLLS::allDolls);
    r.field("lastScene", &PERSIST_DOLLS::lastScene);
    r.field("thisScene", &PERSIST_DOLLS::thisScene);
}

void PERSIST_DOLLS::awake() {
    claimKeepAliveInstance(instance, *this);
}

void PERSIST_DOLLS::onEnable() {
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void PERSIST_DOLLS::onDisable() {
    world().offSceneLoaded(this);
}

void PERSIST_DOLLS::onDestroy() {
    releaseKeepAliveInstance(instance, *this);
}

// Entries a load has destroyed (or that were never set) are passed over.
void PERSIST_DOLLS::OnLevelFinishedLoading(int buildIndex) {
    // The old value must be saved before it is overwritten: loading 1 and then 3 leaves lastScene
    // 1 and thisScene 3. This comes before the early return, so a load of the map is recorded too.
    lastScene = thisScene;
    thisScene = buildIndex;
    int active = world().activeSceneIndex();
    if (active < 1 || active > 4) return;
    for (Ref<SceneObject>& doll : allDolls)
        if (SceneObject* o = doll.get())
            if (Doll_Persistence* keep = o->get<Doll_Persistence>()) keep->NINJAkitty();
}

void PERSIST_DOLLS::UpdateCameraCollider(BoxCollider2D* x) {
    for (Ref<SceneObject>& doll : allDolls)
        if (SceneObject* o = doll.get())
            if (Doll_Controller* d = o->get<Doll_Controller>()) d->CameraCollider.reset(x);
}

std::vector<std::string> PERSIST_DOLLS::listProblems() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < allDolls.size(); ++i) {
        const SceneObject* o = allDolls[i].get();
        const Doll_Controller* d = o ? o->get<Doll_Controller>() : nullptr;
        // A null object and an object without a Doll_Controller both end here, so o is valid in
        // the branch below.
        if (!d)
            out.push_back("entry " + std::to_string(i) + " is not a doll");
        else if (d->dollID != static_cast<int>(i))
            out.push_back("entry " + std::to_string(i) + " is \"" + o->name() +
                          "\", whose dollID is " + std::to_string(d->dollID));
    }
    for (const SceneObject* child : object().children()) {
        // Children that are not dolls may hang under the keeper without being listed.
        if (!child->get<Doll_Controller>()) continue;
        bool listed = false;
        for (const Ref<SceneObject>& doll : allDolls)
            listed = listed || doll.get() == child;
        if (!listed) out.push_back("the doll \"" + child->name() + "\" is not listed");
    }
    return out;
}

} // namespace paw
