// The ad event registry: a rewarded video is asked for with the id of a registered event,
// and when the advertising service hands that id back the event's action runs. That is how
// a watched video turns into a reward.
//
// AutoEvent is a plain record: a new id in the standard 36-character form (8-4-4-4-12
// hexadecimal digits) made when the event is made, and the action. Two events are equal
// when their ids are. The registry is a keep-alive singleton made on first use; it holds
// each registered event once, and when it is disabled it lets every event go.
#pragma once

#include "core/Behaviour.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace paw {

class World;

struct AutoEvent {
    std::string EventId;
    std::function<void()> action;

    // A new event with a fresh id; not yet registered.
    AutoEvent(World& world, std::function<void()> action);
    bool operator==(const AutoEvent& o) const { return EventId == o.EventId; }
    size_t hash() const;
    // Adds / removes the advertising service's handler for this id, and logs it.
    void Register(World& world) const;
    void Unregister(World& world) const;

    // A version-4 identifier in its 36-character text form, from the world's random numbers.
    static std::string newId(World& world);
    // 36 characters, hyphens at 8, 13, 18 and 23, hexadecimal digits elsewhere.
    static bool isWellFormedId(const std::string& id);
};

class AdEventManager : public Behaviour {
    PAW_COMPONENT(AdEventManager)
  public:
    static inline AdEventManager* instance = nullptr;
    static inline std::mutex SyncRoot;
    std::vector<std::shared_ptr<AutoEvent>> events;
    int eventCount = 0; // registered now (state dump)

    static AdEventManager& Instance(World& world);
    // A new event for the action, registered (made, then registered again, which replaces
    // the first registration: it ends up registered once).
    static std::shared_ptr<AutoEvent> Register(World& world, std::function<void()> action);
    // Registers the event, replacing an equal one.
    static void Register(World& world, std::shared_ptr<AutoEvent> event);
    // Lets the event go: its handler is removed and it leaves the list.
    static void Unregister(World& world, const AutoEvent& event);

    void awake() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    void InternalRegister(std::shared_ptr<AutoEvent> event);
};

} // namespace paw
