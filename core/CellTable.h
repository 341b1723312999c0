// The cells of one level of the physics grid: a hash table from a cell's key to the
// colliders (their slots) in it. Open addressing with linear probing in a power-of-two
// table at most half full; an emptied cell is taken out at once by shifting the entries
// after it back (no tombstones), so a table holds only the cells that hold something and
// a lookup is a hash and a short scan of adjacent entries, where a node-based map chases
// a pointer per lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace paw {

class CellTable {
  public:
    // The colliders in the cell, or null when it holds none.
    std::vector<uint32_t>* find(uint64_t key) {
        if (entries_.empty()) return nullptr;
        for (size_t i = home(key);; i = next(i)) {
            Entry& e = entries_[i];
            if (!e.used) return nullptr;
            if (e.key == key) return &e.slots;
        }
    }
    // The colliders in the cell, made empty when it holds none yet.
    std::vector<uint32_t>& at(uint64_t key) {
        if ((count_ + 1) * 2 > entries_.size()) grow();
        size_t i = home(key);
        for (; entries_[i].used; i = next(i))
            if (entries_[i].key == key) return entries_[i].slots;
        entries_[i].used = true;
        entries_[i].key = key;
        ++count_;
        return entries_[i].slots;
    }
    // Takes out a cell that holds nothing any more.
    void erase(uint64_t key);
    size_t size() const { return count_; }
    // Calls f(key, slots) for every cell that holds something, in no particular order.
    template <class F> void forEach(F&& f) {
        for (Entry& e : entries_)
            if (e.used) f(e.key, e.slots);
    }

  private:
    struct Entry {
        uint64_t key = 0;
        bool used = false;
        std::vector<uint32_t> slots;
    };
    size_t home(uint64_t key) const {
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (entries_.size() - 1);
    }
    size_t next(size_t i) const { return (i + 1) & (entries_.size() - 1); }
    void grow();

    std::vector<Entry> entries_;
    size_t count_ = 0;
};

inline void CellTable::erase(uint64_t key) {
    if (entries_.empty()) return;
    size_t hole = home(key);
    for (; entries_[hole].key != key || !entries_[hole].used; hole = next(hole))
        if (!entries_[hole].used) return;
    entries_[hole] = Entry{};
    --count_;
    // Entries after the hole that would not be found past it move back into it.
    for (size_t i = next(hole); entries_[i].used; i = next(i)) {
        const size_t want = home(entries_[i].key);
        const bool between = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
        if (between) continue;
        entries_[hole] = std::move(entries_[i]);
        entries_[i] = Entry{};
        hole = i;
    }
}

inline void CellTable::grow() {
    std::vector<Entry> old = std::move(entries_);
    entries_.assign(old.empty() ? 16 : old.size() * 2, Entry{});
    count_ = 0;
    for (Entry& e : old)
        if (e.used) at(e.key) = std::move(e.slots);
}

} // namespace paw
