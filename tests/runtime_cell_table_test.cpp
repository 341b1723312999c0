// The physics grid's cell table against a std::map: random cells filled and emptied
// (each emptied cell taken out at once), keys packed from small coordinates, negative ones
// included, so runs of neighbouring entries form and close up again.
#include "core/CellTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

using namespace paw;

// Runs 20,000 random operations for each of three seeds on a CellTable and on a std::map, about
// two thirds of them pushing the operation's number under a key and the rest popping one. The
// sizes are compared after each operation, and at the end lookups over the whole grid and a walk
// with forEach must give what the map holds.
TEST(CellTable, FindsWhatAMapFindsThroughFillingAndEmptying) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto coord = [&] { return std::uniform_int_distribution<int32_t>(-20, 20)(rng); };
        auto keyOf = [](int32_t x, int32_t y) {
            // Casting y to 32 unsigned bits first keeps a negative y from spreading its sign over
            // the upper half: x = 1, y = -1 gives 0x00000001FFFFFFFF, not all ones.
            return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) |
                   static_cast<uint32_t>(y);
        };
        CellTable table;
        std::map<uint64_t, std::vector<uint32_t>> reference;
        for (uint32_t op = 0; op < 20000; ++op) {
            const uint64_t key = keyOf(coord(), coord());
            if (rng() % 3 != 0) {
                table.at(key).push_back(op);
                reference[key].push_back(op);
            } else if (auto it = reference.find(key); it != reference.end()) {
                std::vector<uint32_t>* slots = table.find(key);
                ASSERT_NE(slots, nullptr);
                slots->pop_back();
                it->second.pop_back();
                if (slots->empty()) table.erase(key);
                if (it->second.empty()) reference.erase(it);
            }
            ASSERT_EQ(table.size(), reference.size()) << "after " << op;
        }
        // One cell beyond the coordinates used on each side, so 168 of the 43 x 43 keys were never
        // filled and must not be found.
        for (int32_t x = -21; x <= 21; ++x)
            for (int32_t y = -21; y <= 21; ++y) {
                const std::vector<uint32_t>* slots = table.find(keyOf(x, y));
                auto it = reference.find(keyOf(x, y));
                ASSERT_EQ(slots != nullptr, it != reference.end()) << x << "," << y;
                if (slots) {
                    EXPECT_EQ(*slots, it->second);
                }
            }
        size_t visited = 0;
        table.forEach([&](uint64_t key, const std::vector<uint32_t>& slots) {
            ++visited;
            EXPECT_EQ(slots, reference[key]);
        });
        EXPECT_EQ(visited, reference.size());
    }
}
