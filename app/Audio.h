// Sound output: watches the world's audio sources each frame and plays their clips
// through an SDL audio device. A source whose play counter went up (re)starts its clip;
// a looping clip stops when its source stops or goes away. While the world's audio is
// paused nothing is heard. Without an audio device (dummy driver, CI) it quietly does
// nothing.
#pragma once

#include "app/Mixer.h"
#include "app/Synth.h"
#include "core/World.h"

#include <SDL.h>

#include <map>
#include <string>
#include <unordered_map>

namespace paw::app {

class Audio {
  public:
    static constexpr int kSampleRate = 48000;

    enum class Output {
        Device, // open the default audio device (if there is one)
        None,   // no device: voices are kept for whoever calls mixer().mix (tests)
    };
    explicit Audio(Output output = Output::Device);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool hasDevice() const { return device_ != 0; }
    // Call once a frame, after the world stepped.
    void update(const World& world);

    void setMuted(bool muted) { mixer_.setMuted(muted); }
    bool muted() const { return mixer_.muted(); }
    void toggleMute() { setMuted(!muted()); }

    Mixer& mixer() { return mixer_; }
    // The voice key of the n-th audio source on an object.
    static uint64_t keyOf(const SceneObject& object, size_t index) {
        return object.id() * 64 + index;
    }

  private:
    static void callback(void* self, Uint8* stream, int length);
    Mixer::Samples clip(const std::string& name);

    struct Watched {
        uint64_t plays = 0;
        bool playing = false;
        bool seen = false;
    };
    Synth synth_{kSampleRate};
    Mixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool enabled_ = true;
    bool sdlAudio_ = false;
    std::unordered_map<uint64_t, Watched> watched_;
    std::map<std::string, Mixer::Samples> clips_;
};

} // namespace paw::app
