#include "common/pooledallocator.h"

#include <cstddef>
#include <new>

namespace Common {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build gives every node to the heap, where its checks see each one.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Each block carries its size class in front of it, as the interface passes no size to free.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestPooled = 8;  // in grains: nodes of up to 128 bytes
constexpr std::size_t kHeapClass = kLargestPooled + 1;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeNode {
    FreeNode* next;
};

struct Pools {
    FreeNode* free[kLargestPooled + 1] = {};
    char* slab = nullptr;
    std::size_t left = 0;
};

thread_local Pools t_pools;

std::size_t& classOf(void* block) { return *static_cast<std::size_t*>(block); }

void* carve(Pools& pools, std::size_t bytes) {
    if (pools.left < bytes) {
        // The rest of a slab too short for this node stays unused; slabs are never given back.
        pools.slab = static_cast<char*>(::operator new(kSlabBytes));
        pools.left = kSlabBytes;
    }
    void* block = pools.slab;
    pools.slab += bytes;
    pools.left -= bytes;
    return block;
}

}  // namespace

void* PooledAllocator::allocate(unsigned int size) const {
    const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
    if (!kPooled || sizeClass > kLargestPooled) {
        void* block = ::operator new(kHeader + size);
        classOf(block) = kHeapClass;
        return static_cast<char*>(block) + kHeader;
    }
    Pools& pools = t_pools;
    void* block = pools.free[sizeClass];
    if (block != nullptr)
        pools.free[sizeClass] = pools.free[sizeClass]->next;
    else
        block = carve(pools, kHeader + (sizeClass == 0 ? 1 : sizeClass) * kGrain);
    classOf(block) = sizeClass;
    return static_cast<char*>(block) + kHeader;
}

void PooledAllocator::deallocate(void* storage) const {
    if (storage == nullptr) return;
    void* block = static_cast<char*>(storage) - kHeader;
    const std::size_t sizeClass = classOf(block);
    if (sizeClass == kHeapClass) {
        ::operator delete(block);
        return;
    }
    FreeNode* node = static_cast<FreeNode*>(block);
    node->next = t_pools.free[sizeClass];
    t_pools.free[sizeClass] = node;
}

}  // namespace Common
