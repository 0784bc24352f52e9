// Replies the simulated controller cuts short or fills with garbage, through the adapter and the
// command cache: the read fails, and the cache never answers with it.
#include "commands/commandtraits.h"
#include "commands/reply_checks.h"
#include "commands/sensecontrollercommand.h"
#include "io/cache_control_entries.h"
#include "io/concretebmicdevice.h"
#include "io/localarraycontrolleriterator.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SimUnsoundReplies : public SimulatedStateFixture {
protected:
    void SetUp() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1}, on{2, 1, 2, 2};
        ASSERT_EQ(InfoMgrCachePolicy(&off), 0u);
        ASSERT_EQ(InfoMgrCachePolicy(&on), 0u);
        useTopologyFile(shippedTopology("default.json"));
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        controller.reset(new ConcreteBMICDevice(*controllers.begin(), false, 32, 128));
    }
    void TearDown() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }
    size_t sent(int opcode) { return requestLog("call = 'bmic' AND opcode = " + std::to_string(opcode)).size(); }

    std::unique_ptr<ConcreteBMICDevice> controller;
};

TEST_F(SimUnsoundReplies, AReplyCutShortFailsLeavesZerosWhereNothingCameAndIsNotCached) {
    ASSERT_EQ(simulatorTool("fault bmic 0x11 1 reply=short length=4"), 0);
    SenseControllerCommand<IdentifyControllerTrait> cut(0, 0);
    EXPECT_FALSE(cut(*controller));
    EXPECT_EQ(cut.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(cut.result().get());
    for (size_t i = 4; i < sizeof(_IDENTIFY_CONTROLLER); ++i) ASSERT_EQ(bytes[i], 0) << "at " << i;

    SenseControllerCommand<IdentifyControllerTrait> again(0, 0);
    EXPECT_TRUE(again(*controller));
    EXPECT_EQ(again.result()->bConfiguredLogicalDrives, 3);
    EXPECT_EQ(sent(0x11), 2u) << "the short reply was not kept for the second read";
    SenseControllerCommand<IdentifyControllerTrait> cached(0, 0);
    EXPECT_TRUE(cached(*controller));
    EXPECT_EQ(sent(0x11), 2u) << "the whole reply is kept";
}

// A record of the identify reply's first `length` bytes, read whole or cut as the simulator is told.
struct CutCase {
    std::uint32_t length;
    std::uint32_t came;
};

// A reply shorter than the record it fills fails whatever the record's length, also when it stops
// inside the bytes the adapter marks; the bytes that did not come read as zero.
TEST_F(SimUnsoundReplies, AReplyShorterThanItsRecordFailsWhateverTheLength) {
    const CutCase cases[] = {{8, 4}, {8, 7}, {8, 1}, {4, 2}, {512, 509}, {512, 511}, {512, 4}};
    for (const CutCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.came) + " of " + std::to_string(c.length));
        // Enough for the read asked again.
        ASSERT_EQ(simulatorTool("fault bmic 0x11 2 reply=short length=" + std::to_string(c.came)), 0);
        std::vector<unsigned char> buffer(c.length, 0);
        BMICDevice::BMICRequest request;
        request.command = 0x11;
        request.buffer = buffer.data();
        request.bufferLength = c.length;
        request.wholeAnswerLength = c.length;
        request.noCache = 1;
        EXPECT_FALSE(controller->sendBMICCommand(request));
        EXPECT_EQ(request.lowLevelStatus, ReplyChecks::UNSOUND_REPLY);
        for (std::uint32_t i = c.came; i < c.length; ++i) ASSERT_EQ(buffer[i], 0) << "at " << i;
        execute("DELETE FROM faults");
    }
}

// A whole reply whose last byte is the mark's is asked again under the inverse mark, and then
// read as the controller sent it.
TEST_F(SimUnsoundReplies, AWholeReplyEndingAsTheMarkDoesIsAskedAgainAndTaken) {
    constexpr std::size_t kLast = sizeof(_IDENTIFY_CONTROLLER) - 1;
    std::vector<unsigned char> marked(kLast + 1, 0);
    ReplyChecks::markTail(marked.data(), static_cast<std::uint32_t>(marked.size()));
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", marked[kLast]);
    ASSERT_EQ(simulatorTool("fault bmic 0x11 2 reply=patch offset=" + std::to_string(kLast) + " bytes=" + hex), 0);
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    EXPECT_TRUE(identify(*controller));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(identify.result().get())[kLast], marked[kLast]);
    EXPECT_EQ(identify.result()->bConfiguredLogicalDrives, 3);
    EXPECT_EQ(sent(0x11), 2u);
}

TEST_F(SimUnsoundReplies, AGarbledReplyFailsItsChecksAndIsNotCached) {
    ASSERT_EQ(simulatorTool("fault bmic 0xC1 1 reply=garbage"), 0);
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> garbled(0, 0);
    EXPECT_FALSE(garbled(*controller));
    EXPECT_EQ(garbled.i32LowLevelStatus(), ReplyChecks::UNSOUND_REPLY);

    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> again(0, 0);
    EXPECT_TRUE(again(*controller));
    EXPECT_EQ(sent(0xC1), 2u);
    EXPECT_EQ(again.result()->bPercentReadCache + again.result()->bPercentWriteCache, 100);
}

TEST_F(SimUnsoundReplies, ARefusalStaysARefusal) {
    ASSERT_EQ(simulatorTool("fault bmic 0x11 1 command=4"), 0);
    SenseControllerCommand<IdentifyControllerTrait> refused(0, 0);
    EXPECT_FALSE(refused(*controller));
    EXPECT_EQ(refused.i32LowLevelStatus(), 0);
    EXPECT_EQ(refused.wCommandStatus(), 4);
}

}  // namespace
