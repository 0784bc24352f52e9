// Diagnostic reads of a drive against the simulated library, over a tree assembled by hand: the
// physical-drive visit's blocks in order with the drive's own identity, and the fail-drive
// operation withheld while staged writes wait for a commit.
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "commands/commandmod.h"
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/writefailphysicaldrive.h"
#include "io/cache_control_entries.h"
#include "io/localarraycontrolleriterator.h"
#include "io/physicaldriveiterator.h"
#include "schema/arraycontroller.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "tests/diagnostics/report_dump.h"

namespace {

class SimDriveReports : public SimulatedStateFixture {
protected:
    void SetUp() override { Interface::CommandMod::InitializeModule(false); }
    void TearDown() override {
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }

    // The first local controller, identified, with its physical drives below it.
    void buildTree() {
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
            if (firstDrive.get() == nullptr) firstDrive = drive;
        }
        ASSERT_NE(nullptr, firstDrive.get());
    }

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

    Schema::ModRoot root;
    IMHANDLE handle = nullptr;
    Schema::DevicePtr controller;
    Schema::DevicePtr firstDrive;
};

TEST_F(SimDriveReports, APhysicalDriveReportReadsEveryBlockInOrderAndShowsTheDrivesIdentity) {
    useTopologyFile(shippedTopology("default.json"));
    buildTree();
    const Schema::PhysicalDrive& drive = static_cast<const Schema::PhysicalDrive&>(*firstDrive);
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
    EXPECT_NE(std::string::npos, dump.find("NAME=\"sDriveSerialNumber\" OFFSET=u32:52 SIZE=u32:40 TYPE=\"char []\" "
                                           "VALUE=\"KXS00001"))
        << dump.substr(0, 2000);

    // Behind the SAS controller every drive command names the drive by its own number.
    const std::vector<LoggedRequest> sent = requestLog("call = 'bmic' AND seq > " + std::to_string(mark));
    std::vector<int64_t> driveOpcodes;
    for (const LoggedRequest& request : sent) {
        if (request.opcode == 0x70 || request.opcode == 0xA3) continue;
        driveOpcodes.push_back(request.opcode);
        EXPECT_EQ(static_cast<uint32_t>(drive.physicalDriveNumber() & 0xFF), request.detail >> 24) << request.opcode;
    }
    EXPECT_EQ((std::vector<int64_t>{0x15, 0xA0, 0xA0, 0xA4, 0xA6}), driveOpcodes);
}

TEST_F(SimDriveReports, FailingADriveIsWithheldWhileStagedWritesWaitForACommit) {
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
    SetControllerCommand<SetControllerParametersTrait> write(parameters.result(), 0, 0);
    ASSERT_TRUE(write(bmic));

    const Core::FilterReturn verdict = fail.pFilter()->apply(firstDrive);
    EXPECT_FALSE(verdict);
    const Common::string reason = verdict.getValueFor("ATTR_NAME_UNAVAILABLE_REASON");
    EXPECT_EQ("ATTR_VALUE_UNAVAILABLE_REASON_VIRTUAL_STATE_HAS_UNSAVED_COMMANDS", std::string(reason.c_str()));
}

}  // namespace
