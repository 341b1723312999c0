// The worker pool: helpers wait for a new run number, join it (active_), take pieces from
// the shared counter, and leave it; the caller's run ends once no helper is in it.
#include "app/WorkerPool.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace paw::app {

unsigned WorkerPool::usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(unsigned helpers) {
    threads_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i)
        threads_.emplace_back([this] { serve(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerPool::drain() {
    for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;)
        work_(i);
}

void WorkerPool::serve() {
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || run_ != seen; });
            if (stopping_) return;
            seen = run_;
            ++active_;
        }
        drain();
        std::lock_guard lock(mutex_);
        if (--active_ == 0) done_.notify_one();
    }
}

void WorkerPool::run(size_t count, std::function<void(size_t)> work) {
    {
        // A helper that joined the last run late, after its pieces were gone, leaves
        // before this run's pieces are set out.
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return active_ == 0; });
        work_ = std::move(work);
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        ++run_;
    }
    if (!threads_.empty() && count > 1) wake_.notify_all();
    drain();
    // Every piece is taken; those a helper took are done once it has left.
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return active_ == 0; });
}

} // namespace paw::app
