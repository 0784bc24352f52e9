// The reports of array controllers and logical drives against the simulated library: the sections
// of a local controller with its board's NVRAM on the default and large topologies, those of a
// storage system's controller with its logged-in hosts, a mirrored logical drive's pairs, the
// extended layouts of the large controller, and short and garbled replies read no further than
// they reach.
#include "tests/support/simulated_state_fixture.h"

#include <string>
#include <vector>

#include "commands/commandmod.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "io/fibrehbaiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "tests/diagnostics/report_dump.h"
#include "tests/diagnostics/report_lines.h"
#include "tests/schema/simulated_storage_tree.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace LDN = Interface::StorageMod::LogicalDrive;

// The fixture compares reports as text and as tree rows. skeleton pins which structures come and
// in what order, memberLine one member's dump line, and rows the entries below a member, so a
// failure tells whether the layout, a value or an association changed.
class SimControllerReport : public SimulatedStateFixture {
protected:
    void SetUp() override { Interface::CommandMod::InitializeModule(false); }

    // The first local controller of the topology, with its logical drives, located in this host.
    void buildLocal(const char* topology, unsigned short maxLogical = 32, unsigned short maxPhysical = 128) {
        // The topology is loaded first because the tree takes its controller and logical drives
        // from it. The two limits pick the layout: with 32 and 128 the tests expect no extended
        // maps, with 64 and 256 they do.
        useTopologyFile(shippedTopology(topology));
        storage.build(maxLogical, maxPhysical);
        // No discovery runs here, so the location is set by hand. The tests with a local
        // controller expect an NVRAM section, while the storage system's controller, published as
        // remote, has none.
        publish(*storage.controller, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_LOCAL);
    }
    // Hands the attribute to the device directly, in the place of discovery. A test can so choose
    // a RAID level or a location before the report is made, without a topology of its own for
    // each.
    static void publish(Core::Device& device, const char* name, const char* value) {
        device.Receive(Core::Attribute(name, Core::AttributeValue(Common::string(value))));
    }
    // Goes through the device's perform with a new operation each time, so nothing kept in one
    // operation can carry over into the next report.
    static Core::OperationReturn report(const Schema::DevicePtr& device) {
        return device->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::ReadDeviceDiagnosticInfo()));
    }
    static std::string skeleton(const Core::OperationReturn& result) {
        const std::string dump = dumpReport(result, false);
        // Drops the root's line and keeps the structures below it. If the dump had no line break,
        // find would give npos, npos + 1 wraps to 0, and the whole dump would be returned for the
        // failure message.
        return dump.substr(dump.find('\n') + 1);
    }
    // The member's own line in the structure of that name.
    static std::string memberLine(const Core::OperationReturn& result, const char* structure, const char* member) {
        const std::string dump = dumpReport(result);
        // The two leading spaces and the closing quote tie the match to a whole structure name at
        // the first level. Where a report repeats a structure, the first one is used.
        const size_t start = dump.find("  STRUCTURE NAME=\"" + std::string(structure) + "\"");
        if (start == std::string::npos) return "(no structure)";
        // The next structure bounds the search, so a member of the same name further down counts
        // as missing. For the last structure end is npos, and no position is greater than that.
        const size_t end = dump.find("\n  STRUCTURE", start + 1);
        const size_t at = dump.find("NAME=\"" + std::string(member) + "\"", start);
        if (at == std::string::npos || at > end) return "(no member)";
        // The name isn't the first thing on its line, since a META_VALUE can stand before it, so
        // the search goes back to the preceding line break. Callers can then look for the meta
        // value as well as the size and value.
        const size_t line = dump.rfind('\n', at) + 1;
        return dump.substr(line, dump.find('\n', at) - line);
    }
    // The rows below a member of a structure, as their own dump lines.
    static std::vector<std::string> rows(const Core::OperationReturn& result, const char* structure,
                                         const char* member) {
        // Walks the node tree instead of the text, because childLines needs the structure's node.
        // The root is taken out of the operation's return value by its exact type, NodePtr.
        const DiagnosticTree::NodePtr reportRoot =
            result.getPublicValueFor("ATTR_NAME_DIAGNOSTIC_DATA").any().value<DiagnosticTree::NodePtr>();
        for (auto child = reportRoot->beginChild(); child != reportRoot->endChild(); ++child) {
            const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(**child);
            const auto name = values.find("ATTR_NAME_NAME");
            // A child without a name is passed over instead of being dereferenced. dumpValue puts
            // quotes around strings, so the wanted name is quoted too before the two are compared.
            if (name != values.end() && dumpValue(name->second) == "\"" + std::string(structure) + "\"")
                return childLines(*child, member);
        }
        return {"(no structure)"};
    }
    // The expected row of a transformable drive. The number stands in it twice, as the associated
    // drive and as the row's index: for 2 the row has DRIVE_NUMBER=u16:2 and ends in VALUE=u16:2.
    static std::string logicalDriveStatus(unsigned int number) {
        return "INDEX ASSOCIATION={DRIVE_NUMBER=u16:" + std::to_string(number) +
               " TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} META_VALUE=<\"ATTR_NAME_TRANSFORMATION_CAPABILITY_STATUS\" "
               "\"ATTR_VALUE_TRANSFORMATION_CAPABILITY_STATUS_OK\"> VALUE=u16:" +
               std::to_string(number);
    }
    // The row's index is the drive and its meta value the partner. A mirror needs a row from each
    // side: disks 0 and 1 give pair(0, 1) and pair(1, 0).
    static std::string pair(unsigned int drive, unsigned int partner) {
        return "INDEX ASSOCIATION={DEVICE_NUMBER=u16:" + std::to_string(drive) +
               "} META_VALUE=<\"ATTR_NAME_ASSOCIATION\" {DEVICE_NUMBER=u16:" + std::to_string(partner) +
               "}> VALUE=u16:" + std::to_string(drive);
    }

    // Filled by buildLocal, which must run before controller or logicalDrives is used. The storage
    // system test leaves it unbuilt and makes its own tree.
    SimulatedStorageTree storage;
};

// The skeleton is compared as one string, so a section that is added, dropped or moved fails the
// test, as does a changed size. The two VPD pages are listed without a size.
TEST_F(SimControllerReport, ALocalControllerReportsEverySectionInOrderEndingWithItsBoardsNvram) {
    buildLocal("default.json");
    const Core::OperationReturn result = report(storage.controller);
    EXPECT_TRUE(result);
    EXPECT_EQ(
        "  STRUCTURE NAME=\"IDENTIFY_CONTROLLER\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"CACHE_CONFIG_STATUS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"CONTROLLER_PARAMETERS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"MAINTENANCE_OPERATION\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"MNP_STATUS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"SENSE_MNP_VIOLATIONS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"SUBSYSTEM_PARAMETERS\" SIZE=u32:1536\n"
        "  STRUCTURE NAME=\"SURFACE_STATUS\" SIZE=u32:1536\n"
        "  STRUCTURE NAME=\"SENSE_EXPANSION_ABILITY\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n"
        "  STRUCTURE NAME=\"KESTRIN_LOCAL_NVRAM\" SIZE=u32:1024\n",
        skeleton(result));
    // The board 0x4A2B1A7C as the controller's registers hold it, in both structures.
    EXPECT_NE(std::string::npos, memberLine(result, "IDENTIFY_CONTROLLER", "dwBoardID").find("VALUE=\"0x1A7C4A2B\""));
    // The halves of the number are swapped as 16-bit words: 0x4A2B1A7C is 4A2B then 1A7C, and is
    // shown as 1A7C4A2B. The NVRAM must agree with the identify data on this.
    EXPECT_NE(std::string::npos, memberLine(result, "KESTRIN_LOCAL_NVRAM", "dwBoardID").find("VALUE=\"0x1A7C4A2B\""));
    // The whole list is compared, so bit 5 must be the one flag reported; a further set bit would
    // add a row and fail.
    EXPECT_EQ((std::vector<std::string>{
                  flagLine(5, "ATTR_NAME_CONTROLLER_FLAG", "ATTR_VALUE_CONTROLLER_FLAG_SAS_SUPPORTED")}),
              rows(result, "IDENTIFY_CONTROLLER", "bMoreControllerFlags"));
    // The three logical drives, each transformable.
    EXPECT_EQ((std::vector<std::string>{logicalDriveStatus(0), logicalDriveStatus(1), logicalDriveStatus(2)}),
              rows(result, "SENSE_EXPANSION_ABILITY", "pbTransformationCapabilityStatus"));
    // The tree was built for 128 physical drives, where the 128-drive map is enough. The large
    // controller's test checks the opposite case.
    EXPECT_EQ("(no member)", memberLine(result, "IDENTIFY_CONTROLLER", "bExtendedDrivePresentMap"));
    // The twelve disks in the 128-drive map.
    const std::vector<std::string> present = rows(result, "IDENTIFY_CONTROLLER", "pbBigDrivePresentMap");
    // Stops the test if the count is wrong, because back() on an empty vector is undefined. The
    // disks are numbered from 0, so the twelfth is bit 11 and drive 11.
    ASSERT_EQ(12u, present.size());
    EXPECT_EQ(driveBitLine(11, 11), present.back());
}

// The same report with room for 64 logical and 256 physical drives. It checks selected parts of
// the skeleton instead of the whole, and then the members that exist for the larger limits.
TEST_F(SimControllerReport, ALargeControllerAddsItsExtendedMapsAndArraysAndReadsTheLargerNvram) {
    buildLocal("large.json", 64, 256);
    const Core::OperationReturn result = report(storage.controller);
    EXPECT_TRUE(result);
    const std::string shape = skeleton(result);
    EXPECT_EQ(0u, shape.find("  STRUCTURE NAME=\"IDENTIFY_CONTROLLER\" SIZE=u32:512\n")) << shape;
    // Both lines are searched for as one string, so the NVRAM must follow the last VPD page
    // directly. Its name and its 8192 bytes differ from the 1024-byte NVRAM of the default
    // topology.
    EXPECT_NE(std::string::npos,
              shape.find("  STRUCTURE NAME=\"VPD_PAGE_83\"\n  STRUCTURE NAME=\"PENDREL_LOCAL_NVRAM\" SIZE=u32:8192\n"));
    // The 146 disks are named in the extended map only; the 128-drive map stays empty.
    EXPECT_NE(
        std::string::npos,
        memberLine(result, "IDENTIFY_CONTROLLER", "bExtendedDrivePresentMap").find("SIZE=u32:32 TYPE=\"BYTE []\""));
    // At one bit a drive, 256 drives need the 32 bytes checked above. The 146 disks go beyond the
    // 128 places of the older map.
    const std::vector<std::string> present = rows(result, "IDENTIFY_CONTROLLER", "bExtendedDrivePresentMap");
    ASSERT_EQ(146u, present.size());
    EXPECT_EQ(driveBitLine(0, 0), present.front());
    // An empty list proves more than a missing structure would: rows answers a missing structure
    // with one "(no structure)" entry, which isn't empty.
    EXPECT_TRUE(rows(result, "IDENTIFY_CONTROLLER", "pbBigDrivePresentMap").empty());
    EXPECT_NE(std::string::npos, memberLine(result, "IDENTIFY_CONTROLLER", "bExtendedZonedInDriveMap").find("BYTE []"));
    // Forty-one logical drives of 64, every one in the extended status array.
    EXPECT_NE(std::string::npos,
              memberLine(result, "SENSE_EXPANSION_ABILITY", "bExtendedTransformationCapabilityStatus")
                  .find("SIZE=u32:64 TYPE=\"BYTE []\""));
    const std::vector<std::string> statuses =
        rows(result, "SENSE_EXPANSION_ABILITY", "bExtendedTransformationCapabilityStatus");
    // The count is taken from the tree, so the test follows the topology if its number of logical
    // drives changes. The array has one byte for each of the 64 possible drives, but rows come
    // only for those present.
    EXPECT_EQ(storage.logicalDrives.size(), statuses.size());
    EXPECT_EQ(logicalDriveStatus(0), statuses.front());
}

// The controller is reached here as a host would find it, through a fibre adapter and its list of
// remote controllers, and the tree above it is put together by hand.
TEST_F(SimControllerReport, AStorageSystemsControllerListsItsLoggedInHostsByWorldWideName) {
    useTopologyFile(shippedTopology("storage-system.json"));
    FibreHBAIterator adapters;
    // Both counts are asserted before begin() is dereferenced; with an empty list there would be
    // no handle to build the path from.
    ASSERT_EQ(adapters.count(), 1u);
    RemoteArrayControllerIterator remotes(*adapters.begin());
    ASSERT_GT(remotes.count(), 0u);
    Schema::StorageSystem::_STORAGE_SYSTEM_PATH path;
    // The storage system and its controller share this one handle, so the controller's commands go
    // to the same remote controller that the path names.
    path.handle = *remotes.begin();
    path.active = true;
    Schema::ModRoot root;
    const Schema::DevicePtr system(
        new Schema::StorageSystem(path, 32, 128, "KDXS00500", "QV SERVENTA 1000", AC::ATTR_VALUE_BUS_TYPE_FIBRE));
    root.getDevicePtr()->receive(system);
    const Schema::DevicePtr controller(new Schema::ArrayController(path.handle, true, 32, 128, "SIM-AC"));
    system->receive(controller);
    // These two attributes set this controller apart from the one buildLocal makes: fibre and
    // remote bring the redundancy and login sections, and no NVRAM.
    publish(*controller, AC::ATTR_NAME_BUS_TYPE, AC::ATTR_VALUE_BUS_TYPE_FIBRE);
    publish(*controller, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);

    const Core::OperationReturn result = report(controller);
    EXPECT_TRUE(result);
    EXPECT_EQ(
        "  STRUCTURE NAME=\"IDENTIFY_CONTROLLER\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"REDUNDANT_CONTROLLER_PARAMETERS\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"LOGGED_IN_DEVICES_BUFFER\" SIZE=u32:2040\n"
        "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n",
        skeleton(result));
    const std::string dump = dumpReport(result);
    EXPECT_NE(std::string::npos,
              dump.find("    MEMBER NAME=\"dwInitiatorCount\" OFFSET=u32:0 SIZE=i32:4 TYPE=\"DWORD\" "
                        "VALUE=\"0x00000002\"\n"))
        << dump.substr(dump.find("LOGGED_IN"), 800);
    // An instance is one 16-character ID, the 8 bytes of a world wide name as hex digits, so the
    // second starts at offset 16. Two instances agree with the count of 2 checked above.
    EXPECT_NE(std::string::npos,
              dump.find("      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
                        "        MEMBER NAME=\"initiatorID\" OFFSET=i32:0 SIZE=u32:16 TYPE=\"char []\" "
                        "VALUE=\"502AB5D400000001\"\n"
                        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:16\n"
                        "        MEMBER NAME=\"initiatorID\" OFFSET=i32:0 SIZE=u32:16 TYPE=\"char []\" "
                        "VALUE=\"502AB5D5000000EF\"\n"));
    // The storage system's controller keeps no NVRAM of this host and is never asked for it.
    EXPECT_TRUE(requestLog("call = 'bmic' AND opcode = 67").empty());
}

// The published RAID level decides whether the pair section appears: levels 1 and 1+0 have it and
// level 5 doesn't, on the same controller and with the same commands available.
TEST_F(SimControllerReport, MirroredLogicalDrivesReportEachDrivesPartner) {
    buildLocal("default.json");
    publish(*storage.logicalDrives.at(0), LDN::ATTR_NAME_RAID, LDN::ATTR_VALUE_RAID_1);
    publish(*storage.logicalDrives.at(1), LDN::ATTR_NAME_RAID, LDN::ATTR_VALUE_RAID_5);
    publish(*storage.logicalDrives.at(2), LDN::ATTR_NAME_RAID, LDN::ATTR_VALUE_RAID_10);
    const std::string mirrored =
        "  STRUCTURE NAME=\"IDENTIFY_LOGICAL_DRIVE\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"LOGICAL_DRIVE_CONFIG\" SIZE=u32:512\n"
        "  STRUCTURE NAME=\"LOGICAL_DRIVE_STATUS\" SIZE=u32:1536\n"
        "  STRUCTURE NAME=\"SURFACE_STATUS\" SIZE=u32:1536\n"
        "  STRUCTURE NAME=\"MIRROR_DRIVE_PAIR_INFO\" SIZE=u32:1024\n"
        "  STRUCTURE NAME=\"VOLUME_PROFILE_DATA_TOTAL\" SIZE=u32:24368\n"
        "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n";

    const Core::OperationReturn first = report(storage.logicalDrives.at(0));
    EXPECT_TRUE(first);
    EXPECT_EQ(mirrored, skeleton(first));
    // RAID 1 on the first two disks: each is the other's partner.
    EXPECT_EQ((std::vector<std::string>{pair(0, 1), pair(1, 0)}),
              rows(first, "MIRROR_DRIVE_PAIR_INFO", "pwPairedDrive"));
    EXPECT_EQ((std::vector<std::string>{driveBitLine(0, 0), driveBitLine(1, 1)}),
              rows(first, "LOGICAL_DRIVE_CONFIG", "pbBigDriveAssignmentMap"));
    EXPECT_NE(std::string::npos, memberLine(first, "LOGICAL_DRIVE_CONFIG", "wFaultToleranceMode")
                                     .find("META_VALUE=<\"ATTR_NAME_RAID\" \"ATTR_VALUE_RAID_1\">"));
    EXPECT_NE(std::string::npos,
              memberLine(first, "LOGICAL_DRIVE_STATUS", "bUnitStatus").find("META_VALUE=<\"ATTR_NAME_STATUS\" u8:0>"));

    // RAID 1+0 over four disks pairs the first half with the second; its array's spare is in the
    // logical drive's drive set too.
    const Core::OperationReturn third = report(storage.logicalDrives.at(2));
    EXPECT_EQ(mirrored, skeleton(third));
    const std::vector<std::string> pairs = rows(third, "MIRROR_DRIVE_PAIR_INFO", "pwPairedDrive");
    // Guards the range of four taken below. More rows are allowed, because the spare belongs to
    // the drive set too and may add its own.
    ASSERT_GE(pairs.size(), 4u);
    // The disks are 2 to 5, with the halves {2, 3} and {4, 5}. So 2 goes with 4 and 3 with 5, and
    // the last two rows give the same pairs from the other side.
    EXPECT_EQ((std::vector<std::string>{pair(2, 4), pair(3, 5), pair(4, 2), pair(5, 3)}),
              std::vector<std::string>(pairs.begin(), pairs.begin() + 4));
    EXPECT_EQ((std::vector<std::string>{driveBitLine(6, 6)}),
              rows(third, "LOGICAL_DRIVE_CONFIG", "pbBigSpareAssignmentMap"));

    const std::string plain = skeleton(report(storage.logicalDrives.at(1)));
    EXPECT_EQ(std::string::npos, plain.find("MIRROR_DRIVE_PAIR_INFO")) << plain;
    // The volume profile must follow the surface status directly, so a RAID 5 drive leaves no
    // empty or failed record where the pairs would stand.
    EXPECT_NE(std::string::npos, plain.find("SURFACE_STATUS\" SIZE=u32:1536\n  STRUCTURE NAME=\"VOLUME_PROFILE"));
}

TEST_F(SimControllerReport, OnTheLargeControllerTheLogicalDriveBlocksCarryTheirExtendedMembers) {
    buildLocal("large.json", 64, 256);
    // The level must be a mirrored one, or the report has no pair structure and the
    // wExtendedPairedDrive check at the end finds "(no structure)".
    publish(*storage.logicalDrives.at(1), LDN::ATTR_NAME_RAID, LDN::ATTR_VALUE_RAID_10);
    const Core::OperationReturn result = report(storage.logicalDrives.at(1));
    EXPECT_TRUE(result);
    for (const char* member : {"bExtendedDriveAssignmentMap", "bExtendedSpareAssignmentMap"})
        EXPECT_NE(std::string::npos, memberLine(result, "LOGICAL_DRIVE_CONFIG", member).find("SIZE=u32:32")) << member;
    // The second array's four disks, named in the extended map.
    EXPECT_EQ(
        (std::vector<std::string>{driveBitLine(4, 4), driveBitLine(5, 5), driveBitLine(6, 6), driveBitLine(7, 7)}),
        rows(result, "LOGICAL_DRIVE_CONFIG", "bExtendedDriveAssignmentMap"));
    // A missing member comes back as "(no member)", which holds no type, so these checks fail both
    // when a map is absent and when it isn't a byte array.
    for (const char* member : {"bExtendedDriveFailureMap", "bExtendedReplacementDriveMap", "bExtendedActiveSpareMap",
                               "bExtendedReplacedMarkedOKMap", "bExtendedRedundantPathFailureMap"})
        EXPECT_NE(std::string::npos, memberLine(result, "LOGICAL_DRIVE_STATUS", member).find("TYPE=\"BYTE []\""))
            << member;
    for (const char* member : {"wExtendedSpareToReplaceMap", "wExtendedRemapCount"})
        EXPECT_NE(std::string::npos, memberLine(result, "LOGICAL_DRIVE_STATUS", member).find("TYPE=\"WORD []\""))
            << member;
    EXPECT_NE(
        std::string::npos,
        memberLine(result, "MIRROR_DRIVE_PAIR_INFO", "wExtendedPairedDrive").find("SIZE=u32:256 TYPE=\"WORD []\""));
}

// The contents of a damaged reply can't be predicted, so the test asks for less: each report still
// succeeds, and the logical drive's report keeps all its structures.
TEST_F(SimControllerReport, ShortAndGarbledRepliesAreReadNoFurtherThanTheyReach) {
    struct Case {
        const char* fault;
    };
    // 0x11 and 0x12 are tried both cut short and garbled. 0x43 is decimal 67, the NVRAM request
    // that the storage system's test looks for in the log.
    const Case cases[] = {
        {"fault bmic 0x11 100 reply=short length=40"},  {"fault bmic 0x11 100 reply=garbage"},
        {"fault bmic 0x59 100 reply=garbage"},          {"fault bmic 0x43 100 reply=short length=6"},
        {"fault bmic 0x50 100 reply=garbage"},          {"fault bmic 0x12 100 reply=garbage"},
        {"fault bmic 0x12 100 reply=short length=600"}, {"fault bmic 0x5D 100 reply=garbage"},
        {"fault bmic 0x10 100 reply=short length=3"},
    };
    buildLocal("large.json", 64, 256);
    publish(*storage.logicalDrives.at(1), LDN::ATTR_NAME_RAID, LDN::ATTR_VALUE_RAID_10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Clears the previous case's fault first. Otherwise faults would pile up over the loop,
        // and a failure could come from another opcode than the one in the trace.
        execute("DELETE FROM faults");
        // If the fault weren't set, the reports would succeed on intact replies and the case would
        // prove nothing, so the test stops here.
        ASSERT_EQ(0, simulatorTool(c.fault));
        EXPECT_TRUE(report(storage.controller));
        const Core::OperationReturn drive = report(storage.logicalDrives.at(1));
        EXPECT_TRUE(drive);
        // Eight is the full list for a mirrored logical drive: identify, configuration, status,
        // surface, pairs, volume profile and two VPD pages. A bad reply must not drop any of them.
        EXPECT_EQ(8u, structureNames(drive).size());
    }
}

}  // namespace
