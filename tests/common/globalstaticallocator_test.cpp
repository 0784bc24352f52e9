/*
 * Exercises the fixed pool behind GlobalStaticAllocator: ten segments of 65535 bytes, each with
 * its own list of free blocks. The tests look at the pool in three ways: they parse the ToXML dump
 * into Segment and FreeNode values, ask getSegmentFrom which segment holds an address, and read
 * headers and free nodes straight from pool memory. The pool is static state shared by all tests,
 * so a test must release what it took, or the fixture's final check fails. Most expected numbers
 * follow from one rule: a block is a 2-byte header plus its payload, and at least 4 bytes long,
 * the room a free node needs.
 */
#include "common/globalstaticallocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Common::GlobalStaticAllocator;

// The size of the single node in an unused segment, and the largest value a 16-bit field can hold.
const unsigned int kSegment = 0xFFFF;

// One free block. size covers the whole block, and nextOffset is the distance in bytes from this
// node, not from the segment's start, to the next one; 0 marks the last node. A node at 12 whose
// successor lies at 36 therefore holds 24.
struct FreeNode {
    unsigned int size;
    unsigned int nextOffset;
    bool operator==(const FreeNode& o) const { return size == o.size && nextOffset == o.nextOffset; }
};

struct Segment {
    unsigned int count;
    std::vector<FreeNode> nodes;
};

std::string dump() {
    // Static to keep 64 KiB off the stack. Each call overwrites it, but the return value is a
    // string copy, so earlier dumps stay valid for comparison.
    static char buffer[1 << 16];
    GlobalStaticAllocator::ToXML(buffer, sizeof buffer);
    return buffer;
}

// The text between open and close, searched from from (advanced past close); false when absent.
bool nextBetween(const std::string& text, size_t& from, const std::string& open, const std::string& close,
                 std::string& between) {
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return false;
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return false;
    between = text.substr(start + open.size(), end - start - open.size());
    // Only a full match moves the position, so a failed search leaves from and between as they
    // were.
    from = end + close.size();
    return true;
}

unsigned int hexValue(const std::string& text) {
    // Also pins the number format of the dump: 0x followed by lower-case digits, so "0xffff" reads
    // as 65535.
    EXPECT_TRUE(text.size() > 2 && text.compare(0, 2, "0x") == 0 &&
                text.find_first_not_of("0123456789abcdef", 2) == std::string::npos)
        << text;
    return unsigned(std::stoul(text.substr(2), nullptr, 16));
}

// Reads the free lists back out of the XML dump.
std::vector<Segment> segments() {
    std::string xml = dump();
    std::vector<Segment> result;
    std::string body;
    for (size_t at = 0; nextBetween(xml, at, "<Segment>", "</Segment>", body);) {
        Segment segment;
        std::string count;
        size_t countAt = 0;
        EXPECT_TRUE(nextBetween(body, countAt, "<FreeListCount>", "</FreeListCount>", count)) << body;
        segment.count = hexValue(count);
        std::string node, size, next;
        for (size_t nodeAt = 0; nextBetween(body, nodeAt, "<FreeListNode>", "</FreeListNode>", node);) {
            size_t fieldAt = 0;
            // fieldAt moves past Size before NextOffset is searched, so the two fields must appear
            // in this order.
            EXPECT_TRUE(nextBetween(node, fieldAt, "<Size>", "</Size>", size) &&
                        nextBetween(node, fieldAt, "<NextOffset>", "</NextOffset>", next))
                << node;
            segment.nodes.push_back({hexValue(size), hexValue(next)});
        }
        result.push_back(segment);
    }
    return result;
}

// The result of getSegmentFrom is dropped because the index tells enough: it is -1 for an address
// outside the pool.
int segmentOf(void* address) {
    int index = 0;
    GlobalStaticAllocator::getSegmentFrom(address, index);
    return index;
}

// The payload length stored in the two bytes before the payload. It is copied out with memcpy
// because blocks may start at odd addresses: a 3-byte payload makes a 5-byte block.
unsigned int header(void* payload) {
    std::uint16_t value;
    std::memcpy(&value, static_cast<unsigned char*>(payload) - 2, sizeof value);
    return value;
}

// Reads the node that a free block keeps in its own first four bytes, size first. This is
// meaningful only while the block is free; in a used block the same bytes are header and payload.
FreeNode nodeAt(void* blockStart) {
    std::uint16_t fields[2];
    std::memcpy(fields, blockStart, sizeof fields);
    return {fields[0], fields[1]};
}

unsigned char* blockOf(void* payload) { return static_cast<unsigned char*>(payload) - 2; }

// Free bytes alone are not enough: each segment must be back to one node of 65535 bytes, so
// neighbours left unmerged fail the check as well as a leaked block.
bool isFresh(const std::vector<Segment>& state) {
    if (state.size() != 10) return false;
    for (const Segment& segment : state) {
        if (segment.count != 1 || segment.nodes.size() != 1 || !(segment.nodes[0] == FreeNode{kSegment, 0}))
            return false;
    }
    return true;
}

// Every test starts from, and must give back, a pool with every segment free.
class Pool : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed when a filter runs a Pool test without PoolLayout before it. Otherwise it is a
        // repeated call, which must leave the pool as it is.
        GlobalStaticAllocator::Initialize();
        ASSERT_TRUE(isFresh(segments())) << dump();
    }
    void TearDown() override { EXPECT_TRUE(isFresh(segments())) << dump(); }

    GlobalStaticAllocator allocator;
};

// The long double and the virtual functions give this type a strict alignment, which an address
// just behind a 2-byte header need not have. It shows that operator new aligns what allocate alone
// does not promise to align.
struct Polymorphic : GlobalStaticAllocator {
    explicit Polymorphic(int value) : value(value) {}
    virtual ~Polymorphic() {}
    virtual int get() const { return value; }
    long double wide = 1.5L;
    int value;
};

// One object fills a segment for practical purposes: at most 535 bytes remain, far too few for a
// second.
struct Big : GlobalStaticAllocator {
    unsigned char bytes[65000];
};

// Must stay the first test: nothing may have touched the pool before it.
TEST(PoolLayout, IsLaidOutByTheFirstAllocationOnly) {
    // Uses plain TEST, because the fixture's SetUp would call Initialize and lay out the pool
    // before this line could see the zero.
    EXPECT_EQ(0, Common::s_gTotalHeapMemory);
    GlobalStaticAllocator allocator;
    void* first = allocator.allocate(10);
    EXPECT_EQ(655350, Common::s_gTotalHeapMemory);
    void* second = allocator.allocate(20);
    allocator.deallocate(first);
    allocator.deallocate(second);
    // The pool is already laid out, so a further call must not add another 10 * 65535 bytes to the
    // total.
    GlobalStaticAllocator::Initialize();
    EXPECT_EQ(655350, Common::s_gTotalHeapMemory);
}

TEST_F(Pool, SegmentsAreConsecutiveRunsOf65535Bytes) {
    unsigned char* pool = GlobalStaticAllocator::getSegmentAddr(0);
    struct Case {
        // The offsets sit on both sides of each border: 65534 is the last byte of segment 0 and
        // 65535 the first of segment 1, while 655350 is one past the pool.
        std::ptrdiff_t offset;
        bool inside;
        int index;
    } cases[] = {{0, true, 0},      {65534, true, 0},    {65535, true, 1}, {9 * 65535, true, 9},
                 {655349, true, 9}, {655350, false, -1}, {-1, false, -1}};
    for (const Case& c : cases) {
        // Neither a valid index nor -1, so the check also proves that the index is written when
        // the address lies outside.
        int index = 42;
        // Integer arithmetic, because pointer arithmetic is not defined for addresses this far
        // outside an array.
        void* address = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(pool) + c.offset);
        EXPECT_EQ(c.inside, GlobalStaticAllocator::getSegmentFrom(address, index)) << c.offset;
        EXPECT_EQ(c.index, index) << c.offset;
    }
    EXPECT_EQ(pool + 3 * 65535, GlobalStaticAllocator::getSegmentAddr(3));
    EXPECT_TRUE(allocator.isInvariant());
}

TEST_F(Pool, BlocksCarryTheirLengthAndAZeroedPayload) {
    struct Case {
        unsigned int request;
        // Requests of 0 and 1 grow to 2, as header and payload must fill at least 4 bytes. Above
        // that nothing is rounded: 3 stays 3.
        unsigned int header;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 3}, {100, 100}};
    for (const Case& c : cases) {
        unsigned char* payload = static_cast<unsigned char*>(allocator.allocate(c.request));
        ASSERT_NE(nullptr, payload);
        EXPECT_EQ(c.header, header(payload)) << c.request;
        // Dirties the payload, so the zeros found after the second allocation can only come from
        // allocate itself.
        std::memset(payload, 0xAB, c.header);
        allocator.deallocate(payload);
        // The same place again, cleared.
        unsigned char* again = static_cast<unsigned char*>(allocator.allocate(c.request));
        EXPECT_EQ(payload, again);
        for (unsigned int i = 0; i < c.header; ++i) EXPECT_EQ(0, again[i]) << c.request << " byte " << i;
        allocator.deallocate(again);
    }

    unsigned char* a = static_cast<unsigned char*>(allocator.allocate(0));
    unsigned char* b = static_cast<unsigned char*>(allocator.allocate(1));
    unsigned char* c = static_cast<unsigned char*>(allocator.allocate(5));
    EXPECT_EQ(a + 4, b);
    EXPECT_EQ(b + 4, c);
    // The three blocks take 4 + 4 + 7 = 15 bytes from the front of the segment, and the rest stays
    // one node.
    EXPECT_EQ((FreeNode{kSegment - 15, 0}), segments()[0].nodes[0]);
    allocator.deallocate(c);
    allocator.deallocate(b);
    allocator.deallocate(a);
}

TEST_F(Pool, RequestsThatCanNeverFitAreRefusedWithoutChange) {
    void* keep = allocator.allocate(100);  // a used pool as well as a fresh one
    // The largest request is 65533, which with its header fills a segment. 65530 to 65532 would
    // leave 3 to 1 bytes, too few for a free node, and from 65534 on the block is too long. The
    // last two wrap to 0 and 1 when the header's 2 is added in 32 bits, so they must not pass for
    // tiny requests.
    const unsigned int refused[] = {65530, 65531, 65532, 65534, 65535, 70000, 0xFFFFFFFEu, 0xFFFFFFFFu};
    std::string before = dump();
    for (unsigned int request : refused) {
        EXPECT_EQ(nullptr, allocator.allocate(request)) << request;
        EXPECT_EQ(before, dump()) << request;
    }
    allocator.deallocate(keep);
    for (unsigned int request : refused) EXPECT_EQ(nullptr, allocator.allocate(request)) << request;
}

TEST_F(Pool, WholeAndNearlyWholeSegments) {
    void* whole = allocator.allocate(65533);
    ASSERT_NE(nullptr, whole);
    EXPECT_EQ(0, segmentOf(whole));
    EXPECT_EQ(0u, segments()[0].count);
    EXPECT_TRUE(segments()[0].nodes.empty());

    // With its header this takes 65531 bytes and leaves 4, the smallest remainder that can still
    // be a free node. Segment 0 is full, so segment 1 serves.
    void* nearly = allocator.allocate(65529);
    ASSERT_NE(nullptr, nearly);
    EXPECT_EQ(1, segmentOf(nearly));
    std::vector<Segment> state = segments();
    EXPECT_EQ(1u, state[1].count);
    EXPECT_EQ((FreeNode{4, 0}), state[1].nodes[0]);
    EXPECT_NE(
        std::string::npos,
        dump().find(
            "<FreeListNode><Size>0x4</Size><NextOffset>0x0</NextOffset></FreeListNode><FreeSpace>0x4</FreeSpace>"));

    allocator.deallocate(nearly);
    allocator.deallocate(whole);
}

TEST_F(Pool, SegmentWithFewestFreeNodesServes) {
    // All segments tie at one free node and the lowest index wins. Cutting from the front of that
    // node keeps the count at one, so b and c follow in segment 0.
    void* a = allocator.allocate(10);
    void* b = allocator.allocate(10);
    void* c = allocator.allocate(10);
    EXPECT_EQ(0, segmentOf(a));
    EXPECT_EQ(static_cast<unsigned char*>(a) + 12, b);
    EXPECT_EQ(static_cast<unsigned char*>(b) + 12, c);

    allocator.deallocate(b);
    EXPECT_EQ(2u, segments()[0].count);
    // Segment 0 has a fitting hole, but segment 1 has fewer nodes.
    void* d = allocator.allocate(10);
    EXPECT_EQ(1, segmentOf(d));

    allocator.deallocate(a);
    allocator.deallocate(c);
    allocator.deallocate(d);
}

TEST_F(Pool, NodeOneToThreeBytesTooLongIsPassedOver) {
    // Leave segment 0 as the only one with free space: a 20-byte hole
    // followed by the rest of the segment.
    std::vector<void*> wholes;
    // Each request uses up one segment, lowest first, so wholes[0] lies in segment 0 and its
    // release reopens just that one.
    for (int i = 0; i < 10; ++i) wholes.push_back(allocator.allocate(65533));
    allocator.deallocate(wholes[0]);
    unsigned char* hole = static_cast<unsigned char*>(allocator.allocate(18));
    // Keeps the hole from merging with the free rest of the segment when it is released.
    void* separator = allocator.allocate(2);
    allocator.deallocate(hole);
    ASSERT_EQ(2u, segments()[0].count);

    // With headers the blocks take 20, 16 and 4 bytes of the 20-byte hole, leaving 0, 4 and 16.
    // Requests 15 to 17 would leave 3 to 1 bytes, so they are served from behind the separator.
    struct Case {
        unsigned int request;
        bool fromHole;
    } cases[] = {{18, true}, {14, true}, {0, true}, {15, false}, {16, false}, {17, false}};
    for (const Case& c : cases) {
        unsigned char* payload = static_cast<unsigned char*>(allocator.allocate(c.request));
        EXPECT_EQ(c.fromHole, payload == hole) << c.request;
        EXPECT_EQ(0, segmentOf(payload));
        allocator.deallocate(payload);
        EXPECT_EQ(2u, segments()[0].count) << c.request;
    }

    int index = -5;
    GlobalStaticAllocator::FreeListNode* node = nullptr;
    GlobalStaticAllocator::FreeListNode* previous = nullptr;
    // 21 exceeds the hole, so the search ends at the segment's tail and reports the hole as the
    // node before it.
    ASSERT_TRUE(GlobalStaticAllocator::findBestSegmentForAlloc(21, index, node, previous));
    EXPECT_EQ(0, index);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(node), static_cast<unsigned char*>(separator) + 2);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(previous), blockOf(hole));
    // A failed search leaves the index at 10, the number of segments, unlike getSegmentFrom, which
    // gives -1.
    EXPECT_FALSE(GlobalStaticAllocator::findBestSegmentForAlloc(65535, index, node, previous));
    EXPECT_EQ(10, index);

    allocator.deallocate(separator);
    // Starts at 1 because wholes[0] was released at the beginning of the test.
    for (int i = 1; i < 10; ++i) allocator.deallocate(wholes[i]);
}

TEST_F(Pool, ReleasingBetweenTwoFreeBlocksMergesAllThree) {
    void* a = allocator.allocate(10);
    void* b = allocator.allocate(20);
    void* c = allocator.allocate(30);
    void* d = allocator.allocate(40);
    allocator.deallocate(a);
    allocator.deallocate(c);
    std::vector<Segment> before = segments();
    // The holes of a and c plus the tail; b and d, still in use, keep them apart.
    ASSERT_EQ(3u, before[0].count);

    allocator.deallocate(b);
    std::vector<Segment> after = segments();
    EXPECT_EQ(2u, after[0].count);
    EXPECT_EQ(12u + 22u + 32u, after[0].nodes[0].size);
    // The merged node starts at offset 0, so its distance to the tail is its own 66 bytes plus the
    // 42 of d.
    EXPECT_EQ(12u + 22u + 32u + 42u, after[0].nodes[0].nextOffset);

    // The last block touches the merged block and the tail.
    allocator.deallocate(d);
}

TEST_F(Pool, BlockReleasedBelowTheHeadBecomesTheHead) {
    unsigned char* a = static_cast<unsigned char*>(allocator.allocate(10));
    unsigned char* b = static_cast<unsigned char*>(allocator.allocate(10));
    unsigned char* c = static_cast<unsigned char*>(allocator.allocate(10));

    allocator.deallocate(b);  // below the tail, not touching it
    EXPECT_EQ((FreeNode{12, 24}), nodeAt(blockOf(b)));
    EXPECT_EQ((FreeNode{12, 24}), segments()[0].nodes[0]);

    // a absorbs the node of b, so the node moves down to offset 0 and its distance to the tail
    // grows from 24 to 36.
    allocator.deallocate(a);  // touches the head: one block from a
    EXPECT_EQ((FreeNode{24, 36}), nodeAt(blockOf(a)));
    EXPECT_EQ(2u, segments()[0].count);

    allocator.deallocate(c);
    EXPECT_EQ((FreeNode{kSegment, 0}), nodeAt(blockOf(a)));
}

TEST_F(Pool, ForeignAddressesAreIgnored) {
    void* keep = allocator.allocate(10);
    std::string before = dump();
    int* heap = new int(3);
    // The address must be judged before any header is read or written: the dump and the integer
    // both have to stay as they were.
    allocator.deallocate(heap);
    allocator.deallocate(nullptr);
    GlobalStaticAllocator::operator delete(nullptr);
    GlobalStaticAllocator::operator delete[](nullptr);
    EXPECT_EQ(before, dump());
    EXPECT_EQ(3, *heap);
    delete heap;
    allocator.deallocate(keep);
}

TEST_F(Pool, DumpOfAFreshPool) {
    char address[32];
    std::string expected = "<MemoryPool>";
    std::snprintf(address, sizeof address, "0x%jx",
                  std::uintmax_t(reinterpret_cast<std::uintptr_t>(GlobalStaticAllocator::getSegmentAddr(0))));
    expected += std::string("<Address>") + address + "</Address>";
    for (int i = 0; i < 10; ++i) {
        char index[8];
        std::snprintf(index, sizeof index, "0x%x", i);
        std::snprintf(address, sizeof address, "0x%jx",
                      std::uintmax_t(reinterpret_cast<std::uintptr_t>(GlobalStaticAllocator::getSegmentAddr(i))));
        expected += std::string("<Segment><Index>") + index + "</Index><Address>" + address +
                    "</Address><FreeListCount>0x1</FreeListCount><FreeListNode><Size>0xffff</Size>"
                    "<NextOffset>0x0</NextOffset></FreeListNode><FreeSpace>0xffff</FreeSpace></Segment>";
    }
    expected += "</MemoryPool>";
    EXPECT_EQ(expected, dump());
}

TEST_F(Pool, DumpNeverWritesPastItsBuffer) {
    std::string full = dump();
    // "<MemoryPool>" has 12 characters, so 13 is the first size that holds it with its terminator.
    // The last two sizes are one byte short of the full dump and an exact fit.
    const unsigned int sizes[] = {
        1, 5, 12, 13, 14, 100, static_cast<unsigned int>(full.size()), static_cast<unsigned int>(full.size() + 1)};
    for (unsigned int size : sizes) {
        // The 8 extra bytes are a guard zone that must keep its '#'.
        std::vector<char> buffer(size + 8, '#');
        GlobalStaticAllocator::ToXML(buffer.data(), size);
        std::string written(buffer.data());
        EXPECT_LT(written.size(), size);
        EXPECT_EQ(0u, full.compare(0, written.size(), written)) << size;
        for (unsigned int i = size; i < buffer.size(); ++i) EXPECT_EQ('#', buffer[i]) << size;
    }
    char untouched = '#';
    // A size of zero leaves no room even for the terminator, so nothing may be written.
    GlobalStaticAllocator::ToXML(&untouched, 0);
    EXPECT_EQ('#', untouched);

    std::vector<char> exact(full.size() + 1);
    GlobalStaticAllocator::ToXML(exact.data(), static_cast<unsigned int>(exact.size()));
    EXPECT_EQ(full, exact.data());
}

TEST_F(Pool, ObjectsAreAlignedAndReturnToThePool) {
    std::vector<Polymorphic*> objects;
    for (int i = 0; i < 20; ++i) {
        objects.push_back(new Polymorphic(i));
        EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(objects.back()) % alignof(std::max_align_t));
    }
    for (int i = 0; i < 20; ++i) {
        int index = -1;
        EXPECT_TRUE(GlobalStaticAllocator::getSegmentFrom(objects[i], index));
        EXPECT_EQ(i, objects[i]->get());
        delete objects[i];
    }

    int index = -1;
    // The array form may store an element count before the first object, so many need not be the
    // start of the block; it must still lie in the pool.
    Polymorphic* many = new Polymorphic[2]{Polymorphic(1), Polymorphic(2)};
    EXPECT_TRUE(GlobalStaticAllocator::getSegmentFrom(many, index));
    EXPECT_EQ(2, many[1].get());
    delete[] many;
}

TEST_F(Pool, FullPoolFallsBackToTheHeap) {
    std::vector<Big*> objects;
    for (int i = 0; i < 10; ++i) {
        objects.push_back(new Big);
        int index = -1;
        EXPECT_TRUE(GlobalStaticAllocator::getSegmentFrom(objects.back(), index));
        // The remainder of a used segment cannot hold another object, so the segments are taken in
        // index order.
        EXPECT_EQ(i, index);
    }
    Big* overflow = new Big;
    ASSERT_NE(nullptr, overflow);
    int index = 0;
    EXPECT_FALSE(GlobalStaticAllocator::getSegmentFrom(overflow, index));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(overflow) % alignof(std::max_align_t));
    overflow->bytes[64999] = 1;

    delete overflow;  // back to the heap: the sanitizer build checks the route
    for (Big* object : objects) delete object;
}

}  // namespace
