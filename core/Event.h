// Multicast, argument-free events (the game's static events such as MoveCameraLeft).
//
// A listener is a member function of an object: adding the same pair twice calls it twice,
// removing takes away the most recent matching entry, as with delegates. Raising calls the
// listeners over a snapshot taken when the raise begins, so a listener may add or remove
// listeners (itself included) while the event runs; changes apply from the next raise.
// Raising with no listeners does nothing. Snapshots reuse their buffers, so raising does
// not allocate once the buffers have grown.
#pragma once

#include <cstddef>
#include <vector>

namespace paw {

class Event {
  public:
    template <auto Method, class T> void add(T* target) {
        listeners_.push_back({target, &thunk<Method, T>});
    }
    template <auto Method, class T> void remove(T* target) {
        for (size_t i = listeners_.size(); i-- > 0;) {
            if (listeners_[i].target == target && listeners_[i].call == &thunk<Method, T>) {
                listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    void raise() {
        if (listeners_.empty()) return;
        if (snapshots_.size() <= depth_) snapshots_.emplace_back();
        const size_t d = depth_++;
        snapshots_[d].assign(listeners_.begin(), listeners_.end());
        // Indexing (not a reference) because a nested raise may grow snapshots_.
        for (size_t i = 0; i < snapshots_[d].size(); ++i) {
            Listener l = snapshots_[d][i];
            l.call(l.target);
        }
        --depth_;
    }
    size_t listenerCount() const { return listeners_.size(); }
    // Calls f with each listener's object (checking tools: every one must still be alive).
    template <class F> void forEachTarget(F&& f) const {
        for (const Listener& l : listeners_)
            f(static_cast<const void*>(l.target));
    }
    void clear() { listeners_.clear(); }

  private:
    struct Listener {
        void* target;
        void (*call)(void*);
    };
    template <auto Method, class T> static void thunk(void* p) { (static_cast<T*>(p)->*Method)(); }

    std::vector<Listener> listeners_;
    std::vector<std::vector<Listener>> snapshots_; // one buffer per nesting depth
    size_t depth_ = 0;
};

} // namespace paw
