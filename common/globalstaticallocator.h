// The process-wide pool that classes deriving from GlobalStaticAllocator live in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Common {

// Bytes the library has taken from the general heap for its pool.
extern std::int32_t s_gTotalHeapMemory;

// Writes that figure through the logger: "Total Heap Usage: <bytes>".
void LogTotalHeapMemory();

// Base class whose objects live in one process-wide pool of ten segments,
// each with its own address-ordered free list. The pool is laid out at the
// first allocate or deallocate and lives until the process ends. Not
// thread-safe: callers allocate and release from one thread at a time.
class GlobalStaticAllocator {
public:
    static const unsigned int SEGMENT_COUNT = 10;
    static const unsigned int SEGMENT_SIZE = 0xFFFF;
    static const unsigned int POOL_SIZE = SEGMENT_COUNT * SEGMENT_SIZE;

    // Head of every free block. Blocks follow 2-byte headers, so a node may
    // sit at any address.
    struct __attribute__((packed)) FreeListNode {
        std::uint16_t size;        // whole free block, node included
        std::uint16_t nextOffset;  // bytes to the next free node, 0 for the last
    };

    struct SegmentInfo {
        FreeListNode* head;
        std::uint16_t count;
    };

    GlobalStaticAllocator() {}

    // Class-level storage for derived objects: aligned for any object and
    // never null. When the pool has no room the block comes from the heap;
    // the matching delete sends every address back where it came from.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void operator delete(void* storage);
    static void operator delete[](void* storage);

    // Byte-exact pool blocks: a zero-filled payload of at least `size`
    // bytes behind a 2-byte length header, or null when no segment has room.
    void* allocate(unsigned int size);
    // Returns a payload to its segment; addresses outside the pool are ignored.
    void deallocate(void* payload);

    bool isInvariant() const { return true; }

    static void Initialize();
    // Writes the pool layout as XML into `buffer`, never more than `bufferSize`
    // bytes with the closing NUL; a text that does not fit is cut after the
    // last whole tag that does.
    static void ToXML(char* buffer, unsigned int bufferSize);

    static unsigned char* getSegmentAddr(int index);
    static bool getSegmentFrom(void* address, int& index);
    static FreeListNode* getNextFreeListNode(FreeListNode* node);
    static bool findBestSegmentForAlloc(unsigned int blockLength, int& index, FreeListNode*& node,
                                        FreeListNode*& previous);
    static void Coalesce(FreeListNode* node);

private:
    static unsigned char* sm_pMemoryPool;
    static SegmentInfo sm_segmentInfo[SEGMENT_COUNT];
};

static_assert(sizeof(GlobalStaticAllocator::FreeListNode) == 4, "free node layout");
static_assert(alignof(GlobalStaticAllocator::FreeListNode) == 1, "free nodes sit at any address");

}  // namespace Common
