/*
 * Checks that DefaultAllocator, and the list and map that use it, ask the heap for exactly the
 * blocks they need and give them back. The replaced operators all end in heapAllocate or
 * heapRelease, which append to the shared g_heap. The fixture empties that log before each test; a
 * test then arms it around the calls it studies, disarms it and compares sizes and addresses. The
 * order matters, because the vectors built for a comparison allocate through the same operators.
 */
#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/defaultallocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// This program replaces the global operator new and delete so that the tests
// can see what the allocator asks of the heap. Only calls made while a
// recording is armed are logged.
namespace {

struct HeapLog {
    bool armed = false;
    // Works once: the next armed allocation throws and clears it, so the one after that succeeds.
    bool failNext = false;
    std::vector<std::size_t> newSizes;
    std::vector<void*> newResults;
    std::vector<void*> deleted;
};

HeapLog g_heap;

void* heapAllocate(std::size_t size) {
    if (g_heap.armed && g_heap.failNext) {
        g_heap.failNext = false;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like an exhausted heap, so an empty request
    // takes one byte. The log still gets the size asked for.
    void* storage = std::malloc(size ? size : 1);
    if (!storage) throw std::bad_alloc();
    if (g_heap.armed) {
        g_heap.armed = false;  // the log's own growth is not recorded
        g_heap.newSizes.push_back(size);
        g_heap.newResults.push_back(storage);
        g_heap.armed = true;
    }
    return storage;
}

void heapRelease(void* storage) {
    if (!storage) return;
    if (g_heap.armed) {
        // Growing the vector frees its old buffer through this same function; disarmed, that
        // nested call cannot log itself.
        g_heap.armed = false;
        g_heap.deleted.push_back(storage);
        g_heap.armed = true;
    }
    std::free(storage);
}

}  // namespace

void* operator new(std::size_t size) { return heapAllocate(size); }
void* operator new[](std::size_t size) { return heapAllocate(size); }
void operator delete(void* storage) noexcept { heapRelease(storage); }
void operator delete[](void* storage) noexcept { heapRelease(storage); }
void operator delete(void* storage, std::size_t) noexcept { heapRelease(storage); }
void operator delete[](void* storage, std::size_t) noexcept { heapRelease(storage); }

namespace {

class DefaultAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_heap = HeapLog();
        // Room is made while disarmed, so the short tests do not reallocate the vectors during a
        // recording.
        g_heap.newSizes.reserve(64);
        g_heap.newResults.reserve(64);
        g_heap.deleted.reserve(64);
    }
    void TearDown() override { g_heap.armed = false; }
};

TEST_F(DefaultAllocatorTest, AllocateTakesExactlyTheSizeFromOperatorNew) {
    const Common::DefaultAllocator allocator;
    g_heap.armed = true;
    void* storage = allocator.allocate(40);
    g_heap.armed = false;
    ASSERT_EQ(g_heap.newSizes, (std::vector<std::size_t>{40}));
    EXPECT_EQ(g_heap.newResults[0], storage);

    g_heap.armed = true;
    allocator.deallocate(storage);
    g_heap.armed = false;
    EXPECT_EQ(g_heap.deleted, (std::vector<void*>{storage}));
}

TEST_F(DefaultAllocatorTest, AllocationFailurePassesToTheCaller) {
    const Common::DefaultAllocator allocator;
    g_heap.armed = true;
    g_heap.failNext = true;
    EXPECT_THROW(allocator.allocate(16), std::bad_alloc);
    g_heap.armed = false;
}

TEST_F(DefaultAllocatorTest, ListTakesOneNodeSizedBlockPerNodeAndReturnsEachOnce) {
    const std::size_t nodeSize = sizeof(Common::ListNode<int>);
    g_heap.armed = true;
    {
        Common::list<int> list;
        list.push_back(1);
        list.push_back(2);
        list.pop_front();
        list.push_front(3);
    }
    g_heap.armed = false;
    EXPECT_EQ(g_heap.newSizes, std::vector<std::size_t>(4, nodeSize));
    ASSERT_EQ(g_heap.deleted.size(), 4u);
    // Compared as sorted collections, because the block freed by pop_front may be handed out again
    // for the 3; its address then occurs twice in both logs.
    std::vector<void*> allocated = g_heap.newResults;
    std::vector<void*> released = g_heap.deleted;
    std::sort(allocated.begin(), allocated.end());
    std::sort(released.begin(), released.end());
    EXPECT_EQ(allocated, released);
    EXPECT_EQ(g_heap.deleted.back(), g_heap.newResults.front());  // the sentinel goes last
}

TEST_F(DefaultAllocatorTest, MapNodesComeFromTheSameAllocator) {
    typedef Common::map<int, int> IntMap;
    const std::size_t nodeSize = sizeof(Common::ListNode<IntMap::value_type>);
    g_heap.armed = true;
    {
        IntMap m;
        m[2] = 20;
        m[1] = 10;
    }
    g_heap.armed = false;
    // Three blocks: the sentinel and one list node for each of the two keys.
    EXPECT_EQ(g_heap.newSizes, std::vector<std::size_t>(3, nodeSize));
    EXPECT_EQ(g_heap.deleted.size(), 3u);
}

TEST_F(DefaultAllocatorTest, FailedSentinelLeavesAListThatCanTryAgain) {
    Common::list<std::string> list;
    g_heap.armed = true;
    g_heap.failNext = true;
    EXPECT_THROW(list.push_back("a"), std::bad_alloc);
    g_heap.armed = false;
    // The throw used up failNext, so this push can allocate both the sentinel and its node.
    list.push_back("b");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(*list.begin(), "b");
}

}  // namespace
