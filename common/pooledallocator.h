// A node allocator for the lists whose nodes come and go by the hundred thousand in a re-read.
#pragma once

namespace Common {

// The nodes of a device's attributes are made and left by the hundred thousand in a re-read: they
// come from the small-block pools (SmallBlockHeap) whatever the program's global operator new is.
// It holds no state, so any two objects are interchangeable, as DefaultAllocator's are.
class PooledAllocator {
public:
    // Fails as the global operator new fails (std::bad_alloc).
    void* allocate(unsigned int size) const;
    void deallocate(void* storage) const;
};

}  // namespace Common
