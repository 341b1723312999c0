// The list that keeps its first entries inside itself (an object's children and
// components): order through growth, removal and shrinking back, and entries owned once.
#include "core/InlineList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace paw;

namespace {

using Owned = InlineList<std::unique_ptr<int>, 3>;

// Reads the values through const iteration and dereferences each entry, so the list must hold no
// null pointer when this is called. The copy lets a whole list be compared with a plain vector.
std::vector<int> contents(const Owned& list) {
    std::vector<int> out;
    for (const auto& p : list)
        out.push_back(*p);
    return out;
}

// Each value equals its index at the time of the push, so an expected list names the survivors by
// their original places.
void fill(Owned& list, int count) {
    for (int v = 0; v < count; ++v)
        list.push_back(std::make_unique<int>(v));
}

} // namespace

TEST(InlineList, KeepsOrderThroughGrowthRemovalAndShrinkingBack) {
    struct Case {
        const char* name;
        int pushed;
        uint32_t eraseFrom = 0, eraseTo = 0; // [from, to) removed after the pushes
        std::vector<int> expected;
        // The state expected after the removal, not after the pushes: five pushed and two removed
        // leaves three, which fit inside again, so it is false.
        bool grown;
    };
    const Case cases[] = {
        {.name = "empty", .pushed = 0, .expected = {}, .grown = false},
        {.name = "full inside", .pushed = 3, .expected = {0, 1, 2}, .grown = false},
        {.name = "one past the inside", .pushed = 4, .expected = {0, 1, 2, 3}, .grown = true},
        {.name = "grown twice",
         .pushed = 13,
         .expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         .grown = true},
        {.name = "first of the inside removed",
         .pushed = 3,
         .eraseFrom = 0,
         .eraseTo = 1,
         .expected = {1, 2},
         .grown = false},
        {.name = "grown, shrunk back inside from the middle",
         .pushed = 5,
         .eraseFrom = 1,
         .eraseTo = 3,
         .expected = {0, 3, 4},
         .grown = false},
        {.name = "grown, the last removed, still past the inside",
         .pushed = 5,
         .eraseFrom = 4,
         .eraseTo = 5,
         .expected = {0, 1, 2, 3},
         .grown = true},
        {.name = "grown, all removed",
         .pushed = 9,
         .eraseFrom = 0,
         .eraseTo = 9,
         .expected = {},
         .grown = false},
        {.name = "nothing removed",
         .pushed = 5,
         .eraseFrom = 2,
         .eraseTo = 2,
         .expected = {0, 1, 2, 3, 4},
         .grown = true},
    };
    for (const Case& c : cases) {
        Owned list;
        fill(list, c.pushed);
        // Runs for every case; those that remove nothing pass an empty range, which must be
        // harmless even on an empty list. With five pushed, [1, 3) takes out 1 and 2 and leaves 0,
        // 3, 4.
        list.erase(list.begin() + c.eraseFrom, list.begin() + c.eraseTo);
        EXPECT_EQ(contents(list), c.expected) << c.name;
        EXPECT_EQ(list.size(), c.expected.size()) << c.name;
        // Must come before the push below, which would make a list of exactly three entries grow
        // again.
        EXPECT_EQ(list.grown(), c.grown) << c.name;
        // It takes entries again after shrinking, in order.
        list.push_back(std::make_unique<int>(100));
        EXPECT_EQ(*list.back(), 100) << c.name;
        EXPECT_EQ(list.size(), c.expected.size() + 1) << c.name;
    }
}

TEST(InlineList, RemovalAsTheStandardIdiomKeepsTheOthersInOrder) {
    InlineList<const char*, 2> names;
    // The list stores bare pointers into these strings, so this vector has to outlive it
    // unchanged. The loop below takes each string by reference for the same reason: a copy would
    // leave its pointer dangling.
    const std::vector<std::string> in = {"a", "b", "a", "c", "a", "d"};
    for (const auto& s : in)
        names.push_back(s.c_str());
    // remove_if shifts b, c and d to the front and returns the place after d; erase then drops the
    // three leftover slots. This needs iterators that can be assigned through, across all six
    // entries.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const char* s) { return std::string(s) == "a"; }),
                names.end());
    std::vector<std::string> out(names.begin(), names.end());
    EXPECT_EQ(out, (std::vector<std::string>{"b", "c", "d"}));
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    EXPECT_EQ(reversed, (std::vector<std::string>{"d", "c", "b"}));
    names.clear();
    EXPECT_TRUE(names.empty());
    // Three entries were left, one more than fits inside, so it is clear() that has to bring the
    // list back from its grown state.
    EXPECT_FALSE(names.grown());
}

// Each entry is destroyed exactly once, whether it was moved into pooled storage and back
// or not (the sanitizers catch a double free or a leak; the count catches one too few).
TEST(InlineList, OwnsEachEntryOnceAcrossMoves) {
    // The counter lives outside the object, so it can still be read after the object is gone. Only
    // the owning pointers move between storages, never a Counted itself, so a move must leave the
    // count alone.
    struct Counted {
        int* live;
        explicit Counted(int* l) : live(l) { ++*live; }
        ~Counted() { --*live; }
    };
    // Declared outside the block so that it is still alive when the list's destructor runs the
    // last decrements.
    int live = 0;
    {
        InlineList<std::unique_ptr<Counted>, 2> list;
        for (int i = 0; i < 7; ++i)
            list.push_back(std::make_unique<Counted>(&live));
        EXPECT_EQ(live, 7);
        // Takes out five of the seven, leaving the first and the last: exactly the two that fit
        // inside. The pushes after it make the list grow a second time, up to five.
        list.erase(list.begin() + 1, list.begin() + 6);
        EXPECT_EQ(live, 2);
        EXPECT_FALSE(list.grown());
        for (int i = 0; i < 3; ++i)
            list.push_back(std::make_unique<Counted>(&live));
        EXPECT_EQ(live, 5);
    }
    EXPECT_EQ(live, 0);
}
