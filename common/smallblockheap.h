// Common::SmallBlockHeap: per-thread pools of the small heap blocks a re-read makes by the million.
#pragma once

#include <cstddef>

namespace Common {

// A re-read makes and leaves heap blocks by the million, nearly all of a few small sizes (strings,
// held values, list and map nodes, shared counts): a thread keeps the small blocks it freed, by
// size, for its next ones, and takes new ones from slabs of its own, instead of a trip through the
// general heap for each. A block may be freed by another thread than the one that took it (it
// joins that thread's blocks). Larger blocks, and every block in the sanitizer build, come from
// the general heap. The memory of freed small blocks is kept for blocks of their size.
namespace SmallBlockHeap {

// A block of at least `size` bytes, aligned for any type; fails as the global operator new fails
// (the new handler is called while one is set, then std::bad_alloc).
void* take(std::size_t size);
// Gives back a block `take` made; null is ignored.
void give(void* block) noexcept;

}  // namespace SmallBlockHeap

}  // namespace Common
