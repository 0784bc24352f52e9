/*
 * Checks the layout descriptions that name each structure's members with offset, size and type
 * word. Most tests walk kRegistrationOrder and compare the descriptions with expected tables or
 * with rules they must keep among themselves: members without gaps, type words that fit the
 * element width, and nested structures placed before their holders. A parameterized test looks up
 * selected members by name and compares them with literal values. Nothing is modified, so the
 * tests do not depend on their order. A changed structure usually needs matching changes in the
 * expected tables and in the fixed numbers here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>

#include "commands/structures/controller_structures.h"
#include "tests/commands/expected_structure_members.h"
#include "tests/commands/expected_structure_table.h"

using namespace ControllerStructures;

namespace {

// Returns the registered object itself, so callers can compare addresses. A null result is a
// normal answer: the check for opaque members depends on it.
const StructureLayout* findLayout(const std::string& name) {
    for (const StructureLayout* structure : kRegistrationOrder)
        if (name == structure->name) return structure;
    return nullptr;
}

// Returns the first member with this name; names are unique within a structure, which is checked
// separately below.
const MemberLayout* findMember(const StructureLayout& structure, const std::string& name) {
    for (const MemberLayout& member : structure)
        if (name == member.name) return &member;
    return nullptr;
}

// Removes exactly one blank with brackets: "WORD []" becomes "WORD", while "WORD[]" stays as it is
// and is caught by the check on the remaining word. A word made up of nothing but the suffix is
// not cut down to an empty one.
std::string withoutArraySuffix(const std::string& word) {
    const std::string suffix = " []";
    if (word.size() > suffix.size() && word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0)
        return word.substr(0, word.size() - suffix.size());
    return word;
}

// Compares addresses, not names. For a structure that is not registered the result is the number
// of entries, which is larger than any real position, so a "stands before" check on it fails.
std::size_t positionOf(const StructureLayout* structure) {
    std::size_t i = 0;
    while (i < std::size(kRegistrationOrder) && kRegistrationOrder[i] != structure) ++i;
    return i;
}

}  // namespace

TEST(WireLayout, RegistrationOrderMatchesTheDocumentedTable) {
    // Both lengths must agree before the loop, since one index runs through both arrays; a
    // mismatch ends the test here instead of reading past an end.
    ASSERT_EQ(std::size(kRegistrationOrder), kExpectedStructureCount);
    ASSERT_EQ(std::size(kExpectedStructureTable), kExpectedStructureCount);
    std::size_t members = 0;
    for (std::size_t i = 0; i < kExpectedStructureCount; ++i) {
        const StructureLayout& actual = *kRegistrationOrder[i];
        const ExpectedStructure& expected = kExpectedStructureTable[i];
        SCOPED_TRACE(expected.name);
        // The position is printed counting from 1, while the arrays count from 0.
        EXPECT_STREQ(actual.name, expected.name) << "position " << i + 1;
        EXPECT_EQ(actual.size, expected.size);
        EXPECT_EQ(actual.memberCount, expected.memberCount);
        // The sum is taken from the layouts themselves, so it checks the separate total constant
        // as well as the single counts.
        members += actual.memberCount;
    }
    EXPECT_EQ(members, kExpectedMemberCount);
}

TEST(WireLayout, StructureNamesAreUniqueAndFitTheTable) {
    std::set<std::string> names;
    for (const StructureLayout* structure : kRegistrationOrder) {
        // insert reports false in second when the name was already there. A duplicate would be a
        // problem because lookups by name stop at the first match.
        EXPECT_TRUE(names.insert(structure->name).second) << structure->name;
        // At most 63 characters leave room for the terminating zero in a 64-byte name; a longer
        // name would be cut when stored and no longer match.
        EXPECT_LT(std::strlen(structure->name), 64u);
    }
}

TEST(WireLayout, MembersStandEndToEndAndFillTheStructure) {
    for (const StructureLayout* structure : kRegistrationOrder) {
        SCOPED_TRACE(structure->name);
        // Each member must start where the previous one ended. In SENSE_BUS_PARAMETERS, alarmData
        // at 107 with 21 bytes puts the next member at 128. Reserved bytes therefore have to be
        // listed as members too.
        std::uint32_t offset = 0;
        std::set<std::string> names;
        for (const MemberLayout& member : *structure) {
            EXPECT_EQ(member.offset, offset) << member.name;
            // A member of size 0 would not disturb the running offset, so the offset check alone
            // would let it pass.
            EXPECT_GT(member.size, 0u) << member.name;
            // The set is new for each structure: different structures may share member names, such
            // as reserved1.
            EXPECT_TRUE(names.insert(member.name).second) << "duplicate " << member.name;
            EXPECT_LT(std::strlen(member.name), 64u);
            offset += member.size;
        }
        // Catches a missing last member or a wrong total, which no later offset would reveal.
        EXPECT_EQ(offset, structure->size);
    }
}

TEST(WireLayout, TypeWordsAgreeWithElementWidthAndCount) {
    // The element words with a fixed meaning; an opaque member must not use one of them, or it
    // would pass for a number, text or reserved space.
    const std::set<std::string> numberWords = {"BYTE", "WORD", "DWORD", "QWORD", "char", "RESERVED"};
    for (const StructureLayout* structure : kRegistrationOrder) {
        SCOPED_TRACE(structure->name);
        for (const MemberLayout& member : *structure) {
            SCOPED_TRACE(member.name);
            const std::string word = member.typeWord;
            const std::string element = withoutArraySuffix(word);
            // The element count is meaningful only if the size is a whole multiple of the width:
            // 256 bytes of WORD give 128 elements. A remainder ends the test before the count is
            // used.
            ASSERT_EQ(member.size % member.elementWidth, 0u);
            // One blank before the brackets on arrays, no brackets at all on single members.
            EXPECT_EQ(element != word, member.elementCount() > 1) << word;
            // Once the suffix is gone, no blank or bracket may remain. This rejects a missing
            // blank before the brackets as well as a doubled suffix.
            EXPECT_EQ(element.find_first_of(" []"), std::string::npos) << word;

            // The kind, the type word and the width are separate fields, so each kind fixes the
            // other two. A new kind needs its own case here, since there is no default to catch
            // it.
            switch (member.kind) {
                case MemberKind::Byte:
                    EXPECT_EQ(element, "BYTE");
                    EXPECT_EQ(member.elementWidth, 1u);
                    break;
                case MemberKind::Word:
                    EXPECT_EQ(element, "WORD");
                    EXPECT_EQ(member.elementWidth, 2u);
                    break;
                case MemberKind::Dword:
                    EXPECT_EQ(element, "DWORD");
                    EXPECT_EQ(member.elementWidth, 4u);
                    break;
                case MemberKind::Qword:
                    EXPECT_EQ(element, "QWORD");
                    EXPECT_EQ(member.elementWidth, 8u);
                    break;
                case MemberKind::Char:
                    EXPECT_EQ(element, "char");
                    EXPECT_EQ(member.elementWidth, 1u);
                    break;
                // Reserved space is counted in bytes whatever its length, so 268 reserved bytes
                // are 268 elements.
                case MemberKind::Reserved:
                    EXPECT_EQ(element, "RESERVED");
                    EXPECT_EQ(member.elementWidth, 1u);
                    break;
                case MemberKind::Structure:
                    // Has to be an assertion that ends the test, because the next two checks read
                    // through this pointer.
                    ASSERT_NE(member.nested, nullptr);
                    EXPECT_EQ(element, member.nested->name);
                    // Ties the width to the nested layout, so resizing that structure without
                    // adjusting its holders fails here.
                    EXPECT_EQ(member.elementWidth, member.nested->size);
                    break;
                case MemberKind::Opaque:
                    EXPECT_EQ(member.nested, nullptr);
                    EXPECT_EQ(numberWords.count(element), 0u);
                    // An opaque member names a type without a registered layout. If that type is
                    // registered one day, the member has to become a Structure member.
                    EXPECT_EQ(findLayout(element), nullptr);
                    break;
            }
            // Holds for all kinds but one, so code may take a non-null nested pointer as the mark
            // of a structure.
            if (member.kind != MemberKind::Structure) {
                EXPECT_EQ(member.nested, nullptr);
            }
        }
    }
}

TEST(WireLayout, NestedStructuresAreRegisteredBeforeTheirHolders) {
    unsigned int nestedMembers = 0;
    for (const StructureLayout* structure : kRegistrationOrder) {
        for (const MemberLayout& member : *structure) {
            if (member.kind != MemberKind::Structure) continue;
            ++nestedMembers;
            const StructureLayout* nested = findLayout(member.nested->name);
            // Looks the structure up by name but compares addresses, so a separate layout object
            // with the same name does not pass.
            ASSERT_EQ(nested, member.nested) << member.name;
            // Being strictly smaller also rules out a structure that contains itself.
            EXPECT_LT(positionOf(nested), positionOf(structure)) << structure->name << "." << member.name;
            // The member must hold whole instances, whether it is a single structure or an array
            // of them.
            EXPECT_EQ(member.size % nested->size, 0u) << member.name;
        }
    }
    // Shows that the loop really met nested members and did not pass by skipping them all. The
    // number has to change whenever such a member is added or removed.
    EXPECT_EQ(nestedMembers, 19u);
}

// Holds plain literals rather than values taken from the layouts, so a mistake in a layout cannot
// carry over into its own expectation.
struct MemberCase {
    const char* structure;
    const char* member;
    unsigned int offset;
    unsigned int size;
    const char* typeWord;
};

// GoogleTest finds this by argument lookup and uses it to show a failing case as structure.member;
// without it the parameter would be printed as raw bytes.
void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.structure << "." << c.member; }

class DocumentedMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(DocumentedMember, LiesWhereTheControllerPutsIt) {
    const MemberCase& c = GetParam();
    const StructureLayout* structure = findLayout(c.structure);
    // A misspelled or removed name ends the case here, before the pointer is used; the member
    // lookup below is guarded the same way.
    ASSERT_NE(structure, nullptr);
    const MemberLayout* member = findMember(*structure, c.member);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->offset, c.offset);
    EXPECT_EQ(member->size, c.size);
    EXPECT_STREQ(member->typeWord, c.typeWord);
}

// Each entry becomes a test of its own, so one wrong member does not hide the others. Many lie at
// offsets natural alignment would not allow, such as the DWORD at 1, or close to the end, where
// earlier size errors add up: in PHYSICAL_DRIVE_STATUS the last listed member ends at 1763 + 285 =
// 2048. The type word counts, not the prefix of the name: wOffsetToLogicalDriveEraseState is a
// DWORD of 4 bytes.
INSTANTIATE_TEST_SUITE_P(
    ControllerStructures, DocumentedMember,
    ::testing::Values(
        MemberCase{"IDENTIFY_CONTROLLER", "dwConfigurationSignature", 1, 4, "DWORD"},
        MemberCase{"IDENTIFY_CONTROLLER", "dwMaximumBlocks", 45, 4, "DWORD"},
        MemberCase{"IDENTIFY_CONTROLLER", "cMarketingRevision", 40, 1, "char"},
        MemberCase{"IDENTIFY_CONTROLLER", "reserved1", 244, 268, "RESERVED []"},
        MemberCase{"SENSE_EXPANSION_ABILITY", "dwTotalStructureLength", 44, 4, "DWORD"},
        MemberCase{"CONTROLLER_PARAMETERS", "wParityStripes", 3, 2, "WORD"},
        MemberCase{"CONTROLLER_PARAMETERS", "dwOSSpecific", 116, 4, "DWORD"},
        MemberCase{"CONTROLLER_PARAMETERS", "reserved1", 156, 356, "RESERVED []"},
        MemberCase{"REDUNDANT_CONTROLLER_PARAMETERS", "dwFixedStructureLength", 146, 4, "DWORD"},
        MemberCase{"REDUNDANT_CONTROLLER_PARAMETERS", "reserved1", 150, 362, "RESERVED []"},
        MemberCase{"SUBSYSTEM_PARAMETERS", "internalPortInfo", 496, 64, "PHYSICAL_PORT_INFO []"},
        MemberCase{"SUBSYSTEM_PARAMETERS", "additionalExternalPortInfo", 900, 256, "ADDITIONAL_PHYSICAL_PORT_INFO []"},
        MemberCase{"CACHE_CONFIG_STATUS", "wOffsetToExtendedCacheDisabledMap", 9, 2, "WORD"},
        MemberCase{"CACHE_CONFIG_STATUS", "reserved3", 15, 1, "RESERVED"},
        MemberCase{"CACHE_CONFIG_STATUS", "dwCacheFailureMap", 211, 4, "DWORD"},
        MemberCase{"ORVATH_LOCAL_NVRAM", "dwGlobalConfigurationSignature", 0, 4, "DWORD"},
        MemberCase{"ULVANE_LOCAL_NVRAM", "ErrorLog", 136, 192, "LOCAL_NVRAM_ERROR []"},
        MemberCase{"KESTRIN_LOCAL_NVRAM", "reserved3", 588, 256, "RESERVED []"},
        MemberCase{"PENDREL_LOCAL_NVRAM", "wChecksum1", 1022, 2, "WORD"},
        MemberCase{"PENDREL_LOCAL_NVRAM", "wChecksum2", 8190, 2, "WORD"},
        MemberCase{"LOGICAL_DRIVE_CONFIG", "logicalDriveParamTable", 30, 16, "DRIVE_PARAM_TABLE"},
        MemberCase{"LOGICAL_DRIVE_CONFIG", "dwDriveAssignmentMap", 46, 4, "DWORD"},
        MemberCase{"LOGICAL_DRIVE_CONFIG", "reserved3", 268, 244, "RESERVED []"},
        MemberCase{"LOGICAL_DRIVE_STATUS", "pwBigRemapCount", 555, 256, "WORD []"},
        MemberCase{"LOGICAL_DRIVE_STATUS", "dwTotalStructureLength", 1020, 4, "DWORD"},
        MemberCase{"VOLUME_PROFILE_DATA_TOTAL", "volumeProfileData", 0, 24360, "VOLUME_PROFILE_DATA []"},
        MemberCase{"TRANSFER_DATA", "transfer_count", 3, 2, "WORD"},
        MemberCase{"PHYSICAL_DRIVE_STATUS", "qwBIGTotalBlockCount", 122, 8, "QWORD"},
        MemberCase{"PHYSICAL_DRIVE_STATUS", "wPHYToAttachedDeviceIndex", 708, 512, "WORD []"},
        MemberCase{"PHYSICAL_DRIVE_STATUS", "reserved", 1763, 285, "RESERVED []"},
        MemberCase{"PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", "wEntryCount", 1, 2, "WORD"},
        MemberCase{"SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG", "dwReferenceTime", 1288, 4, "DWORD"},
        MemberCase{"ERASE_STATE", "wOffsetToLogicalDriveEraseState", 4, 4, "DWORD"},
        MemberCase{"SENSE_MNP_STATISTICS", "dwReallocationSectors", 142, 4, "DWORD"},
        MemberCase{"SENSE_MNP_STATISTICS", "bBackgroundFirmwareRevision", 190, 8, "BYTE []"},
        MemberCase{"SENSE_MNP_THRESHOLDS", "dwReferenceTime", 2, 4, "DWORD"},
        MemberCase{"MNP_PARAMETER_CONTROL", "reserved", 86, 42, "RESERVED []"},
        MemberCase{"SURFACE_STATUS", "pdwCurrentBlock", 102, 128, "DWORD []"},
        MemberCase{"SURFACE_STATUS", "reserved2", 1393, 1, "RESERVED"},
        MemberCase{"SURFACE_ANALYSIS_SETTINGS", "reserved", 53, 11, "RESERVED []"},
        MemberCase{"MAINTENANCE_OPERATION", "pbMaintenanceFlags", 8, 256, "BYTE []"},
        MemberCase{"SENSE_BUS_PARAMETERS", "alarmData", 107, 21, "ALARM_STRUCTURE"},
        MemberCase{"SENSE_BUS_PARAMETERS", "wConnectionFlags", 128, 2, "WORD"},
        MemberCase{"SENSE_BUS_PARAMETERS", "wSEPDeviceNumbers", 341, 32, "WORD []"},
        MemberCase{"SENSE_BUS_PARAMETERS", "wBigHotPlugCount", 486, 512, "WORD []"},
        MemberCase{"SCSI_STANDARD_INQUIRY_DATA", "deviceInfo", 0, 8, "SCSI_DEVICE_INFO"},
        MemberCase{"SCSI_TESSAL_INQUIRY_DATA", "deviceInfo", 0, 8, "SCSI_DEVICE_INFO"},
        MemberCase{"PASS_THROUGH_SPECIAL_INQUIRY", "deviceInformationResponse", 280, 256, "SCSI_DEVICE_INFORMATION"},
        MemberCase{"PASS_THROUGH_SPECIAL_INQUIRY", "tessalInquiryResponse", 546, 256, "SCSI_TESSAL_INQUIRY_DATA"}));

TEST(WireLayout, EveryMemberAsDocumented) {
    ASSERT_EQ(std::size(kExpectedMembers), kExpectedMemberCount);
    // The expected members form one flat list in registration order, so this index runs on across
    // structures and is never reset. One member missing in the middle shifts all later
    // comparisons, so the first reported mismatch is the one to look at.
    std::size_t next = 0;
    for (const StructureLayout* structure : kRegistrationOrder) {
        for (const MemberLayout& member : *structure) {
            // Guards the access in the next line in case the layouts hold more members than the
            // list.
            ASSERT_LT(next, std::size(kExpectedMembers));
            const ExpectedMember& expected = kExpectedMembers[next++];
            // The trace names the expected member, not the actual one, so after a shift the two
            // differ in the message.
            SCOPED_TRACE(std::string(expected.structure) + "." + expected.member);
            EXPECT_STREQ(structure->name, expected.structure);
            EXPECT_STREQ(member.name, expected.member);
            EXPECT_EQ(member.offset, expected.offset);
            EXPECT_EQ(member.size, expected.size);
            EXPECT_STREQ(member.typeWord, expected.typeWord);
        }
    }
    // Fails if expected entries are left over, which the loop itself cannot notice.
    EXPECT_EQ(next, std::size(kExpectedMembers));
}
