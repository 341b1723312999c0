// A few threads kept waiting for work that is shared out in numbered pieces, for drawing
// that is split across cores every frame (bands of the canvas). Starting threads each
// frame would cost more than the work; these sleep on a condition variable between runs.
//
// The caller works too, and waits only for helpers that took part: on a busy machine a
// helper that is not woken in time simply finds nothing left, and the frame does not
// wait for the scheduler to give it a core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace paw::app {

class WorkerPool {
  public:
    // `helpers` threads besides the caller of run (0: run does all the work itself).
    explicit WorkerPool(unsigned helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Calls work(i) once for every i in [0, count), on the helpers and the calling thread
    // at once, in no set order; returns when every call has returned. Not re-entrant.
    void run(size_t count, std::function<void(size_t)> work);
    unsigned helpers() const { return unsigned(threads_.size()); }

    // The cores this process may run on (its affinity mask, which taskset or a container
    // may narrow), at least 1: threads beyond that only wait for one another.
    static unsigned usableCores();

  private:
    void serve();
    // Takes pieces until none is left.
    void drain();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::function<void(size_t)> work_;
    size_t count_ = 0;
    std::atomic<size_t> next_{0};
    unsigned active_ = 0;   // helpers taking pieces now
    unsigned long run_ = 0; // numbers the runs, so a helper joins each one at most once
    bool stopping_ = false;
};

} // namespace paw::app
