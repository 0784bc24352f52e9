/*
 * Checks that classes using the per-class allocator get their storage from the general heap, one
 * request per object and of exactly the object's size. Replaced global new and delete record the
 * last size and the number of live blocks, and the tests compare these before and after creating
 * objects. The remaining tests cover copying, the signature type and deletion through a
 * non-copyable base.
 */
#include "common/localstaticallocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

// This program replaces the global allocation functions to see what the
// per-class allocator asks of the general heap.
namespace {
// Overwritten by each request, so a test must read it before anything else allocates.
std::size_t g_lastRequest = 0;
int g_liveAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    g_lastRequest = size;
    // malloc(0) may return null, which would be taken for exhausted memory, so a request of zero
    // bytes asks for one.
    void* storage = std::malloc(size ? size : 1);
    if (!storage) throw std::bad_alloc();
    ++g_liveAllocations;
    return storage;
}

void operator delete(void* storage) noexcept {
    // Deleting null is legal and must not lower the count, as no allocation raised it.
    if (!storage) return;
    --g_liveAllocations;
    std::free(storage);
}

// Compilers may call the sized form instead; forwarding it keeps the count balanced either way.
void operator delete(void* storage, std::size_t) noexcept { operator delete(storage); }

namespace {

struct Publisher {
    virtual ~Publisher() {}
    int published = 0;
};

// Shaped like a device kind: a polymorphic first base, the allocator last.
struct Controller : Publisher, Common::LocalStaticAllocator<Controller, 3, 8> {
    explicit Controller(int* destroyed) : destroyed(destroyed) {}
    ~Controller() override { ++*destroyed; }
    int* destroyed;
    double payload[5] = {};
};

struct Root : Common::LocalStaticAllocator<Root, 1, Common::LOCAL_MEM_FULL_ALLOC_FROM_HEAP> {
    int value = 0;
};

// The override on the destructor compiles only while the base's destructor is virtual.
struct Lock : private Common::NonCopyable {
    explicit Lock(int* destroyed) : destroyed(destroyed) {}
    ~Lock() override { ++*destroyed; }
    int* destroyed;
};

static_assert(!std::is_copy_constructible<Lock>::value, "locks cannot be copied");
static_assert(!std::is_copy_assignable<Lock>::value, "locks cannot be assigned");
static_assert(std::has_virtual_destructor<Common::NonCopyable>::value, "deleting through the base is whole");

TEST(LocalStaticAllocator, HeapSeesExactlyTheObjectSize) {
    int destroyed = 0;
    int liveBefore = g_liveAllocations;
    Controller* controller = new Controller(&destroyed);
    EXPECT_EQ(sizeof(Controller), g_lastRequest);
    EXPECT_EQ(liveBefore + 1, g_liveAllocations);

    // The virtual destructor of the first base makes this delete run the Controller destructor and
    // release the whole block.
    Publisher* asBase = controller;
    delete asBase;
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(liveBefore, g_liveAllocations);
}

TEST(LocalStaticAllocator, CapacityFigureLimitsNothing) {
    int destroyed = 0;
    std::vector<Controller*> controllers;
    // Reserved before the baseline is taken, so growth of the vector doesn't add to the count.
    controllers.reserve(5);
    int liveBefore = g_liveAllocations;
    for (int i = 0; i < 5; ++i) controllers.push_back(new Controller(&destroyed));
    Root* first = new Root;
    Root* second = new Root;
    ASSERT_NE(first, second);
    second->value = 2;
    EXPECT_EQ(0, first->value);
    // Five controllers exceed their figure of 3 and two roots exceed theirs of 1, yet all 5 + 2 =
    // 7 objects are live blocks of the heap.
    EXPECT_EQ(liveBefore + 7, g_liveAllocations);

    for (Controller* controller : controllers) delete controller;
    delete first;
    delete second;
    EXPECT_EQ(5, destroyed);
    EXPECT_EQ(liveBefore, g_liveAllocations);
}

TEST(LocalStaticAllocator, CopiesCarryNoState) {
    Root original;
    original.value = 4;
    Root copy(original);
    EXPECT_EQ(4, copy.value);
}

TEST(Signature, IsAlwaysInvariant) {
    Common::Signature fresh;
    Common::Signature copy(fresh);
    const Common::Signature& constant = copy;
    EXPECT_TRUE(fresh.isInvariant());
    EXPECT_TRUE(constant.isInvariant());
}

TEST(NonCopyable, DeletingThroughTheBaseDestroysTheWholeObject) {
    int destroyed = 0;
    // The base is private, so only a C-style cast reaches it.
    Common::NonCopyable* base = (Common::NonCopyable*)new Lock(&destroyed);
    delete base;
    EXPECT_EQ(1, destroyed);
}

}  // namespace
