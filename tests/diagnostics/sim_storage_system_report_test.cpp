// The diagnostic report of an external storage system against the simulated library, over a tree
// assembled by hand: its blocks in the visit's order, the enclosure status, the connection names
// and the host and access-list reports, and a storage system that refuses every command.
#include "tests/support/simulated_state_fixture.h"

#include <cstdio>
#include <string>

#include "commands/commandmod.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/readserialoutputbuffer.h"
#include "io/fibrehbaiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "io/tapedriveiterator.h"
#include "schema/arraycontroller.h"
#include "schema/hostbusadapter.h"
#include "schema/modroot.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "schema/tapedrive.h"
#include "tests/diagnostics/report_dump.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// Builds its tree in SetUp: the root, a storage system below it, and a controller below that. Both
// devices use the handle of the first remote controller behind the single fibre adapter. The
// controller is not identified here; its attributes are published by hand, and the names a test
// adds afterwards decide which optional blocks the report contains.
class SimStorageSystemReport : public SimulatedStateFixture {
protected:
    void SetUp() override {
        Interface::CommandMod::InitializeModule(false);
        useTopologyFile(shippedTopology("storage-system.json"));
        FibreHBAIterator adapters;
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_GT(remotes.count(), 0u);
        Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
        path.handle = *remotes.begin();
        m_controllerHandle = path.handle;
        path.active = true;
        system = Schema::DevicePtr(
            new Schema::StorageSystem(path, 32, 128, "KDXS00500", "QV SERVENTA 1000", AC::ATTR_VALUE_BUS_TYPE_FIBRE));
        root.getDevicePtr()->receive(system);
        controller = Schema::DevicePtr(new Schema::ArrayController(path.handle, true, 32, 128, "SIM-AC"));
        system->receive(controller);
        publish(*controller, AC::ATTR_NAME_BUS_TYPE, AC::ATTR_VALUE_BUS_TYPE_FIBRE);
        publish(*controller, AC::ATTR_NAME_FIRMWARE_VERSION, "2.10");
    }

    static void publish(Core::Device& device, const char* name, const char* value) {
        device.Receive(Core::Attribute(name, Core::AttributeValue(Common::string(value))));
    }
    Core::OperationReturn report() {
        return system->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    }
    // Without a newline, find gives npos and adding 1 wraps to 0, so the whole dump comes back.
    static std::string belowRoot(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }

    // Outlives the local path of SetUp, so that the tape test can list drives on the same
    // controller.
    IMHANDLE m_controllerHandle = nullptr;
    Schema::ModRoot root;
    Schema::DevicePtr system;
    Schema::DevicePtr controller;
};

TEST_F(SimStorageSystemReport, AStorageSystemWithHostModesAndAccessListsReportsEveryBlockInTheVisitsOrder) {
    // With these two names the report gains the HOST_MODE and SSP2_ACLENTRIES blocks. In the next
    // test the system has no published name and the controller has another one, and neither kind
    // appears.
    publish(*system, SS::ATTR_NAME_STORAGE_SYSTEM_NAME, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR);
    publish(*controller, AC::ATTR_NAME_CONTROLLER_NAME, AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR);
    const Core::OperationReturn result = report();
    EXPECT_TRUE(result);
    // Compared as exact text, so order, spelling and sizes all count. The last three blocks carry
    // no SIZE attribute.
    EXPECT_EQ(std::string("  STRUCTURE NAME=\"CACHE_CONFIG_STATUS\" SIZE=u32:512\n"
                          "  STRUCTURE NAME=\"CONTROLLER_PARAMETERS\" SIZE=u32:512\n"
                          "  STRUCTURE NAME=\"MAINTENANCE_OPERATION\" SIZE=u32:512\n"
                          "  STRUCTURE NAME=\"MNP_STATUS\" SIZE=u32:512\n"
                          "  STRUCTURE NAME=\"SENSE_MNP_VIOLATIONS\" SIZE=u32:512\n"
                          "  STRUCTURE NAME=\"REDUNDANT_CONTROLLER_PARAMETERS\" SIZE=u32:512\n") +
                  "  STRUCTURE NAME=\"SUBSYSTEM_PARAMETERS\" SIZE=u32:1536\n"
                  "  STRUCTURE NAME=\"SURFACE_STATUS\" SIZE=u32:1536\n"
                  "  STRUCTURE NAME=\"EXTERNAL_BOX_PARAMETERS\" SIZE=u32:512\n"
                  "  STRUCTURE NAME=\"CONNECTION_NAME_INTIATORID_ENTRIES\" SIZE=u32:2048\n"
                  "  STRUCTURE NAME=\"HOST_MODE_ATTRIBUTES\"\n"
                  "  STRUCTURE NAME=\"HOST_MODE_ELEMENTS\"\n"
                  "  STRUCTURE NAME=\"SSP2_ACLENTRIES\"\n",
              belowRoot(dumpReport(result, false)));

    const std::string dump = dumpReport(result);
    // The unique ID that follows is a run-time identity, so just the start of the root line is
    // checked.
    EXPECT_EQ(0u, dump.find("DIAGNOSTIC_DATA ASSOCIATION={UNIQUE_ID="));
    EXPECT_NE(std::string::npos, dump.find("TYPE=\"ATTR_VALUE_TYPE_STORAGE_SYSTEM\"\n"));
    // The two initiators of the fibre system, by their port names in hexadecimal.
    EXPECT_NE(std::string::npos,
              dump.find("        MEMBER NAME=\"initiatorID\" OFFSET=u32:16 SIZE=u32:16 TYPE=\"char []\" "
                        "VALUE=\"502AB5D400000001\"\n"))
        << dump;
    EXPECT_NE(std::string::npos, dump.find("VALUE=\"502AB5D5000000EF\"\n"));
    // The entry count agrees with the two initiators above. A port name has 8 bytes, so its 16
    // hexadecimal digits fill the 16-byte field exactly.
    EXPECT_NE(std::string::npos, dump.find("MEMBER NAME=\"wNumberEntries\" OFFSET=u32:0 SIZE=u32:2 TYPE=\"WORD\" "
                                           "VALUE=\"0x0002\"\n"));
}

TEST_F(SimStorageSystemReport, WithoutHostModesOrSecondGenerationAccessListsNeitherIsAsked) {
    publish(*controller, AC::ATTR_NAME_CONTROLLER_NAME, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL);
    const size_t mark = requestLog().size();
    const Core::OperationReturn result = report();
    EXPECT_TRUE(result);
    const std::string skeleton = dumpReport(result, false);
    // This prefix covers HOST_MODE_ATTRIBUTES and HOST_MODE_ELEMENTS at once.
    EXPECT_EQ(std::string::npos, skeleton.find("HOST_MODE")) << skeleton;
    EXPECT_EQ(std::string::npos, skeleton.find("SSP2_ACLENTRIES")) << skeleton;
    // An empty SCSI log after the mark shows that the blocks were not requested at all, as opposed
    // to requested and then dropped from the report.
    EXPECT_TRUE(requestLog("call = 'scsi' AND seq > " + std::to_string(mark)).empty());
}

TEST_F(SimStorageSystemReport, ATapeDriveOfTheStorageSystemIsAddressedPastTheBusesAndReadsItsPages) {
    publish(*system, SS::ATTR_NAME_STORAGE_SYSTEM_NAME, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR);
    TapeDriveIterator tapes(m_controllerHandle);
    ASSERT_EQ(1u, tapes.count());
    // The library lists the tape at its controller's index, past the 128 bus places.
    const unsigned short number = static_cast<unsigned short>(tapes.getDeviceIndex(*tapes.begin()) - 128);
    // The tape is built with its number after the 128 bus places are taken off: a listed index of
    // 130 would become tape number 2.
    Schema::DevicePtr tape(new Schema::TapeDrive(*tapes.begin(), number));
    controller->receive(tape);
    const size_t mark = requestLog().size();
    const Core::OperationReturn result =
        tape->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    EXPECT_TRUE(result);
    EXPECT_EQ(
        "  STRUCTURE NAME=\"PHYSICAL_DRIVE_STATUS\" SIZE=u32:2048\n"
        "  STRUCTURE NAME=\"PASS_THROUGH_SPECIAL_INQUIRY\" SIZE=u32:802\n"
        "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n",
        belowRoot(dumpReport(result, false)));
    const std::string dump = dumpReport(result);
    EXPECT_NE(std::string::npos, dump.find("TYPE=\"ATTR_VALUE_TYPE_TAPE_DRIVE\"\n"));
    EXPECT_NE(std::string::npos, dump.find("VALUE=\"TP00001")) << "the tape's own serial number";
    // The parallel controller knows the tape by its number past its 128 bus places; a remote
    // controller takes the identify request's detail bytes in reverse order.
    const unsigned int addressed = number + 128u;
    for (const LoggedRequest& sent : requestLog("call = 'bmic' AND seq > " + std::to_string(mark))) {
        // The same index sits at opposite ends of the detail word. For an addressed number of 130,
        // or 0x82, the identify command 0x15 has 0x82 in the lowest byte and the other commands
        // have it in the highest.
        const uint32_t index = sent.opcode == 0x15 ? (sent.detail & 0xFFu) : (sent.detail >> 24);
        EXPECT_EQ(addressed & 0xFFu, index) << sent.opcode;
        // The detail byte has no room for numbers above 255, so the upper byte is expected in
        // unit, left in its place: 0x182 would give 0x100 here and 0x82 in the detail.
        EXPECT_EQ(addressed & 0xFF00u, static_cast<unsigned int>(sent.unit)) << sent.opcode;
    }
}

TEST_F(SimStorageSystemReport, TheSerialOutputBufferShowsItsHeaderAndTheFirmwaresTextUpToItsWritePosition) {
    const Core::OperationReturn result =
        system->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadSerialOutputBuffer()));
    EXPECT_TRUE(result);
    // The double backslashes are literal characters: the dump writes a carriage return and line
    // feed as eight characters for two bytes. The length of this string is therefore not the
    // length of the buffer's text.
    const std::string text = "Firmware 2.10 started\\x0D\\x0A";
    std::string drives;
    for (int bay = 1; bay <= 6; ++bay) drives += "Drive 1:1:" + std::to_string(bay) + " online\\x0D\\x0A";
    const unsigned int length = 23 + 6 * 20;
    char lengthText[16];
    // dwLength exceeds the text by 1024: 1024 + 143 = 1167, shown as 0x0000048F. That takes 10
    // characters and a terminator, so 16 are enough.
    std::snprintf(lengthText, sizeof lengthText, "0x%08X", 1024 + length);
    char splitText[16];
    // The split offset equals the text length, 0x0000008F, and bSerialOutput below has this same
    // size of 143.
    std::snprintf(splitText, sizeof splitText, "0x%08X", length);
    EXPECT_EQ(std::string("  STRUCTURE NAME=\"SERIAL_OUTPUT_BUFFER\"\n"
                          "    MEMBER NAME=\"dwVersion\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000002\"\n"
                          "    MEMBER NAME=\"dwSignature\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0xA5A55A5A\"\n"
                          "    MEMBER NAME=\"dwLength\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"") +
                  lengthText +
                  "\"\n"
                  "    MEMBER NAME=\"dwWrapped\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
                  "    MEMBER NAME=\"dwSplitOffset\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"" +
                  splitText +
                  "\"\n"
                  "    MEMBER NAME=\"dwLockupValid\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
                  "    MEMBER NAME=\"dwLockupCode\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
                  "    MEMBER NAME=\"bSerialOutput\" SIZE=u32:" +
                  std::to_string(length) + " TYPE=\"char []\" VALUE=\"" + text + drives + "\"\n",
              belowRoot(dumpReport(result)));
}

TEST_F(SimStorageSystemReport, TheHostsAdapterReportsItsTwoVitalProductDataPages) {
    FibreHBAIterator adapters;
    ASSERT_EQ(1u, adapters.count());
    Schema::DevicePtr adapter(new Schema::HostBusAdapter(*adapters.begin()));
    // The adapter hangs directly below the root, beside the storage system and not under it.
    root.getDevicePtr()->receive(adapter);
    const Core::OperationReturn result =
        adapter->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    EXPECT_TRUE(result);
    const std::string dump = dumpReport(result, false);
    // The root line is part of a dump without members too, so the type can be looked up here.
    EXPECT_NE(std::string::npos, dump.find("TYPE=\"ATTR_VALUE_TYPE_HBA\"\n")) << dump;
    EXPECT_EQ("  STRUCTURE NAME=\"VPD_PAGE_80\"\n  STRUCTURE NAME=\"VPD_PAGE_83\"\n", belowRoot(dump));
}

// No names are published in this test, which shapes the list below: SSP2_ACLENTRIES is asked for,
// while the HOST_MODE blocks are not.
TEST_F(SimStorageSystemReport, AStorageSystemThatRefusesEveryCommandStillGivesEveryBlockItsRecord) {
    for (int opcode : {0x11, 0xC1, 0x64, 0x17, 0x72, 0xA3, 0x82, 0x66, 0x70, 0x67, 0xD7})
        execute("INSERT INTO faults(remaining, kind, opcode, library_status) VALUES(100, 'bmic', " +
                std::to_string(opcode) + ", 9)");
    // 134 is 0x86, the SCSI command ACCESS CONTROL IN, which serves the access-list block; it
    // needs a row of its own because its kind is scsi.
    execute("INSERT INTO faults(remaining, kind, opcode, library_status) VALUES(100, 'scsi', 134, 9)");
    const Core::OperationReturn result = report();
    // A drive's report stays true when its commands are refused, but this one fails. The identify
    // adds no block of its own, so its refusal shows in the result alone.
    EXPECT_FALSE(result) << "the storage system's identify fails the report";
    const std::string lowLevel = "    ERROR NAME=\"i32LowLevelStatus\" TYPE=\"INT32\" VALUE=\"0x00000009\"\n";
    // Error records stay in a dump made without members. The refused blocks have no SIZE, unlike
    // their successful counterparts.
    EXPECT_EQ("  STRUCTURE NAME=\"CACHE_CONFIG_STATUS\"\n" + lowLevel + "  STRUCTURE NAME=\"CONTROLLER_PARAMETERS\"\n" +
                  lowLevel + "  STRUCTURE NAME=\"MAINTENANCE_OPERATION\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"MNP_STATUS\"\n" + lowLevel + "  STRUCTURE NAME=\"SENSE_MNP_VIOLATIONS\"\n" +
                  lowLevel + "  STRUCTURE NAME=\"REDUNDANT_CONTROLLER_PARAMETERS\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"SUBSYSTEM_PARAMETERS\"\n" + lowLevel + "  STRUCTURE NAME=\"SURFACE_STATUS\"\n" +
                  lowLevel + "  STRUCTURE NAME=\"EXTERNAL_BOX_PARAMETERS\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"CONNECTION_NAME_INTIATORID_ENTRIES\"\n" + lowLevel +
                  "  STRUCTURE NAME=\"SSP2_ACLENTRIES\"\n" + lowLevel,
              belowRoot(dumpReport(result, false)));
}

}  // namespace
