#include "common/smallblockheap.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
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

// A block carries nothing in front of it: a slab holds blocks of one size class, and its class
// lies at its start, found from a block's address. Small blocks are most of a re-read's memory,
// and a header of their own would make them half as large again.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargestPooled = 8;  // in grains: blocks of up to 128 bytes
constexpr std::size_t kSlabBytes = 64 * 1024;
// Slabs are cut from regions mapped for the pools alone, so that a block's address tells whether
// it is a slab's: every address of a region is, and the general heap never hands one out.
constexpr unsigned kRegionShift = 21;  // regions of 2 MiB, aligned to their size
constexpr std::size_t kRegionBytes = std::size_t(1) << kRegionShift;
constexpr unsigned kAddressBits = 47;  // the addresses a process maps without asking for more
constexpr std::size_t kRegions = std::size_t(1) << (kAddressBits - kRegionShift);

static_assert(kSlabBytes % kGrain == 0 && kRegionBytes % kSlabBytes == 0, "slabs tile a region");
static_assert(kGrain >= alignof(std::max_align_t), "blocks are aligned for any type");

// A bit for each region the pools mapped; zero until then, so it costs no memory where unset.
std::atomic<std::uint64_t> g_regions[kRegions / 64];

struct SlabHead {
    std::size_t sizeClass;
};
constexpr std::size_t kSlabHead = kGrain;
static_assert(sizeof(SlabHead) <= kSlabHead, "the head stays in front of the first block");

struct FreeBlock {
    FreeBlock* next;
};

// Zero until first used, and nothing to destroy: usable from a thread's first allocation to its
// last, static destructors included.
struct Pools {
    FreeBlock* free[kLargestPooled + 1];
    // Each class's slab being cut, and what is left of it.
    char* slab[kLargestPooled + 1];
    std::size_t left[kLargestPooled + 1];
    // The region new slabs come from, and its bytes left.
    char* region;
    std::size_t regionLeft;
};

thread_local Pools t_pools;

bool inRegion(std::uintptr_t address) {
    if (address >> kAddressBits) return false;
    const std::size_t region = address >> kRegionShift;
    return (g_regions[region / 64].load(std::memory_order_relaxed) >> (region % 64)) & 1;
}

// Apart from take() so that its common path stays short.
__attribute__((noinline)) void* heapBlock(std::size_t bytes) {
    for (;;) {
        if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

// A region aligned to its size, marked as the pools'; null when none could be mapped where the
// marks reach. The parts of the mapping around it go back at once; a region is never given back.
char* mapRegion() {
    void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t region = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
    if (region > start) munmap(mapped, region - start);
    munmap(reinterpret_cast<void*>(region + kRegionBytes), start + kRegionBytes - region);
    if ((region + kRegionBytes - 1) >> kAddressBits) {
        munmap(reinterpret_cast<void*>(region), kRegionBytes);
        return nullptr;
    }
    const std::size_t index = region >> kRegionShift;
    g_regions[index / 64].fetch_or(std::uint64_t(1) << (index % 64), std::memory_order_relaxed);
    return reinterpret_cast<char*>(region);
}

// A new block of the class, from the class's slab; apart from take() so that its common path, a
// freed block taken again, stays short. A block the pools cannot place comes from the heap.
__attribute__((noinline)) void* carve(std::size_t sizeClass, std::size_t size) {
    Pools& pools = t_pools;
    const std::size_t bytes = sizeClass * kGrain;
    if (pools.left[sizeClass] < bytes) {
        // The rest of a slab too short for this block stays unused.
        if (pools.regionLeft == 0) {
            pools.region = mapRegion();
            if (pools.region == nullptr) return heapBlock(size);
            pools.regionLeft = kRegionBytes;
        }
        char* slab = pools.region;
        pools.region += kSlabBytes;
        pools.regionLeft -= kSlabBytes;
        reinterpret_cast<SlabHead*>(slab)->sizeClass = sizeClass;
        pools.slab[sizeClass] = slab + kSlabHead;
        pools.left[sizeClass] = kSlabBytes - kSlabHead;
    }
    char* block = pools.slab[sizeClass];
    pools.slab[sizeClass] += bytes;
    pools.left[sizeClass] -= bytes;
    return block;
}

}  // namespace

void* take(std::size_t size) {
    if (!kPooled || size > kLargestPooled * kGrain) return heapBlock(size);
    const std::size_t sizeClass = size == 0 ? 1 : (size + kGrain - 1) / kGrain;
    Pools& pools = t_pools;
    FreeBlock* block = pools.free[sizeClass];
    if (block == nullptr) return carve(sizeClass, size);
    pools.free[sizeClass] = block->next;
    return block;
}

void give(void* block) noexcept {
    if (block == nullptr) return;
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(block);
    if (!inRegion(address)) {
        std::free(block);
        return;
    }
    const std::size_t sizeClass = reinterpret_cast<const SlabHead*>(address & ~(kSlabBytes - 1))->sizeClass;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    Pools& pools = t_pools;
    freed->next = pools.free[sizeClass];
    pools.free[sizeClass] = freed;
}

}  // namespace SmallBlockHeap
}  // namespace Common
