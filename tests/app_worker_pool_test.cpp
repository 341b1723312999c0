// The worker pool that shares a frame's bands out over a few threads: every piece is done
// exactly once, run after run, whatever the number of helpers; the cores it counts are
// those the process may run on.
#include "app/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <vector>

using paw::app::WorkerPool;

namespace {

TEST(WorkerPool, EveryPieceIsDoneOnceInEveryRun) {
    struct Case {
        unsigned helpers;
        size_t pieces;
    };
    const Case cases[] = {{.helpers = 0, .pieces = 34}, {.helpers = 3, .pieces = 0},
                          {.helpers = 3, .pieces = 1},  {.helpers = 3, .pieces = 34},
                          {.helpers = 5, .pieces = 3},  {.helpers = 5, .pieces = 1000}};
    for (const Case& c : cases) {
        WorkerPool pool(c.helpers);
        EXPECT_EQ(pool.helpers(), c.helpers);
        for (int run = 0; run < 200; ++run) {
            std::vector<std::atomic<int>> done(c.pieces);
            pool.run(c.pieces, [&](size_t i) { done[i].fetch_add(1); });
            int wrong = 0;
            for (auto& d : done)
                wrong += d.load() != 1;
            EXPECT_EQ(wrong, 0) << c.helpers << " helpers, " << c.pieces << " pieces, run " << run;
        }
    }
}

// Pinned to one core (taskset, a container), helpers could only take turns with the
// drawing thread: the count follows the affinity mask, not the machine's cores.
TEST(WorkerPool, TheCoresCountedAreThoseTheProcessMayRunOn) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first = 0;
    while (!CPU_ISSET(first, &saved))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned pinned = WorkerPool::usableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(WorkerPool::usableCores(), unsigned(CPU_COUNT(&saved)));
}

} // namespace
