// Pooled storage for the small things made and freed by the tens of thousands (components).
// Places of one size are cut from chunks of 64 KiB, so the components of one type (and of
// any other type of the same size) lie together, and a freed place goes back on its chunk's
// own list instead of to the allocator: making or freeing one asks the allocator for
// nothing. A chunk whose last place is freed is kept for the next places (up to 64 MiB of
// them in all; past that it goes back to the allocator). Sizes above kLargest come from the
// allocator.
// Safe to use from any thread. Under AddressSanitizer a free place is unreadable, so a
// stale pointer into it is still caught.
#pragma once

#include <cstddef>

namespace paw::pool {

inline constexpr std::size_t kLargest = 2048;

// A place of at least size bytes, aligned for any type of ordinary alignment.
void* take(std::size_t size);
// Gives back a place taken with the same size.
void give(void* place, std::size_t size) noexcept;

// Chunks held now, over every size (checking tools and tests).
std::size_t chunkCount();

} // namespace paw::pool
