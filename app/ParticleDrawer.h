// Particle effects: light, cheerful bits drawn over the world where a particle system
// sits. Every particle is a pure function of the effect, the time since the system
// started and a seed taken from the system, so the same frame always looks the same
// (screenshots are stable) and nothing is simulated between frames.
//
// "sparkles": twinkling little stars around the spot; "steam": soft puffs rising and
// swaying; both keep coming while the system plays. "burst": a one-off confetti puff.
// A stopped system's last particles play out for kAfterglow seconds after its start.
#pragma once

#include "app/ArtCache.h"
#include "app/View.h"
#include "core/Media.h"

#include <string>
#include <vector>

namespace paw::app {

class ParticleDrawer {
  public:
    static constexpr float kAfterglow = 1.5f;

    struct Particle {
        Vec2 offset;        // world units from the system's position
        float size = 0;     // world units (width)
        float aspect = 1;   // height / width
        float rotation = 0; // degrees counter-clockwise
        Color color;
        ShapeArt art = ShapeArt::Star;
    };

    // The particles of an effect t seconds after it started; looping keeps emitting.
    static void effectAt(const std::string& effect, float t, bool looping, uint64_t seed,
                         std::vector<Particle>& out);
    // Whether a system shows anything at the world time now.
    static bool visible(const ParticleSystem& system, float now);

    // Draws every visible system on the active ones of the objects given, in their order,
    // at the world time now; returns the number of particles drawn.
    size_t draw(SDL_Renderer* renderer, ArtCache& art, const std::vector<SceneObject*>& objects,
                float now, const View& view);

    // The screen area (pixels) the last draw covered; empty when it drew nothing.
    const SDL_FRect& drawnArea() const { return drawnArea_; }

  private:
    std::vector<Particle> scratch_;
    SDL_FRect drawnArea_{};
};

} // namespace paw::app
