// Sound recipes: every sound the game makes is built here from a few oscillators, noise
// and envelopes, so there are no sound files to ship. Soft and short, for small ears.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace paw::app {

class Synth {
  public:
    explicit Synth(int sampleRate) : rate_(sampleRate) {}

    // The recipes there are: "pop", "boing", "whoosh", "chime", "click", "squeak".
    static std::span<const char* const> recipes();
    // The recipe a clip name plays: the recipe of that name, else the first recipe whose
    // name the clip contains ("drawer_whoosh"), else "pop".
    static std::string recipeFor(const std::string& clip);

    // Mono samples in -1..1 at the sample rate; a clip name goes through recipeFor.
    std::vector<float> render(const std::string& clip) const;
    int sampleRate() const { return rate_; }

  private:
    int rate_;
};

} // namespace paw::app
