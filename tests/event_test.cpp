// Static events: multicast over a snapshot, delegate-style add and remove.
#include "core/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using paw::Event;

namespace {

// Subscribed by address through onRaise. It logs into a vector shared with the other listeners,
// then may change the event's list from inside its own call, which is how the test reaches the
// middle of a raise.
struct Listener {
    Event* event = nullptr;
    std::vector<std::string>* calls = nullptr;
    std::string name;
    Listener* other = nullptr; // added or removed from within the call
    enum class Action { None, RemoveSelf, RemoveOther, AddOther } action = Action::None;

    void onRaise() {
        // The name is logged before the action runs, so a listener that removes itself still shows
        // up in that raise.
        calls->push_back(name);
        switch (action) {
        case Action::None:
            break;
        case Action::RemoveSelf:
            event->remove<&Listener::onRaise>(this);
            break;
        case Action::RemoveOther:
            event->remove<&Listener::onRaise>(other);
            break;
        case Action::AddOther:
            event->add<&Listener::onRaise>(other);
            break;
        }
    }
};

} // namespace

TEST(StaticEvent, RaisingWithNoListenersDoesNothing) {
    Event e;
    e.raise();
    EXPECT_EQ(e.listenerCount(), 0u);
}

TEST(StaticEvent, ListenersChangedDuringARaiseApplyFromTheNextRaise) {
    struct Case {
        const char* name;
        Listener::Action action;
        std::vector<std::string> firstRaise, secondRaise;
    };
    const Case cases[] = {
        {"remove self", Listener::Action::RemoveSelf, {"a", "b"}, {"b"}},
        {"remove a later listener", Listener::Action::RemoveOther, {"a", "b"}, {"a"}},
        {"add another", Listener::Action::AddOther, {"a"}, {"a", "c", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Event e;
        std::vector<std::string> calls;
        Listener a{&e, &calls, "a"}, b{&e, &calls, "b"}, cl{&e, &calls, "c"};
        a.action = c.action;
        a.other = c.action == Listener::Action::AddOther ? &cl : &b;
        // a goes in first, so its action runs while b is still waiting for its call. b must still
        // be called in that raise even when a has just removed it.
        e.add<&Listener::onRaise>(&a);
        if (c.action != Listener::Action::AddOther) e.add<&Listener::onRaise>(&b);
        e.raise();
        EXPECT_EQ(calls, c.firstRaise);
        calls.clear();
        // The first raise already added c once from within a's call. a's action is switched off so
        // it adds no more, and c is added again here, which gives "a", "c", "c" on the second
        // raise.
        if (c.action == Listener::Action::AddOther)
            a.action = Listener::Action::None, e.add<&Listener::onRaise>(&cl);
        e.raise();
        EXPECT_EQ(calls, c.secondRaise);
    }
}

TEST(StaticEvent, RemoveTakesTheMostRecentMatchingEntryOnly) {
    Event e;
    std::vector<std::string> calls;
    Listener a{&e, &calls, "a"};
    e.add<&Listener::onRaise>(&a);
    // The same object and method go in twice as two entries. One remove leaves one, so the raise
    // logs "a" once.
    e.add<&Listener::onRaise>(&a);
    e.remove<&Listener::onRaise>(&a);
    e.raise();
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
    Listener stranger{&e, &calls, "x"};
    e.remove<&Listener::onRaise>(&stranger); // not subscribed: nothing happens
    EXPECT_EQ(e.listenerCount(), 1u);
}
