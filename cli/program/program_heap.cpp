// The program's global operator new and delete: every block of the program, and of the library it
// loads, comes from the small-block pools (common/smallblockheap.h). The array and nothrow forms
// reach these as the standard library defines them; the aligned ones keep the standard library's
// own. The sanitizer build keeps the standard ones, whose checks pair
// every new with its delete.
#include <cstddef>
#include <new>

#include "common/smallblockheap.h"

#if !defined(__SANITIZE_ADDRESS__)

void* operator new(std::size_t size) { return Common::SmallBlockHeap::take(size); }

void operator delete(void* block) noexcept { Common::SmallBlockHeap::give(block); }

void operator delete(void* block, std::size_t) noexcept { Common::SmallBlockHeap::give(block); }

#endif
