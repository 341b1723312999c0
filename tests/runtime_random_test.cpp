// Random numbers: the integer range's exclusive upper bound, and seeds that repeat.
#include "core/World.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace paw;

// Draws from Random over integer and float ranges to check their bounds, the result of an empty
// range and the repeating of seeded sequences.
TEST(Random, IntegerRangeExcludesItsUpperBoundAndReachesEverythingBelow) {
    struct Case {
        int min, maxExclusive;
    };
    const Case cases[] = {{0, 10}, {-3, 0}, {5, 6}, {0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.maxExclusive));
        Random r;
        r.seed(42);
        std::set<int> seen;
        // The widest range here has ten values, so 2000 draws leave practically no chance of
        // missing one, and the fixed seed keeps the outcome the same on each run.
        for (int i = 0; i < 2000; ++i) {
            int v = r.range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.maxExclusive);
            seen.insert(v);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.maxExclusive - c.min)
            << "every value below the bound comes up";
    }
}

TEST(Random, AnEmptyRangeGivesItsMinimum) {
    struct Case {
        int min, maxExclusive;
    };
    // Covers equal bounds and an upper bound below the minimum, as in 5 and 3.
    const Case cases[] = {{5, 5}, {5, 3}, {-1, -1}};
    Random r;
    for (const Case& c : cases)
        EXPECT_EQ(r.range(c.min, c.maxExclusive), c.min);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

TEST(Random, FloatRangeStaysWithinItsBounds) {
    Random r;
    r.seed(7);
    for (int i = 0; i < 1000; ++i) {
        float v = r.range(-1.5f, 2.0f);
        ASSERT_GE(v, -1.5f);
        // Unlike the integer check, this one lets the upper bound itself come up.
        ASSERT_LE(v, 2.0f);
    }
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    auto draw = [](uint64_t seed) {
        Random r;
        r.seed(seed);
        std::vector<int> out;
        for (int i = 0; i < 50; ++i)
            out.push_back(r.range(0, 1000));
        // Scaled to a whole number so that the float draw fits in the same list; 0.25 would become
        // 250000.
        out.push_back(static_cast<int>(r.range(0.0f, 1.0f) * 1e6f));
        return out;
    };
    EXPECT_EQ(draw(1234), draw(1234));
    EXPECT_NE(draw(1234), draw(1235));

    // A world's random numbers can be seeded for a repeatable run.
    World a, b;
    a.random().seed(99);
    b.random().seed(99);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.random().range(0, 100), b.random().range(0, 100));
}
