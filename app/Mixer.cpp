// Voice mixing with a soft limit.
#include "app/Mixer.h"

#include <algorithm>
#include <cmath>

namespace paw::app {

// Keeps a list of voices, each a shared sample buffer with its own read position, and sums them
// into the output on request. The methods take one mutex, so a play or stop lands between two
// mixes and not inside one. A voice shares ownership of its samples, which therefore outlive the
// caller's handle.
void Mixer::play(Samples samples, float volume, bool loop, uint64_t key) {
    // The mix relies on this: a loop that wraps to position 0 reads there at once.
    if (!samples || samples->empty()) return;
    std::lock_guard lock(mutex_);
    // New voices go to the back, so the front is the oldest.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back({std::move(samples), 0, std::clamp(volume, 0.0f, 1.0f), loop, key});
}

void Mixer::stop(uint64_t key) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.key == key; });
}

bool Mixer::isPlaying(uint64_t key) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.key == key; });
}

size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::setMuted(bool muted) {
    std::lock_guard lock(mutex_);
    muted_ = muted;
}

void Mixer::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

bool Mixer::muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        const std::vector<float>& s = *v.samples;
        for (int i = 0; i < frames; ++i) {
            if (v.position >= s.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            out[i] += s[v.position++] * v.volume;
        }
    }
    // A loop resting exactly at its end is kept; it wraps on the next call.
    std::erase_if(voices_,
                  [](const Voice& v) { return !v.loop && v.position >= v.samples->size(); });
    if (muted_ || paused_) {
        std::fill(out, out + frames, 0.0f);
        return;
    }
    // Several loud sounds at once bend softly instead of clipping.
    for (int i = 0; i < frames; ++i)
        if (std::fabs(out[i]) > 0.8f) out[i] = std::tanh(out[i]);
}

} // namespace paw::app
