// The command cache between the adapters and the simulated library, seen
// through the library's request log.
#include "io/cache_control_entries.h"
#include "io/concretebmicdevice.h"
#include "io/infomgr_cache_entries.h"
#include "io/localarraycontrolleriterator.h"
#include "io/physicaldriveiterator.h"
#include "tests/support/simulated_state_fixture.h"

#include <ctime>
#include <iostream>

namespace {

// Puts the cache in front of the simulated library and tells hits from misses by the request log:
// a read answered from the cache leaves no row there.
class SimCommandCache : public SimulatedStateFixture {
protected:
    // The cache policy outlives the fixture object, so it is set back to off here for the tests
    // that follow.
    void TearDown() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }
    // The cache as the program sets it up before discovery, then the first controller.
    IMHANDLE discover(const char* topology) {
        // The policy goes in before the iterator runs, so discovery's own reads pass through the
        // cache as well; the large-controller test counts on that.
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1}, on{2, 1, 2, 2};
        EXPECT_EQ(InfoMgrCachePolicy(&off), 0u);
        EXPECT_EQ(InfoMgrCachePolicy(&on), 0u);
        useTopologyFile(shippedTopology(topology));
        LocalArrayControllerIterator controllers;
        return controllers.count() ? *controllers.begin() : nullptr;
    }
    // Each read fills the same member buffer, which is not cleared in between. A test that wants
    // proof of a fresh answer has to overwrite it first.
    bool read(ConcreteBMICDevice& controller, uint8_t opcode, uint32_t detail = 0) {
        BMICDevice::BMICRequest request;
        request.transferType = BMICDevice::BMICRequest::READ;
        request.command = opcode;
        request.detail = detail;
        request.buffer = buffer;
        request.bufferLength = sizeof(buffer);
        request.sense = sense;
        request.senseLength = sizeof(sense);
        return controller.sendBMICCommand(request);
    }
    // to_string promotes the opcode to int, so 0x11 becomes 17 in the condition, not a character.
    size_t sent(uint8_t opcode) { return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode)).size(); }

    uint8_t buffer[512] = {};
    uint8_t sense[32] = {};
};

TEST_F(SimCommandCache, ARepeatedReadCostsOneLibraryCallUntilAWrite) {
    IMHANDLE handle = discover("default.json");
    ASSERT_NE(handle, nullptr);
    ConcreteBMICDevice controller(handle, false, 32, 128);
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(buffer[0], 3);
    // Wiped so that the 3 checked below can only come from the second read.
    buffer[0] = 0;
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(buffer[0], 3) << "answered from the cache";
    EXPECT_EQ(sent(0x11), 1u);

    BMICDevice::BMICRequest write;
    // A request without data counts as a write for the cache: 0x52 moves no bytes, yet the read
    // after it goes to the library again.
    write.transferType = BMICDevice::BMICRequest::NONE;
    write.command = 0x52;
    write.sense = sense;
    write.senseLength = sizeof(sense);
    controller.sendBMICCommand(write);
    EXPECT_EQ(sent(0x52), 1u);
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(sent(0x11), 2u) << "the write emptied the controller's cache";
}

TEST_F(SimCommandCache, AWriteThroughADriveEmptiesItsControllersCache) {
    IMHANDLE handle = discover("default.json");
    ASSERT_NE(handle, nullptr);
    PhysicalDriveIterator drives(handle);
    ASSERT_GT(drives.count(), 0u);
    ConcreteBMICDevice controller(handle, false, 32, 128);
    EXPECT_TRUE(read(controller, 0x11));

    // WRITE(10) to block 0 with a transfer length of 1 in bytes 7 and 8, which matches the
    // 512-byte block.
    uint8_t cdb[10] = {0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    uint8_t block[512] = {};
    _INFOMGR_SCSI_REQUEST write{};
    write.pCdb = cdb;
    write.bCdbLength = sizeof(cdb);
    write.pBuffer = block;
    write.dwBufferLength = sizeof(block);
    write.pSenseBuffer = sense;
    write.dwSenseLength = sizeof(sense);
    uint32_t size = sizeof(write);
    // Sent on the drive's own handle, straight through the library entry, while the reads around
    // it use the controller's handle.
    InfoMgrControlObject2(*drives.begin(), InfoMgr::kControlScsi, InfoMgr::kDirectionToDevice, 0, &write, &size,
                          nullptr, 0);
    EXPECT_EQ(requestLog("call = 'scsi'").size(), 1u);
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(sent(0x11), 2u) << "the drive inherits from its controller, so the write emptied both";
}

TEST_F(SimCommandCache, AFailedReadIsNotReplayedToItsRetry) {
    IMHANDLE handle = discover("default.json");
    ASSERT_NE(handle, nullptr);
    // A unit attention once: check condition with sense key 6.
    execute(
        "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
        " asc, ascq) VALUES('bmic', 17, 1, 0, 2, 0, 6, 41, 0)");
    ConcreteBMICDevice controller(handle, false, 32, 128);
    EXPECT_FALSE(read(controller, 0x11));
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(buffer[0], 3);
    // The third read is a hit: one failed send and one good send make the two rows counted below.
    EXPECT_TRUE(read(controller, 0x11));
    EXPECT_EQ(sent(0x11), 2u) << "the failure was sent once, the good answer kept";
}

TEST_F(SimCommandCache, TheSecondPassOverALargeControllerIsAllHits) {
    IMHANDLE handle = discover("large.json");
    ASSERT_NE(handle, nullptr);
    PhysicalDriveIterator drives(handle);
    ASSERT_GT(drives.count(), 100u);
    ConcreteBMICDevice controller(handle, false, 64, 256);

    auto pass = [&]() {
        std::clock_t start = std::clock();
        unsigned good = 0;
        for (uint8_t opcode : {0x11, 0x64, 0x66}) good += read(controller, opcode);
        // The index sits in the top byte of the detail, so drive 5 asks with 0x05000000. That
        // keeps the requests distinct for up to 256 drives; index 256 would shift out to 0 and
        // repeat drive 0.
        for (uint32_t index = 0; index < drives.count(); ++index) good += read(controller, 0x15, index << 24);
        EXPECT_EQ(good, 3 + drives.count());
        return 1000.0 * (std::clock() - start) / CLOCKS_PER_SEC;
    };
    // Taken after discovery, so that its requests stay out of the difference.
    size_t before = requestLog("call = 'bmic'").size();
    double firstMs = pass();
    size_t afterFirst = requestLog("call = 'bmic'").size();
    double secondMs = pass();
    size_t afterSecond = requestLog("call = 'bmic'").size();

    // Discovery's controller-parameters probe is already cached.
    EXPECT_EQ(afterFirst - before, 2 + drives.count());
    EXPECT_EQ(afterSecond, afterFirst) << "every read of the second pass was a hit";
    // The times are CPU time and are only printed; the verdict rests on the call counts.
    std::cout << "reads per pass " << 3 + drives.count() << "; library calls " << afterFirst - before << " then "
              << afterSecond - afterFirst << "; CPU " << firstMs << " ms then " << secondMs << " ms\n";
}

}  // namespace
