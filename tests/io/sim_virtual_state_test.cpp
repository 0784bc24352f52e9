// Staged writes between the adapters and the simulated library: a staged
// write costs no library call, later reads show it from the cache, and a
// commit sends exactly the staged writes, as the library's request log shows.
#include "io/cache_control_entries.h"
#include "io/concretebmicdevice.h"
#include "io/localarraycontrolleriterator.h"
#include "io/transaction_entries.h"
#include "tests/support/simulated_state_fixture.h"

#include "commands/structures/logical_drive_structures.h"

#include <cstring>
#include <string>

namespace {

// A packed member by value: gtest would bind a reference to its unaligned address.
template <class T>
T valueOf(T value) {
    return value;
}

// The helpers all pass through send(), so a test sees two things side by side: what the adapter
// returned, and, through bmicLog() and sent(), which requests really reached the simulated
// library. A write that succeeds while its opcode count stays at 0 was staged.
class SimVirtualState : public SimulatedStateFixture {
protected:
    // The cache policy is set without naming a handle, so it is not bound to this test's
    // controller. It is switched off here before the base fixture takes down the simulated state.
    void TearDown() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }
    // Discovery with the cache on as the program sets it up, then the virtual state on.
    IMHANDLE discover() {
        // In these records 2 switches a setting on, 1 switches it off and 0 leaves it as it is.
        // That is why the staging record {0, 2, 0, 0} can turn on the virtual state alone, while
        // reads go on being answered from the cache.
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1}, on{2, 1, 2, 2}, staging{0, 2, 0, 0};
        EXPECT_EQ(InfoMgrCachePolicy(&off), 0u);
        EXPECT_EQ(InfoMgrCachePolicy(&on), 0u);
        useTopologyFile(shippedTopology("default.json"));
        LocalArrayControllerIterator controllers;
        // With no controller found the handle is null, so each test asserts on it before building
        // a device from it.
        IMHANDLE handle = controllers.count() ? *controllers.begin() : nullptr;
        EXPECT_EQ(InfoMgrCachePolicy(&staging), 0u);
        return handle;
    }
    static bool send(ConcreteBMICDevice& controller, BMICDevice::BMICRequest::EnTransferType type, uint8_t opcode,
                     uint8_t* buffer, uint32_t length, uint16_t unit = 0, uint32_t extra = 0) {
        // The sense buffer lives only for this call, and callers get back just the success flag.
        uint8_t sense[32] = {};
        BMICDevice::BMICRequest request;
        request.transferType = type;
        request.command = opcode;
        request.unit = unit;
        request.buffer = buffer;
        request.bufferLength = length;
        request.sense = sense;
        request.senseLength = sizeof(sense);
        request.extra = extra;
        return controller.sendBMICCommand(request);
    }
    static bool read(ConcreteBMICDevice& c, uint8_t opcode, uint8_t* buffer, uint16_t unit = 0) {
        // The length is 512 for every opcode sent through read() and write(), so the caller's
        // buffer must hold at least that many bytes.
        return send(c, BMICDevice::BMICRequest::READ, opcode, buffer, 512, unit);
    }
    static bool write(ConcreteBMICDevice& c, uint8_t opcode, uint8_t* buffer, uint16_t unit = 0, uint32_t extra = 0) {
        return send(c, BMICDevice::BMICRequest::WRITE, opcode, buffer, 512, unit, extra);
    }
    // The default condition "1" is true for every row in SQL, which makes a plain bmicLog() return
    // all logged BMIC requests.
    std::vector<LoggedRequest> bmicLog(const std::string& condition = "1") {
        return requestLog("call = 'bmic' AND " + condition);
    }
    size_t sent(uint8_t opcode) { return bmicLog("opcode = " + std::to_string(opcode)).size(); }
    // The simulated controller answers the next request of the opcode as told.
    void prepareAnswer(uint8_t opcode, uint8_t scsiStatus = 0) {
        // The row is good for one request, as remaining is 1. The library status stays 0 in both
        // cases, so a refusal shows only in the SCSI status: prepareAnswer(0xD6, 2) stores SCSI
        // status 2 with sense values 5 and 36, while the default stores zeros.
        execute(
            "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
            " asc, ascq) VALUES('bmic', " +
            std::to_string(opcode) + ", 1, 0, " + std::to_string(scsiStatus) + ", 0, " +
            (scsiStatus ? "5, 36" : "0, 0") + ", 0)");
    }
    static std::vector<uint8_t> labelled(const char* text, uint32_t identifier) {
        _LABEL_LOGICAL_DRIVE label{};
        label.dwLogicalDriveIdentifier = identifier;
        // strncpy fills the rest of the field with zeros, and leaves no terminator when the text
        // takes up the whole field.
        std::strncpy(reinterpret_cast<char*>(label.pbLogicalDriveLabel), text, sizeof label.pbLogicalDriveLabel);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&label);
        return std::vector<uint8_t>(p, p + sizeof label);
    }
};

TEST_F(SimVirtualState, AStagedWriteCostsNoCallAndTheNextReadShowsItFromTheCache) {
    IMHANDLE handle = discover();
    ASSERT_NE(handle, nullptr);
    ConcreteBMICDevice controller(handle, false, 32, 128);

    uint8_t parameters[512] = {};
    ASSERT_TRUE(read(controller, 0x64, parameters));
    uint8_t changed[512];
    std::memcpy(changed, parameters, sizeof changed);
    // Flipping all bits of byte 0 makes the new block differ from the one read, whatever the
    // simulator returned, so a stale cached reply cannot pass the comparison below.
    changed[0] ^= 0xFF;
    changed[100] = 0x5A;
    EXPECT_TRUE(write(controller, 0x63, changed));
    uint8_t after[512] = {};
    ASSERT_TRUE(read(controller, 0x64, after));
    EXPECT_EQ(0, std::memcmp(after, changed, sizeof after));
    EXPECT_EQ(sent(0x63), 0u);
    // The one logged 0x64 is the read made before the write; the second read was answered without
    // the library.
    EXPECT_EQ(sent(0x64), 1u);

    uint8_t identify[512] = {};
    ASSERT_TRUE(read(controller, 0x10, identify, 0));
    std::vector<uint8_t> label = labelled("Staged label", 0x12345678);
    EXPECT_TRUE(write(controller, 0x57, label.data(), 0));
    // This read must show the staged label laid over the identify reply cached a moment ago, since
    // only one 0x10 may appear in the log.
    ASSERT_TRUE(read(controller, 0x10, identify, 0));
    _IDENTIFY_LOGICAL_DRIVE shown;
    std::memcpy(&shown, identify, sizeof shown);
    EXPECT_EQ(valueOf(shown.dwVolumeIdentifier), 0x12345678u);
    EXPECT_EQ(std::string(shown.sVolumeLabel, 12), "Staged label");
    EXPECT_EQ(sent(0x57), 0u);
    EXPECT_EQ(sent(0x10), 1u);

    uint16_t uncommitted = 0;
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handle, &uncommitted), 0u);
    // Two writes are staged here, yet the answer is 1: the value is a flag, not a count.
    EXPECT_EQ(uncommitted, 1);
}

TEST_F(SimVirtualState, ACommitSendsExactlyTheStagedWritesInKeyOrderWithTheirDirections) {
    IMHANDLE handle = discover();
    ASSERT_NE(handle, nullptr);
    ConcreteBMICDevice controller(handle, false, 32, 128);
    uint8_t parameters[512] = {};
    // Caches the parameters, so that the second logged 0x64 near the end can only mean that the
    // commit dropped them.
    ASSERT_TRUE(read(controller, 0x64, parameters));

    std::vector<uint8_t> label = labelled("Second drive", 7);
    // Staged first but sent last: the unit ranks before the opcode in key order, so 0x63 and 0xE0
    // of unit 0 go ahead of 0x57 of unit 1.
    EXPECT_TRUE(write(controller, 0x57, label.data(), 1, 0x31));
    EXPECT_TRUE(write(controller, 0x63, parameters));
    EXPECT_TRUE(write(controller, 0x63, parameters, 0, 0x99));  // replaces the first
    EXPECT_TRUE(send(controller, BMICDevice::BMICRequest::NONE, 0xE0, nullptr, 0));
    ASSERT_TRUE(bmicLog("direction <> 1").empty());

    // Answers are matched by opcode, so the order of these three lines does not matter. Each gives
    // status 0, which keeps the commit from stopping early.
    prepareAnswer(0x63);
    prepareAnswer(0xE0);
    prepareAnswer(0x57);
    const size_t readsBefore = bmicLog("direction = 1").size();
    EXPECT_EQ(InfoMgrCommitUnsavedState(handle), 0u);

    const std::vector<LoggedRequest> writes = bmicLog("direction <> 1");
    ASSERT_EQ(writes.size(), 3u);
    const struct {
        int64_t opcode;
        // Direction 2 is a write with data and 3 a request without any. The extra value 0x99
        // proves that the second 0x63 replaced the first under the same key.
        uint32_t unit, direction, length, extra;
    } expected[] = {{0x63, 0, 2, 512, 0x99}, {0xE0, 0, 3, 0, 0}, {0x57, 1, 2, 512, 0x31}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(writes[i].unit, expected[i].unit) << i;
        EXPECT_EQ(writes[i].detail, 0u) << i;
        EXPECT_EQ(writes[i].direction, expected[i].direction) << i;
        EXPECT_EQ(writes[i].length, expected[i].length) << i;
        EXPECT_EQ(writes[i].extra, expected[i].extra) << i;
        EXPECT_EQ(writes[i].handle, reinterpret_cast<uintptr_t>(handle)) << i;
        EXPECT_EQ(writes[i].result, 0u) << i;
    }
    EXPECT_EQ(bmicLog("direction = 1").size(), readsBefore) << "a commit reads nothing";
    ASSERT_TRUE(read(controller, 0x64, parameters));
    EXPECT_EQ(sent(0x64), 2u) << "the commit emptied the cache";

    EXPECT_EQ(InfoMgrCommitUnsavedState(handle), 0u);
    EXPECT_EQ(bmicLog("direction <> 1").size(), 3u) << "nothing is staged twice";
}

TEST_F(SimVirtualState, ACommitStopsAtTheWriteTheControllerRefuses) {
    IMHANDLE handle = discover();
    ASSERT_NE(handle, nullptr);
    ConcreteBMICDevice controller(handle, false, 32, 128);
    uint8_t buffer[512] = {};
    std::vector<uint8_t> label = labelled("Never sent", 9);
    EXPECT_TRUE(write(controller, 0x63, buffer));
    EXPECT_TRUE(write(controller, 0xD6, buffer));
    // Unit 2 puts this write after both unit 0 writes in key order, so it is the one left over
    // when 0xD6 is refused.
    EXPECT_TRUE(write(controller, 0x57, label.data(), 2));

    prepareAnswer(0x63);
    prepareAnswer(0xD6, 2);
    EXPECT_EQ(InfoMgrCommitUnsavedState(handle), InfoMgr::kStatusCommitRejected);
    const std::vector<LoggedRequest> writes = bmicLog("direction <> 1");
    // The refused write counts as sent, so the log holds two.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].opcode, 0x63);
    EXPECT_EQ(writes[1].opcode, 0xD6);
    EXPECT_EQ(sent(0x57), 0u);

    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint16_t uncommitted = 1;
    EXPECT_EQ(InfoMgrHasUncommittedChanges(handle, &uncommitted), 0u);
    EXPECT_EQ(uncommitted, 0) << "the unsent write was discarded with the rest";
}

}  // namespace
