/*
 * Runs two sequences side by side over the same ten seconds of world time: one moves this object
 * towards nextStar, the other waits and then activates nextStar.
 */
#include "ui/ECON_Star.h"

#include "core/World.h"
#include "ui/StarFlight.h"

namespace paw {

void ECON_Star::reflect(Reflector<ECON_Star>& r) {
    r.field("nextStar", &ECON_Star::nextStar);
    r.op("AddStarToMeter", &ECON_Star::AddStarToMeter);
}

void ECON_Star::AddStarToMeter() {
    startSequence(MoveStarIntoMeter());
}

Sequence ECON_Star::MoveStar(Vec3 source, Vec3 target, float overTime, bool scaleProp,
                             float targetScale) {
    Ref<SceneObject> star(&object());
    const float start = world().now();
    // At 2.5 of 10 seconds the fraction is 0.25. An overTime of 0 skips the loop, and with it the
    // division.
    for (float elapsed = 0; elapsed < overTime && star.get(); elapsed = world().now() - start) {
        placeInFlight(world(), *star.get(), source, target, elapsed / overTime, scaleProp,
                      targetScale);
        co_await nextFrame();
    }
    // The loop ends before drawing a fraction of 1, so this puts the star exactly on target.
    if (SceneObject* s = star.get()) setFlightPoint(world(), *s, target);
}

Sequence ECON_Star::MoveStarIntoMeter() {
    SceneObject* target = nextStar.get();
    if (!target) co_return;
    startSequence(MoveStar(flightPointOf(world(), object()), flightPointOf(world(), *target), 10.0f,
                           false, 1.0f));
    co_await waitSeconds(10.0f);
    // Looked up again, since the icon may have gone during the wait.
    if (SceneObject* t = nextStar.get()) t->setActive(true);
}

} // namespace paw
