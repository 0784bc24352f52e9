// The surface-analysis state in a report, from canned replies: each element linked to the drive
// that exists for it, the status bits, the legacy device numbering of the current-block array,
// the current volume, the extended arrays of large controllers, and a refused read.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <memory>
#include <vector>

#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"
#include "schema/storagemodnames.h"

namespace surfacestatus_test {

using DiagnosticTree::NodePtr;

// Byte offsets into the reply. The status arrays are indexed by logical drive number, so drive 2's
// legacy byte is at 230 + 2. The six 4-byte offset fields of the extended logical-drive arrays
// start at 1394, which puts the seventh, for the current block, at 1394 + 6 * 4 = 1418 and the
// total length right after it at 1422.
constexpr unsigned int kStatus = 230, kBigStatus = 1230, kCurrentVolume = 1390, kExtendedStatusOffset = 1394,
                       kExtendedCurrentBlockOffset = 1418, kTotalLength = 1422;

const char* const kThirtyTwoElementMembers[] = {"pdwSurfaceAnalysisPassTime", "pdwSurfaceAnalysisPassCount",
                                                "pwControllerResets",         "pdwBlocksReassigned",
                                                "pbBigSurfaceAnalysisStatus", "pdwBigInconsistentBlock"};

class SurfaceStatus : public DiagnosticTest {
protected:
    // The tests fill this by position, as in Setup{{1}, {}, 32, 128}, so the order of the fields
    // must stay as it is.
    struct Setup {
        std::vector<unsigned short> logicalDrives, physicalDrives;
        uint16_t maxLogical = 32, maxPhysical = 128;
        bool extendedMaps = false;
        const char* drivesPerPort = nullptr;
    };
    // Builds a new device tree, scripts the reply and runs the read, leaving the result in
    // reportRoot. Each call starts over, so one test can compare two setups. The reply is taken by
    // value because its total length is written into it; it needs at least 1422 + 4 bytes to hold
    // that field.
    void read(std::vector<uint8_t> reply, const Setup& setup) {
        tree.reset(new Schema::ModRoot());
        controller =
            Schema::DevicePtr(new ScriptedController(script, "ctrl", true, setup.maxLogical, setup.maxPhysical));
        tree->getDevicePtr()->receive(controller);
        Common::copy_ptr<_IDENTIFY_CONTROLLER> identify;
        // Both values have bit 5 set; extended maps add bit 6 (0x20 | 0x40 = 0x60), so the two
        // setups differ in that bit alone.
        reinterpret_cast<unsigned char*>(identify.get())[145] = setup.extendedMaps ? 0x60 : 0x20;
        static_cast<ScriptedController&>(*controller).InitializeSupport(identify);
        if (setup.drivesPerPort != nullptr)
            controller->Receive(Core::Attribute(Interface::StorageMod::ArrayController::ATTR_NAME_DRIVES_PER_PORT,
                                                setup.drivesPerPort));
        for (unsigned short number : setup.logicalDrives) {
            // The member keeps the last drive attached, which the final test uses to start the
            // read from a logical drive.
            logicalDrive = Schema::DevicePtr(new Schema::LogicalDrive(number, nullptr, false, ""));
            controller->receive(logicalDrive);
        }
        for (unsigned short number : setup.physicalDrives)
            controller->receive(
                Schema::DevicePtr(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA)));
        // Taken from the real size, so 1536 for a plain reply and 4376 for the one with extended
        // arrays.
        const uint32_t total = static_cast<uint32_t>(reply.size());
        std::memcpy(&reply[kTotalLength], &total, 4);
        // The handler holds its own copy of the bytes, because the final test sends the command
        // again after this function has returned.
        script.onBmic(0x70, [reply](BMICDevice::BMICRequest& r) { return DeviceScript::reply(r, reply); });
        reportRoot = emptyRoot();
        operation.GetSenseSurfaceStatus(static_cast<ScriptedController&>(*controller), reportRoot);
    }
    static std::vector<uint8_t> zeros(size_t length = 1536) { return std::vector<uint8_t>(length, 0); }
    NodePtr member(const char* name) const { return sectionMember(reportRoot, name); }
    std::string own(const char* name) const { return ownLine(member(name)); }
    // The index children's values, each with the number its association names.
    std::vector<std::string> indexes(const char* name) const {
        // Each entry is "index>drive": a child with value 9 whose association holds
        // DRIVE_NUMBER=u16:18 becomes "9>18". The entries follow the order of the children, so the
        // comparisons check row order as well.
        std::vector<std::string> out;
        const NodePtr node = member(name);
        for (auto child = node->beginChild(); child != node->endChild(); ++child) {
            const DiagnosticTree::ValueMap values = DiagnosticTree::valuesOf(**child);
            const std::string association = dumpValue(values.find("ATTR_NAME_ASSOCIATION")->second);
            // 11 is the length of "NUMBER=u16:", which leaves the position on the first digit; the
            // digits end at a space or the closing brace.
            const size_t number = association.find("NUMBER=u16:") + 11;
            out.push_back(dumpValue(values.find("ATTR_NAME_VALUE")->second).substr(4) + ">" +
                          association.substr(number, association.find_first_of(" }", number) - number));
        }
        return out;
    }
    // The expected rows when index and drive number agree: 3 gives "0>0", "1>1", "2>2".
    static std::vector<std::string> sameNumbers(unsigned short count) {
        std::vector<std::string> out;
        for (unsigned short i = 0; i < count; ++i) out.push_back(std::to_string(i) + ">" + std::to_string(i));
        return out;
    }

    std::unique_ptr<Schema::ModRoot> tree;
    Schema::DevicePtr controller;
    Schema::DevicePtr logicalDrive;
    NodePtr reportRoot;
};

TEST_F(SurfaceStatus, WithoutDrivesTheStructureHasNoRowsAndWithTenLogicalDrivesEachArrayCoversWhatItCan) {
    read(zeros(), Setup{});
    EXPECT_TRUE(indexes("pdwSurfaceAnalysisPassTime").empty());
    EXPECT_TRUE(indexes("pdwBigCurrentBlock").empty());

    Setup ten;
    for (unsigned short n = 0; n < 10; ++n) ten.logicalDrives.push_back(n);
    read(zeros(), ten);
    for (const char* name : kThirtyTwoElementMembers) EXPECT_EQ(sameNumbers(10), indexes(name)) << name;
    // Drives 8 and 9 exist but lie past the eight elements of these two arrays, so they get no row
    // here.
    EXPECT_EQ(sameNumbers(8), indexes("pbSurfaceAnalysisStatus"));
    EXPECT_EQ(sameNumbers(8), indexes("pdwInconsistentBlock"));
}

TEST_F(SurfaceStatus, StatusBitsOfALogicalDriveHangBelowItsIndexInRowOrder) {
    std::vector<uint8_t> reply = zeros();
    // 0x33 is 0011 0011, so bits 0, 1, 4 and 5 of drive 2's byte are set, and those are the four
    // values expected below.
    reply[kStatus + 2] = 0x33;
    reply[kBigStatus + 2] = 0xC8;
    read(reply, Setup{{2}, {}});
    const std::string meta = "BIT_POSITION META_VALUE=<\"ATTR_NAME_SURFACE_ANALYSIS_STATUS\" ";
    EXPECT_EQ(
        "INDEX ASSOCIATION={DRIVE_NUMBER=u16:2 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:2\n  " + meta +
            "\"ATTR_VALUE_SURFACE_ANALYSIS_STATUS_CONSISTENCY_INITIALIZATION_COMPLETED\"> "
            "STATUS=\"ATTR_VALUE_STATUS_INFORMATIONAL\" VALUE=i32:0\n  " +
            meta +
            "\"ATTR_VALUE_SURFACE_ANALYSIS_STATUS_CONSISTENCY_CHECK_FAILED\"> STATUS=\"ATTR_VALUE_STATUS_CRITICAL\" "
            "VALUE=i32:1\n  " +
            meta +
            "\"ATTR_VALUE_SURFACE_ANALYSIS_STATUS_DEFECTS_DETECTED_ON_PREVIOUS_SCAN\"> "
            "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:4\n  " +
            meta +
            "\"ATTR_VALUE_SURFACE_ANALYSIS_STATUS_DEFECTS_DETECTED_ON_CURRENT_SCAN\"> "
            "STATUS=\"ATTR_VALUE_STATUS_WARNING\" VALUE=i32:5\n",
        dumpReport(**member("pbSurfaceAnalysisStatus")->beginChild()));
    // Bits 3, 6 and 7 have no row.
    EXPECT_EQ("INDEX ASSOCIATION={DRIVE_NUMBER=u16:2 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:2\n",
              dumpReport(**member("pbBigSurfaceAnalysisStatus")->beginChild()));
}

TEST_F(SurfaceStatus, TheLegacyCurrentBlockArrayCountsSevenDrivesABusAtTheControllersWidth) {
    Setup setup;
    // Attached in descending order to show that the rows follow the array index and not the order
    // in which the drives were added.
    setup.physicalDrives = {18, 5};
    // With 16 drives a port, device 18 splits into port 18 / 16 = 1 and target 18 % 16 = 2, and
    // its legacy index is 1 * 7 + 2 = 9.
    setup.drivesPerPort = "16";
    read(zeros(), setup);
    // Index 9 is port 1, target 2: device 18. Index 5 is device 5.
    EXPECT_EQ((std::vector<std::string>{"5>5", "9>18"}), indexes("pdwCurrentBlock"));
    EXPECT_EQ((std::vector<std::string>{"5>5", "18>18"}), indexes("pdwBigCurrentBlock"));
}

TEST_F(SurfaceStatus, TheCurrentVolumeNamesItsLogicalDriveOnlyOnControllersWithExtendedMaps) {
    std::vector<uint8_t> reply = zeros();
    reply[kCurrentVolume] = 7;
    // Neither setup attaches a logical drive 7: the association takes its number from the reply,
    // and the identify bit decides whether it appears.
    read(reply, Setup{});
    EXPECT_EQ(std::string::npos, own("wCurrentVolume").find("ASSOCIATION"));
    Setup extended;
    extended.extendedMaps = true;
    read(reply, extended);
    EXPECT_EQ(0u, own("wCurrentVolume")
                      .find("MEMBER ASSOCIATION={DRIVE_NUMBER=u16:7 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} NAME="));
}

TEST_F(SurfaceStatus, LargeControllersAddTheExtendedArraysOfTheirSizeWithTheirDrivesRows) {
    read(zeros(), Setup{{1}, {}, 32, 128});
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("NAME=\"wExtendedSurfaceAnalysisStatus\""));
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("NAME=\"qwExtendedCurrentBlock\""));

    // Six logical-drive arrays of 33 elements each from byte 1536, then the physical one.
    std::vector<uint8_t> reply = zeros(1536 + 33 * (2 + 4 + 4 + 2 + 4 + 8) + 256 * 8);
    // Runs through the array starts 1536, 1602, 1734, 1866, 1932 and 2064 and ends at 2328, where
    // the physical array of 256 * 8 bytes begins; the reply ends with it at 4376.
    uint32_t at = 1536;
    const unsigned int widths[] = {2, 4, 4, 2, 4, 8};
    for (unsigned int m = 0; m < 6; ++m) {
        std::memcpy(&reply[kExtendedStatusOffset + 4 * m], &at, 4);
        at += 33 * widths[m];
    }
    std::memcpy(&reply[kExtendedCurrentBlockOffset], &at, 4);
    // Bits 1 and 8 are set, and only bit 1 has a row in the dump expected below.
    const uint16_t status = 0x0102;
    // Element 32 is the last of the 33, at byte 1600, and the first one that a 32-element array
    // could not hold.
    std::memcpy(&reply[1536 + 2 * 32], &status, 2);  // logical drive 32
    read(reply, Setup{{1, 32}, {200}, 33, 256});
    const std::pair<const char*, const char*> members[] = {
        {"wExtendedSurfaceAnalysisStatus", "SIZE=u32:66 "},      {"dwExtendedSurfaceAnalysisPassTime", "SIZE=u32:132 "},
        {"dwExtendedSurfaceAnalysisPassCount", "SIZE=u32:132 "}, {"wExtendedControllerResets", "SIZE=u32:66 "},
        {"dwExtendedBlocksReassigned", "SIZE=u32:132 "},         {"qwExtendedInconsistentBlock", "SIZE=u32:264 "}};
    for (const auto& m : members) {
        EXPECT_NE(std::string::npos, own(m.first).find(m.second)) << own(m.first);
        EXPECT_EQ((std::vector<std::string>{"1>1", "32>32"}), indexes(m.first)) << m.first;
    }
    EXPECT_NE(std::string::npos, own("wExtendedSurfaceAnalysisStatus").find("OFFSET=u32:1536 "));
    EXPECT_NE(std::string::npos, own("qwExtendedCurrentBlock").find("SIZE=u32:2048 "));
    EXPECT_EQ((std::vector<std::string>{"200>200"}), indexes("qwExtendedCurrentBlock"));
    const NodePtr drive32 = *(++member("wExtendedSurfaceAnalysisStatus")->beginChild());
    EXPECT_EQ(
        "INDEX ASSOCIATION={DRIVE_NUMBER=u16:32 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"} VALUE=u16:32\n"
        "  BIT_POSITION META_VALUE=<\"ATTR_NAME_SURFACE_ANALYSIS_STATUS\" "
        "\"ATTR_VALUE_SURFACE_ANALYSIS_STATUS_CONSISTENCY_CHECK_FAILED\"> STATUS=\"ATTR_VALUE_STATUS_CRITICAL\" "
        "VALUE=i32:1\n",
        dumpReport(*drive32));
}

TEST_F(SurfaceStatus, TheSameSectionComesFromALogicalDriveOfTheControllerAndARefusedReadLeavesItsRecord) {
    Setup setup;
    setup.logicalDrives = {0, 3};
    read(zeros(), setup);
    const std::string fromController = dumpReport(*reportRoot);
    const NodePtr again = emptyRoot();
    // logicalDrive is drive 3 here, the last one attached; the dump must match the controller's in
    // full.
    operation.GetSenseSurfaceStatus(static_cast<Schema::LogicalDrive&>(*logicalDrive), again);
    EXPECT_EQ(fromController, dumpReport(*again));

    script.onBmic(0x70, [](BMICDevice::BMICRequest& r) { return DeviceScript::refuse(r); });
    reportRoot = emptyRoot();
    operation.GetSenseSurfaceStatus(static_cast<ScriptedController&>(*controller), reportRoot);
    EXPECT_EQ(0u, dumpReport(*reportRoot).find("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"SURFACE_STATUS\"\n    ERROR "));
    // No member may be laid out when there is no reply to read it from.
    EXPECT_EQ(std::string::npos, dumpReport(*reportRoot).find("MEMBER"));
}

}  // namespace surfacestatus_test
