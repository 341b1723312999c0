/*
 * Works as UI_SceneChange does, borrowing its static helpers and so its one shared guard, but
 * picks the target from the active scene. claimedLoad_ records this object's claim, which ends in
 * onDestroy or, if the object outlives the load, at the end of LoadNewScene.
 */
#include "ui/UI_SceneChange_School.h"

#include "core/Media.h"
#include "core/World.h"
#include "input/Camera_Controller.h"
#include "ui/UI_SceneChange.h"

namespace paw {

void UI_SceneChange_School::reflect(Reflector<UI_SceneChange_School>& r) {
    r.field("myAudioSource", &UI_SceneChange_School::myAudioSource);
    r.field("LoadingCurtain", &UI_SceneChange_School::LoadingCurtain);
    r.op("ChangeScene", &UI_SceneChange_School::ChangeScene);
}

void UI_SceneChange_School::start() {
    LoadingCurtain.reset(UI_SceneChange::LiftCurtainOnArrival(world()));
}

void UI_SceneChange_School::onDestroy() {
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
}

void UI_SceneChange_School::ChangeScene() {
    if (!UI_SceneChange::ClaimSceneLoad(claimedLoad_)) return;
    if (AudioSource* sound = myAudioSource.get()) sound->Play();
    startSequence(LoadNewScene());
}

Sequence UI_SceneChange_School::LoadNewScene() {
    UI_SceneChange::RaiseCurtain(LoadingCurtain.get());
    if (Camera_Controller* camera = Camera_Controller::instance)
        if (camera->drawerIsOpen) camera->CloseCDInOneFrame();
    world().setAudioPaused(true);
    co_await waitSeconds(0.5f);
    // Read after the wait, so the target follows the scene active at the moment of the load: 2
    // leads to 3, while 3 or 4 leads to 1.
    int active = world().activeSceneIndex();
    world().loadScene(active == 1 || active == 2 ? 3 : 1);
    co_await nextFrame(); // still here: the load failed and the old scene plays on
    UI_SceneChange::ReleaseSceneLoad(claimedLoad_);
}

} // namespace paw
