// Timed sequences: routines of a behaviour that run across frames, written as C++20
// coroutines.
//
//     Sequence Doll::Fly(Vec3 from, Vec3 to) {      // parameters by value
//         co_await waitSeconds(0.5f);
//         co_await nextFrame();
//     }
//     startSequence(Fly(a, b));
//
// A sequence is lazily started; startSequence runs it at once up to its first wait. The
// world resumes waiting sequences once per frame, after the per-frame calls. A sequence
// stops (its frame is destroyed, never resumed) when its behaviour's object is
// deactivated or destroyed; disabling the behaviour alone does not stop it.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace paw {

class World;

using SequenceId = uint64_t;

struct SequenceWait {
    enum class Kind { None, Seconds, Frame, Sequence } kind = Kind::None;
    double until = 0;     // Seconds: the game time to wait for
    uint64_t frame = 0;   // the frame the wait began in; never resumed in that frame
    SequenceId other = 0; // Sequence: wait until this one has ended
};

class Sequence {
  public:
    struct promise_type {
        World* world = nullptr;
        SequenceWait wait;
        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// Awaitables. Each records what the sequence waits for in its promise.
struct WaitSecondsAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitSequenceAwaiter {
    SequenceId other;
    bool await_ready() const noexcept;
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

// n seconds of game time.
inline WaitSecondsAwaiter waitSeconds(float s) {
    return {s};
}
// Until the next frame.
inline WaitFrameAwaiter nextFrame() {
    return {};
}
// Until another sequence has ended.
WaitSequenceAwaiter waitFor(SequenceId other);

} // namespace paw
