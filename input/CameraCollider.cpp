#include "input/CameraCollider.h"

#include "core/Physics.h"
#include "core/World.h"
#include "dolls/Doll_Controller.h"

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

void CameraCollider::OnLevelFinishedLoading(int /*buildIndex*/) {
    for (SceneObject* o : world().objects())
        if (Doll_Controller* doll = o->get<Doll_Controller>()) doll->CameraCollider = myBoxCollider;
}

} // namespace paw
