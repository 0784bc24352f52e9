/*
 * Carves objects and raw blocks out of one pool that is cut into ten segments, each with a free
 * list kept in address order inside the free memory itself. allocate picks a segment through
 * findBestSegmentForAlloc, splits or unlinks a node and puts a length header before the payload;
 * deallocate reads that header, links the block back in and lets Coalesce join it with free
 * neighbours. The class-level operators add alignment on top and turn to the heap when the pool
 * has no room. The pool and the segment table are shared by all callers without locking.
 */
#include "common/globalstaticallocator.h"

#include "common/clog.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Common {

std::int32_t s_gTotalHeapMemory = 0;

void LogTotalHeapMemory() { Logger().Log("Total Heap Usage: %d\n", static_cast<int>(s_gTotalHeapMemory)); }

unsigned char* GlobalStaticAllocator::sm_pMemoryPool = nullptr;
// count is the number of nodes in a segment's free list, not of blocks in use; the search prefers
// low counts, so every change to a list must keep it exact.
GlobalStaticAllocator::SegmentInfo GlobalStaticAllocator::sm_segmentInfo[GlobalStaticAllocator::SEGMENT_COUNT];

namespace {

typedef GlobalStaticAllocator::FreeListNode FreeListNode;

const unsigned int kHeaderSize = 2;
// A block must be able to hold a free node once released, so even a request for 0 bytes takes 4.
const unsigned int kMinBlock = 4;
// Largest request a segment can serve: a whole segment minus its header.
const unsigned int kMaxRequest = GlobalStaticAllocator::SEGMENT_SIZE - kHeaderSize;
// Objects handed out by the class-level operators start on this boundary;
// the byte just before such an address holds its distance to the payload.
const std::size_t kObjectAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

unsigned char* bytes(FreeListNode* node) { return reinterpret_cast<unsigned char*>(node); }

FreeListNode* nodeAt(unsigned char* address) { return reinterpret_cast<FreeListNode*>(address); }

std::uint16_t distance(const void* from, const void* to) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from));
}

void* allocateObject(std::size_t size) {
    // Tested before the narrowing cast, so an oversized request goes to the heap instead of being
    // cut to fit an unsigned int.
    if (size <= kMaxRequest - kObjectAlignment) {
        GlobalStaticAllocator allocator;
        unsigned char* payload =
            static_cast<unsigned char*>(allocator.allocate(static_cast<unsigned int>(size + kObjectAlignment)));
        if (payload) {
            std::uintptr_t start = reinterpret_cast<std::uintptr_t>(payload);
            // Moves up by 1 to kObjectAlignment bytes, never 0, so there is room for the distance
            // byte. With an alignment of 16, a payload at 0x1002 gives 0x1010 and distance 14; one
            // at 0x1010 gives 0x1020 and distance 16.
            std::uintptr_t aligned = (start + kObjectAlignment) & ~(std::uintptr_t(kObjectAlignment) - 1);
            unsigned char* object = payload + (aligned - start);
            object[-1] = static_cast<unsigned char>(aligned - start);
            return object;
        }
    }
    return ::operator new(size);
}

void releaseObject(void* storage) {
    if (!storage) return;
    int index;
    // The address alone tells pool objects from heap ones; only pool objects carry a distance
    // byte.
    if (GlobalStaticAllocator::getSegmentFrom(storage, index)) {
        unsigned char* object = static_cast<unsigned char*>(storage);
        GlobalStaticAllocator allocator;
        allocator.deallocate(object - object[-1]);
    } else {
        ::operator delete(storage);
    }
}

// Appends whole pieces of text while they fit, always leaving a NUL.
class BoundedText {
public:
    BoundedText(char* buffer, unsigned int size) : m_buffer(buffer), m_size(size), m_length(0), m_full(size == 0) {
        if (!m_full) m_buffer[0] = '\0';
    }

    void append(const char* text) {
        if (m_full) return;
        std::size_t length = std::strlen(text);
        // The NUL needs a place too: a piece of 12 characters fits an empty buffer of 13 bytes,
        // not one of 12. Once a piece is refused, later shorter ones are dropped as well, so the
        // text has no gaps.
        if (m_length + length >= m_size) {
            m_full = true;
            return;
        }
        std::memcpy(m_buffer + m_length, text, length + 1);
        m_length += length;
    }

    // "<tag>0x..</tag>", the value in lower-case hexadecimal.
    void element(const char* tag, std::uintmax_t value) {
        char piece[128];
        std::snprintf(piece, sizeof piece, "<%s>0x%" PRIxMAX "</%s>", tag, value, tag);
        append(piece);
    }

private:
    char* m_buffer;
    std::size_t m_size;
    std::size_t m_length;
    bool m_full;
};

}  // namespace

void* GlobalStaticAllocator::operator new(std::size_t size) { return allocateObject(size); }

void* GlobalStaticAllocator::operator new[](std::size_t size) { return allocateObject(size); }

void GlobalStaticAllocator::operator delete(void* storage) { releaseObject(storage); }

void GlobalStaticAllocator::operator delete[](void* storage) { releaseObject(storage); }

void GlobalStaticAllocator::Initialize() {
    static bool s_isInitialized = false;
    if (s_isInitialized) return;
    // Heap memory handed out already zeroed: fresh pages need no fill, so the pool costs only the
    // pages it comes to use.
    sm_pMemoryPool = static_cast<unsigned char*>(std::calloc(POOL_SIZE, 1));
    if (sm_pMemoryPool == nullptr) throw std::bad_alloc();
    s_gTotalHeapMemory += static_cast<std::int32_t>(POOL_SIZE);
    for (unsigned int i = 0; i < SEGMENT_COUNT; ++i) {
        unsigned char* segment = getSegmentAddr(static_cast<int>(i));
        FreeListNode* node = nodeAt(segment);
        node->size = static_cast<std::uint16_t>(SEGMENT_SIZE);
        node->nextOffset = 0;
        sm_segmentInfo[i].head = node;
        sm_segmentInfo[i].count = 1;
    }
    // Set only after the layout is complete, so when calloc fails and this throws, the next call
    // tries again.
    s_isInitialized = true;
}

unsigned char* GlobalStaticAllocator::getSegmentAddr(int index) { return sm_pMemoryPool + index * SEGMENT_SIZE; }

bool GlobalStaticAllocator::getSegmentFrom(void* address, int& index) {
    index = -1;
    if (!sm_pMemoryPool) return false;
    std::uintptr_t pool = reinterpret_cast<std::uintptr_t>(sm_pMemoryPool);
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    // Compared as integers because the address may lie outside the pool. Offset 65534 falls in
    // segment 0, offset 65535 in segment 1.
    if (at < pool || at - pool >= POOL_SIZE) return false;
    index = static_cast<int>((at - pool) / SEGMENT_SIZE);
    return true;
}

GlobalStaticAllocator::FreeListNode* GlobalStaticAllocator::getNextFreeListNode(FreeListNode* node) {
    if (node->nextOffset == 0) return nullptr;
    return nodeAt(bytes(node) + node->nextOffset);
}

// Goes through the segments one by one and takes the first fitting node in address order. For
// length 100, nodes of 100 bytes and of 104 or more fit, one of 102 does not. previous is handed
// out because the list has no back links; null means that the node is the head.
bool GlobalStaticAllocator::findBestSegmentForAlloc(unsigned int blockLength, int& index, FreeListNode*& node,
                                                    FreeListNode*& previous) {
    index = static_cast<int>(SEGMENT_COUNT);
    bool tried[SEGMENT_COUNT] = {};
    for (unsigned int attempt = 0; attempt < SEGMENT_COUNT; ++attempt) {
        int best = -1;
        for (unsigned int i = 0; i < SEGMENT_COUNT; ++i) {
            // Fewest free nodes first, the lowest index on a tie. Full segments, with a count of
            // 0, are tried first and passed over at once.
            if (!tried[i] && (best < 0 || sm_segmentInfo[i].count < sm_segmentInfo[best].count))
                best = static_cast<int>(i);
        }
        tried[best] = true;
        FreeListNode* before = nullptr;
        for (FreeListNode* current = sm_segmentInfo[best].head; current; current = getNextFreeListNode(current)) {
            // A remainder below 4 bytes could not hold a free node.
            if (current->size == blockLength || current->size >= blockLength + kMinBlock) {
                index = best;
                node = current;
                previous = before;
                return true;
            }
            before = current;
        }
    }
    return false;
}

void* GlobalStaticAllocator::allocate(unsigned int size) {
    Initialize();
    if (size > kMaxRequest) return nullptr;
    unsigned int length = size + kHeaderSize;
    if (length < kMinBlock) length = kMinBlock;

    int index;
    FreeListNode* node = nullptr;
    FreeListNode* previous = nullptr;
    if (!findBestSegmentForAlloc(length, index, node, previous)) return nullptr;

    SegmentInfo& segment = sm_segmentInfo[index];
    if (node->size > length) {
        // The low part is handed out and the rest takes the node's place, so count stays as it is.
        // For length 50, a node of size 200 and offset 300 leaves size 150 and offset 250, and an
        // offset of 400 in previous becomes 450.
        FreeListNode* rest = nodeAt(bytes(node) + length);
        rest->size = static_cast<std::uint16_t>(node->size - length);
        rest->nextOffset = node->nextOffset ? static_cast<std::uint16_t>(node->nextOffset - length) : 0;
        if (previous)
            previous->nextOffset = static_cast<std::uint16_t>(previous->nextOffset + length);
        else
            segment.head = rest;
    } else {
        if (previous)
            previous->nextOffset =
                node->nextOffset ? static_cast<std::uint16_t>(previous->nextOffset + node->nextOffset) : 0;
        else
            segment.head = getNextFreeListNode(node);
        --segment.count;
    }

    unsigned char* block = bytes(node);
    std::memset(block, 0, length);
    std::uint16_t header = static_cast<std::uint16_t>(length - kHeaderSize);
    // Copied bytewise because a block may start at an odd address.
    std::memcpy(block, &header, sizeof header);
    return block + kHeaderSize;
}

void GlobalStaticAllocator::deallocate(void* payload) {
    Initialize();
    // Integer arithmetic lets a null payload wrap to an address outside the pool, which is then
    // ignored. An address inside must be a payload from allocate that has not been released since,
    // as the two bytes before it are taken as its length.
    std::uintptr_t blockAddress = reinterpret_cast<std::uintptr_t>(payload) - kHeaderSize;
    int index;
    if (!getSegmentFrom(reinterpret_cast<void*>(blockAddress), index)) return;
    unsigned char* block = reinterpret_cast<unsigned char*>(blockAddress);
    std::uint16_t header;
    std::memcpy(&header, block, sizeof header);
    unsigned int length = header + kHeaderSize;
    std::memset(block, 0, length);

    SegmentInfo& segment = sm_segmentInfo[index];
    FreeListNode* released = nodeAt(block);
    FreeListNode* previous = nullptr;
    for (FreeListNode* current = segment.head; current && bytes(current) < block;
         current = getNextFreeListNode(current))
        previous = current;

    FreeListNode* start;
    if (!previous) {
        released->nextOffset = segment.head ? distance(block, segment.head) : 0;
        segment.head = released;
        start = released;
    } else {
        // Read before the offset in previous changes, since that offset is the only way to the
        // following node.
        FreeListNode* following = getNextFreeListNode(previous);
        released->nextOffset = following ? distance(block, following) : 0;
        previous->nextOffset = distance(previous, block);
        start = previous;
    }
    released->size = static_cast<std::uint16_t>(length);
    ++segment.count;
    Coalesce(start);
}

// Joins a node with the free block that starts right where it ends. Two passes are enough: they
// cover the borders before and after the released block, and other free neighbours were joined by
// earlier releases. Nodes of 20, 30 and 50 bytes in a row become one of 50, then of 100, and count
// drops by two.
void GlobalStaticAllocator::Coalesce(FreeListNode* node) {
    for (int pass = 0; pass < 2 && node; ++pass) {
        if (node->nextOffset == node->size) {
            FreeListNode* absorbed = getNextFreeListNode(node);
            node->nextOffset =
                absorbed->nextOffset ? static_cast<std::uint16_t>(node->nextOffset + absorbed->nextOffset) : 0;
            node->size = static_cast<std::uint16_t>(node->size + absorbed->size);
            int index;
            getSegmentFrom(node, index);
            --sm_segmentInfo[index].count;
        } else {
            node = getNextFreeListNode(node);
        }
    }
}

// Does not lay out the pool: before the first use it reports address 0 and segments without free
// nodes.
void GlobalStaticAllocator::ToXML(char* buffer, unsigned int bufferSize) {
    BoundedText text(buffer, bufferSize);
    text.append("<MemoryPool>");
    text.element("Address", reinterpret_cast<std::uintptr_t>(sm_pMemoryPool));
    for (unsigned int i = 0; i < SEGMENT_COUNT; ++i) {
        const SegmentInfo& segment = sm_segmentInfo[i];
        text.append("<Segment>");
        text.element("Index", i);
        text.element("Address",
                     reinterpret_cast<std::uintptr_t>(sm_pMemoryPool ? getSegmentAddr(static_cast<int>(i)) : nullptr));
        text.element("FreeListCount", segment.count);
        std::uint16_t freeSpace = 0;
        for (FreeListNode* node = segment.head; node; node = getNextFreeListNode(node)) {
            text.append("<FreeListNode>");
            text.element("Size", node->size);
            text.element("NextOffset", node->nextOffset);
            text.append("</FreeListNode>");
            freeSpace = static_cast<std::uint16_t>(freeSpace + node->size);
        }
        text.element("FreeSpace", freeSpace);
        text.append("</Segment>");
    }
    text.append("</MemoryPool>");
}

}  // namespace Common
