// The effect recipes and their drawing.
#include "app/ParticleDrawer.h"

#include "app/Renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace paw::app {

namespace {

// Turns each visible particle system into shapes worked out afresh from its elapsed time and a
// seed, then draws them. The draw pass filters the objects, derives a seed per system, has the
// recipe fill one reused list and grows the covered area with each particle drawn. Random values
// come from a hash chain, so the number and order of next() calls in a recipe are part of its
// look: one more call in the middle changes every value after it.
constexpr float kPi = 3.14159265f;

// Scrambles the bits so that neighbouring inputs, such as successive indices, give unrelated
// results. Without the addition, 0 would map to 0.
uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A stream of numbers in [0, 1) for one particle of one emission cycle.
struct Dice {
    uint64_t state;
    Dice(uint64_t seed, int index, int cycle)
        : state(mix(seed ^ mix(uint64_t(index) * 0x100000001b3ull + uint64_t(cycle)))) {}
    float next() {
        state = mix(state);
        // The top 24 bits are as many as a float holds exactly, so the largest result is 16777215
        // / 16777216 and never rounds up to 1.
        return float(state >> 40) / float(1ull << 24);
    }
};

const Color kSparkleColors[] = {
    {1, 0.88f, 0.35f, 1}, {1, 1, 0.95f, 1}, {1, 0.72f, 0.86f, 1}, {0.72f, 0.86f, 1, 1}};
const Color kConfettiColors[] = {{1, 0.55f, 0.7f, 1},  {1, 0.85f, 0.3f, 1}, {0.5f, 0.88f, 0.7f, 1},
                                 {0.45f, 0.75f, 1, 1}, {0.78f, 0.6f, 1, 1}, {1, 0.65f, 0.35f, 1}};

// Particles that come in a steady stream: count per period, each living `life` seconds.
template <class Fn>
void stream(float t, bool looping, int count, float period, float life, Fn&& each) {
    int last = looping ? int(std::floor(t / period)) : 0;
    // Cycles whose particles have all died are skipped. With period 1.2, life 0.8 and t = 3, last
    // is 2 and first is floor(2.2 / 1.2) = 1. When not looping, only cycle 0 is visited.
    int first = looping ? std::max(0, int(std::floor((t - life) / period))) : 0;
    for (int cycle = first; cycle <= last; ++cycle)
        for (int i = 0; i < count; ++i) {
            // Births are spread evenly over the period: of 12 particles per 1.2 s, number 3 of
            // cycle 1 is born at 1.2 + 0.3 = 1.5 s.
            float age = t - (cycle * period + i * period / count);
            if (age >= 0 && age < life) each(i, cycle, age);
        }
}

} // namespace

void ParticleDrawer::effectAt(const std::string& effect, float t, bool looping, uint64_t seed,
                              std::vector<Particle>& out) {
    out.clear();
    if (t < 0) return;
    // A stopped stream fades out over the end of its afterglow.
    float fade = looping ? 1.0f : std::clamp((kAfterglow - t) / 0.3f, 0.0f, 1.0f);
    if (fade <= 0) return;

    if (effect == "burst") {
        // With looping set, fade stays 1 and would not end the burst, so it has its own limit.
        if (t >= kAfterglow) return;
        if (t < 0.35f) {
            float k = t / 0.35f;
            out.push_back(
                {{0, 0}, 0.5f + 1.1f * k, 1, 0, {1, 1, 1, 0.7f * (1 - k)}, ShapeArt::Puff});
        }
        for (int i = 0; i < 30; ++i) {
            Dice d(seed, i, 0);
            // At most 1.45 s, so each piece has faded out before kAfterglow cuts the effect off.
            float life = 1.0f + 0.45f * d.next();
            if (t >= life) continue;
            float angle = kPi / 2 + (d.next() - 0.5f) * 2.6f, speed = 3.0f + 3.5f * d.next();
            const float drag = 2.4f;
            // The distance covered at unit speed when speed decays as exp(-drag * t), in closed
            // form, so no earlier frame is needed. It levels off at 1 / 2.4, so a piece with speed
            // 5 is carried about 2.1 units at most, before the fall is subtracted.
            float travel = (1 - std::exp(-drag * t)) / drag;
            Vec2 offset{std::cos(angle) * speed * travel,
                        std::sin(angle) * speed * travel - 1.8f * t * t};
            float spin = (d.next() - 0.5f) * 900;
            Color c = kConfettiColors[int(d.next() * 6) % 6];
            c.a = std::clamp((life - t) / 0.3f, 0.0f, 1.0f);
            out.push_back({offset, 0.17f, 0.55f, d.next() * 360 + spin * t, c, ShapeArt::Confetti});
        }
        return;
    }

    if (effect == "steam") {
        const float life = 1.6f;
        // Period and life are equal, so once the stream has filled up, about 8 puffs are alive at
        // a time.
        stream(t, looping, 8, 1.6f, life, [&](int i, int cycle, float age) {
            Dice d(seed, i, cycle);
            float k = age / life;
            float phase = d.next() * 6.28f;
            Vec2 offset{(d.next() - 0.5f) * 0.35f + 0.15f * std::sin(age * 3 + phase), 0.95f * age};
            // The sine is 0 at birth and at death, so puffs neither pop in nor vanish abruptly.
            float alpha = 0.7f * std::sin(kPi * k) * fade;
            out.push_back(
                {offset, 0.4f + 0.6f * k, 1, 0, {0.93f, 0.95f, 0.99f, alpha}, ShapeArt::Puff});
        });
        return;
    }

    // Sparkles, and the look of any effect without a recipe of its own.
    const float life = 0.8f;
    stream(t, looping, 12, 1.2f, life, [&](int i, int cycle, float age) {
        Dice d(seed, i, cycle);
        // The square root spreads the stars evenly over the disc; a plain random radius would
        // crowd them at the centre.
        float radius = std::sqrt(d.next()) * 0.9f, angle = d.next() * 2 * kPi;
        Vec2 offset{std::cos(angle) * radius, std::sin(angle) * radius + 0.25f * age};
        float twinkle = 0.75f + 0.25f * std::sin(age * 18 + d.next() * 6.28f);
        float size = (0.22f + 0.2f * d.next()) * std::sin(kPi * age / life) * twinkle;
        Color c = kSparkleColors[int(d.next() * 4) % 4];
        c.a = fade;
        out.push_back({offset, size, 1, d.next() * 72 + age * 120, c, ShapeArt::Star});
    });
}

bool ParticleDrawer::visible(const ParticleSystem& system, float now) {
    if (system.playCount() == 0) return false;
    float t = now - system.startedAt();
    // A playing stream has no end time, but a burst runs out even while its system still counts as
    // playing.
    if (system.isPlaying() && system.effect != "burst") return t >= 0;
    return t >= 0 && t < kAfterglow;
}

size_t ParticleDrawer::draw(SDL_Renderer* renderer, ArtCache& art,
                            const std::vector<SceneObject*>& objects, float now, const View& view) {
    size_t drawn = 0;
    drawnArea_ = {};
    auto cover = [&](const SDL_FRect& a) {
        // The first area is taken whole; joining it to the empty rectangle would stretch the
        // result to the screen's origin.
        if (drawnArea_.w <= 0) {
            drawnArea_ = a;
            return;
        }
        const float x0 = std::min(drawnArea_.x, a.x), y0 = std::min(drawnArea_.y, a.y);
        const float x1 = std::max(drawnArea_.x + drawnArea_.w, a.x + a.w);
        const float y1 = std::max(drawnArea_.y + drawnArea_.h, a.y + a.h);
        drawnArea_ = {x0, y0, x1 - x0, y1 - y0};
    };
    for (const SceneObject* o : objects) {
        if (!o->activeInHierarchy() || o->destroyed()) continue;
        for (const ParticleSystem* ps : o->getAll<ParticleSystem>()) {
            if (!ps->enabled() || !visible(*ps, now)) continue;
            // The play count and the exact bits of the start time are mixed in, so a replay
            // scatters differently while redrawing the same moment gives the same particles.
            uint64_t seed =
                mix(o->id()) ^ mix(ps->playCount() * 31 + std::bit_cast<uint32_t>(ps->startedAt()));
            bool looping = ps->isPlaying() && ps->effect != "burst";
            effectAt(ps->effect, now - ps->startedAt(), looping, seed, scratch_);
            Vec2 origin = o->position().xy();
            for (const Particle& p : scratch_) {
                float w = p.size * view.pixelsPerUnit, h = w * p.aspect;
                if (w < 0.5f || p.color.a <= 0) continue;
                // One texture size per kind: particles change size every frame.
                SDL_Texture* tex = art.shape(p.art, 64, 64 * p.aspect).texture;
                if (!tex) continue;
                SDL_FPoint c = view.toScreen(origin + p.offset);
                SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
                if (p.rotation == 0) {
                    auto byte = [](float v) {
                        return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
                    };
                    // Both are set for each upright particle, since the texture is shared and
                    // drawQuad leaves it white and opaque, carrying its colour in the vertices.
                    SDL_SetTextureColorMod(tex, byte(p.color.r), byte(p.color.g), byte(p.color.b));
                    SDL_SetTextureAlphaMod(tex, byte(p.color.a));
                    SDL_RenderCopyF(renderer, tex, nullptr, &dst);
                } else {
                    // Rotation is counter-clockwise with y up; the screen's y points down, so the
                    // sign turns.
                    Renderer::drawQuad(renderer, tex, c, w, h, -p.rotation, false, false, p.color);
                }
                // Turned, it reaches no further than the circle about its corners.
                const float reach = 0.5f * std::sqrt(w * w + h * h);
                cover({c.x - reach, c.y - reach, 2 * reach, 2 * reach});
                ++drawn;
            }
        }
    }
    return drawn;
}

} // namespace paw::app
