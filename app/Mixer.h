// Mixes the sounds that are playing into the audio device's buffer. Called from the
// audio thread (mix) and from the game thread (play, stop, mute), so it locks.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace paw::app {

class Mixer {
  public:
    using Samples = std::shared_ptr<const std::vector<float>>;
    static constexpr size_t kMaxVoices = 24;

    // Starts a sound; the key names the voice for stop(). Past kMaxVoices the oldest
    // voice makes room.
    void play(Samples samples, float volume, bool loop, uint64_t key);
    // Stops every voice with the key.
    void stop(uint64_t key);
    bool isPlaying(uint64_t key) const;
    size_t voiceCount() const;

    // Muted, voices still run on in silence, so unmuting does not bring back old sounds.
    void setMuted(bool muted);
    bool muted() const;
    // The game's own pause (scene changes): silent like muting, kept apart from the
    // player's mute so neither undoes the other.
    void setPaused(bool paused);

    // Writes frames mono samples, the sum of the voices, kept inside -1..1.
    void mix(float* out, int frames);

  private:
    struct Voice {
        Samples samples;
        size_t position = 0;
        float volume = 1;
        bool loop = false;
        uint64_t key = 0;
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    bool muted_ = false, paused_ = false;
};

} // namespace paw::app
