// Commands against the simulated library: faults injected per opcode, sends read from its request log.
#include "commands/bmiccommand.h"
#include "commands/standardscsicommands.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "io/localarraycontrolleriterator.h"
#include "tests/support/simulated_state_fixture.h"

#include <string>
#include <vector>

namespace {

// Reads the controller's identity (opcode 0x11) into a buffer of its own.
class IdentifyRead : public BmicCommand {
public:
    uint8_t data[512] = {};

protected:
    // The buffer is a member, so the test can still read the answer from `data` after the call
    // returns. Only one send is made here: the resends and pauses that the tests count happen
    // outside this method.
    bool sendCommand(BMICDevice& device, BMICDevice::BMICRequest& request) override {
        request.transferType = BMICDevice::BMICRequest::READ;
        request.command = 0x11;
        request.buffer = data;
        request.bufferLength = sizeof(data);
        return device.sendBMICCommand(request);
    }
};

unsigned int g_pauses = 0;
// Stands in for the wait between retries, so a test that runs through sixty of them finishes at
// once and can count them. The argument is ignored, so the tests check how many pauses there are,
// not how long they last.
void countPause(unsigned int) { ++g_pauses; }

class SimCommands : public SimulatedStateFixture {
protected:
    // The pause hook is swapped before the first assertion. GoogleTest still runs TearDown after a
    // fatal failure here, and m_previousPause then already holds the hook to put back.
    void SetUp() override {
        g_pauses = 0;
        m_previousPause = BmicCommand::setRetryPause(countPause);
        useTopologyFile(shippedTopology("default.json"));
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        m_handle = *controllers.begin();
    }
    // The hook is set through a static function and outlives this fixture, so it has to be
    // restored or later tests in the same process would keep counting instead of pausing.
    void TearDown() override {
        BmicCommand::setRetryPause(m_previousPause);
        SimulatedStateFixture::TearDown();
    }

    // A check condition for the next `count` requests of a BMIC opcode.
    void injectCheckCondition(const char* kind, int opcode, int count, int key, int asc) {
        // Each row pairs library_status 0 with scsi_status 2, so the failure shows in the SCSI
        // status and sense codes. The values are pasted into the SQL text, so `kind` must be a
        // plain word without quotes.
        execute(
            "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
            " asc, ascq) VALUES('" +
            std::string(kind) + "', " + std::to_string(opcode) + ", " + std::to_string(count) + ", 0, 2, 1, " +
            std::to_string(key) + ", " + std::to_string(asc) + ", 0)");
    }
    // Opcode 17 is 0x11 in decimal. The log covers the whole test, so the count taken by markLog
    // is subtracted; without a call to markLog the baseline is 0 and identifies sent earlier would
    // be included.
    size_t identifySends() { return requestLog("call = 'bmic' AND opcode = 17").size() - m_identifyBefore; }
    void markLog() { m_identifyBefore = requestLog("call = 'bmic' AND opcode = 17").size(); }

    IMHANDLE m_handle = nullptr;

private:
    BmicCommand::RetryPause m_previousPause = nullptr;
    size_t m_identifyBefore = 0;
};

TEST_F(SimCommands, AUnitAttentionAnsweredOnceCostsTwoSendsAndSucceeds) {
    injectCheckCondition("bmic", 0x11, 1, 6, 0x29);
    markLog();
    ConcreteBMICDevice controller(m_handle, false, 32, 128);
    IdentifyRead identify;
    EXPECT_TRUE(identify(controller));
    // The single fault uses up the first send, one pause follows, and the second send is answered.
    EXPECT_EQ(identifySends(), 2u);
    EXPECT_EQ(g_pauses, 1u);
    // The command object reports the last answer, so the codes of the first, failed send must be
    // gone by now.
    EXPECT_EQ(identify.bScsiStatus(), 0);
    EXPECT_EQ(identify.bSenseKey(), 0);
    EXPECT_EQ(identify.data[0], 3) << "the identity of the second answer: three logical drives";
}

TEST_F(SimCommands, APersistentUnitAttentionCostsSixtyOneSendsAndFails) {
    injectCheckCondition("bmic", 0x11, 1000, 6, 0x29);
    markLog();
    ConcreteBMICDevice controller(m_handle, false, 32, 128);
    IdentifyRead identify;
    EXPECT_FALSE(identify(controller));
    // The first send plus 60 retries. The fault is set for 1000 requests, far more than 61, so it
    // is the retry limit that ends the loop.
    EXPECT_EQ(identifySends(), 61u);
    // One pause per failed send, including the last one, which no resend follows.
    EXPECT_EQ(g_pauses, 61u);
    EXPECT_EQ(identify.bScsiStatus(), 2);
    EXPECT_EQ(identify.bSenseKey(), 6);
    EXPECT_EQ(identify.bASC(), 0x29);
}

TEST_F(SimCommands, AnIllegalRequestCostsOneSend) {
    injectCheckCondition("bmic", 0x11, 1000, 5, 0x24);
    markLog();
    ConcreteBMICDevice controller(m_handle, false, 32, 128);
    IdentifyRead identify;
    EXPECT_FALSE(identify(controller));
    // The fault would also cover a second send, so a retry would show in this count. Sense key 5
    // ends the command at once, where key 6 leads to resends.
    EXPECT_EQ(identifySends(), 1u);
    EXPECT_EQ(g_pauses, 0u);
    EXPECT_EQ(identify.bSenseKey(), 5);
    EXPECT_EQ(identify.bASC(), 0x24);
}

TEST_F(SimCommands, AStandardInquiryFillsTheCallersRecord) {
    ConcreteSCSIDevice controller(m_handle);
    _StandardInquiry inquiry = {};
    ReportStandardInquiry report(inquiry);
    EXPECT_TRUE(report(controller));
    // The product id fills its 16 characters with no terminator, so the length has to be passed.
    EXPECT_EQ(std::string(inquiry.sProductId, sizeof(inquiry.sProductId)), "ARRAY CONTROLLER");
    const std::vector<LoggedRequest> log = requestLog("call = 'scsi'");
    ASSERT_EQ(log.size(), 1u);
    // The allocation length 0x5F in the fifth byte is 95, the same as the transfer length checked
    // below.
    EXPECT_EQ(log[0].cdb, "120000005F00");
    EXPECT_EQ(log[0].length, 95u);
}

TEST_F(SimCommands, ASCSICommandIsNotResentAfterAUnitAttention) {
    injectCheckCondition("scsi", 0x00, 1, 6, 0x29);
    ConcreteSCSIDevice controller(m_handle);
    TestUnitReady ready;
    EXPECT_FALSE(ready(controller));
    EXPECT_EQ(requestLog("call = 'scsi'").size(), 1u);
    EXPECT_EQ(ready.bScsiStatus(), 2);
    EXPECT_EQ(ready.bSenseKey(), 6);
    EXPECT_EQ(ready.bASC(), 0x29);
    // The same object is used again, so this also shows that the codes of the failed run do not
    // stay behind.
    EXPECT_TRUE(ready(controller)) << "the fault was for one request only";
    EXPECT_EQ(ready.bScsiStatus(), 0);
}

// Asks for a vital product data page that no simulated device keeps.
class UnsupportedPage : public ScsiCommand {
protected:
    bool sendCommand(SCSIDevice& device, SCSIDevice::SCSIRequest& request) override {
        // An INQUIRY with the vital product data bit set, page 0xB0 and an allocation length of 64
        // to match m_page. The request points at this local array, so the exchange has to take
        // place before the method returns.
        uint8_t cdb[6] = {0x12, 0x01, 0xB0, 0, 64, 0};
        request.transferType = DATA_FROM_DEVICE;
        request.cdb = cdb;
        request.cdbLength = sizeof(cdb);
        request.buffer = m_page;
        request.bufferLength = sizeof(m_page);
        return exchange(device, request);
    }

private:
    uint8_t m_page[64] = {};
};

// No fault is injected here: the refusal comes from the simulated controller itself.
TEST_F(SimCommands, AnUnsupportedPageFailsWithTheControllersSenseCodes) {
    ConcreteSCSIDevice controller(m_handle);
    UnsupportedPage page;
    EXPECT_FALSE(page(controller));
    EXPECT_EQ(page.bScsiStatus(), 2);
    EXPECT_EQ(page.bSenseKey(), 5);
    EXPECT_EQ(page.bASC(), 0x24);
}

}  // namespace
