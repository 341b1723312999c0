// The worker pool that shares a frame's bands out over a few threads: every piece is done
// exactly once, run after run, whatever the number of helpers.
#include "app/WorkerPool.h"

#include <gtest/gtest.h>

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

} // namespace
