/*
 * Keeps one star spot's picture, collider and place in step with three things: whether the star is
 * lit, whether its collider is wanted, and which scene is active. ActivateStar lights the spot and
 * grows the star; SendInfo ends that state, hands the star to the meter and reports the spot back
 * to the manager. Scene loads and collider switches both go through showWhereItBelongs, which
 * works the visible state out afresh.
 */
#include "ui/ECON_StarObject.h"

#include "core/Media.h"
#include "core/Physics.h"
#include "core/Rendering.h"
#include "core/World.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/UI_Star_Meter.h"
#include "world/PERSISTENCE.h"

namespace paw {

void ECON_StarObject::reflect(Reflector<ECON_StarObject>& r) {
    using S = ECON_StarObject;
    r.field("myStarMeter", &S::myStarMeter);
    r.field("myFreeStarManager", &S::myFreeStarManager);
    r.field("mySE", &S::mySE);
    r.field("myPE", &S::myPE);
    r.field("mySpriteRenderer", &S::mySpriteRenderer);
    r.field("myCollider", &S::myCollider);
    r.field("FirstFloorPosition", &S::FirstFloorPosition);
    r.field("SecondFloorPosition", &S::SecondFloorPosition);
    r.field("isLit", &S::isLit);
    r.op("ActivateStar", &S::ActivateStar);
    r.op("SendInfo", &S::SendInfo);
    r.op("EnableMyCollider", &S::EnableMyCollider);
    r.op("DisableMyCollider", &S::DisableMyCollider);
    r.op("PositionStarOnScene", &S::PositionStarOnScene);
}

// A spot left without its manager takes the one it stands under.
void ECON_StarObject::awake() {
    mySpriteRenderer.reset(object().get<SpriteRenderer>());
    if (!myFreeStarManager) myFreeStarManager.reset(object().getInParent<ECON_FreeStar_Manager>());
}

void ECON_StarObject::start() {
    // Replaces a meter set on the field whenever the registry exists; SendInfo asks again if the
    // reference is still empty by then.
    if (PERSISTENCE* registry = PERSISTENCE::instance) myStarMeter = registry->myStarMeter;
}

void ECON_StarObject::onEnable() {
    world().onSceneLoaded(this, [this](int index) { PositionStarOnScene(index); });
}

void ECON_StarObject::onDisable() {
    world().offSceneLoaded(this);
}

// isLit is set even when the picture must stay hidden, so a later scene load can show the star.
void ECON_StarObject::ActivateStar() {
    isLit = true;
    if (SpriteRenderer* s = mySpriteRenderer.get()) s->setEnabled(!awayFromItsPlaces());
    startSequence(ShowFreeStar());
}

// The scale equals the seconds elapsed: 0 at first, 0.25 after a quarter second. The last line
// sets exactly 1, which the loop itself never reaches.
Sequence ECON_StarObject::ShowFreeStar() {
    const float start = world().now();
    while (world().now() - start < 1.0f) {
        float t = world().now() - start;
        object().setLocalScale({t, t, t});
        co_await nextFrame();
    }
    object().setLocalScale({1, 1, 1});
}

void ECON_StarObject::SendInfo() {
    if (!isLit || awayFromItsPlaces()) return;
    // Cleared before anything else happens, so a second tap returns above and the star is counted
    // once.
    isLit = false;
    // A growth sequence left running would overwrite the zero scale set below.
    stopAllSequences(); // a star still growing in stops growing
    world().analytics().customEvent("FreeStar_Collected");
    if (ParticleSystem* p = myPE.get()) p->Play();
    if (AudioSource* a = mySE.get()) a->Play();
    if (SpriteRenderer* s = mySpriteRenderer.get()) s->setEnabled(false);
    if (!myStarMeter)
        if (PERSISTENCE* registry = PERSISTENCE::instance) myStarMeter = registry->myStarMeter;
    if (UI_Star_Meter* meter = myStarMeter.get()) meter->AddStarToMeterFromWorldSpace(&object());
    object().setLocalScale({0, 0, 0});
    // The manager matches the object's name: "Star_03" frees spot 3, while a name outside its
    // pattern lowers the count but frees no spot.
    if (ECON_FreeStar_Manager* m = myFreeStarManager.get())
        m->ReturnStarToStarMeter(object().name());
}

void ECON_StarObject::EnableMyCollider() {
    colliderWanted_ = true;
    showWhereItBelongs();
}

void ECON_StarObject::DisableMyCollider() {
    colliderWanted_ = false;
    showWhereItBelongs();
}

// The index passed in is ignored; the world's active scene decides.
void ECON_StarObject::PositionStarOnScene(int) {
    int active = world().activeSceneIndex();
    if (active == 1) object().setPosition(FirstFloorPosition);
    if (active == 2) object().setPosition(SecondFloorPosition);
    showWhereItBelongs();
}

// A numbered scene other than the two floors of the house (before any load, in a scene
// built by hand, the spot counts as at home).
bool ECON_StarObject::awayFromItsPlaces() const {
    // A negative index and scenes 1 and 2 give false; 0 and 3 give true.
    int active = world().activeSceneIndex();
    return active >= 0 && active != 1 && active != 2;
}

void ECON_StarObject::showWhereItBelongs() {
    const bool away = awayFromItsPlaces();
    if (SpriteRenderer* s = mySpriteRenderer.get()) s->setEnabled(isLit && !away);
    // The collider doesn't depend on isLit, so an unlit spot at home can still be tapped, and
    // SendInfo drops that tap.
    if (Collider2D* c = myCollider.get()) c->setEnabled(colliderWanted_ && !away);
}

} // namespace paw
