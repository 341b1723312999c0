// The SDL audio device and the per-frame watch over the world's audio sources.
#include "app/Audio.h"

#include "core/Media.h"

namespace paw::app {

// Ties the world's audio sources to a mixer that SDL's audio thread drains through callback. Each
// update compares every live source with what watched_ remembers from the last call and starts or
// stops the voice under that source's key. Clips are rendered on first use and kept. If the device
// can't be opened, enabled_ stays false and update does nothing, while Output::None leaves it true
// so voices still reach the mixer.
Audio::Audio(Output output) {
    if (output == Output::None) return;
    enabled_ = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    sdlAudio_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512; // about 10 ms: a tap's sound follows the tap
    want.callback = &Audio::callback;
    want.userdata = this;
    // The last 0 allows no changes to the format, so SDL converts and callback can count on mono
    // floats.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return;
    enabled_ = true;
    SDL_PauseAudioDevice(device_, 0);
}

Audio::~Audio() {
    // Closing the device ends the callbacks before mixer_ is destroyed.
    if (device_) SDL_CloseAudioDevice(device_);
    if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::callback(void* self, Uint8* stream, int length) {
    static_cast<Audio*>(self)->mixer_.mix(reinterpret_cast<float*>(stream),
                                          length / int(sizeof(float)));
}

Mixer::Samples Audio::clip(const std::string& name) {
    // Keyed by recipe, so names that share a recipe share one buffer.
    std::string recipe = Synth::recipeFor(name);
    auto it = clips_.find(recipe);
    if (it == clips_.end())
        it = clips_
                 .emplace(recipe, std::make_shared<const std::vector<float>>(synth_.render(recipe)))
                 .first;
    return it->second;
}

void Audio::update(const World& world) {
    if (!enabled_) return;
    mixer_.setPaused(world.audioPaused());
    for (auto& [key, w] : watched_)
        w.seen = false;
    for (const SceneObject* o : world.objects()) {
        if (o->destroyed()) continue;
        size_t index = 0;
        for (const AudioSource* source : o->getAll<AudioSource>()) {
            // The key depends on the source's position: the second source of object 3 is 3 * 64 +
            // 1 = 193. Keys stay distinct while an object has at most 64 sources.
            uint64_t key = keyOf(*o, index++);
            Watched& w = watched_[key];
            w.seen = true;
            bool playing = source->isPlaying() && o->activeInHierarchy() && source->enabled();
            // The counter catches a restart between two updates, when playing is true both times.
            // Several plays since the last update start the clip once.
            if (source->playCount() > w.plays) {
                mixer_.stop(key);
                if (playing && !source->clip.empty())
                    mixer_.play(clip(source->clip), source->volume, source->loop, key);
            } else if (w.playing && !playing) {
                mixer_.stop(key);
            }
            w.plays = source->playCount();
            w.playing = playing;
        }
    }
    for (auto it = watched_.begin(); it != watched_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        mixer_.stop(it->first); // its object is gone
        it = watched_.erase(it);
    }
}

} // namespace paw::app
