// The command cache against a scripted library: which requests reach the
// library, what a hit answers, and which caches a write empties.
#include "io/internal/bmic_request_cache.h"
#include "io/cache_control_entries.h"
#include "io/command_cache.h"
#include "io/infomgr_cache_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

// Script and record of the fake library that the InfoMgr functions below stand on. A test sets the
// answer fields before a request and reads the counters after it; the fixture assigns a fresh
// object, which resets both.
struct Library {
    std::map<std::pair<uintptr_t, uint32_t>, uintptr_t> children;  // (parent, index) -> child
    // These count requests that got as far as the library. A cache hit leaves them unchanged,
    // which is how the tests tell a hit from a request that was sent.
    int controls = 0, infos = 0;
    uint8_t fill = 0x10;  // first data byte of the next answer; counts up per answer
    uint8_t scsiStatus = 0;
    uint16_t commandStatus = 0;
    // A nonzero value makes a control request fail before its record is touched; an information
    // request still fills its buffer and then returns this value.
    IMSTATUS result = 0;
    std::vector<uint8_t> sense;  // sense bytes the next answers return
};
Library g_library;

IMHANDLE h(uintptr_t value) { return reinterpret_cast<IMHANDLE>(value); }

// Fills a record as a device would. Byte i of the data is fill + i, wrapped to eight bits, and
// fill then goes up by one: the first answer starts 0x10, 0x11 and the second 0x11, 0x12.
// Successive answers thus differ in each byte, so equal data means a replay from the cache.
template <class Record>
void answer(Record& r) {
    for (uint32_t i = 0; i < r.dwBufferLength; ++i)
        static_cast<uint8_t*>(r.pBuffer)[i] = static_cast<uint8_t>(g_library.fill + i);
    ++g_library.fill;
    // On entry the length is the room for sense data and on return the number of bytes written.
    // Eight scripted bytes with room for four give 4, and the cut must come before the copy to
    // keep it inside the caller's buffer.
    r.dwSenseLength = std::min<uint32_t>(r.dwSenseLength, g_library.sense.size());
    if (r.dwSenseLength) std::memcpy(r.pSenseBuffer, g_library.sense.data(), r.dwSenseLength);
    r.bScsiStatus = g_library.scsiStatus;
    r.wCommandStatus = g_library.commandStatus;
}

}  // namespace

// These functions stand outside the unnamed namespace because they define the entry points
// declared in the binding's header, which the cache code calls. An unlisted pair of parent and
// index ends the enumeration and leaves the output handle alone.
IMSTATUS InfoMgrEnumObject(IMHANDLE parent, uint32_t, uint32_t index, IMHANDLE* outChild, uintptr_t, uintptr_t) {
    auto found = g_library.children.find({reinterpret_cast<uintptr_t>(parent), index});
    if (found == g_library.children.end()) return InfoMgr::kStatusNoMoreObjects;
    *outChild = h(found->second);
    return 0;
}

// The whole record gets one repeated byte, unlike the rising pattern of control answers, so its
// first and last bytes must match.
IMSTATUS InfoMgrGetObjectInfo(IMHANDLE, uint32_t, uint32_t, void* buffer, uint32_t* inOutSize) {
    ++g_library.infos;
    std::memset(buffer, g_library.fill++, *inOutSize);
    return g_library.result;
}

IMSTATUS InfoMgrSetObjectInfo(IMHANDLE, uint32_t, uint32_t, void*, uint32_t*) { return 0; }

IMSTATUS InfoMgrControlObject(IMHANDLE, uint32_t code, uint32_t, void* record, uint32_t*, void*, uint32_t) {
    // Counting comes before the failure check, so that failed requests are seen as sent. Codes
    // other than BMIC and SCSI are counted and succeed, but their records stay as the caller left
    // them.
    ++g_library.controls;
    if (g_library.result) return g_library.result;
    if (code == InfoMgr::kControlBmic)
        answer(*static_cast<_INFOMGR_BMIC_REQUEST*>(record));
    else if (code == InfoMgr::kControlScsi)
        answer(*static_cast<_INFOMGR_SCSI_REQUEST*>(record));
    return 0;
}

namespace {

// The numeric order matters: kC is below kD, and the test of a drive listed under two controllers
// expects the lower handle to win.
constexpr uintptr_t kRoot = 0x100, kC = 0x200, kD = 0x300, kL1 = 0x210, kL2 = 0x220;

class CommandCache : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is reset first, so counting starts at zero. Tests that loop over cases call
        // SetUp again to get an empty cache, and must script sense bytes or statuses after that
        // call, since it wipes them.
        g_library = Library();
        // In a policy 1 means off, 2 means on and 0 leaves a setting as it is. Switching the
        // module off and on again makes the cache forget the handles known from an earlier test.
        setPolicy(1, 1, 1, 1);
        setPolicy(2, 1, 2, 2);
        // Two controllers under a class root, the first with two drives.
        g_library.children = {{{kRoot, 0}, kC}, {{kRoot, 1}, kD}, {{kC, 0}, kL1}, {{kC, 1}, kL2}};
        // The cache learns handles from enumeration. A handle that has not been listed is passed
        // straight through, so without these two calls no request in the tests would be cached.
        enumerate(kRoot);
        enumerate(kC);
    }
    static void setPolicy(uint8_t module, uint8_t virtualState, uint8_t defaultCache, uint8_t inheritance) {
        _INFOMGR_CACHE_POLICY policy{module, virtualState, defaultCache, inheritance};
        ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
    }
    // Lists children through the caching entry point, which in turn asks the fake library, from
    // index 0 until a status other than 0 ends the list. Tests call it again after changing the
    // children so that the cache sees the new list.
    static std::vector<uintptr_t> enumerate(uintptr_t parent) {
        std::vector<uintptr_t> found;
        IMHANDLE child = nullptr;
        for (uint32_t i = 0; InfoMgrEnumObject2(h(parent), InfoMgr::kEnumHostDevices, i, &child, 0, 0) == 0; ++i)
            found.push_back(reinterpret_cast<uintptr_t>(child));
        return found;
    }

    // The pointers in the record refer to the arrays of the object they were set in, and a copy
    // does not adjust them. Read buffer and sense directly from a returned object. The arrays
    // start zeroed, which lets tests see where writing stopped, and a request may ask for no more
    // than 1024 bytes.
    struct Bmic {
        uint8_t buffer[1024] = {};
        uint8_t sense[32] = {};
        _INFOMGR_BMIC_REQUEST record{};
        IMSTATUS status = 0;
    };
    // One BMIC request, freshly filled as an adapter fills it.
    static Bmic bmic(uintptr_t handle, uint8_t opcode, uint32_t direction = InfoMgr::kDirectionFromDevice,
                     uint32_t flags = 0, uint32_t length = 512, uint32_t extra = 0, uint32_t senseRoom = 32) {
        Bmic b;
        b.record.bOpcode = opcode;
        // Detail and unit are the same for each request, so within one handle the opcode alone
        // decides which requests share a key.
        b.record.dwDetail = 0x01020304;
        b.record.wUnit = 5;
        b.record.pBuffer = b.buffer;
        b.record.dwBufferLength = length;
        b.record.pSenseBuffer = b.sense;
        b.record.dwSenseLength = senseRoom;
        b.record.dwExtra = extra;
        uint32_t size = sizeof(b.record);
        b.status =
            InfoMgrControlObject2(h(handle), InfoMgr::kControlBmic, direction, flags, &b.record, &size, nullptr, 0);
        return b;
    }
    static int calls() { return g_library.controls; }
};

// The key packs the unit into bits 40 to 55, the detail into bits 8 to 39 and the opcode into bits
// 0 to 7. Unit 1 with all lower bits set is 0x1FFFFFFFFFF, still below unit 2 with none set,
// 0x20000000000.
TEST(CommandCacheKeys, BmicKeyFieldsAndOrder) {
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, 0x11, 0xAABBCCDD, 0x1234);
    EXPECT_EQ(key, 0x001234AABBCCDD11ull);
    EXPECT_EQ(GET_BMIC_COMMAND(key), 0x11);
    EXPECT_EQ(GET_BMIC_DETAILS(key), 0xAABBCCDDu);
    EXPECT_EQ(GET_BMIC_LUN(key), 0x1234);
    BMIC_KEY lowUnitHighOpcode, highUnitLowOpcode;
    MAKE_BMIC_KEY(lowUnitHighOpcode, 0xFF, 0xFFFFFFFF, 1);
    MAKE_BMIC_KEY(highUnitLowOpcode, 0, 0, 2);
    EXPECT_LT(lowUnitHighOpcode, highUnitLowOpcode) << "unit orders first";
}

// Reads that differ only in transfer length must give the same key, so the length bytes are
// zeroed: byte 4 of a six-byte CDB, bytes 7 and 8 of a ten-byte one. A length without a listed
// layout, such as 8, keeps its bytes, and the unused tail of the key is zero.
TEST(CommandCacheKeys, ScsiKeyBlanksTheTransferLength) {
    struct Case {
        unsigned length;
        std::vector<unsigned> blanked;
    };
    const Case cases[] = {{6, {4}}, {10, {7, 8}}, {12, {6, 7, 8, 9}}, {16, {10, 11, 12, 13}}, {8, {}}};
    for (const Case& c : cases) {
        uint8_t cdb[16];
        // Values from 0xA0 to 0xAF are never zero, so a blanked byte cannot be mistaken for a
        // copied one.
        for (unsigned i = 0; i < 16; ++i) cdb[i] = static_cast<uint8_t>(0xA0 + i);
        _SCSI_KEY key;
        ASSERT_TRUE(MAKE_SCSI_KEY(key, cdb, c.length));
        for (unsigned i = 0; i < 16; ++i) {
            bool blank = i >= c.length || std::find(c.blanked.begin(), c.blanked.end(), i) != c.blanked.end();
            EXPECT_EQ(key.bytes[i], blank ? 0 : cdb[i]) << "length " << c.length << " byte " << i;
        }
    }
    uint8_t longCdb[17] = {0x12};
    _SCSI_KEY key;
    EXPECT_FALSE(MAKE_SCSI_KEY(key, longCdb, sizeof(longCdb)));
    _SCSI_KEY a{}, b{};
    // The last byte alone decides here, and 0x80 must sort above 0, which holds only if bytes are
    // compared as unsigned.
    b.bytes[15] = 0x80;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a == b);
}

TEST_F(CommandCache, ARepeatedReadIsAnsweredFromTheCache) {
    Bmic first = bmic(kC, 0x11);
    Bmic second = bmic(kC, 0x11);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(second.status, 0u);
    EXPECT_EQ(0, std::memcmp(first.buffer, second.buffer, 512));
    EXPECT_EQ(second.record.wCommandStatus, 0);
}

// The extra word is not part of the key but is checked against the entry, as is the length. A
// mismatch sends the request, and its answer takes the place of the old entry, so the third,
// identical request adds no call.
TEST_F(CommandCache, ReadsThatTheEntryCannotAnswerGoToTheLibrary) {
    struct Case {
        const char* what;
        uint32_t length, extra;
        int callsAfterSecond;
    } cases[] = {
        {"same request", 512, 0, 1},
        {"other extra word", 512, 7, 2},
        {"more data than cached", 1024, 0, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        bmic(kC, 0x11);
        bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, c.length, c.extra);
        EXPECT_EQ(calls(), c.callsAfterSecond) << c.what;
        bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, c.length, c.extra);
        EXPECT_EQ(calls(), c.callsAfterSecond) << c.what << ": the new answer replaced the entry";
    }
}

TEST_F(CommandCache, SenseReturnedWithGoodStatusIsReplayedOnlyWhereItFits) {
    g_library.sense = {0x70, 0, 1, 0, 0, 0, 0, 10};
    bmic(kC, 0x11);
    Bmic hit = bmic(kC, 0x11);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(hit.record.dwSenseLength, 8u);
    EXPECT_EQ(hit.sense[0], 0x70);
    bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, 512, 0, 4);
    EXPECT_EQ(calls(), 2) << "four bytes of room cannot take eight cached sense bytes";
}

// A cached sense that fell short of the room it was read with is all the controller had, and
// answers a request with more room; one that filled its room may have been cut there, and only a
// request with the same room gets it from the cache.
TEST_F(CommandCache, MoreSenseRoomIsAnsweredOnlyByASenseThatWasWhole) {
    const struct {
        uint32_t firstRoom, secondRoom;
        int calls;
        uint32_t senseLength;
    } cases[] = {
        {16, 32, 1, 8},  // whole: eight bytes in sixteen of room
        {16, 8, 1, 8},   // whole, and the smaller room still takes it
        {8, 32, 2, 8},   // the room filled: it may have been cut
        {4, 32, 2, 8},   // cut to four of its eight bytes
        {4, 4, 1, 4},    // the same room gets the same cut sense
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstRoom) + " then " + std::to_string(c.secondRoom));
        SetUp();
        g_library.sense = {0x70, 0, 1, 0, 0, 0, 0, 10};
        bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, 512, 0, c.firstRoom);
        const Bmic second = bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, 512, 0, c.secondRoom);
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(second.record.dwSenseLength, c.senseLength);
        // The eighth sense byte is 10 when the sense is whole. With a cut to four bytes it keeps
        // the zero the array started with.
        EXPECT_EQ(second.sense[7], c.senseLength == 8 ? 10 : 0);
    }
}

// An entry of 512 bytes can serve a request for 100. The hit reports command status 3 instead of
// the cached 0, telling the caller that more data existed than was asked for.
TEST_F(CommandCache, AShorterReadGetsTheLeadingBytesAsAnOverrun) {
    g_library.sense = {};
    Bmic full = bmic(kC, 0x11);
    Bmic shorter = bmic(kC, 0x11, InfoMgr::kDirectionFromDevice, 0, 100);
    shorter.sense[0] = 0;
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(shorter.status, 0u);
    EXPECT_EQ(0, std::memcmp(full.buffer, shorter.buffer, 100));
    EXPECT_EQ(shorter.buffer[100], 0) << "nothing past the asked length";
    EXPECT_EQ(shorter.record.wCommandStatus, 3);
    EXPECT_EQ(shorter.record.bScsiStatus, 0);
}

// The four steps build on each other: the first read leaves no entry, the second is sent and
// stored, the third finds that entry, and the pass-through read is sent regardless. Its data
// starts with 0x12, as the third answer, and so does the final replay.
TEST_F(CommandCache, NoCacheAndPassThroughFlags) {
    bmic(kC, 0x64, InfoMgr::kDirectionFromDevice, InfoMgr::kCacheFlagNoCache);
    bmic(kC, 0x64);
    EXPECT_EQ(calls(), 2) << "a no-cache read stores nothing";
    bmic(kC, 0x64, InfoMgr::kDirectionFromDevice, InfoMgr::kCacheFlagNoCache);
    EXPECT_EQ(calls(), 2) << "but is answered from an entry";
    Bmic fresh = bmic(kC, 0x64, InfoMgr::kDirectionFromDevice, InfoMgr::kCacheFlagPassThrough);
    EXPECT_EQ(calls(), 3) << "a pass-through read is always sent";
    Bmic replayed = bmic(kC, 0x64);
    EXPECT_EQ(calls(), 3);
    EXPECT_EQ(replayed.buffer[0], fresh.buffer[0]) << "its answer replaced the entry";
}

// An answer is kept when the call returned 0, the SCSI status is 0 and the command status is 0, 2
// or 3. Other outcomes must be asked for again, or a passing failure would be replayed.
TEST_F(CommandCache, FailedReadsAreNotKept) {
    struct Case {
        IMSTATUS result;
        uint8_t scsiStatus;
        uint16_t commandStatus;
        bool kept;
    } cases[] = {
        {0, 0, 0, true},  {0, 0, 2, true},  {0, 0, 3, true},           {0, 2, 0, false},
        {0, 0, 1, false}, {0, 0, 4, false}, {0x8000AF00, 0, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        g_library.result = c.result;
        g_library.scsiStatus = c.scsiStatus;
        g_library.commandStatus = c.commandStatus;
        EXPECT_EQ(bmic(kC, 0x11).status, c.result);
        // The script turns good before the retry, so a stale failure in the retry could only have
        // come from the cache.
        g_library.result = 0;
        g_library.scsiStatus = 0;
        g_library.commandStatus = 0;
        Bmic retry = bmic(kC, 0x11);
        EXPECT_EQ(calls(), c.kept ? 1 : 2) << "status " << int(c.scsiStatus) << "/" << c.commandStatus;
        if (!c.kept) {
            EXPECT_EQ(retry.record.bScsiStatus, 0);
        }
    }
}

// A selective read merges into an entry that exists and does not create one. The entry here comes
// from the second request, with data starting at 0x11; the pass-through answer starts at 0x12, and
// only bytes 421 to 424 and 988 to 995 are taken from it.
TEST_F(CommandCache, SelectiveReadRefreshesOnlyTheRecoverCounters) {
    bmic(kC, 0x12, InfoMgr::kDirectionFromDevice, InfoMgr::kCacheFlagSelective, 1024);
    bmic(kC, 0x12, InfoMgr::kDirectionFromDevice, 0, 1024);
    EXPECT_EQ(calls(), 2) << "without an entry a selective read stores nothing";
    Bmic cached = bmic(kC, 0x12, InfoMgr::kDirectionFromDevice, 0, 1024);
    Bmic fresh = bmic(kC, 0x12, InfoMgr::kDirectionFromDevice,
                      InfoMgr::kCacheFlagSelective | InfoMgr::kCacheFlagPassThrough, 1024);
    EXPECT_EQ(calls(), 3);
    Bmic merged = bmic(kC, 0x12, InfoMgr::kDirectionFromDevice, 0, 1024);
    EXPECT_EQ(calls(), 3);
    for (uint32_t i = 0; i < 1024; ++i) {
        bool counter = (i >= 421 && i < 425) || (i >= 988 && i < 996);
        ASSERT_EQ(merged.buffer[i], counter ? fresh.buffer[i] : cached.buffer[i]) << "byte " << i;
    }
    // Guards the loop above against proving nothing: were both answers equal at a counter byte,
    // merged and unmerged data would look alike.
    ASSERT_NE(fresh.buffer[421], cached.buffer[421]);
}

// The merge is called directly, with cached and fresh buffers and their lengths. The buffer is
// reused from step to step, so each check looks at a byte that earlier steps left at 1: opcode
// 0x72 changes bytes 0 to 3, which is why the 0x70 case looks at byte 5 and then byte 10.
TEST(SelectiveMerge, ShortBuffersAndOtherOpcodes) {
    std::vector<uint8_t> cached(996, 1), fresh(996, 2);
    BMIC_KEY key;
    MAKE_BMIC_KEY(key, 0x12, 0, 0);
    ProcessBMICReadSelectiveCacheRequest(key, cached.data(), 995, fresh.data(), 996);
    EXPECT_EQ(cached[421], 1) << "a status too short for the counters is left alone";
    MAKE_BMIC_KEY(key, 0x72, 0, 0);
    ProcessBMICReadSelectiveCacheRequest(key, cached.data(), 8, fresh.data(), 8);
    EXPECT_EQ(std::vector<uint8_t>(cached.begin(), cached.begin() + 5), (std::vector<uint8_t>{2, 2, 2, 2, 1}));
    MAKE_BMIC_KEY(key, 0x70, 0, 0);
    ProcessBMICReadSelectiveCacheRequest(key, cached.data(), 10, fresh.data(), 11);
    EXPECT_EQ(cached[5], 1) << "surface status of another length is not copied";
    ProcessBMICReadSelectiveCacheRequest(key, cached.data(), 11, fresh.data(), 11);
    EXPECT_EQ(cached[10], 2);
    MAKE_BMIC_KEY(key, 0x11, 0, 0);
    ProcessBMICReadSelectiveCacheRequest(key, cached.data(), 996, fresh.data(), 996);
    EXPECT_EQ(cached[900], 1);
}

// A write to one drive climbs to the controller it inherits from and empties everything that
// follows that controller. Four reads and the write make five calls; three of the repeated reads
// are sent, giving eight, and kD still answers from its entry.
TEST_F(CommandCache, AWriteEmptiesItsInheritingSubtreeOnly) {
    for (uintptr_t handle : {kC, kL1, kL2, kD}) bmic(handle, 0x11);
    EXPECT_EQ(calls(), 4);
    EXPECT_EQ(findInheritedParent(h(kL1)), h(kC));
    bmic(kL1, 0x52, InfoMgr::kDirectionNone);
    EXPECT_EQ(calls(), 5);
    for (uintptr_t handle : {kC, kL1, kL2, kD}) bmic(handle, 0x11);
    EXPECT_EQ(calls(), 8) << "the controller and both drives were emptied, the other controller was not";
}

// Each handle a write empties remembers that write; emptying on request is no write.
TEST_F(CommandCache, AWriteMarksEveryHandleItEmpties) {
    bmic(kL1, 0x52, InfoMgr::kDirectionNone);
    const unsigned long write = writesSent();
    for (uintptr_t handle : {kC, kL1, kL2}) EXPECT_EQ(lastWriteEmptying(h(handle)), write) << handle;
    EXPECT_LT(lastWriteEmptying(h(kD)), write) << "the other controller was not emptied";
    EmptyCacheFor(h(kD), true);
    EmptyCacheFor(h(kC), true);
    EXPECT_LT(lastWriteEmptying(h(kD)), write);
    EXPECT_EQ(lastWriteEmptying(h(kC)), write);
    bmic(kD, 0x52, InfoMgr::kDirectionNone);
    // Writes are numbered one by one, so the next write, sent to the other controller, carries the
    // following number and leaves the mark on the first controller as it was.
    EXPECT_EQ(lastWriteEmptying(h(kD)), write + 1);
    EXPECT_EQ(lastWriteEmptying(h(kC)), write);
}

// What a handle's hardware holds changes with a write to it or below it: the write to a drive
// empties its sibling too, but only the drive and the handles that list it were written; emptying
// on request writes nothing, and forgetting every handle ends what any of them was known to hold.
TEST_F(CommandCache, AWriteChangesWhatTheHandleWrittenAndThoseAboveItHold) {
    std::map<uintptr_t, unsigned long> before;
    for (uintptr_t handle : {kC, kD, kL1, kL2}) before[handle] = writtenWithin(h(handle));
    bmic(kL1, 0x52, InfoMgr::kDirectionNone);
    for (uintptr_t handle : {kC, kL1}) EXPECT_GT(writtenWithin(h(handle)), before[handle]) << handle;
    // This is where the two records differ: the sibling drive was emptied by the write, yet its
    // own contents count as unchanged.
    EXPECT_EQ(lastWriteEmptying(h(kL2)), writesSent());
    for (uintptr_t handle : {kD, kL2}) EXPECT_EQ(writtenWithin(h(handle)), before[handle]) << handle;
    const unsigned long drive = writtenWithin(h(kL1));
    EmptyCacheFor(h(kC), true);
    EXPECT_EQ(writtenWithin(h(kL1)), drive);
    // Switching the module off and on forgets the handles, and the value for each must rise, or a
    // caller comparing it with an older one would take its knowledge as still valid.
    setPolicy(1, 1, 1, 1);
    setPolicy(2, 1, 2, 2);
    for (uintptr_t handle : {kC, kD, kL1, kL2}) EXPECT_GT(writtenWithin(h(handle)), drive) << handle;
}

// The parent is worked out from the latest child lists. With the drive under both 0x200 and 0x300
// the answer is 0x200; once a new enumeration of 0x200 lacks the drive it is 0x300, and it goes
// back when the drive is listed again.
TEST_F(CommandCache, AWriteClimbsToTheLowestHandleThatStillListsTheDrive) {
    g_library.children[{kD, 0}] = kL1;
    enumerate(kD);
    EXPECT_EQ(findInheritedParent(h(kL1)), h(kC)) << "listed under both controllers: the lower handle";
    g_library.children.erase({kC, 1});
    g_library.children[{kC, 0}] = kL2;
    enumerate(kC);
    EXPECT_EQ(findInheritedParent(h(kL1)), h(kD)) << "the first controller no longer lists it";
    g_library.children[{kC, 1}] = kL1;
    enumerate(kC);
    EXPECT_EQ(findInheritedParent(h(kL1)), h(kC)) << "listed again under the first controller";
}

// The pass-through write is sent, and its failure status comes back unchanged, but the read after
// it is a hit: two calls. The ordinary write is the third call and forces the read after it to be
// the fourth.
TEST_F(CommandCache, APassThroughWriteEmptiesNothing) {
    bmic(kC, 0x11);
    g_library.result = 0x8000AF00;
    EXPECT_EQ(bmic(kC, 0x52, InfoMgr::kDirectionToDevice, InfoMgr::kCacheFlagPassThrough).status, 0x8000AF00u);
    g_library.result = 0;
    bmic(kC, 0x11);
    EXPECT_EQ(calls(), 2);
    bmic(kC, 0x52, InfoMgr::kDirectionToDevice);
    bmic(kC, 0x11);
    EXPECT_EQ(calls(), 4);
}

// In a state record 0 asks without changing. State 1 is off and 2 is on, inherited 2 means
// following the parent and 1 means set explicitly, and contents 1 is empty while 2 holds entries.
// Writing a state, even the one already in force, ends the following.
TEST_F(CommandCache, AHandleSetExplicitlyStopsFollowingItsParent) {
    _INFOMGR_DEVICE_CACHE_STATE state{h(kL1), 0, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&state), 0u);
    EXPECT_EQ(state.state, 2);
    EXPECT_EQ(state.inherited, 2);
    EXPECT_EQ(state.contents, 1);

    bmic(kL1, 0x11);
    bmic(kL2, 0x11);
    state = {h(kL1), 2, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&state), 0u);
    EXPECT_EQ(state.inherited, 1);
    EXPECT_EQ(state.contents, 2);

    _INFOMGR_DEVICE_CACHE_STATE controller{h(kC), 1, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&controller), 0u);
    // Turning the controller off carries over to kL2, which still follows it, but not to kL1,
    // which was set on its own.
    for (auto [handle, expected] : {std::pair<uintptr_t, uint8_t>{kC, 1}, {kL1, 2}, {kL2, 1}}) {
        _INFOMGR_DEVICE_CACHE_STATE query{h(handle), 0, 0, 0};
        ASSERT_EQ(InfoMgrCacheState(&query), 0u);
        EXPECT_EQ(query.state, expected) << std::hex << handle;
    }
    bmic(kL2, 0x11);
    bmic(kL2, 0x11);
    bmic(kL1, 0x11);
    EXPECT_EQ(calls(), 4) << "the drive that went off with the controller is not cached; the other kept its entry";
}

// A handle set on its own no longer follows its parent: a write through it empties what it and
// the handles that follow it hold, and its parent and the parent's other children keep theirs.
TEST_F(CommandCache, AWriteThroughAHandleSetExplicitlyEmptiesNoMoreThanItsOwnSubtree) {
    _INFOMGR_DEVICE_CACHE_STATE state{h(kL1), 2, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&state), 0u);
    ASSERT_EQ(state.inherited, 1) << "set explicitly";
    for (uintptr_t handle : {kC, kL1, kL2}) bmic(handle, 0x11);
    ASSERT_EQ(calls(), 3);
    // A handle set explicitly is its own starting point, so the write does not climb to the
    // controller and cannot reach the sibling.
    EXPECT_EQ(findInheritedParent(h(kL1)), h(kL1));
    bmic(kL1, 0x52, InfoMgr::kDirectionNone);
    EXPECT_EQ(calls(), 4);
    for (uintptr_t handle : {kC, kL2}) bmic(handle, 0x11);
    EXPECT_EQ(calls(), 4) << "the controller and the other drive are answered from their caches";
    bmic(kL1, 0x11);
    EXPECT_EQ(calls(), 5) << "the written drive reads afresh";
}

// On input, contents 3 empties just the named handle, so the drive's read is still a hit, while 4
// empties what follows the handle too and the drive is read again. A handle the cache does not
// know and a null record give different errors.
TEST_F(CommandCache, ContentsCanBeEmptied) {
    bmic(kC, 0x11);
    bmic(kL1, 0x11);
    _INFOMGR_DEVICE_CACHE_STATE state{h(kC), 0, 0, 3};
    ASSERT_EQ(InfoMgrCacheState(&state), 0u);
    bmic(kL1, 0x11);
    EXPECT_EQ(calls(), 2) << "contents 3 empties the handle only";
    state = {h(kC), 0, 0, 4};
    ASSERT_EQ(InfoMgrCacheState(&state), 0u);
    bmic(kL1, 0x11);
    EXPECT_EQ(calls(), 3);
    _INFOMGR_DEVICE_CACHE_STATE unknown{h(0x999), 0, 0, 0};
    EXPECT_EQ(InfoMgrCacheState(&unknown), 0x80000008u);
    EXPECT_EQ(InfoMgrCacheState(nullptr), 0x80000005u);
    EXPECT_EQ(InfoMgrCachePolicy(nullptr), 0x80000005u);
}

// Reads on a forgotten handle still work but are not stored, hence two calls for two equal reads.
// Listing the class root makes the controller known again, and of the next two reads only one is
// sent.
TEST_F(CommandCache, SwitchingTheModuleForgetsEveryHandle) {
    setPolicy(1, 1, 1, 1);
    setPolicy(2, 1, 2, 2);
    bmic(kC, 0x11);
    bmic(kC, 0x11);
    EXPECT_EQ(calls(), 2);
    enumerate(kRoot);
    bmic(kC, 0x11);
    bmic(kC, 0x11);
    EXPECT_EQ(calls(), 3);
}

// The request for the virtual state is echoed as 2 in the record it was made with, but the query
// that follows shows 1: the switch did not take hold. The zeros in the other fields come back as
// the settings in force.
TEST_F(CommandCache, SubSwitchesStayOffWhileTheModuleIsOff) {
    setPolicy(1, 1, 1, 1);
    _INFOMGR_CACHE_POLICY policy{0, 2, 0, 0};
    ASSERT_EQ(InfoMgrCachePolicy(&policy), 0u);
    EXPECT_EQ(policy.cacheModule, 1);
    EXPECT_EQ(policy.virtualState, 2);
    EXPECT_EQ(policy.defaultCache, 1);
    EXPECT_EQ(policy.inheritance, 1);
    _INFOMGR_CACHE_POLICY query{0, 0, 0, 0};
    ASSERT_EQ(InfoMgrCachePolicy(&query), 0u);
    EXPECT_EQ(query.virtualState, 1);
}

// Only the virtual state is switched on; the zeros leave the module and the rest as SetUp made
// them. The refused write neither reaches the library nor empties the entry, so the single call is
// the first read.
TEST_F(CommandCache, WithTheVirtualStateOnAWriteOfNoSimulationIsRefusedNotSent) {
    setPolicy(0, 2, 0, 0);
    bmic(kC, 0x11);
    EXPECT_EQ(bmic(kC, 0x51, InfoMgr::kDirectionToDevice).status, 0x80000004u);
    bmic(kC, 0x11);
    EXPECT_EQ(calls(), 1);
}

// The map goes from a parent to its children in index order. A new enumeration must replace the
// old list even when it is shorter, as when three children shrink to one; leftovers would let
// writes climb to a parent that no longer lists the handle.
TEST_F(CommandCache, EnumerationKeepsTheLatestChildList) {
    auto listOf = [](uintptr_t parent) {
        std::vector<uintptr_t> list;
        auto found = g_handleListMap.find(h(parent));
        if (found != g_handleListMap.end())
            for (IMHANDLE child : found->second) list.push_back(reinterpret_cast<uintptr_t>(child));
        return list;
    };
    EXPECT_EQ(listOf(kC), (std::vector<uintptr_t>{kL1, kL2}));
    g_library.children[{kC, 2}] = kD;
    enumerate(kC);
    EXPECT_EQ(listOf(kC), (std::vector<uintptr_t>{kL1, kL2, kD}));
    g_library.children.erase({kC, 0});
    g_library.children.erase({kC, 1});
    g_library.children.erase({kC, 2});
    g_library.children[{kC, 0}] = kL2;
    enumerate(kC);
    EXPECT_EQ(listOf(kC), (std::vector<uintptr_t>{kL2}));
    EXPECT_TRUE(listOf(kRoot).empty()) << "a class root is listed nowhere";
}

// An information record answers only a request of exactly its size. Unlike a shorter BMIC read, 24
// bytes are not served from a 26-byte entry but sent, and that answer then replaces the entry. The
// failed request is not stored, so repeating it makes the fifth call.
TEST_F(CommandCache, InformationRecordsAreKeptPerSize) {
    uint8_t record[26] = {};
    uint32_t size = sizeof(record);
    ASSERT_EQ(InfoMgrGetObjectInfo2(h(kL1), 7, 0, record, &size), 0u);
    uint8_t first = record[0];
    // The size is passed by pointer and may be changed by the call, so it is set again before the
    // next request.
    size = sizeof(record);
    ASSERT_EQ(InfoMgrGetObjectInfo2(h(kL1), 7, 0, record, &size), 0u);
    EXPECT_EQ(g_library.infos, 1);
    EXPECT_EQ(record[25], first);
    size = 24;
    ASSERT_EQ(InfoMgrGetObjectInfo2(h(kL1), 7, 0, record, &size), 0u);
    EXPECT_EQ(g_library.infos, 2);
    size = sizeof(record);
    InfoMgrGetObjectInfo2(h(kL1), 7, 0, record, &size);
    EXPECT_EQ(g_library.infos, 3) << "the shorter record replaced the entry";
    g_library.result = 0x8000AF00;
    size = sizeof(record);
    EXPECT_EQ(InfoMgrGetObjectInfo2(h(kC), 8, 0, record, &size), 0x8000AF00u);
    g_library.result = 0;
    InfoMgrGetObjectInfo2(h(kC), 8, 0, record, &size);
    EXPECT_EQ(g_library.infos, 5);
}

struct Scsi {
    uint8_t cdb[16] = {};
    uint8_t buffer[96] = {};
    uint8_t sense[32] = {};
    _INFOMGR_SCSI_REQUEST record{};
    IMSTATUS status = 0;
};

// The CDB is copied into a 16-byte array without a length check and the data buffer holds 96
// bytes, so callers must stay within both. As with the BMIC helper, read the arrays of the result,
// not the pointers in its record.
Scsi scsi(uintptr_t handle, std::vector<uint8_t> cdb, uint32_t length, uint32_t direction = 1,
          uint32_t senseRoom = sizeof(Scsi::sense)) {
    Scsi s;
    std::copy(cdb.begin(), cdb.end(), s.cdb);
    s.record.pCdb = s.cdb;
    s.record.bCdbLength = static_cast<uint8_t>(cdb.size());
    s.record.pBuffer = s.buffer;
    s.record.dwBufferLength = length;
    s.record.pSenseBuffer = s.sense;
    s.record.dwSenseLength = senseRoom;
    uint32_t size = sizeof(s.record);
    s.status = InfoMgrControlObject2(h(handle), InfoMgr::kControlScsi, direction, 0, &s.record, &size, nullptr, 0);
    return s;
}

// The two reads differ only in byte 8, the low byte of the transfer length, which the key leaves
// out, so the 36-byte read is cut from the 96-byte entry. Byte 5 is part of the key, and changing
// it from 8 to 9 makes a new entry.
TEST_F(CommandCache, ScsiReadsOfOtherLengthsShareOneEntry) {
    Scsi full = scsi(kL1, {0x28, 0, 0, 0, 0, 8, 0, 0, 96, 0}, 96);
    Scsi shorter = scsi(kL1, {0x28, 0, 0, 0, 0, 8, 0, 0, 36, 0}, 36);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(shorter.record.wCommandStatus, 3);
    EXPECT_EQ(0, std::memcmp(full.buffer, shorter.buffer, 36));
    scsi(kL1, {0x28, 0, 0, 0, 0, 9, 0, 0, 36, 0}, 36);
    EXPECT_EQ(calls(), 2) << "another block is another key";

    scsi(kL1, {0x2A, 0, 0, 0, 0, 9, 0, 0, 1, 0}, 0, InfoMgr::kDirectionExtendedWrite);
    scsi(kL1, {0x28, 0, 0, 0, 0, 8, 0, 0, 96, 0}, 96);
    EXPECT_EQ(calls(), 3) << "the extended transfer types leave the caches alone";
    scsi(kL1, {0x2A, 0, 0, 0, 0, 9, 0, 0, 1, 0}, 0, InfoMgr::kDirectionToDevice);
    scsi(kL1, {0x28, 0, 0, 0, 0, 8, 0, 0, 96, 0}, 96);
    EXPECT_EQ(calls(), 5) << "a write empties them";
}

// The first answer filled its room of four bytes and may have been cut, so the larger room goes to
// the library. That answer, eight bytes in a room of 32, replaces the entry and serves the third
// request.
TEST_F(CommandCache, AScsiSenseCutToItsRoomDoesNotAnswerMoreRoom) {
    g_library.sense = {0x70, 0, 1, 0, 0, 0, 0, 10};
    const std::vector<uint8_t> inquiry = {0x12, 0, 0, 0, 36, 0};
    scsi(kL1, inquiry, 36, 1, 4);
    const Scsi more = scsi(kL1, inquiry, 36, 1, 32);
    EXPECT_EQ(calls(), 2) << "four bytes of eight were kept";
    EXPECT_EQ(more.record.dwSenseLength, 8u);
    scsi(kL1, inquiry, 36, 1, 32);
    EXPECT_EQ(calls(), 2) << "the whole sense now answers";
}

TEST_F(CommandCache, AForgottenScsiAnswerIsAskedForAgainAndTheOthersAreKept) {
    const std::vector<uint8_t> forgotten = {0x28, 0, 0, 0, 0, 8, 0, 0, 96, 0};
    scsi(kL1, forgotten, 96);
    scsi(kL1, {0x28, 0, 0, 0, 0, 9, 0, 0, 96, 0}, 96);
    EXPECT_EQ(calls(), 2);
    // The entry is found by its CDB, from which the same key is made as for the read, so the
    // neighbouring block's entry survives.
    ForgetSCSIRead(h(kL1), forgotten.data(), static_cast<unsigned>(forgotten.size()));
    scsi(kL1, forgotten, 96);
    EXPECT_EQ(calls(), 3);
    scsi(kL1, {0x28, 0, 0, 0, 0, 9, 0, 0, 96, 0}, 96);
    EXPECT_EQ(calls(), 3);
}

// The request is built by hand because the helper's CDB array could not hold 20 bytes. A CDB that
// does not fit the key must be refused before sending, while one of exactly 16 bytes is cached as
// usual.
TEST_F(CommandCache, AScsiCdbTooLongForTheKeyIsRefused) {
    std::vector<uint8_t> cdb(16, 0x12);
    Scsi s;
    uint8_t longCdb[20] = {0x12};
    s.record.pCdb = longCdb;
    s.record.bCdbLength = sizeof(longCdb);
    s.record.pBuffer = s.buffer;
    s.record.dwBufferLength = 36;
    uint32_t size = sizeof(s.record);
    EXPECT_EQ(InfoMgrControlObject2(h(kL1), InfoMgr::kControlScsi, 1, 0, &s.record, &size, nullptr, 0), 0x80000005u);
    EXPECT_EQ(calls(), 0);
    scsi(kL1, cdb, 36);
    scsi(kL1, cdb, 36);
    EXPECT_EQ(calls(), 1) << "a 16-byte CDB fits";
}

// Two separate reasons bypass the cache: the handle 0x999 was never listed, and the pass-through
// code is not cached even on a known controller. Each pair of equal requests therefore costs two
// calls, four in all.
TEST_F(CommandCache, UnknownHandlesAndOtherCodesPassStraightThrough) {
    bmic(0x999, 0x11);
    bmic(0x999, 0x11);
    EXPECT_EQ(calls(), 2);
    _INFOMGR_PASSTHRU_REQUEST passThrough{};
    uint8_t cdb[6] = {0x12, 0, 0, 0, 36, 0};
    uint8_t buffer[36];
    passThrough.request.pCdb = cdb;
    passThrough.request.bCdbLength = 6;
    passThrough.request.pBuffer = buffer;
    passThrough.request.dwBufferLength = 36;
    for (int i = 0; i < 2; ++i) {
        uint32_t size = sizeof(passThrough);
        InfoMgrControlObject2(h(kC), InfoMgr::kControlPassThrough, 1, 0, &passThrough, &size, nullptr, 0);
    }
    EXPECT_EQ(calls(), 4);
}

}  // namespace
