#include "common/smallblockheap.h"

#include <cstdlib>
#include <new>

namespace Common {
namespace SmallBlockHeap {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build gives every block to the heap, where its checks see each one.
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Each block carries its size class in front of it, as a free names no size.
constexpr std::size_t kHeader = alignof(std::max_align_t);
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestPooled = 8;  // in grains: blocks of up to 128 bytes
constexpr std::size_t kHeapClass = kLargestPooled + 1;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

// Zero until first used, and nothing to destroy: usable from a thread's first allocation to its
// last, static destructors included.
struct Pools {
    FreeBlock* free[kLargestPooled + 1];
    char* slab;
    std::size_t left;
};

thread_local Pools t_pools;

std::size_t& classOf(void* block) { return *static_cast<std::size_t*>(block); }

void* heapBlock(std::size_t bytes) {
    for (;;) {
        if (void* block = std::malloc(bytes)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

// A new block of the class, from the thread's slab; apart from take() so that its common path,
// a freed block taken again, stays short.
__attribute__((noinline)) void* carve(std::size_t sizeClass) {
    Pools& pools = t_pools;
    const std::size_t bytes = kHeader + sizeClass * kGrain;
    if (pools.left < bytes) {
        // The rest of a slab too short for this block stays unused; slabs are never given back.
        pools.slab = static_cast<char*>(heapBlock(kSlabBytes));
        pools.left = kSlabBytes;
    }
    void* block = pools.slab;
    pools.slab += bytes;
    pools.left -= bytes;
    classOf(block) = sizeClass;
    return static_cast<char*>(block) + kHeader;
}

__attribute__((noinline)) void* takeFromHeap(std::size_t size) {
    if (size > static_cast<std::size_t>(-1) - kHeader) throw std::bad_alloc();
    void* block = heapBlock(kHeader + size);
    classOf(block) = kHeapClass;
    return static_cast<char*>(block) + kHeader;
}

}  // namespace

void* take(std::size_t size) {
    if (!kPooled || size > kLargestPooled * kGrain) return takeFromHeap(size);
    const std::size_t sizeClass = size == 0 ? 1 : (size + kGrain - 1) / kGrain;
    Pools& pools = t_pools;
    FreeBlock* block = pools.free[sizeClass];
    if (block == nullptr) return carve(sizeClass);
    pools.free[sizeClass] = block->next;
    classOf(block) = sizeClass;
    return reinterpret_cast<char*>(block) + kHeader;
}

void give(void* storage) noexcept {
    if (storage == nullptr) return;
    void* block = static_cast<char*>(storage) - kHeader;
    const std::size_t sizeClass = classOf(block);
    if (sizeClass == kHeapClass) {
        std::free(block);
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    Pools& pools = t_pools;
    freed->next = pools.free[sizeClass];
    pools.free[sizeClass] = freed;
}

}  // namespace SmallBlockHeap
}  // namespace Common
