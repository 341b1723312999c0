// The draw without recent repeats that picks what the game hands out (a present, the
// items of a bag): a random index from 0 to count - 2 (the last entry of a list is never
// drawn) that is none of the last five drawn by the same kind of thing. The history holds
// the last five indices, newest first; 1000 marks an empty place.
//
// When every candidate is in the history (a list of six entries or fewer) a repeat is
// allowed rather than drawing for ever; a one-entry list gives its only entry, and an
// empty list gives -1.
#pragma once

#include <array>

namespace paw {

class Random;

struct DrawHistory {
    static constexpr int kEmpty = 1000;
    std::array<int, 5> last{kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
    bool contains(int index) const;
    // Key 1 takes the new index, the others move one place older.
    void push(int index);
};

// Draws an index for a list of count entries and records it in the history.
int drawWithoutRecentRepeat(Random& random, int count, DrawHistory& history);

} // namespace paw
