/*
 * Ties an action to a random id, so that the advertising service can call it back by id alone.
 * AutoEvent makes the id and adds or removes the service's handler; AdEventManager keeps the
 * shared events in a list and calls AutoEvent whenever one enters or leaves, so list and handlers
 * change together. Registering creates the manager on demand, whereas Unregister without a manager
 * does nothing.
 */
#include "publishing/AdEventManager.h"

#include "core/World.h"
#include "publishing/AdEventUtils.h"

#include <algorithm>

namespace paw {

namespace {
constexpr Color kCyan{0, 1, 1, 1};
}

AutoEvent::AutoEvent(World& world, std::function<void()> a)
    : EventId(newId(world)), action(std::move(a)) {}

size_t AutoEvent::hash() const {
    return EventId.empty() ? 0 : std::hash<std::string>{}(EventId);
}

std::string AutoEvent::newId(World& world) {
    std::string hex;
    // Draws 32 digits; Hex has 16 entries, so the index has to stay within 0 to 15.
    for (int i = 0; i < 32; ++i)
        hex += AdEventUtils::Hex[size_t(world.random().range(0, 16))];
    hex[12] = '4';                                                          // version 4
    // 8 plus 0 to 3 gives 8, 9, A or B, the digits whose top two bits are 10.
    hex[16] = AdEventUtils::Hex[size_t(8 + world.random().range(0, 4))][0]; // variant 10xx
    // Hyphens go in last, so positions 12 and 16 above count digits only; in the finished text
    // those digits stand at 14 and 19.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

bool AutoEvent::isWellFormedId(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        char c = id[i];
        bool hexDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (hyphen ? c != '-' : !hexDigit) return false;
    }
    return true;
}

void AutoEvent::Register(World& world) const {
    // The handler captures copies of the id and the action instead of this, so it does not depend
    // on how long the event object lives.
    world.ads().addHandler(EventId, [id = EventId, fn = action](const std::string& got) {
        if (got == id && fn) fn();
    });
    world.log().write(AdEventUtils::SetColor("event:" + EventId + " register", kCyan));
}

void AutoEvent::Unregister(World& world) const {
    world.ads().removeHandler(EventId);
    world.log().write(AdEventUtils::SetColor("event:" + EventId + " unregister", kCyan));
}

void AdEventManager::reflect(Reflector<AdEventManager>& r) {
    r.field("eventCount", &AdEventManager::eventCount);
}

AdEventManager& AdEventManager::Instance(World& world) {
    if (!instance) {
        std::lock_guard<std::mutex> lock(SyncRoot);
        if (!instance) {
            SceneObject& o = world.createObject("AdEventManager");
            world.keepAlive(o);
            instance = &o.add<AdEventManager>();
            world.activate(o);
        }
    }
    return *instance;
}

std::shared_ptr<AutoEvent> AdEventManager::Register(World& world, std::function<void()> action) {
    auto event = std::make_shared<AutoEvent>(world, std::move(action));
    Register(world, event); // as made
    Register(world, event); // and once more, replacing the first
    return event;
}

void AdEventManager::Register(World& world, std::shared_ptr<AutoEvent> event) {
    if (event) Instance(world).InternalRegister(std::move(event));
}

void AdEventManager::InternalRegister(std::shared_ptr<AutoEvent> event) {
    auto same = std::find_if(events.begin(), events.end(),
                             [&](const std::shared_ptr<AutoEvent>& e) { return *e == *event; });
    // The old handler goes before the new one is added: both carry the same id, and removing by id
    // afterwards could take the new one.
    if (same != events.end()) {
        (*same)->Unregister(world());
        // The parameter holds its own share of the event, so erasing the entry cannot free it even
        // when both are the same object.
        events.erase(same);
    }
    event->Register(world());
    events.push_back(std::move(event));
    eventCount = int(events.size());
}

void AdEventManager::Unregister(World& world, const AutoEvent& event) {
    if (!instance) return;
    auto& list = instance->events;
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const std::shared_ptr<AutoEvent>& e) { return *e == event; });
    if (same == list.end()) return;
    (*same)->Unregister(world);
    list.erase(same);
    instance->eventCount = int(list.size());
}

void AdEventManager::awake() {
    if (instance && instance != this) {
        world().destroy(object());
        return;
    }
    instance = this;
}

void AdEventManager::onDisable() {
    // The handlers sit in the advertising service, so clearing the list alone would leave them
    // able to run their actions.
    for (const auto& e : events)
        e->Unregister(world());
    events.clear();
    eventCount = 0;
}

void AdEventManager::onDestroy() {
    // A duplicate destroyed by awake must not clear the pointer to the manager in use.
    if (instance == this) instance = nullptr;
}

} // namespace paw
