/*
 * Keeps the play state of sounds and particle effects: flags, a request count and the world time
 * of the latest play.
 */
#include "Media.h"

#include "World.h"

namespace paw {

void AudioSource::Play() {
    playing_ = true;
    paused_ = false;
    ++plays_;
    startedAt_ = world().now();
}
// Leaves playing_ set; isPlaying turns false through paused_ alone, until Play clears the pause
// and restarts the clock.
void AudioSource::Pause() {
    paused_ = true;
}
void AudioSource::Stop() {
    playing_ = paused_ = false;
}

void ParticleSystem::Play(bool withChildren) {
    playing_ = true;
    ++plays_;
    startedAt_ = world().now();
    if (!withChildren) return;
    for (SceneObject* c : object().children())
        for (ParticleSystem* p : c->getAll<ParticleSystem>())
            p->Play(true);
}

void ParticleSystem::Stop(bool withChildren) {
    playing_ = false;
    if (!withChildren) return;
    for (SceneObject* c : object().children())
        for (ParticleSystem* p : c->getAll<ParticleSystem>())
            p->Stop(true);
}

} // namespace paw
