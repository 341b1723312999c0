// Rules that hold after every frame of any play, whatever the fingers did. The soak checks
// them after every frame of random play, and `--check-invariants` after every frame of a
// script, so a failing soak can be kept as an end-to-end script.
//
// The checks, each named in its report:
//   finite     no NaN or infinite position, rotation, scale or velocity anywhere
//   links      parents, children, colliders, bodies, static events and singletons refer
//              to live objects only (a reference to a gone object is an empty handle)
//   sequences  every timed sequence that still runs belongs to a live, active object
//   counters   the draw-order counters never go down
//   doll       every doll is in exactly one place (see dollPlace in Invariants.cpp)
//   drawer     at most one doll per drawer slot and tab, and the slot knows it is taken
//
// Each new kind of thing adds its own rules with add(): props, beds, meters, rewards,
// containers. On the map (scene 0) dolls and props are left untouched, so their rules wait
// for the next area scene.
#pragma once

#include "core/World.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace paw {

class Invariants {
  public:
    // A broken rule: the check's name and what is wrong, naming the object.
    struct Broken {
        std::string check, detail;
        std::string text() const { return check + ": " + detail; }
    };
    // What one check looks at: the world, and the live objects and components of this
    // frame, gathered once for every check.
    struct Frame {
        World& world;
        std::vector<SceneObject*> objects;
        std::vector<const void*> live; // every live object and component, sorted
        bool isLive(const void* p) const;
    };
    using Check = std::function<void(const Frame&, std::vector<Broken>&)>;

    // The checks listed above.
    Invariants();
    void add(std::string name, Check check);
    // Runs every check; the broken rules, in check order (empty when all hold).
    std::vector<Broken> check(World& world);

  private:
    std::vector<std::pair<std::string, Check>> checks_;
};

// The first broken rule as text, or "" when every rule holds.
std::string firstBroken(const std::vector<Invariants::Broken>& broken);

} // namespace paw
