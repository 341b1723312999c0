// Rules that hold after every frame of any play, whatever the fingers did. The soak checks
// them after every frame of random play, and `--check-invariants` after every frame of a
// script, so a failing soak can be kept as an end-to-end script.
//
// The checks, each named in its report:
//   finite     no NaN or infinite position, rotation, scale or velocity anywhere
//   links      parents, children, colliders, bodies, static events and singletons
//              (the keepers' too) refer to live objects only (a
//              reference to a gone object is an empty handle), and so do the lists of the
//              world (its behaviours, the scene-loaded listeners, each listening once), of
//              the physics (the colliders' objects and listeners, the contacts, the awake
//              bodies) and of the screen's controls; the keepers' lists (the doll
//              keeper's, the prop keeper's, the free-star manager's spots, the drum's
//              slots) list no object that is gone, and only objects of their kind
//   sequences  every timed sequence that still runs belongs to a live, active object
//   counters   the draw-order counters never go down
//   doll       every doll is in exactly one place (see dollPlace in Invariants.cpp): each
//              place is known by its own marks, and a doll in none or in several is
//              reported with them all; standing is checked against the floor her feet
//              stand in; an inactive doll is hidden only for another scene, one a keeper
//              keeps her for
//   roster     every doll of the house is present exactly once: none missing, no two
//              objects for one doll id, each the doll keeper's entry of her id
//   drawer     the drawer from both sides: each slot's doll of a tab names that slot and
//              tab, each doll's slot lists her on her tab, at most one doll per slot and
//              tab, and a slot marked taken has its doll in it (or held, or on her way)
//   beds       the beds from the bed table's side: a bed marked taken holds the doll it
//              names (asleep, or sliding in), the bed table agrees with the scene's beds,
//              and its entries of other scenes' beds name a doll who was in that bed
//   prop       every item is in one of the places its rules allow (see propPlace), shown
//              only in its own scene and kept hidden only for another, listed by the prop
//              keeper when it hangs under it, never below the lowest surface for long
//   held       worn, contained and drummed items, from the item's side and from the
//              holder's: a container's, the drum's or a paw's place holds an item in it
//
// Each new kind of thing adds its own rules with add(): meters, rewards. On the map (scene
// 0) dolls and props are left untouched, so their places wait for the next area scene.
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
        std::vector<const void*> live;      // every live object and component, sorted
        std::vector<Component*> components; // every live component, sorted by address
        std::map<std::string_view, std::vector<Component*>> byType; // by registered type name
        bool isLive(const void* p) const;
        // The live component at an address, or null.
        Component* componentAt(const void* p) const;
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
    // for the shipped content as well (counters, doll, roster, drawer, prop).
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
