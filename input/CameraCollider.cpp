#include "input/CameraCollider.h"

#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"
#include "world/PERSIST_DOLLS.h"

namespace paw {

void CameraCollider::reflect(Reflector<CameraCollider>& r) {
    r.field("myBoxCollider", &CameraCollider::myBoxCollider);
}

void CameraCollider::onEnable() {
    world().onSceneLoaded(this, [this](int index) { OnLevelFinishedLoading(index); });
}

void CameraCollider::onDisable() {
    world().offSceneLoaded(this);
}

// The doll keeper hands the collider to every doll it keeps; a world without one (a small
// scene of its own) has its dolls found one by one.
void CameraCollider::OnLevelFinishedLoading(int /*buildIndex*/) {
    if (PERSIST_DOLLS* keeper = PERSIST_DOLLS::instance) {
        keeper->UpdateCameraCollider(myBoxCollider.get());
        return;
    }
    for (SceneObject* o : world().objects())
        if (Doll_Controller* doll = o->get<Doll_Controller>()) doll->CameraCollider = myBoxCollider;
}

} // namespace paw
