// A node allocator for the lists whose nodes come and go by the hundred thousand in a re-read.
#pragma once

namespace Common {

// The nodes of a device's attributes are made and left by the hundred thousand in a re-read, in a
// few sizes: a thread keeps the small blocks it freed, by size, for its next ones, and takes new
// ones from slabs of its own, instead of a trip through the heap for each. A block may be freed by
// another thread than the one that took it (it joins that thread's blocks). Larger blocks, and
// every block in the sanitizer build, come from the heap. The memory of freed small blocks is kept
// for blocks of their size. It holds no state, so any two objects are interchangeable, as
// DefaultAllocator's are.
class PooledAllocator {
public:
    // Fails as the global operator new fails (std::bad_alloc).
    void* allocate(unsigned int size) const;
    void deallocate(void* storage) const;
};

}  // namespace Common
