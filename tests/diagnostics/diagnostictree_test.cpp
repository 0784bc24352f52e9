// The diagnostic data tree: finding members by name, the structure walker over a buffer of
// known length, the association maps, the device-number shift and the type proxies.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <vector>

#include "commands/structurestore.h"
#include "commands/typeproxyfactory.h"
#include "diagnostics/diagnosticmodnames.h"
#include "schema/array.h"
#include "schema/storagemodnames.h"

namespace {

using DiagnosticTree::NodePtr;
using DiagnosticTree::ValueMap;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;

// Two structures of the test's own in the process-wide table: an outer one with a number, a
// reserved run and an array of three 8-byte elements, and one member of a type with no proxy.
void registerTestStructures() {
    // SetUp calls this before each test, while the structure table lasts for the whole process.
    // The flag keeps the members from being added a second time.
    static bool registered = false;
    if (registered) return;
    registered = true;
    AddStructure("KDX_TEST_ELEMENT");
    AddStructureMember("KDX_TEST_ELEMENT", "wLeft", 0, 2, "WORD");
    AddStructureMember("KDX_TEST_ELEMENT", "bFlags", 2, 2, "BYTE []");
    AddStructureMember("KDX_TEST_ELEMENT", "dwRight", 4, 4, "DWORD");
    // The size is also the step between array elements: the 24 bytes of the outer structure's
    // array make three elements of 8.
    SetStructureSize("KDX_TEST_ELEMENT", 8);
    AddStructure("KDX_TEST_OUTER");
    AddStructureMember("KDX_TEST_OUTER", "dwFirst", 0, 4, "DWORD");
    AddStructureMember("KDX_TEST_OUTER", "reserved", 4, 4, "RESERVED []");
    // The member's type is the name of the element structure followed by " []". That is how the
    // walker comes to descend into it instead of showing a plain value.
    AddStructureMember("KDX_TEST_OUTER", "elements", 8, 24, "KDX_TEST_ELEMENT []");
    SetStructureSize("KDX_TEST_OUTER", 32);
    AddStructure("KDX_TEST_ODD");
    AddStructureMember("KDX_TEST_ODD", "fRatio", 0, 4, "FLOAT");
    SetStructureSize("KDX_TEST_ODD", 4);
}

// Builds the 32 bytes of one outer structure with contents that tell the elements apart. Bytes 4
// to 7, the reserved run, keep the 0xFF fill, so they would stand out if they ever reached a
// report.
std::vector<unsigned char> outerBytes() {
    std::vector<unsigned char> bytes(32, 0xFF);
    // Lowest byte first, so the DWORD reads as 0x11223344.
    const unsigned char first[] = {0x44, 0x33, 0x22, 0x11};
    std::memcpy(bytes.data(), first, 4);
    for (unsigned char i = 0; i < 3; ++i) {
        unsigned char* element = bytes.data() + 8 + 8 * i;
        // For i = 1 the element starts at byte 16 and holds 01 01 A1 B1 01 00 00 00: wLeft is
        // 0x0101, bFlags is the pair A1 B1, and dwRight is 1.
        const unsigned char content[] = {
            i, 0x01, static_cast<unsigned char>(0xA0 + i), static_cast<unsigned char>(0xB0 + i), i, 0, 0, 0};
        std::memcpy(element, content, 8);
    }
    return bytes;
}

// Adds the test structures to the base fixture and a helper that turns one walk into text, so that
// a whole report can be compared at once.
class DiagnosticTreeTest : public DiagnosticTest {
protected:
    void SetUp() override {
        DiagnosticTest::SetUp();
        registerTestStructures();
    }

    // The walk of `length` bytes as a report holding the one structure.
    std::string walked(const char* structure, const std::vector<unsigned char>& bytes, unsigned int length) {
        const NodePtr reportRoot = emptyRoot();
        // The length is passed apart from the vector, as a reader would pass the number of bytes
        // it got back. The walker fills the structure node that appendStructure has just hung
        // under the root, so the dump of the root shows the result.
        Operations::ReadDeviceDiagnosticInfo::ProcessStructure(structure, bytes.data(), length,
                                                               DiagnosticTree::appendStructure(reportRoot, structure));
        return dumpReport(*reportRoot);
    }
};

// Offsets are relative to the enclosing level: the instances lie at 0, 8 and 16 from the start of
// the array, and the members of each count from 0 again. A BYTE [] is shown last byte first, so A0
// B0 in memory becomes "0xB0 0xA0". The reserved run leaves no line at all.
TEST_F(DiagnosticTreeTest, WalkerLaysOutNumbersAndElementStructuresAndSkipsReservedBytes) {
    const std::vector<unsigned char> bytes = outerBytes();
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"KDX_TEST_OUTER\" SIZE=u32:32\n"
        "    MEMBER NAME=\"dwFirst\" OFFSET=u32:0 SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x11223344\"\n"
        "    MEMBER_STRUCTURE NAME=\"elements\" OFFSET=u32:8 SIZE=u32:24 TYPE=\"KDX_TEST_ELEMENT []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0 SIZE=u32:8\n"
        "        MEMBER NAME=\"wLeft\" OFFSET=u32:0 SIZE=u32:2 TYPE=\"WORD\" VALUE=\"0x0100\"\n"
        "        MEMBER NAME=\"bFlags\" OFFSET=u32:2 SIZE=u32:2 TYPE=\"BYTE []\" VALUE=\"0xB0 0xA0\"\n"
        "        MEMBER NAME=\"dwRight\" OFFSET=u32:4 SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000000\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:8 SIZE=u32:8\n"
        "        MEMBER NAME=\"wLeft\" OFFSET=u32:0 SIZE=u32:2 TYPE=\"WORD\" VALUE=\"0x0101\"\n"
        "        MEMBER NAME=\"bFlags\" OFFSET=u32:2 SIZE=u32:2 TYPE=\"BYTE []\" VALUE=\"0xB1 0xA1\"\n"
        "        MEMBER NAME=\"dwRight\" OFFSET=u32:4 SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000001\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:16 SIZE=u32:8\n"
        "        MEMBER NAME=\"wLeft\" OFFSET=u32:0 SIZE=u32:2 TYPE=\"WORD\" VALUE=\"0x0102\"\n"
        "        MEMBER NAME=\"bFlags\" OFFSET=u32:2 SIZE=u32:2 TYPE=\"BYTE []\" VALUE=\"0xB2 0xA2\"\n"
        "        MEMBER NAME=\"dwRight\" OFFSET=u32:4 SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000002\"\n",
        walked("KDX_TEST_OUTER", bytes, 32));
}

TEST_F(DiagnosticTreeTest, WalkerReadsNoMemberThatReachesPastAShortBuffer) {
    // Only the first 20 bytes came back: the element array (bytes 8 to 31) is not read at all.
    std::vector<unsigned char> bytes = outerBytes();
    // The array needs 8 + 24 = 32 bytes and 20 are there, so it is left out whole, although its
    // first element (bytes 8 to 15) did arrive. The structure's SIZE still says 32, as it comes
    // from the table and not from the length.
    bytes.resize(20);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"KDX_TEST_OUTER\" SIZE=u32:32\n"
        "    MEMBER NAME=\"dwFirst\" OFFSET=u32:0 SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x11223344\"\n",
        walked("KDX_TEST_OUTER", bytes, 20));
}

// The report gives "[unknown]" in place of the registered type name FLOAT, and the bytes come last
// one first, just as for a BYTE [].
TEST_F(DiagnosticTreeTest, MemberOfATypeWithoutProxyIsShownAsItsBytes) {
    const std::vector<unsigned char> bytes = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"KDX_TEST_ODD\" SIZE=u32:4\n"
        "    MEMBER NAME=\"fRatio\" OFFSET=u32:0 SIZE=u32:4 TYPE=\"[unknown]\" VALUE=\"0x04 0x03 0x02 0x01\"\n",
        walked("KDX_TEST_ODD", bytes, 4));
}

// The variation is put on the node before the walk, and the walk then adds SIZE to the same node.
// Both must be there afterwards, so the walker may add to the node's values but not replace them.
TEST_F(DiagnosticTreeTest, WalkerKeepsWhatTheStructureNodeAlreadyHolds) {
    const NodePtr reportRoot = emptyRoot();
    const NodePtr structure =
        DiagnosticTree::appendStructure(reportRoot, "KDX_TEST_ODD", Composite::ATTR_VALUE_VARIATION_MNP_SINCE_RESET);
    const std::vector<unsigned char> bytes(4, 0);
    Operations::ReadDeviceDiagnosticInfo::ProcessStructure("KDX_TEST_ODD", bytes.data(), 4, structure);
    // The dump is taken with false, which leaves the member line out here, and the root's line is
    // cut off the front. What remains is the structure's own line.
    EXPECT_EQ("  STRUCTURE NAME=\"KDX_TEST_ODD\" SIZE=u32:4 VARIATION=\"ATTR_VALUE_VARIATION_MNP_SINCE_RESET\"\n",
              dumpReport(*reportRoot, false).substr(std::string("DIAGNOSTIC_DATA\n").size()));
}

// The two members share the name bFlags and differ only in SIZE. The nameless child in front of
// them makes the search step over a node that has no name to compare.
TEST_F(DiagnosticTreeTest, FindCompositeTakesTheFirstOfTwoAlikeAndOtherwiseAnEmptyNodeOutsideTheTree) {
    const NodePtr parent = emptyRoot();
    ValueMap first;
    first[Common::string(Composite::ATTR_NAME_NAME)] = Core::AttributeValue(Common::string("bFlags"));
    first[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(1u);
    ValueMap second = first;
    second[Common::string(Composite::ATTR_NAME_SIZE)] = Core::AttributeValue(2u);
    DiagnosticTree::appendNode(parent, Composite::ATTR_NAME_ERROR, ValueMap());  // a child without a name
    const NodePtr one = DiagnosticTree::appendNode(parent, Composite::ATTR_NAME_MEMBER, first);
    DiagnosticTree::appendNode(parent, Composite::ATTR_NAME_MEMBER, second);

    // Compares addresses, since only the identity of the node proves that the first of the two was
    // taken.
    EXPECT_EQ(one.get(), Operations::ReadDeviceDiagnosticInfo::findComposite(parent, "bFlags").get());

    // A failed search gives a real node with an empty name, so a caller can go on using the result
    // without a null check. What it appends there does not show up in the report: the parent still
    // has its three children afterwards.
    const NodePtr missing = Operations::ReadDeviceDiagnosticInfo::findComposite(parent, "bAbsent");
    ASSERT_NE(nullptr, missing.get());
    EXPECT_EQ("", text(missing->first));
    DiagnosticTree::appendNode(missing, Composite::ATTR_NAME_INDEX, ValueMap());
    int children = 0;
    for (Core::AttributeComposite::ChildIterator child = parent->beginChild(); child != parent->endChild(); ++child)
        ++children;
    EXPECT_EQ(3, children);
}

TEST_F(DiagnosticTreeTest, AssociationMapsNameTheirDevicesByTheirOwnKeys) {
    EXPECT_EQ("{DEVICE_NUMBER=u16:5}", dumpValue(Core::AttributeValue(deviceNumberAssociationBig(5))));
    EXPECT_EQ("{DRIVE_NUMBER=u16:5 TYPE=\"ATTR_VALUE_TYPE_LOGICAL_DRIVE\"}",
              dumpValue(Core::AttributeValue(logicalDriveAssociation(5))));
    Schema::DevicePtr array(new Schema::Array(0, LogicalDriveMap(), PhysicalDriveMap(128), PhysicalDriveMap(128),
                                              PhysicalDriveMap(128), PhysicalDriveMap(128), PhysicalDriveMap(128)));
    // A device that has no unique ID yet still gets the key, with an empty text.
    EXPECT_EQ("{UNIQUE_ID=\"\"}", dumpValue(Core::AttributeValue(uniqueIDAssociation(*array))));
    array->Receive(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID, "KDXA-0"));
    // The map is built from the device's attributes at the time of the call, so the same device
    // now gives the ID it has just received.
    EXPECT_EQ("{UNIQUE_ID=\"KDXA-0\"}", dumpValue(Core::AttributeValue(uniqueIDAssociation(*array))));
}

// One call of the shift and the tree it is made in. With controller false the drive hangs directly
// under the storage system, and drivesPerPort is then not used.
struct ShiftCase {
    unsigned short number;
    const char* drivesPerPort;  // null: the controller has no such attribute
    bool controller;
    unsigned short expected;
};

// The expected values fit number / 7 * width + number % 7, kept to 16 bits. For 15 at width 16
// that is 2 * 16 + 1 = 33, and 7 gives 16 while 6 stays 6. For 65535 at width 65535 it is 9362 *
// 65535 + 1, which wraps to 56175. Without a width or a controller the number comes back
// unchanged.
TEST_F(DiagnosticTreeTest, ShiftedDeviceNumberCountsPortsAtTheControllersWidth) {
    const ShiftCase cases[] = {
        {15, "16", true, 33},          {0, "16", true, 0},      {6, "16", true, 6},
        {7, "16", true, 16},           {15, nullptr, true, 15}, {15, "16", false, 15},
        {65535, "65535", true, 56175},
    };
    for (const ShiftCase& c : cases) {
        // Each case gets a tree of its own, so the controller of an earlier case, which has the
        // same name, can't take part in this one.
        Schema::ModRoot caseRoot;
        Schema::DevicePtr top(new ScriptedStorageSystem(script, "KDXS-1"));
        caseRoot.getDevicePtr()->receive(top);
        // The drive's own number, 3, is none of the numbers passed in or expected. A result
        // computed from it instead of from the argument would show.
        Schema::DevicePtr drive(new Schema::PhysicalDrive(nullptr, 3, Schema::PhysicalDrive::DATA));
        if (c.controller) {
            Schema::DevicePtr controller(new ScriptedController(script, "KDXC-1", false));
            if (c.drivesPerPort != nullptr)
                controller->Receive(Core::Attribute(Interface::StorageMod::ArrayController::ATTR_NAME_DRIVES_PER_PORT,
                                                    c.drivesPerPort));
            top->receive(controller);
            // The drive has to hang in the tree before the call, because the width is found on the
            // controller above it.
            controller->receive(drive);
        } else {
            top->receive(drive);
        }
        EXPECT_EQ(c.expected, shiftedDeviceNumber(c.number, drive)) << c.number << " " << c.controller;
        // The small association must carry the shifted number, unlike the big one, which takes its
        // number as given.
        EXPECT_EQ("{DEVICE_NUMBER=u16:" + std::to_string(c.expected) + "}",
                  dumpValue(Core::AttributeValue(deviceNumberAssociationSmall(c.number, drive))));
    }
    // A null device is allowed and counts as having no controller.
    EXPECT_EQ(15, shiftedDeviceNumber(15, Schema::DevicePtr()));
}

// The fixture has already built one operation before the first lookups, and the test builds
// another after them. If that registered the proxies anew, the addresses found by name would no
// longer match.
TEST_F(DiagnosticTreeTest, TypeProxiesAreRegisteredOnceWhateverTheNumberOfOperations) {
    const char* const names[] = {"BYTE",     "WORD",     "DWORD", "QWORD",   "BYTE []",  "WORD []",
                                 "DWORD []", "QWORD []", "char",  "char []", "RESERVED", "RESERVED []"};
    TypeProxyFactory factory;
    std::vector<TypeProxy*> first;
    for (const char* name : names) {
        ASSERT_NE(nullptr, factory.find(name).get()) << name;
        first.push_back(factory.find(name).get());
    }
    Operations::ReadDeviceDiagnosticInfo another;
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], factory.find(names[i]).get()) << names[i];

    const unsigned char bytes[] = {'K', 0, 'X', 0x12};
    Common::string shown;
    factory.find("RESERVED []")->Read(bytes, 4, shown);
    // Reserved bytes give an empty text even though the buffer holds data.
    EXPECT_EQ("", text(shown));
    factory.find("char []")->Read(bytes, 4, shown);
    // Characters keep their order in memory, and neither the zero nor the unprintable byte is
    // dropped. The explicit length of 4 is needed, as the literal would otherwise end at its zero
    // byte.
    EXPECT_EQ(std::string("K\0X\x12", 4), text(shown));
    factory.find("QWORD")->Read("\x01\x02\x03\x04\x05\x06\x07\x08", 8, shown);
    // A number is read lowest byte first and shown at full width, so the leading zero stays.
    EXPECT_EQ("0x0807060504030201", text(shown));
}

TEST_F(DiagnosticTreeTest, TheOperationIsAReadThatTheReenumerationNeverRuns) {
    EXPECT_EQ("OPERATION_READ_DEVICE_DIAGNOSTIC_INFO", text(operation.name()));
    EXPECT_EQ(Core::DeviceOperation::TYPE_READ, operation.eType());
    EXPECT_EQ(Core::DeviceOperation::TYPE_MODIFIER_ON_REQUEST, operation.typeModifier());
    // The filter accepts even the root of the tree, so it is not what limits the operation to
    // certain kinds of device. That is left to the pairs the module declares.
    EXPECT_TRUE(operation.pFilter()->apply(rootPtr));
}

}  // namespace
