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
//   doll       every doll is in exactly one place (see dollPlace in Invariants.cpp); a
//              sleeping doll's bed is live and its entry in the bed table names her, a
//              seated doll's chair is live
//   drawer     at most one doll per drawer slot and tab, and the slot knows it is taken
//   prop       every item is in one of the places its rules allow (see propPlace), shown
//              only in its own scene, listed by the prop keeper when it hangs under it,
//              never below the lowest surface for long
//
// Each new kind of thing adds its own rules with add(): meters, rewards. On the map (scene 0) dolls and props are left untouched, so their rules wait
// for the next area scene.
#pragma once

#include "core/World.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
        std::map<std::string_view, std::vector<Component*>> byType; // by registered type name
        bool isLive(const void* p) const;
        // The live components of exactly type T.
        template <class T> std::vector<T*> all() const {
            std::vector<T*> out;
            if (auto it = byType.find(T::kTypeName); it != byType.end())
                for (Component* c : it->second)
                    out.push_back(static_cast<T*>(c));
            return out;
        }
    };
    using Check = std::function<void(const Frame&, std::vector<Broken>&)>;

    // Runtime: the rules of any world (finite, links, sequences). Game: the game's rules
    // for the shipped content as well (counters, doll, drawer, prop).
    enum class Rules { Runtime, Game };
    explicit Invariants(Rules rules = Rules::Game);
    void add(std::string name, Check check);
    // Runs every check; the broken rules, in check order (empty when all hold).
    std::vector<Broken> check(World& world);

  private:
    std::vector<std::pair<std::string, Check>> checks_;
    std::unique_ptr<Frame> frame_; // gathered once, again when objects come or go
    std::array<uint64_t, 3> key_{};
};

// The first broken rule as text, or "" when every rule holds.
std::string firstBroken(const std::vector<Invariants::Broken>& broken);

} // namespace paw
