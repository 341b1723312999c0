/*
 * Collects the indices missing from the history, picks one at random and records it as the newest.
 */
#include "world/NoRepeatDraw.h"

#include "core/World.h"

#include <algorithm>
#include <vector>

namespace paw {

bool DrawHistory::contains(int index) const {
    return std::find(last.begin(), last.end(), index) != last.end();
}

void DrawHistory::push(int index) {
    // Runs from the oldest place down; going upward would copy the newest index into every place.
    for (size_t i = last.size() - 1; i > 0; --i)
        last[i] = last[i - 1];
    last[0] = index;
}

// Draws among the candidates the history leaves, so the draw always ends.
int drawWithoutRecentRepeat(Random& random, int count, DrawHistory& history) {
    if (count <= 0) return -1;
    // A count of 10 gives candidates 0 to 8.
    const int candidates = std::max(1, count - 1);
    std::vector<int> fresh;
    for (int i = 0; i < candidates; ++i)
        if (!history.contains(i)) fresh.push_back(i);
    int index = fresh.empty() ? random.range(0, candidates)
                              : fresh[size_t(random.range(0, int(fresh.size())))];
    history.push(index);
    return index;
}

} // namespace paw
