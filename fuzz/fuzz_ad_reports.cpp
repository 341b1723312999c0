// Fuzzes what the advertising provider hands back: the ids of its reports. The input is a
// run of steps on one world's ad event registry, each step a byte and what it needs:
//   register   a new event is registered (its action counts its runs)
//   report     the next bytes (a length byte, then that many) are reported as an id
//   echo       a live event's own id is reported, cut or changed in one byte or whole
//   unregister a live event is let go
// Whatever the ids, the receiver must not crash, an event's action runs exactly once for
// each report of its own id while it is registered, never for any other id, and events let
// go leave no handler behind.
#include "core/World.h"
#include "fuzz/FuzzSupport.h"
#include "publishing/AdEventManager.h"
#include "tools/Session.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kMostEvents = 8;

struct Live {
    std::shared_ptr<paw::AutoEvent> event;
    std::shared_ptr<long long> runs = std::make_shared<long long>(0);
    long long expected = 0;
};

class Steps {
  public:
    Steps(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string bytes(size_t n) {
        n = std::min(n, size_ - at_);
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

void report(paw::World& w, std::vector<Live>& live, const std::string& id) {
    for (Live& l : live)
        if (l.event->EventId == id) ++l.expected;
    w.ads().report(id);
    for (const Live& l : live)
        if (*l.runs != l.expected)
            paw::fuzz::fail("event " + l.event->EventId + " ran " + std::to_string(*l.runs) +
                            " times for " + std::to_string(l.expected) + " reports of its id");
}

// A live event's id as a provider might garble it.
std::string echo(const std::string& id, Steps& steps) {
    const uint8_t how = steps.next(), where = steps.next();
    std::string out = id;
    switch (how % 4) {
    case 0:
        break;
    case 1:
        out.resize(where % (id.size() + 1));
        break;
    case 2:
        out[where % id.size()] = char(steps.next());
        break;
    default:
        out += char(steps.next());
        break;
    }
    return out;
}

// One world for every input, as one play session meets many reports; its log is emptied
// after each input.
paw::World& sharedWorld() {
    static paw::World* world = [] {
        paw::registerAllTypes();
        auto* w = new paw::World;
        w->setAds(std::make_unique<paw::RecordingAdvertising>());
        return w;
    }();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    paw::World& w = sharedWorld();
    std::vector<Live> live;
    Steps steps(data, size);
    while (!steps.done()) {
        const uint8_t step = steps.next();
        if (step % 4 == 0 && live.size() < kMostEvents) {
            Live& l = live.emplace_back();
            l.event = paw::AdEventManager::Register(w, [runs = l.runs] { ++*runs; });
        } else if (step % 4 == 1) {
            report(w, live, steps.bytes(steps.next()));
        } else if (step % 4 == 2 && !live.empty()) {
            const Live& l = live[steps.next() % live.size()];
            report(w, live, echo(l.event->EventId, steps));
        } else if (step % 4 == 3 && !live.empty()) {
            const size_t k = steps.next() % live.size();
            paw::AdEventManager::Unregister(w, *live[k].event);
            live.erase(live.begin() + long(k));
        }
    }
    for (const Live& l : live)
        paw::AdEventManager::Unregister(w, *l.event);
    if (w.ads().handlerCount() != 0)
        paw::fuzz::fail("a handler is left after every event was let go");
    w.log().clear();
    return 0;
}
