/*
 * Counts stars into meterCount and lights their icons, with starArrived as the one way in. Found
 * stars pass through MoveFoundStarIntoMeter and landFlight, the television's star through
 * MoveTVStarIntoMeter and landTVStar; with the meter hidden, both kinds land without a flight.
 * UpdateStarMeter then picks nextStar or, at meterSize, sets full_ and triggers the animation.
 * While full_ is set, further stars wait in heldOver_ until ResetStarMeter empties the meter and
 * lands them.
 */
#include "ui/UI_Star_Meter.h"

#include "core/Animation.h"
#include "core/Media.h"
#include "core/Ui.h"
#include "core/World.h"
#include "ui/ECON_FreeStar_Manager.h"
#include "ui/StarFlight.h"
#include "ui/UI_Reward_Meter.h"
#include "world/PERSISTENCE.h"

#include <algorithm>
#include <utility>

namespace paw {

void UI_Star_Meter::reflect(Reflector<UI_Star_Meter>& r) {
    using M = UI_Star_Meter;
    r.field("meterSize", &M::meterSize);
    r.field("meterCount", &M::meterCount);
    r.field("starAvailableForCollection", &M::starAvailableForCollection);
    r.field("Star01", &M::Star01);
    r.field("Star02", &M::Star02);
    r.field("Star03", &M::Star03);
    r.field("Star04", &M::Star04);
    r.field("Star05", &M::Star05);
    r.field("Star06", &M::Star06);
    r.field("Star07", &M::Star07);
    r.field("Star08", &M::Star08);
    r.field("nextStar", &M::nextStar);
    r.field("BigStar", &M::BigStar);
    r.field("originalPositionBigStar", &M::originalPositionBigStar);
    r.field("TVStar", &M::TVStar);
    r.field("Screen01", &M::Screen01);
    r.field("Screen02", &M::Screen02);
    r.field("TV_FullScreenPanel", &M::TV_FullScreenPanel);
    r.field("inGameStar", &M::inGameStar);
    r.field("canvasTransform", &M::canvasTransform);
    r.field("RewardMeter", &M::RewardMeter);
    r.field("freeStarManager", &M::freeStarManager);
    r.field("myAnimator", &M::myAnimator);
    r.field("myAudioSource", &M::myAudioSource);
    r.field("starsInFlight", &M::starsInFlight);
    r.op("AddStarToMeterFromWorldSpace", &M::AddStarToMeterFromWorldSpace);
    r.op("AddStarToMeterFromTV", &M::AddStarToMeterFromTV);
    r.op("ShowRewardMeter", &M::ShowRewardMeter);
    r.op("ResetStarMeter", &M::ResetStarMeter);
    r.op("DeactivateFreeStars", &M::DeactivateFreeStars);
    r.op("ReactivateFreeStars", &M::ReactivateFreeStars);
    r.op("ReactivateFreeStarsFromAnimator", &M::ReactivateFreeStarsFromAnimator);
}

Ref<SceneObject>* UI_Star_Meter::icon(int n) {
    Ref<SceneObject>* icons[kIcons] = {&Star01, &Star02, &Star03, &Star04,
                                       &Star05, &Star06, &Star07, &Star08};
    // n counts from 1 and the array from 0, so icon(8) reads index 7, and 0 or 9 gives null.
    return n >= 1 && n <= kIcons ? icons[n - 1] : nullptr;
}

void UI_Star_Meter::awake() {
    // With the size held to 1..8, a meterCount from 0 up to one below meterSize has an icon after
    // it for UpdateStarMeter to choose.
    meterSize = std::clamp(meterSize, 1, kIcons);
    if (PERSISTENCE* registry = PERSISTENCE::instance; registry && !registry->myStarMeter)
        registry->myStarMeter.reset(this);
    // MoveStar carries the big star away from its place, so the place is noted here for landTVStar
    // to restore: anchor and offset for a UiRect, the local position otherwise. Both methods must
    // use the same form.
    if (SceneObject* big = BigStar.get()) {
        if (auto* r = big->get<UiRect>()) {
            bigStarAnchor_ = r->anchor;
            originalPositionBigStar = {r->offset.x, r->offset.y, 0};
        } else {
            originalPositionBigStar = big->localPosition();
        }
    }
    // Chooses nextStar from the starting meterCount; a count already at meterSize starts the fill
    // here.
    UpdateStarMeter();
    starAvailableForCollection = true;
}

// Hidden with stars on their way: their sequences stop with the object, so they land now
// (the behaviour switched off alone keeps its sequences, and they land in their time).
void UI_Star_Meter::onDisable() {
    if (object().destroyed() || object().activeInHierarchy()) return;
    // landFlight removes the entry it is given, so the front changes each time and the loop ends.
    while (!flights_.empty())
        landFlight(flights_.front().id);
    if (tvStarFlying_) landTVStar();
}

void UI_Star_Meter::onDestroy() {
    // Clears the registry's entry only if it names this meter, so another meter registered there
    // stays.
    if (PERSISTENCE* registry = PERSISTENCE::instance; registry && registry->myStarMeter == this)
        registry->myStarMeter.reset();
}

// While the meter is hidden nothing can be seen flying: the star lands at once.
void UI_Star_Meter::AddStarToMeterFromWorldSpace(SceneObject* from) {
    if (!from) return;
    if (!object().activeInHierarchy()) {
        starArrived();
        return;
    }
    startSequence(MoveFoundStarIntoMeter(Ref<SceneObject>(from)));
}

Sequence UI_Star_Meter::MoveFoundStarIntoMeter(Ref<SceneObject> from) {
    SceneObject* source = from.get();
    SceneObject* target = nextStar.get();
    if (!source || !target) co_return;
    Vec3 screen = world().worldToScreen(source->position());
    SceneObject* copy =
        inGameStar.empty() ? nullptr : world().instantiate(inGameStar, canvasTransform.get());
    const uint64_t id = ++nextFlight_;
    // The flight is recorded even when there is no copy to show, so the star still counts when it
    // lands. The id tells flights apart where the copy is null.
    flights_.push_back({id, Ref<SceneObject>(copy)});
    countFlights();
    if (copy) {
        setFlightPoint(world(), *copy, screen);
        // This sequence only moves the copy. The landing comes from the wait below, which lasts
        // the same 0.5 seconds; change the two times together.
        startSequence(MoveStar(Ref<SceneObject>(copy), screen, flightPointOf(world(), *target),
                               0.5f, true, 0.5f));
    }
    co_await waitSeconds(0.5f);
    landFlight(id);
}

// The flight ends: its copy goes and the star fills the next icon (once per flight).
void UI_Star_Meter::landFlight(uint64_t id) {
    auto it = std::find_if(flights_.begin(), flights_.end(),
                           [id](const Flight& f) { return f.id == id; });
    // The flight may have been landed already by onDisable; a second call finds no entry and adds
    // no star.
    if (it == flights_.end()) return;
    // The reference is taken out first because erase makes the iterator invalid.
    Ref<SceneObject> copy = it->copy;
    flights_.erase(it);
    countFlights();
    if (SceneObject* c = copy.get()) world().destroy(*c);
    starArrived();
}

void UI_Star_Meter::countFlights() {
    starsInFlight = int(flights_.size()) + (tvStarFlying_ ? 1 : 0);
}

Sequence UI_Star_Meter::MoveStar(Ref<SceneObject> star, Vec3 source, Vec3 target, float overTime,
                                 bool scaleProp, float targetScale) {
    const float start = world().now();
    // The star is looked up again before each step, since landFlight may destroy it during the
    // flight. Progress is elapsed time over overTime: 0.125 of 0.5 seconds gives 0.25. An overTime
    // of zero skips the loop and goes straight to the target.
    for (float elapsed = 0; elapsed < overTime && star.get(); elapsed = world().now() - start) {
        placeInFlight(world(), *star.get(), source, target, elapsed / overTime, scaleProp,
                      targetScale);
        co_await nextFrame();
    }
    // The last step in the loop falls short of the full time, so the end point is set exactly
    // here.
    if (SceneObject* s = star.get()) setFlightPoint(world(), *s, target);
}

void UI_Star_Meter::AddStarToMeterFromTV() {
    if (!starAvailableForCollection) return;
    if (!object().activeInHierarchy()) {
        starAvailableForCollection = false;
        tvStarFlying_ = true;
        landTVStar();
        return;
    }
    startSequence(MoveTVStarIntoMeter());
}

Sequence UI_Star_Meter::MoveTVStarIntoMeter() {
    // Stays false until landTVStar sets it again, which makes AddStarToMeterFromTV ignore presses
    // during the flight.
    starAvailableForCollection = false;
    tvStarFlying_ = true;
    countFlights();
    if (SceneObject* tv = TVStar.get()) tv->setActive(false);
    SceneObject* big = BigStar.get();
    if (big) big->setActive(true);
    if (AudioSource* a = myAudioSource.get()) a->Play();
    if (big && nextStar)
        startSequence(MoveStar(BigStar, flightPointOf(world(), *big),
                               flightPointOf(world(), *nextStar.get()), 0.5f, true, 0.3f));
    co_await waitSeconds(0.5f);
    // The flag is already false if the star was landed by onDisable, and then it must not count
    // twice.
    if (tvStarFlying_) landTVStar();
}

// The big star goes back to the television, the star fills the next icon, and the panel
// closes with its star ready again.
void UI_Star_Meter::landTVStar() {
    // Cleared before countFlights, which would otherwise still include this star.
    tvStarFlying_ = false;
    countFlights();
    if (SceneObject* b = BigStar.get()) {
        b->setActive(false);
        // Undoes the scaling from the flight, which was given 0.3 as its target scale.
        b->setLocalScale({1, 1, 1});
        if (auto* r = b->get<UiRect>()) {
            r->anchor = bigStarAnchor_;
            r->offset = {originalPositionBigStar.x, originalPositionBigStar.y};
        } else {
            b->setLocalPosition(originalPositionBigStar);
        }
    }
    starArrived();
    if (SceneObject* p = TV_FullScreenPanel.get()) p->setActive(false);
    if (SceneObject* s = Screen02.get()) s->setActive(false);
    if (SceneObject* s = TVStar.get()) s->setActive(true);
    if (SceneObject* s = Screen01.get()) s->setActive(true);
    starAvailableForCollection = true;
}

// A star that reaches a full meter (during its fill) does not fill it a second time, which
// would report the fill again and could pay a second reward for one star: it waits for the
// emptied meter instead.
void UI_Star_Meter::starArrived() {
    if (full_) {
        ++heldOver_;
        return;
    }
    // nextStar still names the icon chosen for this star; UpdateStarMeter moves it on, so the icon
    // must be lit first.
    if (SceneObject* s = nextStar.get()) s->setActive(true);
    meterCount = std::min(meterCount + 1, meterSize);
    UpdateStarMeter();
}

void UI_Star_Meter::UpdateStarMeter() {
    if (meterCount >= meterSize) {
        // full_ lets the fill start once, until ResetStarMeter clears it. With a meterSize of 6,
        // the star that raises the count from 5 to 6 gets past this line.
        if (full_) return;
        full_ = true;
        if (UI_Reward_Meter* m = RewardMeter.get()) m->UpdateRewardMeterBounce(false);
        if (Animator* a = myAnimator.get()) a->SetTrigger("play");
        world().analytics().customEvent("StarMeter_Filled");
        return;
    }
    if (Ref<SceneObject>* next = icon(meterCount + 1)) nextStar = *next;
}

void UI_Star_Meter::ShowRewardMeter() {
    if (UI_Reward_Meter* m = RewardMeter.get()) m->UpdateRewardMeter(true);
}

// Every icon goes dark, whatever the meter's size.
void UI_Star_Meter::ResetStarMeter() {
    for (int n = 1; n <= kIcons; ++n)
        if (SceneObject* s = icon(n)->get()) s->setActive(false);
    meterCount = 0;
    // Must be cleared before the held stars land below, or starArrived would hold them all again.
    full_ = false;
    UpdateStarMeter();
    if (Animator* a = myAnimator.get()) a->SetTrigger("moveDown");
    // The held count is taken and set to zero before the loop, because stars landing here can fill
    // the meter again and be held anew. With a meterSize of 1 and 3 held, the first fills the
    // meter and the other 2 go back into heldOver_.
    for (int n = std::exchange(heldOver_, 0); n > 0; --n)
        starArrived();
}

void UI_Star_Meter::DeactivateFreeStars() {
    if (ECON_FreeStar_Manager* m = freeStarManager.get()) m->DeactivateAllStars();
}

void UI_Star_Meter::ReactivateFreeStars() {
    if (ECON_FreeStar_Manager* m = freeStarManager.get()) m->ActivateAllStars();
}

void UI_Star_Meter::ReactivateFreeStarsFromAnimator() {
    UI_Reward_Meter* m = RewardMeter.get();
    if (!m) return;
    SceneObject* panel = m->TVFullScreenPanel.get();
    // Bounces unless the reward meter's own panel is showing; a missing panel counts as closed.
    // The free stars are not touched here.
    m->UpdateRewardMeterBounce(!(panel && panel->activeInHierarchy()));
}

} // namespace paw
