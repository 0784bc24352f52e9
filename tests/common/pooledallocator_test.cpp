#include "common/pooledallocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build gives every block to the heap, which holds a freed one back for a while.
constexpr bool kReusesBlocks = false;
#else
constexpr bool kReusesBlocks = true;
#endif

bool aligned(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t) == 0; }

// Blocks of every size the lists ask for, small and large: each is aligned, holds its size
// without touching another, and a freed small block serves the next of its size.
TEST(PooledAllocator, BlocksAreAlignedApartAndAFreedOneServesTheNextOfItsSize) {
    const Common::PooledAllocator pool;
    for (unsigned int size : {1u, 16u, 17u, 40u, 112u, 128u, 129u, 4096u}) {
        SCOPED_TRACE(size);
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 300; ++i) {
            auto* block = static_cast<unsigned char*>(pool.allocate(size));
            ASSERT_TRUE(aligned(block));
            std::memset(block, i & 0xFF, size);
            blocks.push_back(block);
        }
        for (int i = 0; i < 300; ++i)
            for (unsigned int byte = 0; byte < size; ++byte) ASSERT_EQ(blocks[i][byte], i & 0xFF) << i;
        EXPECT_EQ(std::set<unsigned char*>(blocks.begin(), blocks.end()).size(), blocks.size());
        unsigned char* last = blocks.back();
        pool.deallocate(last);
        blocks.pop_back();
        void* again = pool.allocate(size);
        if (kReusesBlocks && size <= 128) {
            EXPECT_EQ(again, last);
        }
        blocks.push_back(static_cast<unsigned char*>(again));
        for (unsigned char* block : blocks) pool.deallocate(block);
    }
    pool.deallocate(nullptr);
}

// Blocks of several sizes taken in turn, far more than one slab or one mapped region holds: each
// keeps its bytes apart from every other, and each freed block is taken again at its own size.
TEST(PooledAllocator, ManySlabsAndRegionsOfMixedSizesKeepEachBlockApart) {
    const Common::PooledAllocator pool;
    const unsigned int sizes[] = {8u, 24u, 72u, 128u, 200u};
    std::vector<std::pair<unsigned char*, unsigned int>> blocks;
    for (int i = 0; i < 60000; ++i) {
        const unsigned int size = sizes[i % 5];
        auto* block = static_cast<unsigned char*>(pool.allocate(size));
        ASSERT_TRUE(aligned(block));
        std::memset(block, i & 0xFF, size);
        blocks.push_back({block, size});
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (unsigned int byte = 0; byte < blocks[i].second; ++byte) ASSERT_EQ(blocks[i].first[byte], i & 0xFF) << i;
    std::set<unsigned char*> distinct;
    for (const auto& block : blocks) distinct.insert(block.first);
    EXPECT_EQ(distinct.size(), blocks.size());
    // Freed in the order taken, a size's blocks come back last freed first.
    for (const auto& block : blocks) pool.deallocate(block.first);
    for (std::size_t i = blocks.size(); i-- > blocks.size() - 5;) {
        void* again = pool.allocate(blocks[i].second);
        if (kReusesBlocks && blocks[i].second <= 128) {
            EXPECT_EQ(again, blocks[i].first) << blocks[i].second;
        }
        pool.deallocate(again);
    }
}

// A block freed by another thread than the one that took it stays good for the next taker.
TEST(PooledAllocator, ABlockFreedByAnotherThreadServesThatThread) {
    const Common::PooledAllocator pool;
    void* block = pool.allocate(48);
    void* reused = nullptr;
    std::thread other([&] {
        pool.deallocate(block);
        reused = pool.allocate(48);
        std::memset(reused, 0x5A, 48);
        pool.deallocate(reused);
    });
    other.join();
    if (kReusesBlocks) {
        EXPECT_EQ(reused, block);
    }
}

}  // namespace
