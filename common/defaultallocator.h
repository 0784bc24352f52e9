// The node allocator of every list and map: plain forwarding to the heap.
#pragma once

namespace Common {

// Node allocator of every list and map: plain forwarding to the general heap.
// It holds no state, so any two objects are interchangeable.
class DefaultAllocator {
public:
    // Fails as the global operator new fails (std::bad_alloc).
    void* allocate(unsigned int size) const;
    void deallocate(void* storage) const;
};

}  // namespace Common
