// A list that keeps its first N entries inside itself (an object's children, its
// components): most objects have a few, so making, walking and freeing them asks for no
// memory of its own. Past N the entries move to pooled storage (Pool.h), which doubles as it
// grows; when the list shrinks back to N or fewer they move back inside. Entries keep their
// order through every operation, as a std::vector's would.
//
// Like a std::vector's, pointers to entries (and iterators) stay valid only while the list
// is not grown or shrunk; walks that may add or remove entries go by index.
#pragma once

#include "Pool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace paw {

template <class T, uint32_t N> class InlineList {
    static_assert(N > 0);
    static_assert(std::is_nothrow_move_constructible_v<T>);

  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;
    static constexpr uint32_t kInline = N;

    InlineList() noexcept {}
    ~InlineList() { clear(); }
    InlineList(const InlineList&) = delete;
    InlineList& operator=(const InlineList&) = delete;

    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether the entries live in pooled storage rather than inside the list.
    bool grown() const { return capacity_ > N; }
    uint32_t capacity() const { return capacity_; }

    T* data() { return grown() ? heap_ : inlineData(); }
    const T* data() const { return grown() ? heap_ : inlineData(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](uint32_t i) {
        assert(i < size_);
        return data()[i];
    }
    const T& operator[](uint32_t i) const {
        assert(i < size_);
        return data()[i];
    }
    T& back() {
        assert(size_ > 0);
        return data()[size_ - 1];
    }

    void push_back(T value) {
        if (size_ == capacity_) moveTo(capacity_ * 2);
        ::new (static_cast<void*>(data() + size_)) T(std::move(value));
        ++size_;
    }

    // Removes [first, last), the entries after it moving up in order; returns where the
    // first entry after the removed ones now is.
    T* erase(const T* first, const T* last) {
        T* const at = data();
        const uint32_t from = static_cast<uint32_t>(first - at);
        const uint32_t to = static_cast<uint32_t>(last - at);
        assert(from <= to && to <= size_);
        if (from == to) return at + from;
        std::move(at + to, at + size_, at + from);
        const uint32_t kept = size_ - (to - from);
        destroy(at + kept, at + size_);
        size_ = kept;
        if (grown() && size_ <= N) moveTo(N);
        return data() + from;
    }

    // Destroys the entries first to last (as std::vector does) and gives back any pooled
    // storage.
    void clear() {
        T* const at = data();
        destroy(at, at + size_);
        size_ = 0;
        if (grown()) {
            pool::give(heap_, bytes(capacity_));
            capacity_ = N;
        }
    }

  private:
    static std::size_t bytes(uint32_t capacity) { return std::size_t{capacity} * sizeof(T); }
    T* inlineData() { return reinterpret_cast<T*>(inline_); }
    const T* inlineData() const { return reinterpret_cast<const T*>(inline_); }
    static void destroy(T* first, T* last) {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first)
                first->~T();
    }

    // Moves the entries to room for `capacity` of them: inside the list at N, pooled storage
    // past it. The pooled pointer shares the inside bytes, so it is read before they are
    // written and written after they are left.
    void moveTo(uint32_t capacity) {
        assert(capacity >= size_);
        T* const from = data();
        const bool wasGrown = grown();
        const uint32_t oldCapacity = capacity_;
        T* const to = capacity > N ? static_cast<T*>(pool::take(bytes(capacity))) : inlineData();
        for (uint32_t i = 0; i < size_; ++i) {
            ::new (static_cast<void*>(to + i)) T(std::move(from[i]));
            from[i].~T();
        }
        if (wasGrown) pool::give(from, bytes(oldCapacity));
        capacity_ = capacity;
        if (capacity > N) heap_ = to;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = N; // N: the entries are inside; more: in pooled storage at heap_
    union {
        T* heap_;
        alignas(T) unsigned char inline_[N * sizeof(T)];
    };
};

} // namespace paw
