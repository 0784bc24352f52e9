// Diagnostic reads of a drive against the simulated library, over a tree assembled by hand: the
// physical-drive visit's blocks in order with the drive's own identity, replies cut short, filled
// with garbage or refused, the cage and SEP visits, and the fail-drive operation: what it
// changes, and that it is withheld while staged writes wait for a commit.
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/commandmod.h"
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/writefailphysicaldrive.h"
#include "io/cache_control_entries.h"
#include "io/localarraycontrolleriterator.h"
#include "io/physicaldriveiterator.h"
#include "schema/arraycontroller.h"
#include "schema/drivecage.h"
#include "schema/sep.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "tests/diagnostics/report_dump.h"

namespace {

// Gives the tests one controller with its physical drives, plus text helpers that cut pieces out
// of a dumped report. A test loads a topology first and calls buildTree second, because the
// iterators list what the simulated library holds at that moment. Until then controller and
// firstDrive are null.
class SimDriveReports : public SimulatedStateFixture {
protected:
    void SetUp() override { Interface::CommandMod::InitializeModule(false); }
    // The cache policy is set through a free function that takes no controller, so a test that
    // changes it could pass the change on to the next. The off values are put back before the base
    // teardown.
    void TearDown() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }

    // The first local controller, identified, with its physical drives below it.
    void buildTree() {
        // The ASSERT macros return from the function they stand in, so this helper has to return
        // void. With no controller listed, it stops before begin() is dereferenced.
        LocalArrayControllerIterator controllers;
        ASSERT_GT(controllers.count(), 0u);
        handle = *controllers.begin();
        controller = Schema::DevicePtr(new Schema::ArrayController(handle, false, 32, 128, "SIM-AC"));
        root.getDevicePtr()->receive(controller);
        Schema::ArrayController& bmic = static_cast<Schema::ArrayController&>(*controller);
        SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
        ASSERT_TRUE(identify(bmic));
        bmic.InitializeSupport(identify.result());
        PhysicalDriveIterator drives(handle);
        for (PhysicalDriveIterator::iterator it = drives.begin(); it != drives.end(); ++it) {
            Schema::DevicePtr drive(new Schema::PhysicalDrive(
                *it, static_cast<unsigned short>(drives.getDeviceIndex(*it)), Schema::PhysicalDrive::DATA));
            controller->receive(drive);
            // The null test lets just the first drive of the list through, so firstDrive follows
            // the library's listing order.
            if (firstDrive.get() == nullptr) firstDrive = drive;
        }
        ASSERT_NE(nullptr, firstDrive.get());
    }

    // Lists the report's direct children in report order. Structures nested deeper are left out,
    // and a name that occurs twice is listed twice, as the two SENSE_MNP_STATISTICS blocks are.
    static std::vector<std::string> structureNames(const Core::OperationReturn& result) {
        const DiagnosticTree::NodePtr reportRoot =
            result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<DiagnosticTree::NodePtr>();
        std::vector<std::string> names;
        for (auto child = reportRoot->beginChild(); child != reportRoot->endChild(); ++child) {
            const Common::string name = DiagnosticTree::valuesOf(**child).find("ATTR_NAME_NAME")->second;
            names.push_back(std::string(name.c_str(), name.size()));
        }
        return names;
    }

    Core::OperationReturn reportOf(const Schema::DevicePtr& device) {
        return device->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    }
    // The report without its root line, which names the device by its run-time identity.
    static std::string belowRoot(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }
    // The text of the first member of that name in the dump, quoted as the dump shows it.
    static std::string memberValue(const std::string& dump, const std::string& name) {
        // Both quotes belong to the search text, so the whole name has to match: looking for
        // bDeviceFlags passes over bMoreDeviceFlags.
        const size_t member = dump.find("NAME=\"" + name + "\"");
        if (member == std::string::npos) return "(absent)";
        // Searching from the name onwards skips a META_VALUE, which the dump puts before NAME. The
        // 6 is the length of VALUE=, and the rest of the line is returned with its quotes. The
        // member needs a value on its own line, or the next one's is found.
        const size_t value = dump.find("VALUE=", member);
        return dump.substr(value + 6, dump.find('\n', value) - value - 6);
    }
    // The member's line in the dump and the lines of everything below it.
    static std::string memberBlock(const std::string& dump, const std::string& name) {
        const size_t key = dump.find("NAME=\"" + name + "\"");
        if (key == std::string::npos) return "(absent)";
        const size_t start = dump.rfind('\n', key) + 1;
        const size_t indent = dump.find_first_not_of(' ', start) - start;
        // Starts at the end of the member's own line and moves on while the next line is indented
        // deeper. For bDeviceFlags the member stands at 4 spaces and its BIT_POSITION line at 6,
        // so that line is taken; a following MEMBER at 4 ends the block. Dump lines must end in a
        // newline, since a failed find plus 1 wraps to 0.
        size_t end = dump.find('\n', key) + 1;
        while (end < dump.size() && dump.find_first_not_of(' ', end) - end > indent) end = dump.find('\n', end) + 1;
        return dump.substr(start, end - start);
    }
    // Both arguments go into the SQL text as they are, so string values bring their own single
    // quotes. One row can serve several requests: a single row for opcode 0xA0 fails both
    // statistics reads of a report.
    void injectFault(const std::string& columns, const std::string& values) {
        execute("INSERT INTO faults(remaining, " + columns + ") VALUES(1000, " + values + ")");
    }

    Schema::ModRoot root;
    IMHANDLE handle = nullptr;
    Schema::DevicePtr controller;
    Schema::DevicePtr firstDrive;
};

TEST_F(SimDriveReports, APhysicalDriveReportReadsEveryBlockInOrderAndShowsTheDrivesIdentity) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    const Schema::PhysicalDrive& drive = static_cast<const Schema::PhysicalDrive&>(*firstDrive);
    // Uses the number of logged requests as the last sequence number, so that seq > mark selects
    // what the report itself sends and leaves out the traffic of buildTree. This holds while seq
    // counts the rows from 1 without gaps.
    const size_t mark = requestLog().size();
    const Core::OperationReturn result =
        firstDrive->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    EXPECT_TRUE(result);
    EXPECT_EQ((std::vector<std::string>{"PHYSICAL_DRIVE_STATUS", "SURFACE_STATUS", "SENSE_MNP_STATISTICS",
                                        "SENSE_MNP_STATISTICS", "SENSE_MNP_VIOLATIONS", "MNP_PARAMETER_CONTROL",
                                        "SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", "MODE_SENSE_10", "VPD_PAGE_80",
                                        "VPD_PAGE_83"}),
              structureNames(result));
    const std::string dump = dumpReport(result);
    // The expected text stops without a closing quote, because the serial number is the start of a
    // 40-byte field and whatever fills the rest may follow it.
    EXPECT_NE(std::string::npos, dump.find("NAME=\"sDriveSerialNumber\" OFFSET=u32:52 SIZE=u32:40 TYPE=\"char []\" "
                                           "VALUE=\"KXS00001"))
        << dump.substr(0, 2000);

    // Behind the SAS controller every drive command names the drive by its own number.
    const std::vector<LoggedRequest> sent = requestLog("call = 'bmic' AND seq > " + std::to_string(mark));
    std::vector<int64_t> driveOpcodes;
    for (const LoggedRequest& request : sent) {
        // 0x70 and 0xA3 fetch SURFACE_STATUS and SENSE_MNP_VIOLATIONS, which a storage system's
        // report contains as well, so no drive number is expected in them.
        if (request.opcode == 0x70 || request.opcode == 0xA3) continue;
        driveOpcodes.push_back(request.opcode);
        // The drive's number travels in the top byte of the detail word, so its low 8 bits are
        // what can be compared: for drive 5 that byte is 0x05, and shifting right by 24 yields 5.
        EXPECT_EQ(static_cast<uint32_t>(drive.physicalDriveNumber() & 0xFF), request.detail >> 24) << request.opcode;
    }
    // Five of the ten blocks come from these commands, 0xA0 being sent once for each statistics
    // variation. Two more come from the opcodes skipped above, and the last three are SCSI page
    // reads, which the log query leaves out.
    EXPECT_EQ((std::vector<int64_t>{0x15, 0xA0, 0xA0, 0xA4, 0xA6}), driveOpcodes);
}

TEST_F(SimDriveReports, ADrivesIdentifyDataIsInterpretedFromWhatTheControllerKnowsOfIt) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    const std::string dump = dumpReport(reportOf(firstDrive));
    const std::string flag = "      BIT_POSITION META_VALUE=<\"ATTR_NAME_DEVICE_FLAG\" \"ATTR_VALUE_DEVICE_FLAG_";
    // A working SAS data drive of 15,000 rotations a minute, stamped, on the controller's own bus.
    EXPECT_EQ(
        "    MEMBER META_VALUE=<\"ATTR_NAME_STAMPED\" \"ATTR_VALUE_STAMPED_YES\"> NAME=\"bTessalDriveStamped\" "
        "OFFSET=u32:101 SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n",
        memberBlock(dump, "bTessalDriveStamped"));
    EXPECT_EQ("    MEMBER NAME=\"bDeviceFlags\" OFFSET=u32:103 SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n" + flag +
                  "DISK_DRIVE_PRESENT\"> VALUE=i32:0\n",
              memberBlock(dump, "bDeviceFlags"));
    // Cleared bits can have a meaning too. 0x20 sets bit 5 alone, which gives
    // CONFIGURED_DATA_DRIVE, while the lines for bits 0 and 4 come from their being 0: no
    // predictive failure support, and an internal connector.
    EXPECT_EQ("    MEMBER NAME=\"bMoreDeviceFlags\" OFFSET=u32:104 SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x20\"\n" + flag +
                  "SMART_PREDICTIVE_FAILURE_NOT_SUPPORTED\"> VALUE=i32:0\n" + flag +
                  "DEVICE_ATTACHED_TO_INTERNAL_CONNECTOR\"> VALUE=i32:4\n" + flag +
                  "CONFIGURED_DATA_DRIVE\"> VALUE=i32:5\n",
              memberBlock(dump, "bMoreDeviceFlags"));
    // The meaning repeats the raw value in decimal: 0x3A98 is 3 * 4096 + 10 * 256 + 9 * 16 + 8 =
    // 15000.
    EXPECT_EQ(
        "    MEMBER META_VALUE=<\"ATTR_NAME_ROTATIONAL_SPEED\" u32:15000> NAME=\"dwRPM\" OFFSET=u32:116 "
        "SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00003A98\"\n",
        memberBlock(dump, "dwRPM"));
    // A map of 0x00 has no bit to report, so the block is the member's line alone.
    EXPECT_EQ("    MEMBER NAME=\"bRedundantPathFailureMap\" OFFSET=u32:1737 SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n",
              memberBlock(dump, "bRedundantPathFailureMap"));
}

// Covers replies that arrive but fail their checks, as opposed to commands the library refuses.
// The short reply is cut at 52 bytes, exactly the offset at which sDriveSerialNumber starts.
TEST_F(SimDriveReports, RepliesCutShortOrFilledWithGarbageAreFailedReadsThatLeaveTheirErrorRecords) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    // The identify reply ends before the drive's serial number; the surface status is garbage.
    injectFault("kind, opcode, reply, reply_length", "'bmic', 21, 'short', 52");
    // Opcodes are decimal in these rows: 21 is 0x15, the drive's identify, and 112 is 0x70, the
    // surface status.
    injectFault("kind, opcode, reply", "'bmic', 112, 'garbage'");
    const Core::OperationReturn result = reportOf(firstDrive);
    // Failed block reads do not fail a drive's report: the visit goes on, each block keeps its
    // place in the list, and the result stays true.
    EXPECT_TRUE(result);
    EXPECT_EQ((std::vector<std::string>{"PHYSICAL_DRIVE_STATUS", "SURFACE_STATUS", "SENSE_MNP_STATISTICS",
                                        "SENSE_MNP_STATISTICS", "SENSE_MNP_VIOLATIONS", "MNP_PARAMETER_CONTROL",
                                        "SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", "MODE_SENSE_10", "VPD_PAGE_80",
                                        "VPD_PAGE_83"}),
              structureNames(result));
    // Neither reply is laid out: each leaves the record of a read that failed its checks.
    const std::string unsound = "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x80000010\"\n";
    // Position 0 ties the text to the beginning of the report and leaves the later blocks
    // unchecked. SURFACE_STATUS has to follow the first error line directly, so no member of the
    // short reply can stand between them.
    EXPECT_EQ(0u, belowRoot(dumpReport(result))
                      .find("  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\"\n" + unsound +
                            "  STRUCTURE NAME=\"SURFACE_STATUS\"\n" + unsound))
        << belowRoot(dumpReport(result));
}

TEST_F(SimDriveReports, AControllerThatRefusesEveryCommandLeavesOneRecordPerCommandInTheVisitsOrder) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    // The controller's commands fail in the library, the drive's SCSI pages with check condition.
    for (int opcode : {0x15, 0x70, 0xA0, 0xA3, 0xA4, 0xA6})
        injectFault("kind, opcode, library_status", "'bmic', " + std::to_string(opcode) + ", 5");
    // 0x5A is the SCSI command MODE SENSE (10) and 0x12 is INQUIRY, whose single row covers both
    // VPD pages. Status 2 is check condition, sense key 5 is illegal request, and 36 is the 0x24
    // expected in bASC below.
    for (int opcode : {0x5A, 0x12})
        injectFault("kind, opcode, scsi_status, sense_key, asc", "'scsi', " + std::to_string(opcode) + ", 2, 5, 36");
    const Core::OperationReturn result = reportOf(firstDrive);
    EXPECT_TRUE(result);
    const std::string lowLevel = "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000005\"\n";
    const std::string checkCondition =
        "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
        "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x05\"\n"
        "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x24\"\n"
        "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n";
    // Comparing the full text also fixes the order of the two statistics reads, since factory
    // first and since reset second, which their equal names could not show.
    EXPECT_EQ("  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\"\n" + lowLevel + "  STRUCTURE NAME=\"SURFACE_STATUS\"\n" +
                  lowLevel +
                  "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY\"\n" +
                  lowLevel +
                  "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_RESET\"\n" +
                  lowLevel + "  STRUCTURE NAME=\"SENSE_MNP_VIOLATIONS\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"MNP_PARAMETER_CONTROL\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"MODE_SENSE_10\"\n" + checkCondition + "  STRUCTURE NAME=\"VPD_PAGE_80\"\n" +
                  checkCondition + "  STRUCTURE NAME=\"VPD_PAGE_83\"\n" + checkCondition,
              belowRoot(dumpReport(result)));
}

TEST_F(SimDriveReports, ADriveCageAndAnEnclosureProcessorReportTheirOneStructureEach) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    Schema::DevicePtr cage(new Schema::DriveCage(1, 0, "1I", PhysicalDriveMap(128)));
    Schema::DevicePtr sep(new Schema::SEP(static_cast<unsigned short>(0x180)));
    controller->receive(cage);
    controller->receive(sep);
    const Core::OperationReturn cageReport = reportOf(cage);
    EXPECT_TRUE(cageReport);
    // Passing false leaves the member lines out, so the text shows just the structure and its
    // size.
    EXPECT_EQ("  STRUCTURE NAME=\"SENSE_BUS_PARAMETERS\" SIZE=u32:1024\n", belowRoot(dumpReport(cageReport, false)));
    EXPECT_NE(std::string::npos, dumpReport(cageReport).find("TYPE=\"ATTR_VALUE_TYPE_DRIVE_CAGE\""));
    const Core::OperationReturn sepReport = reportOf(sep);
    EXPECT_TRUE(sepReport);
    EXPECT_EQ(1u, structureNames(sepReport).size());
    EXPECT_EQ("PHYSICAL_DRIVE_STATUS", structureNames(sepReport).front());
}

TEST_F(SimDriveReports, FailingADriveStopsItAndLeavesItsMirrorDegradedForTheNextReads) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    Schema::ArrayController& bmic = static_cast<Schema::ArrayController&>(*controller);
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> before(0, 0, 0);
    ASSERT_TRUE(before(bmic));
    EXPECT_EQ(0, before.result()->bUnitStatus);
    EXPECT_EQ("\"0x01\"", memberValue(dumpReport(reportOf(firstDrive)), "bDeviceFlags")) << "the drive works";

    // Taken after the first status and flag reads so that they are not counted; the operation must
    // then account for exactly one controller command.
    const size_t mark = requestLog().size();
    const Core::OperationReturn result =
        firstDrive->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteFailPhysicalDrive()));
    EXPECT_TRUE(result);
    const std::vector<LoggedRequest> sent = requestLog("call = 'bmic' AND seq > " + std::to_string(mark));
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0xF1, sent[0].opcode);

    // The mirror that holds the drive runs on its partner alone.
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> after(0, 0, 0);
    ASSERT_TRUE(after(bmic));
    EXPECT_EQ(3, after.result()->bUnitStatus);
    // Bit 0, which the identify test shows as DISK_DRIVE_PRESENT, has gone from 1 to 0.
    EXPECT_EQ("\"0x00\"", memberValue(dumpReport(reportOf(firstDrive)), "bDeviceFlags")) << "the drive stopped";
}

TEST_F(SimDriveReports, AFailOrderForADriveTheControllerLacksIsRefused) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    // Shares the real controller's handle but has number 99, so it stands in the tree without a
    // counterpart in the simulated controller.
    Schema::DevicePtr stranger(new Schema::PhysicalDrive(handle, 99, Schema::PhysicalDrive::DATA));
    controller->receive(stranger);
    const Core::OperationReturn result =
        stranger->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteFailPhysicalDrive()));
    EXPECT_FALSE(result);
    // The logical drive's status must still be 0: a refused order may not degrade the mirror.
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(0, 0, 0);
    ASSERT_TRUE(status(static_cast<Schema::ArrayController&>(*controller)));
    EXPECT_EQ(0, status.result()->bUnitStatus);
}

// Applies the operation's filter and never performs the operation. The filter is asked three
// times: with staging off, with staging on but nothing staged, and after a staged write. Only the
// last is withheld, so the policy alone is not enough to block the order.
TEST_F(SimDriveReports, FailingADriveIsWithheldWhileStagedWritesWaitForACommit) {
    // The second entry makes the difference: it is 1 in off and on, under which the staged state
    // counts as off, and 2 in staging.
    _INFOMGR_CACHE_POLICY off{1, 1, 1, 1}, on{2, 1, 2, 2}, staging{0, 2, 0, 0};
    ASSERT_EQ(0u, InfoMgrCachePolicy(&off));
    ASSERT_EQ(0u, InfoMgrCachePolicy(&on));
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    Operations::WriteFailPhysicalDrive fail;
    EXPECT_TRUE(fail.pFilter()->apply(firstDrive)) << "the staged state is off";

    ASSERT_EQ(0u, InfoMgrCachePolicy(&staging));
    EXPECT_TRUE(fail.pFilter()->apply(firstDrive)) << "nothing staged yet";
    SenseControllerCommand<SenseControllerParametersTrait> parameters(0, 0);
    Schema::ArrayController& bmic = static_cast<Schema::ArrayController&>(*controller);
    ASSERT_TRUE(parameters(bmic));
    // Writes the block just read straight back, so the parameters keep their content; the write
    // still counts as a staged command waiting for a commit.
    SetControllerCommand<SetControllerParametersTrait> write(parameters.result(), 0, 0);
    ASSERT_TRUE(write(bmic));

    const Core::FilterReturn verdict = fail.pFilter()->apply(firstDrive);
    EXPECT_FALSE(verdict);
    const Common::string reason = verdict.getValueFor("ATTR_NAME_UNAVAILABLE_REASON");
    EXPECT_EQ("ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS", std::string(reason.c_str()));
}

}  // namespace
