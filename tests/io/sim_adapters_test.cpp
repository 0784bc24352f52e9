// Requests sent through the adapters, as the simulated library logs them.
#include "commands/commandmod.h"
#include "io/concretebmicdevice.h"
#include "io/concretek9passthroughdevice.h"
#include "io/concretescsidevice.h"
#include "io/infomgr_binding.h"
#include "io/localarraycontrolleriterator.h"
#include "tests/io/adapter_kinds.h"
#include "tests/io/log_capture.h"
#include "tests/support/simulated_state_fixture.h"

namespace {

// Gives each test a controller handle from the default topology and the buffers to send with; the
// tests then compare what an adapter was given with the rows in the library's request log.
class SimAdapters : public SimulatedStateFixture {
protected:
    // Returns null when no controller is listed, which is why each test asserts on the handle
    // first. Listing controllers sends requests of its own, so the log is not empty afterwards.
    IMHANDLE firstController() {
        useTopologyFile(shippedTopology("default.json"));
        LocalArrayControllerIterator controllers;
        return controllers.count() ? *controllers.begin() : nullptr;
    }
    uint8_t buffer[512] = {};
    uint8_t sense[32] = {};
};

TEST_F(SimAdapters, BmicReadAndWriteReachTheControllerAsSent) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    // Discovery has already logged BMIC requests, so the test counts from here and expects exactly
    // two more.
    size_t before = requestLog("call = 'bmic'").size();
    ConcreteBMICDevice controller(handle, false, 32, 128);

    BMICDevice::BMICRequest read;
    read.transferType = BMICDevice::BMICRequest::READ;
    read.command = 0x11;
    read.buffer = buffer;
    read.bufferLength = sizeof(buffer);
    read.sense = sense;
    read.senseLength = sizeof(sense);
    read.extra = 0x5A;
    EXPECT_TRUE(controller.sendBMICCommand(read));
    // The answer has to arrive in the caller's own buffer, not just be logged.
    EXPECT_EQ(buffer[0], 3) << "identify-controller data: three logical drives configured";

    // The copy keeps the sense buffer and the extra value; the fields that differ for a request
    // without data are set below.
    BMICDevice::BMICRequest noData = read;
    noData.transferType = BMICDevice::BMICRequest::NONE;
    noData.command = 0x52;
    noData.buffer = nullptr;
    noData.bufferLength = 0;
    noData.unit = 0x0102;
    noData.detail = 0x11223344;
    // The result is left unchecked because this half of the test is about the logged fields.
    controller.sendBMICCommand(noData);

    std::vector<LoggedRequest> log = requestLog("call = 'bmic'");
    ASSERT_EQ(log.size(), before + 2);
    // Rows come in the order sent, so the read is last but one and the request without data is
    // last.
    const LoggedRequest& sentRead = log[log.size() - 2];
    EXPECT_EQ(sentRead.opcode, 0x11);
    EXPECT_EQ(sentRead.direction, 1u);
    EXPECT_EQ(sentRead.length, 512u);
    EXPECT_EQ(sentRead.extra, 0x5Au);
    const LoggedRequest& sentNoData = log.back();
    EXPECT_EQ(sentNoData.opcode, 0x52);
    // The log shows direction 3 for NONE and 1 for READ, so a mix-up of the two would show here.
    EXPECT_EQ(sentNoData.direction, 3u);
    EXPECT_EQ(sentNoData.unit, 0x0102u);
    EXPECT_EQ(sentNoData.detail, 0x11223344u);
    EXPECT_EQ(sentNoData.length, 0u);
}

TEST_F(SimAdapters, AFailedSendDoesNotSpoilTheNextOne) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    // The faults table takes the opcode and status in decimal: 17 is 0x11 and 2147528448 is
    // 0x8000AF00. With remaining at 1, the second send finds no fault.
    execute(
        "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
        " asc, ascq) VALUES('bmic', 17, 1, 2147528448, 0, 0, 0, 0, 0)");  // 0x8000AF00 once
    ConcreteBMICDevice controller(handle, false, 32, 128);
    BMICDevice::BMICRequest request;
    request.command = 0x11;
    request.buffer = buffer;
    request.bufferLength = sizeof(buffer);
    request.sense = sense;
    request.senseLength = sizeof(sense);
    EXPECT_FALSE(controller.sendBMICCommand(request));
    // The cast makes the comparison unsigned, as the expected value has its top bit set.
    EXPECT_EQ(static_cast<uint32_t>(request.lowLevelStatus), 0x8000AF00u);
    // The same request object is sent again without resetting it, so the status of the failed send
    // must be replaced by 0.
    EXPECT_TRUE(controller.sendBMICCommand(request));
    EXPECT_EQ(request.lowLevelStatus, 0);
    // The failed send is logged too. Filtering on the opcode keeps discovery's probe out of the
    // count.
    EXPECT_EQ(requestLog("call = 'bmic' AND opcode = 17").size(), 2u);
}

TEST_F(SimAdapters, ScsiInquiryAndTheWrappedCdb) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
    ConcreteSCSIDevice scsi(handle);
    SCSIDevice::SCSIRequest request;
    request.cdb = inquiry;
    request.cdbLength = 6;
    request.buffer = buffer;
    request.bufferLength = 96;
    request.sense = sense;
    request.senseLength = sizeof(sense);
    EXPECT_TRUE(scsi.sendSCSICommand(request));
    // The product identification of standard inquiry data is 16 characters from byte 16, padded
    // rather than terminated, so the length is given explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 16, 16), "ARRAY CONTROLLER");

    ConcreteK9PassThroughDevice enclosure(handle, 0x21);
    // Restores the full sense length, so the second send does not depend on what the first left in
    // the field. The CDB stays the inquiry from above.
    request.senseLength = sizeof(sense);
    request.buffer = nullptr;
    request.bufferLength = 0;
    enclosure.sendSCSICommand(request);

    std::vector<LoggedRequest> log = requestLog("call = 'scsi'");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].cdb, "120000006000");
    EXPECT_EQ(log[0].direction, 1u);
    EXPECT_EQ(log[0].length, 96u);
    // The six inquiry bytes start at byte 3, after C5, the 0x21 given to the constructor and a
    // zero; zeros then fill the CDB up to 16 bytes.
    EXPECT_EQ(log[1].cdb, "C5210012000000600000000000000000");
    EXPECT_EQ(log[1].length, 0u);
    // The wrapped command still goes to the controller's handle; the enclosure is told apart only
    // inside the CDB.
    EXPECT_EQ(log[1].handle, reinterpret_cast<uintptr_t>(handle));
}

TEST_F(SimAdapters, BusRescanSendsTheHostRequestThenTheControllerScan) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    ConcreteSCSIDevice scsi(handle);
    scsi.rescanScsiBus();
    // Both kinds of call are fetched in one query so that their order shows: the host request has
    // to come before the scan.
    std::vector<LoggedRequest> log = requestLog("call IN ('set', 'scsi')");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].call, "set");
    EXPECT_EQ(log[0].code, 0x6001u);
    EXPECT_EQ(log[0].length, 10u);
    // The scan is logged with a 16-byte CDB whose first byte is 02, the opcode that the faults of
    // the next test match.
    EXPECT_EQ(log[1].cdb, "02000000000000000000000000000000");
    EXPECT_EQ(log[1].direction, 0x52u);
}

// Runs the rescan against one scripted answer per case. The result follows the second request, the
// controller scan, and that scan is sent once whether it succeeds or not.
TEST_F(SimAdapters, BusRescanTakesTheControllerScansJudgement) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    struct Case {
        const char* what;
        const char* fault;  // scsi_status, command_status, sense_key, asc of a one-time fault; null: none
        bool rescanned;
    } cases[] = {
        {"a clean answer", nullptr, true},
        {"an overrun the scan accepts", "0, 3, 0, 0", true},
        {"a command status of failure", "0, 4, 0, 0", false},
        {"an illegal request", "2, 0, 5, 32", false},
    };
    ConcreteSCSIDevice scsi(handle);
    for (const Case& c : cases) {
        // Clears the previous case's rows, so the count of two below covers this rescan alone.
        execute("DELETE FROM faults; DELETE FROM request_log");
        // The case text fills four columns between a library status of 0 and an ascq of 0. For
        // example "2, 0, 5, 32" means SCSI status 2, command status 0, sense key 5 and asc 0x20.
        if (c.fault)
            execute(std::string("INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status,"
                                " command_status, sense_key, asc, ascq) VALUES('scsi', 2, 1, 0, ") +
                    c.fault + ", 0)");
        EXPECT_EQ(scsi.rescanScsiBus(), c.rescanned) << c.what;
        std::vector<LoggedRequest> log = requestLog("call IN ('set', 'scsi')");
        ASSERT_EQ(log.size(), 2u) << c.what;
        EXPECT_EQ(log[0].code, 0x6001u);
        EXPECT_EQ(log[1].cdb, "02000000000000000000000000000000") << c.what;
        EXPECT_EQ(log[1].direction, 0x52u);
        EXPECT_EQ(log[1].length, 0u);
    }
}

TEST_F(SimAdapters, ProfilingTimesEachLibraryRequestOnlyWhenSwitchedOn) {
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    ConcreteBMICDevice controller(handle, false, 32, 128);
    ConcreteSCSIDevice scsi(handle);
    // Sends one BMIC read and one rescan. The rescan makes two library calls, a set and a SCSI
    // request, but only the SCSI request is expected to give a timing line.
    auto run = [&]() {
        BMICDevice::BMICRequest read;
        read.command = 0x11;
        read.buffer = buffer;
        read.bufferLength = sizeof(buffer);
        read.sense = sense;
        read.senseLength = sizeof(sense);
        EXPECT_TRUE(controller.sendBMICCommand(read));
        EXPECT_TRUE(scsi.rescanScsiBus());
    };
    Interface::CommandMod::InitializeModule(true);
    std::vector<std::string> lines;
    {
        // The capture ends with this block, so the lines are copied out before it goes.
        LogCapture log;
        run();
        lines = log.messages();
    }
    // Switched off before the assertions: a failing ASSERT leaves the test at once and would
    // otherwise leave timing on for the tests that follow.
    Interface::CommandMod::InitializeModule(false);
    ASSERT_EQ(lines.size(), 2u);
    // The message gives the opcode in decimal, so 0x11 appears as 17.
    EXPECT_TRUE(isTimingMessage(lines[0], "Opcode 17")) << lines[0];
    EXPECT_TRUE(isTimingMessage(lines[1], "SCSI Command")) << lines[1];

    LogCapture quiet;
    run();
    EXPECT_EQ(quiet.messages(), std::vector<std::string>());
    // Two of each, one per run, shows that the silent run did send its requests and that the empty
    // capture is not due to missing traffic.
    EXPECT_EQ(requestLog("call = 'bmic' AND opcode = 17").size(), 2u);
    EXPECT_EQ(requestLog("call = 'scsi'").size(), 2u);
}

// Builds root, controller, array and drive by hand. Only the controller holds adapters with a real
// handle; array and drive hold forwarding devices, so a request to the drive has to climb two
// levels to be sent.
TEST_F(SimAdapters, ARequestFromALogicalDriveReachesItsController) {
    using namespace AdapterKinds;
    IMHANDLE handle = firstController();
    ASSERT_NE(handle, nullptr);
    DevicePtr root(new Root());
    DevicePtr controller(
        new Controller("AC:sim", ConcreteSCSIDevice(handle), ConcreteBMICDevice(handle, false, 32, 128)));
    root->receive(controller);
    DevicePtr array(new Array("A:1", BMICForwardDevice()));
    controller->receive(array);
    DevicePtr drive(new Drive("LD:1", SCSIForwardDevice(), BMICForwardDevice()));
    array->receive(drive);

    BMICDevice::BMICRequest request;
    request.command = 0x10;  // identify logical drive 1
    request.unit = 1;
    request.buffer = buffer;
    request.bufferLength = sizeof(buffer);
    request.sense = sense;
    request.senseLength = sizeof(sense);
    // The drive is held as a plain device, so its BMIC side is reached by a cast across its bases.
    EXPECT_TRUE(dynamic_cast<BMICDevice*>(drive.get())->sendBMICCommand(request));
    std::vector<LoggedRequest> log = requestLog("call = 'bmic' AND opcode = 16");
    ASSERT_EQ(log.size(), 1u);
    // The controller's handle is what reaches the library, while the unit number set at the drive
    // passes through unchanged.
    EXPECT_EQ(log[0].handle, reinterpret_cast<uintptr_t>(handle));
    EXPECT_EQ(log[0].unit, 1u);
}

}  // namespace
