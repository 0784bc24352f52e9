// Transactions over the command cache: snapshot depth, what a rollback brings
// back, snapshots sharing no bytes with the live caches, and the commit of
// staged writes.
#include "tests/io/recording_bmic_library.h"

#include "io/internal/cache_history.h"
#include "io/transaction_entries.h"

namespace {

// Byte i is first + 3 * i, cut to eight bits: pattern(4, 0x61) gives 0x61, 0x64, 0x67, 0x6A.
// Patterns with different first values differ at every position, so a mixed-up buffer shows at
// once.
std::vector<uint8_t> pattern(size_t length, uint8_t first) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(first + i * 3);
    return bytes;
}

// The start value 0xFFFF keeps a call that wrote nothing from passing as a real depth. The handle
// must have cache state, because the call is expected to succeed.
uint32_t depthOf(uintptr_t handle) {
    uint32_t depth = 0xFFFF;
    EXPECT_EQ(InfoMgrTransactionCount(handleOf(handle), &depth), 0u);
    return depth;
}

// In these tests kC is the parent of kL1 and kL2, and kD is a controller outside that tree. Calls
// that reach the library are recorded in g_recorded.sent, which is how a test tells a cached or
// staged answer from a real request.
class Transactions : public RecordedCacheTest {};

TEST_F(Transactions, BeginsAndRollbacksNest) {
    EXPECT_EQ(depthOf(kC), 0u);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kC), 2u);
    EXPECT_EQ(depthOf(kL1), 2u) << "children are snapshotted with their parent";
    EXPECT_EQ(depthOf(kD), 0u);
    EXPECT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kC), 1u);
    EXPECT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kC), 0u);
    // Two begins allow two rollbacks; a third has no snapshot left, is refused, and leaves the
    // depth at 0.
    EXPECT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0x8000000Eu);
    EXPECT_EQ(depthOf(kL1), 0u);
}

TEST_F(Transactions, RequestsForHandlesWithoutCacheStateOrWithTheCacheOff) {
    const IMHANDLE unknown = handleOf(0x999);
    uint32_t depth = 77;
    uint16_t uncommitted = 77;
    EXPECT_EQ(InfoMgrBeginTransaction(unknown), 0x80000008u);
    EXPECT_EQ(InfoMgrRollbackTransaction(unknown), 0x80000008u);
    EXPECT_EQ(InfoMgrTransactionCount(unknown, &depth), 0x80000008u);
    EXPECT_EQ(InfoMgrHasUncommittedChanges(unknown, &uncommitted), 0x80000008u);
    EXPECT_EQ(InfoMgrCommitUnsavedState(unknown), 0x80000008u);
    // Both variables still hold 77, so a refused request leaves its output untouched.
    EXPECT_EQ(depth, 77u);
    EXPECT_EQ(uncommitted, 77);
    EXPECT_EQ(InfoMgrTransactionCount(handleOf(kC), nullptr), 0x80000005u);
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handleOf(kC), nullptr), 0x80000005u);
    EXPECT_TRUE(g_recorded.sent.empty());

    // State 1 switches the cache off for kD alone. A begin on it is then refused with the same
    // code as a rollback without a snapshot, while asking for the depth still succeeds and gives
    // 0.
    _INFOMGR_DEVICE_CACHE_STATE off{handleOf(kD), 1, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&off), 0u);
    EXPECT_EQ(InfoMgrBeginTransaction(handleOf(kD)), 0x8000000Eu);
    EXPECT_EQ(depthOf(kD), 0u);
}

TEST_F(Transactions, ARollbackUndoesStagedWritesAndSimulatedReads) {
    g_recorded.readData[0x12] = pattern(1024, 0x61);
    g_recorded.readData[0x64] = pattern(512, 0x20);
    const std::vector<uint8_t> status = read(kC, 0x12, 1024, 0, 2).buffer;
    const std::vector<uint8_t> parameters = read(kC, 0x64).buffer;
    // Staged before the begin, so it belongs to the snapshot and must survive the rollback.
    write(kC, 0x30, pattern(512, 1), 0, 9);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);

    EXPECT_EQ(noData(kC, 0x52, 0, 2).status, 0u);  // changes the cached status in place
    EXPECT_EQ(write(kC, 0x63, pattern(512, 0x90)).status, 0u);
    // Byte 0 was 0x61 when it was read from the library; the staged 0x52 turned it into 0 in the
    // cached copy.
    EXPECT_EQ(read(kC, 0x12, 1024, 0, 2).buffer[0], 0);
    // The three are 0x30 from before the begin, and 0x52 and 0x63 from after it.
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 3u);

    ASSERT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 1u) << "only the write staged before the begin";
    EXPECT_NE(staged(kC, 0x30, 0, 9), nullptr);
    EXPECT_EQ(read(kC, 0x12, 1024, 0, 2).buffer, status);
    EXPECT_EQ(read(kC, 0x64).buffer, parameters);
    EXPECT_EQ(g_recorded.sent.size(), 2u) << "both reads answered from the restored cache";
    EXPECT_EQ(depthOf(kC), 0u);
}

TEST_F(Transactions, ARollbackBringsBackReadsThatAWriteEmptied) {
    // Switches staging off and leaves the other settings alone, so the write below goes to the
    // library at once instead of waiting for a commit.
    setPolicy(0, 1, 0, 0);
    g_recorded.readData[0x11] = pattern(512, 0x11);
    read(kL1, 0x11);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    write(kC, 0x63, pattern(512, 1));  // sent, and empties the subtree first
    EXPECT_TRUE(stateOf(kL1).bmicReadCache.empty());
    ASSERT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(read(kL1, 0x11).buffer, pattern(512, 0x11));
    // The only 0x11 sent is the first read. The child's cached reply came back although both the
    // write and the rollback were made on the parent.
    EXPECT_EQ(g_recorded.count(0x11), 1u);
}

// The staged count grows 1, 2, 3 with a begin between the steps, and the rollbacks return it to 2
// and then 1. Each one takes off the newest snapshot only.
TEST_F(Transactions, TwoBeginsAndTwoRollbacksRestoreEachBeginsState) {
    write(kC, 0x63, pattern(512, 1));
    InfoMgrBeginTransaction(handleOf(kC));
    write(kC, 0x81, pattern(64, 2));
    InfoMgrBeginTransaction(handleOf(kC));
    write(kC, 0xD6, pattern(32, 3));
    InfoMgrRollbackTransaction(handleOf(kC));
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 2u);
    EXPECT_EQ(staged(kC, 0xD6), nullptr);
    InfoMgrRollbackTransaction(handleOf(kC));
    EXPECT_EQ(stateOf(kC).bmicWriteCache.size(), 1u);
    EXPECT_NE(staged(kC, 0x63), nullptr);
}

TEST_F(Transactions, SnapshotsVisitEveryChildButSkipHandlesWithTheCacheOff) {
    // kL1 switched off, its own child switched back on.
    g_recorded.children[{kL1, 0}] = 0x211;
    // Enumerating makes 0x211 known as a child of kL1, which is the only path from kC by which the
    // snapshot can reach it.
    enumerate(kL1);
    _INFOMGR_DEVICE_CACHE_STATE off{handleOf(kL1), 1, 0, 0}, on{handleOf(0x211), 2, 0, 0};
    ASSERT_EQ(InfoMgrCacheState(&off), 0u);
    ASSERT_EQ(InfoMgrCacheState(&on), 0u);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kL1), 0u);
    EXPECT_EQ(depthOf(0x211), 1u) << "visited through a parent whose cache is off";
    EXPECT_EQ(depthOf(kL2), 1u);
    EXPECT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(0x211), 0u);
}

TEST_F(Transactions, AHandleListedUnderItsOwnChildIsSnapshottedOnce) {
    // Makes a loop, kC to kL1 and back to kC. A depth of 1 on both shows that the walk ends and
    // does not snapshot a handle again when it meets it a second time.
    g_recorded.children[{kL1, 0}] = kC;
    enumerate(kL1);
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kC), 1u);
    EXPECT_EQ(depthOf(kL1), 1u);
}

// Checks that two caches hold equal entries in separate buffers: the data must match by value and
// differ by address. The entries are walked in step, so the sizes must agree first; a failed size
// check leaves only this helper, and the calling test goes on.
template <class Cache>
void expectNoSharedBytes(const Cache& live, const Cache& copy, const char* what) {
    ASSERT_EQ(live.size(), copy.size()) << what;
    auto c = copy.begin();
    for (auto l = live.begin(); l != live.end(); ++l, ++c) {
        // Two keys count as equal when neither is less than the other, so a key type needs only
        // operator<, as an ordered map does.
        EXPECT_FALSE(l->first < c->first || c->first < l->first) << what;
        EXPECT_TRUE(l->second.data == c->second.data) << what;
        EXPECT_NE(l->second.data.c_str(), c->second.data.c_str()) << what;
    }
}

TEST_F(Transactions, ClonesOfEveryCacheKindOwnTheirBytes) {
    // Every cache kind gets one entry with non-empty data, so that none of the comparisons below
    // passes merely because there was nothing to compare.
    _CACHE_STATE s;
    s.imReadCache[4].data = cacheBytes("info", 4);
    s.imWriteCache[9].data = cacheBytes("set", 3);
    _BMIC_READ_CACHE bmicRead;
    bmicRead.data = cacheBytes("read", 4);
    bmicRead.sense = cacheBytes("sense", 5);
    bmicRead.extra = 7;
    bmicRead.scsiStatus = 2;
    bmicRead.commandStatus = 3;
    s.bmicReadCache[0x11] = bmicRead;
    _BMIC_WRITE_CACHE bmicWrite;
    bmicWrite.data = cacheBytes("write", 5);
    bmicWrite.extra = 8;
    bmicWrite.direction = InfoMgr::kDirectionNone;
    s.bmicWriteCache[0x63] = bmicWrite;
    _SCSI_KEY key{};
    key.bytes[0] = 0x12;
    s.scsiReadCache[key].data = cacheBytes("inquiry", 7);
    s.scsiReadCache[key].sense = cacheBytes("s", 1);
    s.scsiWriteCache[key].data = cacheBytes("page", 4);
    s.scsiWriteCache[key].second = cacheBytes("2nd", 3);

    _CACHE_STATE copy;
    Clone(s.imReadCache, copy.imReadCache);
    Clone(s.imWriteCache, copy.imWriteCache);
    Clone(s.bmicReadCache, copy.bmicReadCache);
    Clone(s.bmicWriteCache, copy.bmicWriteCache);
    Clone(s.scsiReadCache, copy.scsiReadCache);
    Clone(s.scsiWriteCache, copy.scsiWriteCache);
    expectNoSharedBytes(s.imReadCache, copy.imReadCache, "information read");
    expectNoSharedBytes(s.imWriteCache, copy.imWriteCache, "information write");
    expectNoSharedBytes(s.bmicReadCache, copy.bmicReadCache, "BMIC read");
    expectNoSharedBytes(s.bmicWriteCache, copy.bmicWriteCache, "BMIC write");
    expectNoSharedBytes(s.scsiReadCache, copy.scsiReadCache, "SCSI read");
    expectNoSharedBytes(s.scsiWriteCache, copy.scsiWriteCache, "SCSI write");

    // The template looks only at data, so the other fields of the entries are checked one by one
    // from here on.
    const _BMIC_READ_CACHE& r = copy.bmicReadCache.find(0x11)->second;
    EXPECT_NE(r.sense.c_str(), bmicRead.sense.c_str());
    EXPECT_TRUE(r.sense == bmicRead.sense);
    EXPECT_EQ(r.extra, 7u);
    EXPECT_EQ(r.scsiStatus, 2);
    EXPECT_EQ(r.commandStatus, 3);
    const _BMIC_WRITE_CACHE& w = copy.bmicWriteCache.find(0x63)->second;
    EXPECT_EQ(w.extra, 8u);
    EXPECT_EQ(w.direction, InfoMgr::kDirectionNone);
    EXPECT_TRUE(copy.scsiWriteCache.find(key)->second.second == s.scsiWriteCache.find(key)->second.second);
    EXPECT_NE(copy.scsiWriteCache.find(key)->second.second.c_str(), s.scsiWriteCache.find(key)->second.second.c_str());
    EXPECT_NE(copy.scsiReadCache.find(key)->second.sense.c_str(), s.scsiReadCache.find(key)->second.sense.c_str());

    // Writes straight into the live entry's buffer, turning "read" into "Xead". The copy would
    // show the X too if both used the same bytes.
    s.bmicReadCache.find(0x11)->second.data.rawData()[0] = 'X';
    EXPECT_EQ(copy.bmicReadCache.find(0x11)->second.data[0], 'r') << "an in-place change of the live entry";
}

TEST_F(Transactions, ACommitSendsTheStagedWritesInKeyOrderWithTheirOwnFields) {
    // The writes are staged out of order on purpose. The commit goes by unit first and then by
    // opcode: 0x63 on unit 0, 0xE0 on unit 1, then 0x30 and 0x54 on unit 2.
    write(kC, 0x54, pattern(512, 4), 0, 2, 0x44);
    write(kC, 0x63, pattern(512, 6));
    noData(kC, 0xE0, 0x0A000000, 1);
    write(kC, 0x30, pattern(512, 5), 0, 2);
    // Same opcode as one of the parent's writes but staged on the child, so the count of four
    // below would become five if a commit also sent the children's writes.
    write(kL1, 0x63, pattern(512, 7));
    ASSERT_TRUE(g_recorded.sent.empty());

    ASSERT_EQ(InfoMgrCommitUnsavedState(handleOf(kC)), 0u);
    ASSERT_EQ(g_recorded.sent.size(), 4u) << "only this handle's writes";
    const struct {
        uint8_t opcode;
        uint32_t detail;
        uint16_t unit;
        uint32_t direction, extra;
        std::vector<uint8_t> data;
    } expected[] = {
        {0x63, 0, 0, InfoMgr::kDirectionToDevice, 0, pattern(512, 6)},
        {0xE0, 0x0A000000, 1, InfoMgr::kDirectionNone, 0, {}},
        {0x30, 0, 2, InfoMgr::kDirectionToDevice, 0, pattern(512, 5)},
        {0x54, 0, 2, InfoMgr::kDirectionToDevice, 0x44, pattern(512, 4)},
    };
    for (size_t i = 0; i < 4; ++i) {
        const RecordingBmicLibrary::Sent& s = g_recorded.sent[i];
        EXPECT_EQ(s.opcode, expected[i].opcode) << i;
        EXPECT_EQ(s.detail, expected[i].detail) << i;
        EXPECT_EQ(s.unit, expected[i].unit) << i;
        EXPECT_EQ(s.direction, expected[i].direction) << i;
        EXPECT_EQ(s.extra, expected[i].extra) << i;
        EXPECT_EQ(s.data, expected[i].data) << i;
        // A request without data must reach the library with a null buffer, which in this table is
        // the 0xE0 row alone.
        EXPECT_EQ(s.nullBuffer, expected[i].data.empty()) << i;
        EXPECT_EQ(s.code, InfoMgr::kControlBmic);
        EXPECT_EQ(s.recordSize, sizeof(_INFOMGR_BMIC_REQUEST));
        // Each request gets a sense buffer of 32 bytes that is zeroed before the call, so no sense
        // bytes carry over from the write before it.
        EXPECT_EQ(s.senseLength, 32u);
        EXPECT_TRUE(s.senseZeroed);
        EXPECT_EQ(s.timeout, 0u);
        EXPECT_EQ(s.reserved1, nullptr);
        EXPECT_EQ(s.reserved2, 0u);
    }
    EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty());
    EXPECT_TRUE(stateOf(kL1).bmicWriteCache.empty()) << "emptied with its inheriting parent, never sent";
}

// A library failure is returned unchanged, as with 0x80001234, while a refusal by the controller
// becomes kStatusCommitRejected. In both cases the third write is not sent, and the caches are
// emptied just as after a success.
TEST_F(Transactions, ACommitStopsAtTheFirstFailureAndDiscardsEverything) {
    struct Case {
        const char* what;
        RecordingBmicLibrary::Answer second;
        IMSTATUS result;
        size_t sent;
    } cases[] = {
        {"the library fails the second", {0x80001234, 0, 0}, 0x80001234, 2},
        {"the controller answers check condition", {0, 2, 0}, InfoMgr::kStatusCommitRejected, 2},
        {"the controller reports a failed command", {0, 0, 4}, InfoMgr::kStatusCommitRejected, 2},
        // Command statuses 2 and 3 report a command done.
        {"the controller reports command status 2", {0, 0, 2}, InfoMgr::kStatusSuccess, 3},
        {"the controller reports command status 3", {0, 0, 3}, InfoMgr::kStatusSuccess, 3},
    };
    for (const Case& c : cases) {
        // Runs the fixture's setup again for each case, before that case makes its own reads and
        // stages its own writes.
        SetUp();
        g_recorded.readData[0x11] = pattern(512, 1);
        read(kC, 0x11);
        read(kL1, 0x11);
        read(kD, 0x11);
        write(kC, 0x63, pattern(512, 1));
        write(kC, 0x81, pattern(64, 2));
        write(kC, 0xD6, pattern(32, 3));
        // Drops the three reads above from the record, so that sent[0] is the first write of the
        // commit.
        g_recorded.sent.clear();
        // The first write succeeds and the second gets the answer under test. The fields are
        // library status, SCSI status and command status, in that order.
        g_recorded.answers = {{0, 0, 0}, c.second};

        EXPECT_EQ(InfoMgrCommitUnsavedState(handleOf(kC)), c.result) << c.what;
        // Has to stop the test on a mismatch, because the next lines index the first two records.
        ASSERT_EQ(g_recorded.sent.size(), c.sent) << c.what;
        EXPECT_EQ(g_recorded.sent[0].opcode, 0x63) << c.what;
        EXPECT_EQ(g_recorded.sent[1].opcode, 0x81) << c.what;
        EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty()) << c.what;
        EXPECT_TRUE(stateOf(kC).bmicReadCache.empty()) << c.what;
        EXPECT_TRUE(stateOf(kL1).bmicReadCache.empty()) << c.what;
        EXPECT_FALSE(stateOf(kD).bmicReadCache.empty()) << c.what << ": another controller keeps its reads";
    }
}

// Even with nothing to send, a commit drops the cached reads, so the next read of 0x11 has to go
// to the library.
TEST_F(Transactions, ACommitWithNothingStagedSendsNothingAndEmptiesTheCaches) {
    read(kC, 0x11);
    g_recorded.sent.clear();
    EXPECT_EQ(InfoMgrCommitUnsavedState(handleOf(kC)), 0u);
    EXPECT_TRUE(g_recorded.sent.empty());
    EXPECT_TRUE(stateOf(kC).bmicReadCache.empty());
}

TEST_F(Transactions, ARollbackAfterACommitRestoresTheBeginsSnapshot) {
    g_recorded.readData[0x64] = pattern(512, 0x40);
    const std::vector<uint8_t> before = read(kC, 0x64).buffer;
    ASSERT_EQ(InfoMgrBeginTransaction(handleOf(kC)), 0u);
    // The commit below really sends this write and empties the live caches. The snapshot still
    // holds the 0x64 reply from before it, so after the rollback that read gives the old bytes
    // without a second library call.
    write(kC, 0x63, pattern(512, 0x70));
    ASSERT_EQ(InfoMgrCommitUnsavedState(handleOf(kC)), 0u);
    EXPECT_EQ(depthOf(kC), 1u) << "a commit leaves the snapshots";
    ASSERT_EQ(InfoMgrRollbackTransaction(handleOf(kC)), 0u);
    EXPECT_TRUE(stateOf(kC).bmicWriteCache.empty());
    EXPECT_EQ(read(kC, 0x64).buffer, before);
    EXPECT_EQ(g_recorded.count(0x64), 1u);
}

TEST_F(Transactions, UncommittedChangesAreTheHandlesOwnWritesWhileTheStateIsOn) {
    uint16_t result = 7;
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handleOf(kC), &result), 0u);
    EXPECT_EQ(result, 0);
    write(kL1, 0x63, pattern(512, 1));
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handleOf(kC), &result), 0u);
    EXPECT_EQ(result, 0) << "a child's staged writes are not the parent's";
    write(kC, 0x63, pattern(512, 1));
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handleOf(kC), &result), 0u);
    EXPECT_EQ(result, 1);

    setPolicy(0, 1, 0, 0);
    result = 7;
    // With staging off the question itself is refused and the result keeps its 7, so a caller must
    // check the status before using the value.
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handleOf(kC), &result), 0x80000004u);
    EXPECT_EQ(result, 7);
    EXPECT_NE(staged(kC, 0x63), nullptr) << "switching the state off keeps the staged writes";
}

}  // namespace
