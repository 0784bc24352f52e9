// The SCSI readers of a report: what each page or report shows member by member, the keys the
// access-control reports present and how often, and the record a refusal leaves.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <cstring>
#include <vector>

#include "commands/accesscontrolkey.h"
#include "tests/commands/scripted_scsi_device.h"

namespace {

using DiagnosticTree::NodePtr;

// The access key travels in CDB bytes 2 to 9, so the recorded CDB must be at least ten bytes long
// for this slice.
std::vector<uint8_t> keyOf(const RecordedRequest& request) {
    return std::vector<uint8_t>(request.cdb.begin() + 2, request.cdb.begin() + 10);
}

// Zero padding to the eight bytes of the CDB field makes the result directly comparable with
// keyOf(). A key may have at most eight characters, since its whole length is copied.
std::vector<uint8_t> keyBytes(const char* key) {
    std::vector<uint8_t> bytes(8, 0);
    std::memcpy(bytes.data(), key, std::strlen(key));
    return bytes;
}

// A host-attribute report: big-endian length and generation, then 40-byte descriptors.
std::vector<uint8_t> hostAttributes(const std::vector<std::vector<uint8_t>>& descriptors) {
    std::vector<uint8_t> answer(8, 0);
    // The length counts what follows it, the generation word and the descriptors, but not its own
    // four bytes. Four descriptors give 4 + 40 * 4 = 164 in a reply of 168 bytes.
    putBigEndian32(answer, 0, static_cast<uint32_t>(4 + 40 * descriptors.size()));
    for (const std::vector<uint8_t>& d : descriptors) answer.insert(answer.end(), d.begin(), d.end());
    return answer;
}

// A record whose port name is the invented world-wide name ending in the number; 0 leaves it blank.
std::vector<uint8_t> hostAttribute(uint8_t mode, uint8_t status, uint8_t portNumber, const char* alias) {
    // The port name fills bytes 8 to 15, the alias 16 to 31 and the LUN offset starts at 32. An
    // alias longer than 16 characters would run into the offset.
    std::vector<uint8_t> d(40, 0);
    d[0] = mode;
    d[1] = status;
    if (portNumber != 0) {
        const uint8_t prefix[] = {0x50, 0x2A, 0xB5, 0xD0};
        std::memcpy(&d[8], prefix, sizeof prefix);
        d[15] = portNumber;
    }
    std::memcpy(&d[16], alias, std::strlen(alias));
    // The value sits in the field's lowest byte and is reported as 0x00000010, so it is
    // little-endian, unlike the length at the front of the reply.
    d[32] = 0x10;  // LUN offset 16, as the library leaves it
    return d;
}

std::vector<uint8_t> hostModes(const std::vector<std::pair<uint8_t, const char*>>& modes) {
    std::vector<uint8_t> answer(8, 0);
    putBigEndian32(answer, 0, static_cast<uint32_t>(4 + 20 * modes.size()));
    for (const auto& mode : modes) {
        std::vector<uint8_t> d(20, 0);
        d[0] = mode.first;
        std::memcpy(&d[4], mode.second, std::strlen(mode.second));
        answer.insert(answer.end(), d.begin(), d.end());
    }
    return answer;
}

// An access list: entries of a 32-byte header and one 20-byte descriptor per logical drive.
std::vector<uint8_t> accessList(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> answer(8, 0);
    for (const std::vector<uint8_t>& e : entries) answer.insert(answer.end(), e.begin(), e.end());
    // Entries vary in size with their drive count, so the length is set after they are all in
    // place. Entries of 92 and 32 bytes make a reply of 132 bytes and a length of 128.
    putBigEndian32(answer, 0, static_cast<uint32_t>(answer.size() - 4));
    return answer;
}

std::vector<uint8_t> accessEntry(uint8_t identifierType, const std::vector<uint8_t>& identifier, bool grantAll,
                                 const std::vector<uint16_t>& drives) {
    std::vector<uint8_t> e(32 + 20 * drives.size(), 0);
    e[0] = grantAll ? 1 : 0;
    const uint16_t length = static_cast<uint16_t>(28 + 20 * drives.size());
    e[2] = static_cast<uint8_t>(length >> 8);
    e[3] = static_cast<uint8_t>(length);
    e[5] = identifierType;
    e[7] = 24;  // the identifier's length
    if (identifierType == 1) {
        e[8] = 0;  // Fibre Channel: the port name at byte 16
        std::memcpy(&e[16], identifier.data(), 8);
    } else {
        std::memcpy(&e[8], identifier.data(), 16);
    }
    for (size_t i = 0; i < drives.size(); ++i) {
        // These two bytes form a flat-space LUN: top bits 01 for the addressing method, then 14
        // bits of drive number. Drive 300 (0x012C) becomes 0x41 0x2C. Numbers must stay below
        // 0x4000 to leave the method bits intact.
        e[32 + 20 * i + 4] = static_cast<uint8_t>(0x40 | (drives[i] >> 8));
        e[32 + 20 * i + 5] = static_cast<uint8_t>(drives[i]);
    }
    return e;
}

// Googletest builds a new fixture object for each test, so none sees another's queued replies or
// report nodes. Outcomes are queued on the device before a reader is called, then the tree is
// compared as text and the requests by their keys or number.
class ScsiReaders : public DiagnosticTest {
protected:
    std::string report() { return dumpReport(*reportRoot); }

    // Outcomes queued with fail() and reply() are used up one per request, in order, and the
    // requests are kept in seen. The number given to fail() comes back as the sense key.
    ScriptedScsiDevice device;
    NodePtr reportRoot = emptyRoot();
};

// The port name alone decides whether a record is reported: the second is dropped although it has
// a mode and an alias. Offsets count reported records, so the third descriptor lands at 31, not
// 62. Aliases keep their full 16 bytes, here ten characters and six escaped zeros.
TEST_F(ScsiReaders, HostAttributesShowEveryRecordWithAPortNameAtConsecutiveOffsets) {
    device.reply(hostAttributes({hostAttribute(2, 1, 1, "KDX-HOST-A"), hostAttribute(3, 0, 0, "EMPTY"),
                                 hostAttribute(0, 4, 2, "KDX-HOST-C"), hostAttribute(1, 0, 0, "")}));
    operation.GetHostAttributes(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"HOST_MODE_ATTRIBUTES\"\n"
        "    MEMBER_STRUCTURE NAME=\"array\" TYPE=\"HOST_MODE_ATTRIBUTE []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "        MEMBER NAME=\"bHostModeNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "        MEMBER NAME=\"bHostStatus\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"bWWPN\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"502AB5D000000001\"\n"
        "        MEMBER NAME=\"bHostAlias\" SIZE=u32:16 TYPE=\"char []\" "
        "VALUE=\"KDX-HOST-A\\x00\\x00\\x00\\x00\\x00\\x00\"\n"
        "        MEMBER NAME=\"dwLUNOffset\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000010\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:31\n"
        "        MEMBER NAME=\"bHostModeNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "        MEMBER NAME=\"bHostStatus\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x04\"\n"
        "        MEMBER NAME=\"bWWPN\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"502AB5D000000002\"\n"
        "        MEMBER NAME=\"bHostAlias\" SIZE=u32:16 TYPE=\"char []\" "
        "VALUE=\"KDX-HOST-C\\x00\\x00\\x00\\x00\\x00\\x00\"\n"
        "        MEMBER NAME=\"dwLUNOffset\" SIZE=u32:4 TYPE=\"DWORD\" VALUE=\"0x00000010\"\n",
        report());
    ASSERT_EQ(1u, device.seen.size());
    EXPECT_EQ(keyBytes(AccessControl::sspAccessKey().c_str()), keyOf(device.seen[0]));
}

// A refusal followed by a successful retry must leave no ERROR node, so the record may not be
// written while another key remains to be tried.
TEST_F(ScsiReaders, HostAttributesRefusedWithTheAccessKeyAreAskedOnceMoreWithTheEmptyKey) {
    device.fail(5);
    device.reply(hostAttributes({hostAttribute(2, 0, 1, "KDX")}));
    operation.GetHostAttributes(device, reportRoot);
    ASSERT_EQ(2u, device.seen.size());
    EXPECT_EQ(keyBytes(AccessControl::sspAccessKey().c_str()), keyOf(device.seen[0]));
    EXPECT_EQ(keyBytes(""), keyOf(device.seen[1]));
    EXPECT_NE(std::string::npos, report().find("MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"));
    EXPECT_EQ(std::string::npos, report().find("ERROR"));
}

// Modes sent as 2, 0, 5 are reported as 0, 2, 5. Offsets are given after sorting, in steps of 20,
// so Default gets 0 although it came second. Names stop at their zero padding while SIZE stays 16,
// unlike the host aliases.
TEST_F(ScsiReaders, HostModesComeInAscendingModeNumber) {
    device.reply(hostModes({{2, "Windows"}, {0, "Default"}, {5, "KDX-OS"}}));
    operation.GetHostModes(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"HOST_MODE_ELEMENTS\"\n"
        "    MEMBER_STRUCTURE NAME=\"array\" TYPE=\"HOST_MODE_ELEMENT []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "        MEMBER NAME=\"bHostModeNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "        MEMBER NAME=\"bHostModeName\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"Default\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:20\n"
        "        MEMBER NAME=\"bHostModeNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "        MEMBER NAME=\"bHostModeName\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"Windows\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:40\n"
        "        MEMBER NAME=\"bHostModeNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x05\"\n"
        "        MEMBER NAME=\"bHostModeName\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"KDX-OS\"\n",
        report());
}

// The probe key goes first to learn whether the device checks keys at all. When it is accepted, no
// STRUCTURE node is added, not even an empty one, and the other keys are not tried.
TEST_F(ScsiReaders, AnAccessListAcceptedWithTheProbeKeyIsNotReported) {
    const std::vector<uint8_t> list = accessList({accessEntry(0, std::vector<uint8_t>(16, 'A'), true, {})});
    device.reply(list);
    device.reply(list);
    operation.GetSSP2(device, reportRoot);
    EXPECT_EQ("DIAGNOSTIC_DATA\n", report());
    ASSERT_EQ(2u, device.seen.size()) << "one report: its length, then the list";
    EXPECT_EQ(keyBytes(AccessControl::PROBE_KEY), keyOf(device.seen[0]));
    EXPECT_EQ(keyBytes(AccessControl::PROBE_KEY), keyOf(device.seen[1]));
}

// A refused key fails on its first request, so three keys cost three requests. The refusals share
// a single set of ERROR nodes; one set per key would break the comparison.
TEST_F(ScsiReaders, AnAccessListRefusedWithEveryKeyLeavesOneRecordAfterThreeReports) {
    device.fail(5);
    device.fail(5);
    device.fail(5);
    operation.GetSSP2(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"SSP2_ACLENTRIES\"\n"
        "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
        "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x05\"\n"
        "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n",
        report());
    ASSERT_EQ(3u, device.seen.size());
    EXPECT_EQ(keyBytes(AccessControl::PROBE_KEY), keyOf(device.seen[0]));
    EXPECT_EQ(keyBytes(AccessControl::sspAccessKey().c_str()), keyOf(device.seen[1]));
    EXPECT_EQ(keyBytes(""), keyOf(device.seen[2]));
}

// Drives are printed from the last descriptor to the first without the 0x40 addressing bits, so 0,
// 5 and 300 show as 0x012C 0x0005 0x0000. SIZE is two bytes per drive: 6 here, and 0 for the entry
// that lists none.
TEST_F(ScsiReaders, AccessListEntriesShowPortNamesInHexadecimalAndOtherIdentifiersAsText) {
    const std::vector<uint8_t> list = accessList(
        {accessEntry(1, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, false, {0, 5, 300}),
         accessEntry(
             0, std::vector<uint8_t>{'K', 'D', 'X', '-', 'I', 'N', 'I', 'T', '-', '0', '0', '0', '0', '0', '0', '1'},
             true, {})});
    device.fail(5);  // the probe key is refused: the access controls are on
    // An accepted key uses two replies, one for the length and one for the list; with the refused
    // probe that makes three requests.
    device.reply(list);
    device.reply(list);
    operation.GetSSP2(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"SSP2_ACLENTRIES\"\n"
        "    MEMBER_STRUCTURE NAME=\"array\" TYPE=\"SSP2_ACLENTRY []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "        MEMBER NAME=\"bIdentifierType\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"initiatorID\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"123456789ABCDEF0\"\n"
        "        MEMBER NAME=\"isGrantAll\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "        MEMBER NAME=\"wLogicalDriveList\" SIZE=u32:6 TYPE=\"WORD []\" VALUE=\"0x012C 0x0005 0x0000\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:28\n"
        "        MEMBER NAME=\"bIdentifierType\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "        MEMBER NAME=\"initiatorID\" SIZE=u32:16 TYPE=\"char []\" VALUE=\"KDX-INIT-0000001\"\n"
        "        MEMBER NAME=\"isGrantAll\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"wLogicalDriveList\" SIZE=u32:0 TYPE=\"WORD []\" VALUE=\"\"\n",
        report());
    ASSERT_EQ(3u, device.seen.size());
    EXPECT_EQ(keyBytes(AccessControl::sspAccessKey().c_str()), keyOf(device.seen[1]));
}

// Pages arrive as 0x08, 0x01, 0x3E and are sorted by code, 257 bytes apart: one for the number and
// 256 for the data. The top bit of 0x81 is a flag, so the page number is 0x01, yet the data keeps
// 0x81. Data is printed last byte first, and page 0x3E, without parameters, still shows its two
// header bytes.
TEST_F(ScsiReaders, ModePagesFollowTheHeaderInAscendingPageCode) {
    // Mode data length 0x16: an 8-byte header, then pages 0x08 (4 bytes) and 0x01 (6 bytes).
    std::vector<uint8_t> sense = {0x00, 0x16, 0,    0,    0,    0,    0x00, 0x00, 0x08, 0x02,
                                  0xAA, 0xBB, 0x81, 0x04, 0x01, 0x02, 0x03, 0x04, 0x3E, 0x00};
    // The length excludes its own two bytes, so the 20 bytes above give 18 and 0x12 replaces the
    // initial 0x16. It shows up seventh in the expected header because those eight bytes are
    // printed in reverse.
    sense[1] = static_cast<uint8_t>(sense.size() - 2);
    device.reply(sense);
    operation.GetModeSense(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"MODE_SENSE_10\"\n"
        "    MEMBER NAME=\"bHeader\" SIZE=u32:256 TYPE=\"BYTE []\" VALUE=\"0x00 0x00 0x00 0x00 0x00 0x00 0x12 0x00\"\n"
        "    MEMBER_STRUCTURE NAME=\"ModePage\" TYPE=\"MODE_SENSE_PAGE []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "        MEMBER NAME=\"bPageNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"bPageData\" SIZE=u32:256 TYPE=\"BYTE []\" VALUE=\"0x04 0x03 0x02 0x01 0x04 0x81\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:257\n"
        "        MEMBER NAME=\"bPageNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x08\"\n"
        "        MEMBER NAME=\"bPageData\" SIZE=u32:256 TYPE=\"BYTE []\" VALUE=\"0xBB 0xAA 0x02 0x08\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:514\n"
        "        MEMBER NAME=\"bPageNumber\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x3E\"\n"
        "        MEMBER NAME=\"bPageData\" SIZE=u32:256 TYPE=\"BYTE []\" VALUE=\"0x00 0x3E\"\n",
        report());
}

// The page claims lengthByte characters at byte 3, and the report must give shown of them. A
// 255-byte page has 251 bytes behind its 4-byte header, so a claim of 255 is cut to 251.
struct SerialPageCase {
    uint8_t lengthByte;
    uint8_t shown;
};

TEST_F(ScsiReaders, TheUnitSerialNumberShowsItsLengthInBytesButNoneBeyondThePage) {
    const SerialPageCase cases[] = {{10, 10}, {0, 0}, {251, 251}, {255, 251}};
    for (const SerialPageCase& c : cases) {
        ScriptedScsiDevice page;
        // A visible filler makes characters taken from beyond the 14-character serial number show
        // up in the text. Byte 2 keeps the filler as well, so the expected sizes hold only if the
        // length comes from byte 3 alone.
        std::vector<uint8_t> bytes(255, 'K');
        bytes[0] = 0;
        bytes[1] = 0x80;
        bytes[3] = c.lengthByte;
        std::memcpy(&bytes[4], "KDXS0000000001", 14);
        page.reply(bytes);
        const NodePtr caseRoot = emptyRoot();
        operation.GetVPDPage80(page, caseRoot);
        // Length 10 gives KDXS000000, and 251 gives all 14 characters and 237 fillers. The
        // condition is needed because 10 - 14 is negative and would convert to a huge string size.
        const std::string expected =
            std::string("KDXS0000000001").substr(0, c.shown) + std::string(c.shown > 14 ? c.shown - 14 : 0, 'K');
        EXPECT_EQ(
            "DIAGNOSTIC_DATA\n"
            "  STRUCTURE NAME=\"VPD_PAGE_80\"\n"
            "    MEMBER NAME=\"bProductSerialNumber\" SIZE=u8:" +
                std::to_string(c.shown) + " TYPE=\"char []\" VALUE=\"" + expected + "\"\n",
            dumpReport(*caseRoot))
            << int(c.lengthByte);
    }
}

// Page order is kept: type 3 stays ahead of type 1, where host modes and mode pages are sorted. An
// instance takes 128 bytes, four single-byte fields and 124 of identifier, whatever the
// descriptor's real length. Identifier bytes are printed last to first.
TEST_F(ScsiReaders, IdentificationDescriptorsComeInPageOrder) {
    std::vector<uint8_t> page = {0x00, 0x83, 0x00, 0x00};
    const std::vector<uint8_t> naa = {0x01, 0x03, 0x00, 0x08, 0x60, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    // Byte 1, 0x21, packs association 2 in bits 4 and 5 and type 1 in the low four bits, which the
    // report splits into two members. Byte 3 gives 18 characters.
    const std::vector<uint8_t> text = {0x02, 0x21, 0x00, 0x12, 'K', 'D', 'X', 'D', 'R', 'I', 'V',
                                       'E',  '-',  '0',  '0',  '0', '0', '0', '0', '0', '0', '1'};
    page.insert(page.end(), naa.begin(), naa.end());
    page.insert(page.end(), text.begin(), text.end());
    page[3] = static_cast<uint8_t>(page.size() - 4);
    device.reply(page);
    operation.GetVPDPage83(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"VPD_PAGE_83\"\n"
        "    MEMBER_STRUCTURE NAME=\"array\" TYPE=\"DEVICE_IDENTIFICATION []\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:0\n"
        "        MEMBER NAME=\"bCodeSet\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"bIdentifierType\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x03\"\n"
        "        MEMBER NAME=\"bAssociation\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "        MEMBER NAME=\"bIdentifierLength\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x08\"\n"
        "        MEMBER NAME=\"bIdentifier\" SIZE=u32:124 TYPE=\"BYTE []\" "
        "VALUE=\"0x07 0x06 0x05 0x04 0x03 0x02 0x01 0x60\"\n"
        "      MEMBER_STRUCTURE_INSTANCE OFFSET=u32:128\n"
        "        MEMBER NAME=\"bCodeSet\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "        MEMBER NAME=\"bIdentifierType\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x01\"\n"
        "        MEMBER NAME=\"bAssociation\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x02\"\n"
        "        MEMBER NAME=\"bIdentifierLength\" SIZE=u32:1 TYPE=\"BYTE\" VALUE=\"0x12\"\n"
        "        MEMBER NAME=\"bIdentifier\" SIZE=u32:124 TYPE=\"BYTE []\" VALUE=\"0x31 0x30 0x30 0x30 0x30 0x30 "
        "0x30 0x30 0x30 0x2D 0x45 0x56 0x49 0x52 0x44 0x58 0x44 0x4B\"\n",
        report());
}

typedef void (Operations::ReadDeviceDiagnosticInfo::*ScsiReader)(SCSIDevice&, DiagnosticTree::NodePtr);

struct RefusalCase {
    ScsiReader reader;
    const char* structure;
    size_t requests;
};

// Sense key 4 makes the host attribute and host mode readers retry just as 5 does, hence their two
// requests. Comparing the whole text also shows that no MEMBER nodes are left beside the record.
TEST_F(ScsiReaders, ARefusedPageLeavesOnlyItsRecordUnderItsOwnName) {
    const RefusalCase cases[] = {
        {&Operations::ReadDeviceDiagnosticInfo::GetHostAttributes, "HOST_MODE_ATTRIBUTES", 2},
        {&Operations::ReadDeviceDiagnosticInfo::GetHostModes, "HOST_MODE_ELEMENTS", 2},
        {&Operations::ReadDeviceDiagnosticInfo::GetModeSense, "MODE_SENSE_10", 1},
        {&Operations::ReadDeviceDiagnosticInfo::GetVPDPage80, "VPD_PAGE_80", 1},
        {&Operations::ReadDeviceDiagnosticInfo::GetVPDPage83, "VPD_PAGE_83", 1},
    };
    for (const RefusalCase& c : cases) {
        ScriptedScsiDevice refusing;
        // Three refusals exceed the two requests a case expects at most, so one retry too many
        // would be refused as well and show in the count.
        for (int i = 0; i < 3; ++i) refusing.fail(4);
        const NodePtr caseRoot = emptyRoot();
        (operation.*c.reader)(refusing, caseRoot);
        EXPECT_EQ(std::string("DIAGNOSTIC_DATA\n  STRUCTURE NAME=\"") + c.structure +
                      "\"\n"
                      "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
                      "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x02\"\n"
                      "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x04\"\n"
                      "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
                      "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n",
                  dumpReport(*caseRoot))
            << c.structure;
        EXPECT_EQ(c.requests, refusing.seen.size()) << c.structure;
    }
}

// The device answers with good status, but the reader takes a reply whose lengths are zero as a
// failure. No command was refused, so bScsiStatus is 0x00 here, against 0x02 in the refusal
// records.
TEST_F(ScsiReaders, AModeSenseWithoutLengthsFailsWithEveryStatusFieldZero) {
    device.reply(std::vector<uint8_t>(8, 0));
    operation.GetModeSense(device, reportRoot);
    EXPECT_EQ(
        "DIAGNOSTIC_DATA\n"
        "  STRUCTURE NAME=\"MODE_SENSE_10\"\n"
        "    ERROR NAME=\"wCommandStatus\" TYPE=\"WORD\" VALUE=\"0x0000\"\n"
        "    ERROR NAME=\"bScsiStatus\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "    ERROR NAME=\"bSenseKey\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "    ERROR NAME=\"bASC\" TYPE=\"BYTE\" VALUE=\"0x00\"\n"
        "    ERROR NAME=\"bASCQ\" TYPE=\"BYTE\" VALUE=\"0x00\"\n",
        report());
}

}  // namespace
