// Sound and particle state. The runtime keeps what should be playing; the front-end
// turns it into sound and pixels. Each play request bumps a counter so the front-end
// (and tests) can see a restart even within one frame.
#pragma once

#include "Object.h"

#include <string>

namespace paw {

class AudioSource : public Component {
    PAW_COMPONENT(AudioSource)
  public:
    std::string clip; // sound asset name
    float volume = 1;
    bool loop = false;
    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_ && !paused_; }
    uint64_t playCount() const { return plays_; }
    float startedAt() const { return startedAt_; }

  private:
    bool playing_ = false, paused_ = false;
    uint64_t plays_ = 0;
    float startedAt_ = 0;
};

class ParticleSystem : public Component {
    PAW_COMPONENT(ParticleSystem)
  public:
    std::string effect = "sparkles"; // effect recipe name: sparkles, burst, steam...
    // Starts the effect; withChildren also starts the effects on the children.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    uint64_t playCount() const { return plays_; }
    float startedAt() const { return startedAt_; }

  private:
    bool playing_ = false;
    uint64_t plays_ = 0;
    float startedAt_ = 0;
};

} // namespace paw
