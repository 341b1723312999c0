#include "Pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PAW_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PAW_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PAW_POOL_POISON(p, n) ((void)(p), (void)(n))
#define PAW_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace paw::pool {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024; // a chunk's size and alignment
constexpr std::size_t kGrain = 16;
constexpr std::size_t kSizes = kLargest / kGrain;

struct FreePlace {
    FreePlace* next;
};

// A chunk's header sits at its start; a place finds its chunk by rounding its address down.
struct Chunk {
    Chunk *prev = nullptr, *next = nullptr; // in its size's list of chunks with a free place
    FreePlace* free = nullptr;              // places freed since the chunk was last emptied
    uint32_t used = 0;                      // places handed out now
    uint32_t cut = 0;                       // places handed out at least once since emptied
    uint32_t capacity = 0;
    uint32_t placeSize = 0;
    unsigned char* place(uint32_t i) {
        return reinterpret_cast<unsigned char*>(this) + kHeader + std::size_t{i} * placeSize;
    }
    static constexpr std::size_t kHeader = 64;
};
static_assert(sizeof(Chunk) <= Chunk::kHeader);

struct Size {
    std::mutex mutex;
    Chunk* open = nullptr;  // chunks with a free place, the most recently freed into first
    Chunk* spare = nullptr; // emptied chunks kept (linked by next) for the next places
};

std::atomic<std::size_t> chunks{0};
// Emptied chunks are kept up to this many in all, so the end of a large world hands the
// allocator back nothing (each freed 64 KiB block would make it sweep its small free
// blocks) and the next world's parts take the same memory.
constexpr std::size_t kKeptChunks = 1024;
std::atomic<std::size_t> kept{0};

// Never destroyed: a component freed while statics go must still find its size.
Size* sizes() {
    static Size* all = new Size[kSizes];
    return all;
}

void unlink(Size& s, Chunk* c) {
    if (c->prev)
        c->prev->next = c->next;
    else
        s.open = c->next;
    if (c->next) c->next->prev = c->prev;
    c->prev = c->next = nullptr;
}

void pushOpen(Size& s, Chunk* c) {
    c->prev = nullptr;
    c->next = s.open;
    if (s.open) s.open->prev = c;
    s.open = c;
}

// A chunk made empty: its places are cut again from the first.
Chunk* emptyChunk(uint32_t placeSize, void* memory) {
    auto* c = new (memory) Chunk;
    c->placeSize = placeSize;
    c->capacity = static_cast<uint32_t>((kChunkBytes - Chunk::kHeader) / placeSize);
    PAW_POOL_POISON(c->place(0), kChunkBytes - Chunk::kHeader);
    return c;
}

Chunk* newChunk(Size& s, uint32_t placeSize) {
    if (Chunk* c = s.spare) {
        s.spare = c->next;
        c->next = nullptr;
        --kept;
        return c;
    }
    void* memory = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (!memory) throw std::bad_alloc();
    ++chunks;
    return emptyChunk(placeSize, memory);
}

} // namespace

void* take(std::size_t size) {
    if (size > kLargest) return ::operator new(size);
    const std::size_t index = size == 0 ? 0 : (size - 1) / kGrain;
    const auto placeSize = static_cast<uint32_t>((index + 1) * kGrain);
    Size& s = sizes()[index];
    std::lock_guard lock(s.mutex);
    if (!s.open) pushOpen(s, newChunk(s, placeSize));
    Chunk* c = s.open;
    void* p;
    if (FreePlace* f = c->free) {
        PAW_POOL_UNPOISON(f, sizeof(FreePlace));
        c->free = f->next;
        p = f;
    } else {
        p = c->place(c->cut++);
    }
    if (++c->used == c->capacity) unlink(s, c);
    PAW_POOL_UNPOISON(p, placeSize);
    return p;
}

void give(void* place, std::size_t size) noexcept {
    if (!place) return;
    if (size > kLargest) {
        ::operator delete(place);
        return;
    }
    auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(place) & ~(kChunkBytes - 1));
    Size& s = sizes()[size == 0 ? 0 : (size - 1) / kGrain];
    std::lock_guard lock(s.mutex);
    const bool wasFull = c->used == c->capacity;
    --c->used;
    if (c->used == 0) {
        // Its last place: the chunk is kept for the next places or goes back to the allocator.
        if (!wasFull) unlink(s, c);
        if (kept < kKeptChunks) {
            Chunk* e = emptyChunk(c->placeSize, c);
            e->next = s.spare;
            s.spare = e;
            ++kept;
        } else {
            std::free(c);
            --chunks;
        }
        return;
    }
    auto* f = static_cast<FreePlace*>(place);
    f->next = c->free;
    c->free = f;
    PAW_POOL_POISON(place, c->placeSize);
    if (wasFull) pushOpen(s, c);
}

std::size_t chunkCount() {
    return chunks.load();
}

} // namespace paw::pool
