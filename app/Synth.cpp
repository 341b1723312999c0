// The sound recipes.
#include "app/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace paw::app {

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr std::array<const char*, 6> kRecipes{"pop", "boing", "whoosh", "chime", "click", "squeak"};

// Attack-then-exponential-decay envelope.
float envelope(float t, float attack, float decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// A sine whose frequency follows freq(t), integrated sample by sample.
template <class Freq, class Amp> void sweep(std::vector<float>& out, int rate, Freq freq, Amp amp) {
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / rate;
        phase += kTwoPi * freq(t) / rate;
        if (phase > kTwoPi) phase -= kTwoPi;
        out[i] += std::sin(phase) * amp(t);
    }
}

struct Noise {
    uint32_t s = 0x12345678u;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s) / 2147483648.0f - 1.0f;
    }
};

} // namespace

std::span<const char* const> Synth::recipes() {
    return kRecipes;
}

std::string Synth::recipeFor(const std::string& clip) {
    for (const char* r : kRecipes)
        if (clip == r) return r;
    for (const char* r : kRecipes)
        if (clip.find(r) != std::string::npos) return r;
    return "pop";
}

std::vector<float> Synth::render(const std::string& clip) const {
    const std::string recipe = recipeFor(clip);
    auto length = [&](float seconds) { return std::vector<float>(size_t(seconds * rate_), 0.0f); };
    std::vector<float> out;
    if (recipe == "pop") {
        // A bubble: quick downward chirp with a fast decay.
        out = length(0.12f);
        sweep(
            out, rate_, [](float t) { return 320 + 620 * std::exp(-t / 0.02f); },
            [](float t) { return envelope(t, 0.002f, 0.03f); });
    } else if (recipe == "boing") {
        // A spring: low tone whose pitch wobbles and settles.
        out = length(0.45f);
        sweep(
            out, rate_,
            [](float t) { return 190 + 90 * std::exp(-t / 0.15f) * std::sin(kTwoPi * 11 * t); },
            [](float t) { return envelope(t, 0.004f, 0.14f); });
    } else if (recipe == "whoosh") {
        // Air: noise through a low-pass filter whose cutoff swells and falls.
        out = length(0.38f);
        Noise n;
        float low = 0, band = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            float t = float(i) / rate_;
            float shape = std::sin(3.14159f * t / 0.38f);
            float cutoff = 300 + 2200 * shape;
            float k = 2 * std::sin(3.14159f * cutoff / rate_);
            // State-variable filter, band-pass output.
            float high = n.next() - low - 0.7f * band;
            band += k * high;
            low += k * band;
            out[i] = band * shape * shape;
        }
    } else if (recipe == "chime") {
        // A small bell: a few partials, the higher ones dying sooner.
        out = length(1.2f);
        const float f = 1318.5f;
        sweep(
            out, rate_, [&](float) { return f; },
            [](float t) { return 0.6f * envelope(t, 0.004f, 0.35f); });
        sweep(
            out, rate_, [&](float) { return f * 2.0f; },
            [](float t) { return 0.25f * envelope(t, 0.003f, 0.18f); });
        sweep(
            out, rate_, [&](float) { return f * 3.01f; },
            [](float t) { return 0.12f * envelope(t, 0.002f, 0.09f); });
    } else if (recipe == "click") {
        // A tap: a very short high tick with a breath of noise.
        out = length(0.03f);
        sweep(
            out, rate_, [](float) { return 1800.0f; },
            [](float t) { return 0.6f * envelope(t, 0.0005f, 0.006f); });
        Noise n;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += 0.25f * n.next() * envelope(float(i) / rate_, 0.0005f, 0.003f);
    } else { // squeak
        // A toy squeak: a rising then falling whistle with a little vibrato.
        out = length(0.22f);
        sweep(
            out, rate_,
            [](float t) {
                float rise =
                    t < 0.08f ? t / 0.08f : std::max(0.0f, 1 - (t - 0.08f) / 0.14f) * 0.6f + 0.4f;
                return 1100 + 700 * rise + 40 * std::sin(kTwoPi * 28 * t);
            },
            [](float t) {
                return t < 0.015f ? t / 0.015f : std::max(0.0f, 1 - (t - 0.015f) / 0.205f);
            });
    }
    // Every recipe peaks at the same gentle level; a short fade at the end avoids a click.
    float peak = 0;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    const float level = 0.45f;
    if (peak > 0)
        for (float& s : out)
            s *= level / peak;
    size_t fade = std::min(out.size(), size_t(rate_ / 200));
    for (size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= float(i) / float(fade);
    return out;
}

} // namespace paw::app
