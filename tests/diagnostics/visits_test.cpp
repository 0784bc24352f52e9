// The visits of the diagnostic operation over hand-built trees: what each kind reads, in which
// order, with which drive numbers, and what a controller that refuses everything leaves.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <vector>

#include "commands/packbmicdetail.h"
#include "schema/array.h"
#include "schema/drivecage.h"
#include "schema/expander.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/sep.h"
#include "schema/storageenclosure.h"
#include "schema/storagemodnames.h"

namespace {

namespace SM = Interface::StorageMod;
namespace KD = Interface::KELMMod::Device;

// The record of a command the script refused (illegal request, invalid opcode).
std::string refused(int depth, const std::string& structure, const std::string& variation = "") {
    const std::string indent(2 * depth, ' ');
    const std::string inner(2 * depth + 2, ' ');
    return indent + "STRUCTURE NAME=\"" + structure + "\"" +
           (variation.empty() ? std::string() : " VARIATION=\"" + variation + "\"") + "\n" + inner +
           "ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0001\"\n" + inner +
           "ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n" + inner +
           "ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x05\"\n" + inner +
           "ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x20\"\n" + inner +
           "ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n";
}

// Ends with a newline, so that the blocks expected below the root can be appended directly; used
// alone it states that the root has no children.
std::string rootLine(const char* type, const char* uniqueId) {
    return std::string("DIAGNOSTIC_DATA ASSOCIATION={UNIQUE_ID=\"") + uniqueId + "\"} TYPE=\"" + type + "\"\n";
}

// The parts of a logged request that the tests compare, in the order the brace lists use. For BMIC
// requests the drive or position sits in detail and unit.
struct Sent {
    bool bmic;
    uint8_t opcode;
    uint32_t detail;
    uint16_t unit;
};

std::vector<Sent> sentOf(const DeviceScript& script) {
    std::vector<Sent> sent;
    for (const SentRequest& r : script.log) sent.push_back({r.bmic, r.opcode, r.detail, r.unit});
    return sent;
}

// Compares the whole log, in order. A wrong length ends this function only, which keeps the loop
// from indexing past the shorter list; the calling test goes on.
void expectSent(const std::vector<Sent>& expected, const DeviceScript& script) {
    const std::vector<Sent> sent = sentOf(script);
    ASSERT_EQ(expected.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(expected[i].bmic, sent[i].bmic) << i;
        EXPECT_EQ(expected[i].opcode, sent[i].opcode) << i;
        // Requests that are not BMIC are compared by opcode alone, so the zeros given for their
        // detail and unit are fillers.
        if (!expected[i].bmic) continue;
        EXPECT_EQ(expected[i].detail, sent[i].detail) << i;
        EXPECT_EQ(expected[i].unit, sent[i].unit) << i;
    }
}

// Builds small trees below rootPtr and reports on single devices in them. The scripted devices
// made here share one script, so script.log holds their requests in one sequence, and an empty log
// shows that a visit sent nothing.
class Visits : public DiagnosticTest {
protected:
    Schema::DevicePtr addController(Schema::DevicePtr parent, bool sas) {
        Schema::DevicePtr made(new ScriptedController(script, "KDXC-1", sas));
        parent->receive(made);
        return made;
    }
    Schema::DevicePtr addStorageSystem(const char* model, const char* name = "KDXS-1") {
        Schema::DevicePtr made(new ScriptedStorageSystem(script, name));
        if (model != nullptr) made->Receive(Core::Attribute(SM::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, model));
        rootPtr->receive(made);
        return made;
    }
};

TEST_F(Visits, AnArrayAndAnInitiatorReportTheirRootAloneAndSucceed) {
    const Schema::DevicePtr controller = addController(rootPtr, true);
    const Schema::DevicePtr array(new Schema::Array(0, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                                    PhysicalDriveMap(128), PhysicalDriveMap(128),
                                                    PhysicalDriveMap(128)));
    controller->receive(array);
    const Schema::DevicePtr initiator = Schema::DevicePtr(new Schema::Initiator("KDX-HOST-1"));
    controller->receive(initiator);

    const Core::OperationReturn arrayReport = perform(array);
    EXPECT_TRUE(arrayReport);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_ARRAY", "AC:KDXC-1,A:0"), dumpReport(arrayReport));
    const Core::OperationReturn initiatorReport = perform(initiator);
    EXPECT_TRUE(initiatorReport);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_INITIATOR", "AC:KDXC-1,I:KDX-HOST-1"), dumpReport(initiatorReport));
    EXPECT_TRUE(script.log.empty());
}

TEST_F(Visits, AnEnclosureReadsTheBusParametersOfEachCageLocationInOrder) {
    const Schema::DevicePtr controller = addController(rootPtr, true);
    Schema::StorageEnclosure* enclosure = new Schema::StorageEnclosure(2, "KDXE0001", "KDXE-1", 0);
    const Schema::DevicePtr enclosurePtr(enclosure);
    // The location's first number becomes the last argument of PACK_BMIC_DETAIL and its second the
    // one before: (1, 3) is requested as (0, 0, 3, 1).
    enclosure->AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(1, 3));
    enclosure->AddDriveCageLocation(Schema::StorageEnclosure::CageLocation(2, 0));
    controller->receive(enclosurePtr);

    const Core::OperationReturn result = perform(enclosurePtr);
    // Both reads are refused and the visit still succeeds: the refusals are recorded in the
    // report, not in the result. The refused identify commands leave no record there.
    EXPECT_TRUE(result);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "AC:KDXC-1,SE:KDXE-1") +
                  refused(1, "SENSE_BUS_PARAMETERS") + refused(1, "SENSE_BUS_PARAMETERS"),
              dumpReport(result));
    // Each position is read after the identify data that tells how to read its connection flags.
    expectSent({{true, 0x11, 0, 0},
                {true, 0x65, PACK_BMIC_DETAIL(0, 0, 3, 1), 0},
                {true, 0x11, 0, 0},
                {true, 0x65, PACK_BMIC_DETAIL(0, 0, 0, 2), 0}},
               script);
}

TEST_F(Visits, AnEnclosureWithoutCageLocationsReportsItsRootAlone) {
    const Schema::DevicePtr controller = addController(rootPtr, true);
    const Schema::DevicePtr enclosure = Schema::DevicePtr(new Schema::StorageEnclosure(2, "S", "U", 0));
    controller->receive(enclosure);
    // Without locations there is nothing to read, so not even the identify command is sent.
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_STORAGE_ENCLOSURE", "AC:KDXC-1,SE:U"), dumpReport(perform(enclosure)));
    EXPECT_TRUE(script.log.empty());
}

TEST_F(Visits, ADriveCageReadsItsBusPosition) {
    const Schema::DevicePtr controller = addController(rootPtr, true);
    const Schema::DevicePtr cage = Schema::DevicePtr(new Schema::DriveCage(4, 9, "1E", PhysicalDriveMap(128)));
    controller->receive(cage);
    std::vector<uint8_t> reply(1024, 0);
    // The vendor field lies at offset 8 and is 8 bytes long, so the text fills it without a
    // terminator.
    std::memcpy(&reply[8], "QV KADEX", 8);
    // Only the bus parameters are answered; the identify command before them is still refused, and
    // the visit goes on to this read regardless.
    script.onBmic(0x65, [&](BMICDevice::BMICRequest& request) { return DeviceScript::reply(request, reply); });

    const Core::OperationReturn result = perform(cage);
    EXPECT_TRUE(result);
    // With false the dump leaves out the members, so this compares the root and the structure with
    // its size; the vendor member is checked separately at the end.
    const std::string dump = dumpReport(result, false);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_DRIVE_CAGE", "AC:KDXC-1,DC:491E") +
                  "  STRUCTURE NAME=\"SENSE_BUS_PARAMETERS\" SIZE=u32:1024\n",
              dump);
    expectSent({{true, 0x11, 0, 0}, {true, 0x65, PACK_BMIC_DETAIL(0, 0, 9, 4), 0}}, script);
    EXPECT_NE(std::string::npos, dumpReport(result).find("NAME=\"sVendorID\" OFFSET=u32:8 SIZE=u32:8 TYPE=\"char []\" "
                                                         "VALUE=\"QV KADEX\""));
}

TEST_F(Visits, AnExpanderAndASepIdentifyThemselvesByTheirIndex) {
    const Schema::DevicePtr controller = addController(rootPtr, true);
    ConcretePassThruDevice::_DEVICE_ADDRESS address;
    // Byte 6 gives the low part of the index and byte 7 the bus; bus 2 adds 256, so the expected
    // number is 256 + 5 = 261.
    address.busAddress[6] = 0x05;
    address.busAddress[7] = 0x02;  // bus 2: index 256 + 5
    const Schema::DevicePtr expander = Schema::DevicePtr(new Schema::Expander(address));
    controller->receive(expander);
    // 0x0107 is 263. In the request its low byte 7 goes into the top byte of the detail word and
    // its high byte 1 into the unit as 0x0100.
    const Schema::DevicePtr sep = Schema::DevicePtr(new Schema::SEP(0x0107));
    controller->receive(sep);

    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_EXPANDER", "AC:KDXC-1,E:261") + refused(1, "PHYSICAL_DRIVE_STATUS"),
              dumpReport(perform(expander)));
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_SEP", "AC:KDXC-1,S:263") + refused(1, "PHYSICAL_DRIVE_STATUS"),
              dumpReport(perform(sep)));
    expectSent({{true, 0x15, 0x05000000, 0x0100}, {true, 0x15, 0x07000000, 0x0100}}, script);
}

TEST_F(Visits, AnAdapterThatRefusesBothPagesStillSucceedsWithBothRecordsInOrder) {
    const Schema::DevicePtr adapter = Schema::DevicePtr(new ScriptedHostBusAdapter(script, "HBA-1", nullptr));
    rootPtr->receive(adapter);
    const Core::OperationReturn result = perform(adapter);
    EXPECT_TRUE(result);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_HBA", "HBA:") + refused(1, "VPD_PAGE_80") + refused(1, "VPD_PAGE_83"),
              dumpReport(result));
    // Stops the test unless both entries exist, since the next lines index the log. Byte 2 of an
    // INQUIRY command holds the page code, which tells the two requests apart.
    ASSERT_EQ(2u, script.log.size());
    EXPECT_EQ(0x80, script.log[0].cdb[2]);
    EXPECT_EQ(0x83, script.log[1].cdb[2]);
}

// The storage system's own structures, in the order the visit reads them, all refused.
std::string refusedStorageSystemBlocks() {
    // Names are compared letter for letter, so each must be spelled as the report spells it. The
    // host mode and access list nodes are not in this list, because only some storage systems get
    // them.
    std::string blocks;
    for (const char* structure : {"CACHE_CONFIG_STATUS", "CONTROLLER_PARAMETERS", "MAINTENANCE_OPERATION", "MNP_STATUS",
                                  "SENSE_MNP_VIOLATIONS", "REDUNDANT_CONTROLLER_PARAMETERS", "SUBSYSTEM_PARAMETERS",
                                  "SURFACE_STATUS", "EXTERNAL_BOX_PARAMETERS", "CONNECTION_NAME_INTIATORID_ENTRIES"})
        blocks += refused(1, structure);
    return blocks;
}

TEST_F(Visits, AStorageSystemThatRefusesEverythingGivesEveryBlockItsRecordAndOnlyTheIdentifyFailsTheResult) {
    const Schema::DevicePtr system = addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR);
    const Schema::DevicePtr controller = addController(system, false);
    // This combination of model, controller name and firmware version is one that gets the host
    // mode and access list nodes; the WESKIL test below has one that does not.
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                        SM::ArrayController::ATTR_VALUE_CONTROLLER_NAME_VOSKAR));
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_FIRMWARE_VERSION, "1.00"));

    const Core::OperationReturn result = perform(system);
    // The failed result carries the refusal's values in decimal: command status 0x0001 as 1 and
    // ASC 0x20 as 32.
    EXPECT_FALSE(result);
    EXPECT_EQ("1", text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_SCSI_COMMAND_STATUS)));
    EXPECT_EQ("32", text(result.getValueFor(Interface::KELMMod::OperationReturn::ATTR_NAME_SCSI_ASC)));
    // Of the twelve BMIC opcodes below, the two 0x11 leave no record; the other ten match the ten
    // common structures one for one and in order, from 0xC1 for CACHE_CONFIG_STATUS to 0xD7 for
    // the connection names.
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "SS:KDXS-1") + refusedStorageSystemBlocks() +
                  refused(1, "HOST_MODE_ATTRIBUTES") + refused(1, "HOST_MODE_ELEMENTS") + refused(1, "SSP2_ACLENTRIES"),
              dumpReport(result));
    // The parameter block is read after the identify data that counts the logical drives.
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0xC1, 0x11, 0x64, 0x17, 0x72, 0xA3, 0x82, 0x66, 0x70, 0x67, 0xD7}),
              opcodesOf(script.log, true));
    // Host attributes and host modes each with the access key and the empty key; the access list
    // with the probe key, the access key and the empty key.
    EXPECT_EQ((std::vector<uint8_t>{0x86, 0x86, 0x86, 0x86, 0x86, 0x86, 0x86}), opcodesOf(script.log, false));
}

TEST_F(Visits, AStorageSystemWithoutHostModesOrSecondGenerationSspGetsNeitherNode) {
    const Schema::DevicePtr system = addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL);
    const Schema::DevicePtr controller = addController(system, false);
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_CONTROLLER_NAME,
                                        SM::ArrayController::ATTR_VALUE_CONTROLLER_NAME_WESKIL));
    controller->Receive(Core::Attribute(SM::ArrayController::ATTR_NAME_FIRMWARE_VERSION, "3.00"));
    // The same ten blocks as for the other model, with the host mode and access list nodes absent
    // instead of recorded as errors: their commands are not sent at all.
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "SS:KDXS-1") + refusedStorageSystemBlocks(),
              dumpReport(perform(system)));
    EXPECT_TRUE(opcodesOf(script.log, false).empty());
}

TEST_F(Visits, AStorageSystemWithoutAControllerBelowStillReportsItsBlocks) {
    // No model name and no controller: the ten blocks are asked of the storage system itself, so
    // they don't depend on a child.
    const Schema::DevicePtr system = addStorageSystem(nullptr);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_STORAGE_SYSTEM", "SS:KDXS-1") + refusedStorageSystemBlocks(),
              dumpReport(perform(system)));
}

// Adds a storage system with one controller and scripts chosen replies; commands without a handler
// are still refused, so a test sees its own structure laid out and the others as error records.
class StorageSystemBlocks : public Visits {
protected:
    void SetUp() override {
        Visits::SetUp();
        system = addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL);
        controller = addController(system, false);
    }
    // Bit 5 of identify byte 145 is the one that varies; the reply is otherwise zero. This
    // scripted reply is separate from the sas flag of the controller object, which stays false in
    // this fixture.
    void identifyAsSas(bool sas) {
        script.onBmic(0x11, [sas](BMICDevice::BMICRequest& request) {
            std::vector<uint8_t> identify(512, 0);
            identify[145] = sas ? 0x20 : 0x00;
            return DeviceScript::reply(request, identify);
        });
    }
    void answer(uint8_t opcode, const std::vector<uint8_t>& bytes) {
        // Captures a copy because callers pass temporaries, such as connectionNames(2), and the
        // handler runs later, during perform.
        script.onBmic(opcode,
                      [bytes](BMICDevice::BMICRequest& request) { return DeviceScript::reply(request, bytes); });
    }
    DiagnosticTree::NodePtr structureOf(const Core::OperationReturn& result, const char* name) {
        // The report tree travels inside the result as a public attribute. Callers dereference the
        // node returned here, so the structure they name must be in the report.
        const DiagnosticTree::NodePtr reportRoot =
            result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<DiagnosticTree::NodePtr>();
        return DiagnosticTree::findComposite(reportRoot, name);
    }
    std::string memberOf(const Core::OperationReturn& result, const char* structure, const char* member) {
        return dumpReport(*DiagnosticTree::findComposite(structureOf(result, structure), member));
    }

    Schema::DevicePtr system;
    Schema::DevicePtr controller;
};

TEST_F(StorageSystemBlocks, EnclosureStatusBytesGetTheirIndexAndEveryStatusBit) {
    identifyAsSas(false);
    std::vector<uint8_t> box(512, 0);
    // 0xE0 sets bits 5, 6 and 7, and 0x40 sets bit 6 alone. For fan 2 the clear bits 5 and 7 still
    // get rows, with the opposite values ALARMS_DISABLED and NO_FAULT.
    box[0] = 0xE0;  // fan 0: alarms on, installed, fault
    box[2] = 0x40;  // fan 2: installed only
    // The word array starts at 28, so sensor 3 is at 28 + 2 * 3 = 34. The low byte comes first,
    // which makes 00 40 a word with only bit 14 set.
    box[28 + 2 * 3] = 0x00;
    box[28 + 2 * 3 + 1] = 0x40;  // sensor 3: the word 0x4000
    answer(0x67, box);
    const Core::OperationReturn result = perform(system);
    // Unlike the case where everything is refused, the identify command is answered, so the result
    // succeeds although other blocks are still refused.
    EXPECT_TRUE(result);
    // The value prints the highest element first, so fan 0's 0xE0 stands last. The six fans with a
    // zero byte get no INDEX row.
    EXPECT_EQ(
        "MEMBER NAME=\"bFanStatus\" OFFSET=u32:0 SIZE=u32:8 TYPE=\"BYTE []\" "
        "VALUE=\"0x00 0x00 0x00 0x00 0x00 0x40 0x00 0xE0\"\n"
        "  INDEX VALUE=u16:0\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_ALARMS_ENABLED\"> VALUE=i32:5\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_INSTALLED\"> VALUE=i32:6\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_FAULT\"> "
        "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:7\n"
        "  INDEX VALUE=u16:2\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_ALARMS_DISABLED\"> "
        "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:5\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_INSTALLED\"> VALUE=i32:6\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_FAN_STATUS\" \"ATTR_VALUE_FAN_STATUS_NO_FAULT\"> VALUE=i32:7\n",
        memberOf(result, "EXTERNAL_BOX_PARAMETERS", "bFanStatus"));
    EXPECT_EQ(
        "MEMBER NAME=\"wTemperatureSensorStatus\" OFFSET=u32:28 SIZE=u32:16 TYPE=\"WORD []\" "
        "VALUE=\"0x0000 0x0000 0x0000 0x0000 0x4000 0x0000 0x0000 0x0000\"\n"
        "  INDEX VALUE=u16:3\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_TEMPERATURE_SENSOR_STATUS\" "
        "\"ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_ALARMS_DISABLED\"> STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:13\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_TEMPERATURE_SENSOR_STATUS\" "
        "\"ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_INSTALLED\"> VALUE=i32:14\n"
        "    BIT_POSITION META_VALUE=<\"ATTR_NAME_TEMPERATURE_SENSOR_STATUS\" "
        "\"ATTR_VALUE_TEMPERATURE_SENSOR_STATUS_NO_FAULT\"> VALUE=i32:15\n",
        memberOf(result, "EXTERNAL_BOX_PARAMETERS", "wTemperatureSensorStatus"));
    EXPECT_EQ(
        "MEMBER NAME=\"bPowerSupplyStatus\" OFFSET=u32:8 SIZE=u32:8 TYPE=\"BYTE []\" "
        "VALUE=\"0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00\"\n",
        memberOf(result, "EXTERNAL_BOX_PARAMETERS", "bPowerSupplyStatus"));
}

std::vector<uint8_t> connectionNames(uint16_t count) {
    std::vector<uint8_t> table(2048, 0);
    // The count is stored low byte first and is independent of the rows: all 63 are filled
    // regardless, so a row laid out past the count would show in the dump.
    table[0] = static_cast<uint8_t>(count);
    table[1] = static_cast<uint8_t>(count >> 8);
    // 63 rows are what fits: 2 + 32 * 63 = 2018, and the 30 bytes left of 2048 are too few for
    // another.
    for (unsigned int m = 0; m < 63; ++m) {
        uint8_t* row = &table[2 + 32 * m];
        const std::string name = "KDXHOST" + std::to_string(m);
        std::memcpy(row, name.data(), name.size());
        // The first eight bytes are a binary name ending in the row number, the last eight are
        // text, so a dump shows which of the two readings was used.
        const uint8_t id[16] = {0x50, 0x2A, 0xB5, 0xD8, 0x00, 0x00, 0xAA, static_cast<uint8_t>(m),
                                'K',  'D',  'X',  '-',  'I',  'D',  '-',  'X'};
        std::memcpy(row + 16, id, 16);
    }
    return table;
}

TEST_F(StorageSystemBlocks, ConnectionNamesShowWorldWideNamesInHexadecimalBehindASasController) {
    identifyAsSas(true);
    answer(0xD7, connectionNames(2));
    const Core::OperationReturn result = perform(system);
    // The eight binary bytes appear as 16 hexadecimal digits and the text tail is dropped. Count 2
    // gives two instances, at 0 and 32; the member offsets restart in each instance.
    EXPECT_EQ(
        "STRUCTURE NAME=\"CONNECTION_NAME_INTIATORID_ENTRIES\" SIZE=u32:2048\n"
        "  MEMBER NAME=\"wNumberEntries\" OFFSET=u32:0 SIZE=u32:2 TYPE=\"WORD\" VALUE=\"0x0002\"\n"
        "  MEMBER_STRUCTURE NAME=\"connectionNameWWNPair\" OFFSET=u32:2 SIZE=u32:32 "
        "TYPE=\"CONNECTION_NAME_INITIATORID_PAIR []\"\n"
        "    MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "      MEMBER NAME=\"bConnectionName\" OFFSET=u32:0 SIZE=u32:16 TYPE=\"char []\" "
        "VALUE=\"KDXHOST0\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"\n"
        "      MEMBER NAME=\"initiatorID\" OFFSET=u32:16 SIZE=u32:16 TYPE=\"char []\" VALUE=\"502AB5D80000AA00\"\n"
        "    MEMBER_STRUCTURE_INSTANCE OFFSET=u32:32\n"
        "      MEMBER NAME=\"bConnectionName\" OFFSET=u32:0 SIZE=u32:16 TYPE=\"char []\" "
        "VALUE=\"KDXHOST1\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\"\n"
        "      MEMBER NAME=\"initiatorID\" OFFSET=u32:16 SIZE=u32:16 TYPE=\"char []\" VALUE=\"502AB5D80000AA01\"\n",
        dumpReport(*structureOf(result, "CONNECTION_NAME_INTIATORID_ENTRIES")));
}

TEST_F(StorageSystemBlocks, ConnectionNamesShowIdentifiersAsTextOnAParallelSystemAndOnAFibreOneInHexadecimal) {
    identifyAsSas(false);
    answer(0xD7, connectionNames(1));
    std::string dump = dumpReport(*structureOf(perform(system), "CONNECTION_NAME_INTIATORID_ENTRIES"));
    // Read as text, all 16 bytes appear: 0x50 is P and 0x2A is *, bytes that can't be printed are
    // escaped, and the tail KDX-ID-X is visible.
    EXPECT_NE(std::string::npos, dump.find("VALUE=\"P*\\xB5\\xD8\\x00\\x00\\xAA\\x00KDX-ID-X\"")) << dump;
    // Only the bus type changes between the two visits; the identify reply still has its bit
    // clear, so the fibre value alone switches the display to hexadecimal.
    controller->Receive(
        Core::Attribute(SM::ArrayController::ATTR_NAME_BUS_TYPE, SM::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE));
    dump = dumpReport(*structureOf(perform(system), "CONNECTION_NAME_INTIATORID_ENTRIES"));
    EXPECT_NE(std::string::npos, dump.find("VALUE=\"502AB5D80000AA00\"")) << dump;
}

TEST_F(StorageSystemBlocks, ConnectionNameRowsStopAtTheCountAndAtTheEndOfTheTable) {
    identifyAsSas(true);
    struct Case {
        uint16_t count;
        size_t instances;
    };
    // An empty table, a full one, and a count of 70 that exceeds the 63 rows in the table and must
    // be cut to them.
    for (const Case& c : {Case{0, 0}, Case{63, 63}, Case{70, 63}}) {
        answer(0xD7, connectionNames(c.count));
        const std::string dump = dumpReport(*structureOf(perform(system), "CONNECTION_NAME_INTIATORID_ENTRIES"));
        size_t instances = 0;
        for (size_t at = dump.find("MEMBER_STRUCTURE_INSTANCE"); at != std::string::npos;
             at = dump.find("MEMBER_STRUCTURE_INSTANCE", at + 1))
            ++instances;
        EXPECT_EQ(c.instances, instances) << c.count;
    }
}

class DriveVisits : public Visits {
protected:
    Schema::DevicePtr addDrive(Schema::DevicePtr parent, unsigned short number) {
        Schema::DevicePtr made(new ScriptedPhysicalDrive(script, "PD", nullptr, number, Schema::PhysicalDrive::DATA));
        parent->receive(made);
        return made;
    }
    Schema::DevicePtr addTape(Schema::DevicePtr parent, unsigned short number) {
        Schema::DevicePtr made(new ScriptedTapeDrive(script, "TD", nullptr, number));
        parent->receive(made);
        return made;
    }
};

// The physical-drive visit's blocks for a drive addressed as `n`, all refused.
std::string refusedDriveBlocks(bool sas) {
    // The seven records common to the physical-drive visits below, in reading order. The flag
    // changes the last one only; the mode and vital product data pages are added by the tests that
    // expect them.
    return refused(1, "PHYSICAL_DRIVE_STATUS") + refused(1, "SURFACE_STATUS") +
           refused(1, "SENSE_MNP_STATISTICS", "ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY") +
           refused(1, "SENSE_MNP_STATISTICS", "ATTR_VALUE_VARIATION_MNP_SINCE_RESET") +
           refused(1, "SENSE_MNP_VIOLATIONS") + refused(1, "MNP_PARAMETER_CONTROL") +
           refused(1, sas ? "SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG" : "PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG");
}

TEST_F(DriveVisits, ADriveBehindAParallelControllerIsAddressedPastItsBusesAndGetsTheParallelLog) {
    const Schema::DevicePtr drive = addDrive(addController(rootPtr, false), 3);
    const Core::OperationReturn result = perform(drive);
    EXPECT_TRUE(result);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "AC:KDXC-1,PD:3") + refusedDriveBlocks(false) +
                  refused(1, "MODE_SENSE_10") + refused(1, "VPD_PAGE_80") + refused(1, "VPD_PAGE_83"),
              dumpReport(result));
    // Behind a parallel controller 128 is added to the number: 128 + 3 = 131 = 0x83, in the top
    // byte of the detail word. The surface status (0x70) and violations (0xA3) requests carry no
    // drive. Both 0xA0 requests have the same detail, one for each variation.
    expectSent({{true, 0x15, 0x83000000, 0},
                {true, 0x70, 0, 0},
                {true, 0xA0, PACK_BMIC_DETAIL(131, 0, 2, 0), 0},
                {true, 0xA0, PACK_BMIC_DETAIL(131, 0, 2, 0), 0},
                {true, 0xA3, 0, 0},
                {true, 0xA4, 0x83000000, 0},
                {true, 0xA6, 0x83000000, 0},
                {false, 0x5A, 0, 0},
                {false, 0x12, 0, 0},
                {false, 0x12, 0, 0}},
               script);
}

TEST_F(DriveVisits, ADriveBehindASasControllerKeepsItsNumberAndGetsTheSerialLog) {
    const Schema::DevicePtr drive = addDrive(addController(rootPtr, true), 259);
    const Core::OperationReturn result = perform(drive);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "AC:KDXC-1,PD:259") + refusedDriveBlocks(true) +
                  refused(1, "MODE_SENSE_10") + refused(1, "VPD_PAGE_80") + refused(1, "VPD_PAGE_83"),
              dumpReport(result));
    const std::vector<Sent> sent = sentOf(script);
    // Entries 0 and 6 are indexed below, so at least seven are needed; entry 6 is the error log
    // request, the last of the seven common blocks.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(0x03000000u, sent[0].detail);  // 259: low byte in the detail word, high byte in the unit
    EXPECT_EQ(0x0100, sent[0].unit);
    EXPECT_EQ(0x03000000u, sent[6].detail);
}

TEST_F(DriveVisits, ADriveInsideAnEnclosureModelIsNotAskedForItsPages) {
    const Schema::DevicePtr system = addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL);
    const Schema::DevicePtr drive = addDrive(addController(system, true), 2);
    // The ID names the storage system in place of the controller, and the mode and vital product
    // data records are missing because those commands are not sent.
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_PHYSICAL_DRIVE", "SS:KDXS-1,PD:2") + refusedDriveBlocks(true),
              dumpReport(perform(drive)));
    EXPECT_TRUE(opcodesOf(script.log, false).empty());
}

TEST_F(DriveVisits, MnpStatisticsThatAnswerAreLaidOutWithTheirVariation) {
    const Schema::DevicePtr drive = addDrive(addController(rootPtr, true), 1);
    // Both statistics requests get the same 256 zero bytes, so the variation in the report can
    // only come from the visit and not from the reply.
    script.onBmic(0xA0, [](BMICDevice::BMICRequest& request) {
        return DeviceScript::reply(request, std::vector<uint8_t>(256, 0));
    });
    const std::string dump = dumpReport(perform(drive), false);
    EXPECT_NE(std::string::npos, dump.find("  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" SIZE=u32:256 "
                                           "VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_FACTORY\"\n"
                                           "  STRUCTURE NAME=\"SENSE_MNP_STATISTICS\" SIZE=u32:256 "
                                           "VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_RESET\"\n"))
        << dump;
}

TEST_F(DriveVisits, ATapeDriveOutsideANamedStorageSystemGetsNoPages) {
    const Schema::DevicePtr tape = addTape(addController(rootPtr, false), 6);
    const Core::OperationReturn result = perform(tape);
    EXPECT_TRUE(result);
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_TAPE_DRIVE", "AC:KDXC-1,TD:6") + refused(1, "PHYSICAL_DRIVE_STATUS") +
                  refused(1, "PASS_THROUGH_SPECIAL_INQUIRY"),
              dumpReport(result));
    expectSent({{true, 0x15, 0x86000000, 0}, {true, 0x92, 0x86000000, 0}}, script);
}

TEST_F(DriveVisits, ATapeDriveInANamedStorageSystemReadsItsVitalProductDataButNoModePages) {
    const Schema::DevicePtr system = addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR);
    const Schema::DevicePtr tape = addTape(addController(system, false), 6);
    // Here the two pages are read but MODE_SENSE_10 has no record, which a physical drive directly
    // below a root controller does get.
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_TAPE_DRIVE", "SS:KDXS-1,TD:6") + refused(1, "PHYSICAL_DRIVE_STATUS") +
                  refused(1, "PASS_THROUGH_SPECIAL_INQUIRY") + refused(1, "VPD_PAGE_80") + refused(1, "VPD_PAGE_83"),
              dumpReport(perform(tape)));
    // Having a model name is not enough: with this model the tape gets no pages. The second name
    // keeps the two systems' IDs apart.
    const Schema::DevicePtr enclosed =
        addStorageSystem(SM::StorageSystem::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN, "KDXS-2");
    script.log.clear();
    EXPECT_EQ(rootLine("ATTR_VALUE_TYPE_TAPE_DRIVE", "SS:KDXS-2,TD:7") + refused(1, "PHYSICAL_DRIVE_STATUS") +
                  refused(1, "PASS_THROUGH_SPECIAL_INQUIRY"),
              dumpReport(perform(addTape(addController(enclosed, false), 7))));
}

}  // namespace
