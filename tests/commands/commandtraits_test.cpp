/*
 * Checks the compile-time traits of the controller commands against tables written by hand. The
 * row macros put the expected values and those computed from the trait's type side by side in one
 * row, so the tests are plain loops that compare the two halves. Conversions are written as short
 * texts, which helpers turn into a field count; a text may also refer to another command trait
 * whose conversion is shared. Traits that only convert have a table of their own, where the
 * absence of an opcode and of a length field is itself checked. Further tests compare rows with
 * each other and with the structure layouts.
 */
#include "commands/commandtraits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// A trait as written down by hand next to what the trait class gives.
struct TraitRow {
    // The members down to the conversion text are the hand-written half of the row. Their order
    // matters, because the macro below initialises the aggregate by position.
    unsigned opcode;
    std::string trait;
    std::string structure;
    std::uint32_t size;
    std::uint32_t lengthField;
    std::string conversion;  // "none", "N field(s)", "3 fields + 3 per entry, N entries" or "as <Trait>"

    // From here on the values come from the trait and its structure. The type comparison is made
    // at compile time but stored as a flag, so a mismatch shows up as a failed test naming the
    // trait instead of a build error.
    bool structureTypeMatches;
    unsigned actualOpcode;
    std::string actualStructure;
    std::size_t actualSize;
    std::uint32_t actualLengthField;
    std::size_t actualConvertedFields;
    // Points at the structure's static layout object, which the row does not own; the length field
    // test walks its members.
    const ControllerStructures::StructureLayout* layout;
};

// One token serves both as text and as type, so the name shown for a trait cannot drift from the
// trait being examined. The layout's name is expected without the leading underscore of the type,
// so one is put in front: IDENTIFY_CONTROLLER is compared as _IDENTIFY_CONTROLLER. The
// initialisers have to stay in the order of TraitRow's members.
#define TRAIT_ROW(OPCODE, TRAIT, STRUCTURE, SIZE, LENGTH, CONVERSION)                                           \
    TraitRow {                                                                                                  \
        OPCODE, #TRAIT, #STRUCTURE, SIZE, LENGTH, CONVERSION, std::is_same<TRAIT::Structure, STRUCTURE>::value, \
            TRAIT::command(), std::string("_") + ControllerStructures::LayoutOf<TRAIT::Structure>::layout.name, \
            sizeof(TRAIT::Structure), TRAIT::offsetOfTotalLengthField(),                                        \
            ByteOrder::ConvertedFieldsOf<TRAIT::Structure>::fields.size(),                                      \
            &ControllerStructures::LayoutOf<TRAIT::Structure>::layout                                           \
    }

// The table is built on the first call and then lives until the program ends, so the row pointers
// handed out by commandTraitNamed stay valid. A new row also needs the count in the first test
// raised.
const std::vector<TraitRow>& commandTraits() {
    static const std::vector<TraitRow> rows = {
        TRAIT_ROW(0x10, IdentifyLogicalDriveTrait, _IDENTIFY_LOGICAL_DRIVE, 512, 0, "8 fields"),
        TRAIT_ROW(0x11, IdentifyControllerTrait, _IDENTIFY_CONTROLLER, 512, 196, "9 fields"),
        TRAIT_ROW(0x12, SenseLogicalDriveStatusTrait, _LOGICAL_DRIVE_STATUS, 1536, 1020, "8 fields"),
        TRAIT_ROW(0x15, IdentifyPhysicalDriveTrait, _PHYSICAL_DRIVE_STATUS, 2048, 0, "5 fields"),
        TRAIT_ROW(0x16, SetMaintenanceTrait, _MAINTENANCE_OPERATION, 512, 268, "as SenseMaintenanceTrait"),
        TRAIT_ROW(0x17, SenseMaintenanceTrait, _MAINTENANCE_OPERATION, 512, 268, "2 fields"),
        TRAIT_ROW(0x20, ReadLogicalDriveTrait, _READ_WRITE_BUFFER, 512, 0, "none"),
        TRAIT_ROW(0x30, WriteLogicalDriveTrait, _READ_WRITE_BUFFER, 512, 0, "none"),
        TRAIT_ROW(0x43, KestrinLocalNVRAMTrait, _KESTRIN_LOCAL_NVRAM, 1024, 0, "none"),
        TRAIT_ROW(0x43, OrvathLocalNVRAMTrait, _ORVATH_LOCAL_NVRAM, 1024, 0, "none"),
        TRAIT_ROW(0x43, PendrelLocalNVRAMTrait, _PENDREL_LOCAL_NVRAM, 8192, 0, "none"),
        TRAIT_ROW(0x43, UlvaneLocalNVRAMTrait, _ULVANE_LOCAL_NVRAM, 1024, 0, "none"),
        TRAIT_ROW(0x50, SenseLogicalDriveConfigurationTrait, _LOGICAL_DRIVE_CONFIG, 512, 256, "19 fields"),
        TRAIT_ROW(0x51, SetLogicalDriveConfigurationTrait, _LOGICAL_DRIVE_CONFIG, 512, 256,
                  "as SenseLogicalDriveConfigurationTrait"),
        TRAIT_ROW(0x52, BypassVolumeStateTrait, _NO_PAYLOAD, 512, 0, "none"),
        TRAIT_ROW(0x54, ChangeLogicalDriveConfigurationTrait, _LOGICAL_DRIVE_CONFIG, 512, 256,
                  "as SenseLogicalDriveConfigurationTrait"),
        TRAIT_ROW(0x55, SenseOriginalLogicalDriveConfigurationTrait, _LOGICAL_DRIVE_CONFIG, 512, 256,
                  "as SenseLogicalDriveConfigurationTrait"),
        TRAIT_ROW(0x56, ReorderLogicalDriveTrait, _REORDER_LOGICAL_DRIVES, 512, 36, "none"),
        TRAIT_ROW(0x57, LabelLogicalDriveTrait, _LABEL_LOGICAL_DRIVE, 512, 0, "none"),
        TRAIT_ROW(0x59, SenseExpansionAbilityTrait, _SENSE_EXPANSION_ABILITY, 512, 44, "2 fields"),
        TRAIT_ROW(0x5D, MirrorDrivePairInfoTrait, _MIRROR_DRIVE_PAIR_INFO, 1024, 516, "none"),
        TRAIT_ROW(0x5E, JoinSplitLogicalDriveTrait, _LOGICAL_DRIVE_CONFIG, 512, 256,
                  "as SenseLogicalDriveConfigurationTrait"),
        TRAIT_ROW(0x60, SetSurfaceAnalysisDelayTrait, _SURFACE_DELAY, 512, 0, "1 field"),
        TRAIT_ROW(0x60, SetSurfaceStatusTrait, _SURFACE_STATUS, 1536, 1422, "as SenseSurfaceStatusTrait"),
        TRAIT_ROW(0x62, SetMNPDelayTrait, _MNP_DELAY, 512, 0, "1 field"),
        TRAIT_ROW(0x63, SetControllerParametersTrait, _CONTROLLER_PARAMETERS, 512, 0,
                  "as SenseControllerParametersTrait"),
        TRAIT_ROW(0x64, SenseControllerParametersTrait, _CONTROLLER_PARAMETERS, 512, 0, "5 fields"),
        TRAIT_ROW(0x65, SenseBusParametersTrait, _SENSE_BUS_PARAMETERS, 1024, 412, "1 field"),
        TRAIT_ROW(0x66, SenseSubsystemInformationTrait, _SUBSYSTEM_PARAMETERS, 1536, 640, "none"),
        TRAIT_ROW(0x67, SenseExternalBoxParametersTrait, _EXTERNAL_BOX_PARAMETERS, 512, 0, "none"),
        TRAIT_ROW(0x70, SenseSurfaceStatusTrait, _SURFACE_STATUS, 1536, 1422, "2 fields"),
        TRAIT_ROW(0x72, SenseMNPStatusTrait, _MNP_STATUS, 512, 0, "3 fields"),
        TRAIT_ROW(0x81, SetRedundantParameterTrait, _REDUNDANT_CONTROLLER_PARAMETERS, 512, 140,
                  "as SenseRedundantParameterTrait"),
        TRAIT_ROW(0x82, SenseRedundantParameterTrait, _REDUNDANT_CONTROLLER_PARAMETERS, 512, 140, "4 fields"),
        TRAIT_ROW(0x89, DisableOtherControllerTrait, _NO_PAYLOAD, 512, 0, "none"),
        TRAIT_ROW(0x92, PassThroughSpecialInquiryTrait, _PASS_THROUGH_SPECIAL_INQUIRY, 802, 0, "4 fields"),
        TRAIT_ROW(0xA0, SenseMNPStatisticsTrait, _SENSE_MNP_STATISTICS, 256, 0, "39 fields"),
        TRAIT_ROW(0xA3, SenseMNPViolationsTrait, _SENSE_MNP_VIOLATIONS, 512, 260, "none"),
        TRAIT_ROW(0xA4, MNPParameterControlTrait, _MNP_PARAMETER_CONTROL, 128, 0, "43 fields"),
        TRAIT_ROW(0xA6, GetParallelSCSIPhysicalDriveErrorLogTrait, _PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 512, 0,
                  "3 fields + 3 per entry, 20 entries"),
        TRAIT_ROW(0xA6, GetSerialSCSIPhysicalDriveErrorLogTrait, _SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG, 1536, 0,
                  "3 fields + 3 per entry, 64 entries"),
        TRAIT_ROW(0xAD, ReadVolumeProfileDataTrait, _VOLUME_PROFILE_DATA_TOTAL, 24368, 0, "none"),
        TRAIT_ROW(0xC0, SetControllerCacheConfigStatusTrait, _CACHE_CONFIG_STATUS, 512, 16,
                  "as SenseControllerCacheConfigStatusTrait"),
        TRAIT_ROW(0xC1, SenseControllerCacheConfigStatusTrait, _CACHE_CONFIG_STATUS, 512, 16, "14 fields"),
        TRAIT_ROW(0xC2, FlushDisableCacheTrait, _FLUSH_DISABLE_CACHE, 512, 0, "1 field"),
        TRAIT_ROW(0xD4, LockManagementTrait, _LOCK_MANAGEMENT_BUFFER, 4, 0, "1 field"),
        TRAIT_ROW(0xD6, WriteServerNameTrait, _CONNECTION_NAME_INTIATORID_ENTRIES, 2048, 0, "as ReadServerNameTrait"),
        TRAIT_ROW(0xD7, ReadServerNameTrait, _CONNECTION_NAME_INTIATORID_ENTRIES, 2048, 0, "1 field"),
        TRAIT_ROW(0xE0, AcceptMediaExchangeTrait, _NO_PAYLOAD, 512, 0, "none"),
        TRAIT_ROW(0xE4, EraseDriveTrait, _ERASE_STATE, 512, 12, "none"),
        TRAIT_ROW(0xE5, SenseDriveEraseProgressTrait, _ERASE_STATE, 512, 12, "none"),
        TRAIT_ROW(0xF1, FailPhysicalDriveTrait, _FAIL_PHYSICAL_DRIVE_OPERATION, 512, 0, "1 field"),
    };
    return rows;
}

// A trait that only converts: as above, without opcode and length field.
struct ConversionRow {
    std::string trait;
    std::string structure;
    std::uint32_t size;
    std::string conversion;

    bool structureTypeMatches;
    // Both flags come from detecting whether the function exists, not from calling it. A direct
    // call, as in TRAIT_ROW, would not compile for a trait that lacks the function.
    bool hasCommand;
    bool hasLengthField;
    std::string actualStructure;
    std::size_t actualSize;
    std::size_t actualConvertedFields;
};

// The fallback answer is false. It is used whenever the specialisation below drops out because its
// expression is not valid for T.
template <class T, class = void>
struct HasCommand : std::false_type {};
// The call is only named inside decltype and never executed. If T has a static command() the
// second argument becomes void, which matches the default, and this more specialised version wins.
template <class T>
struct HasCommand<T, std::void_t<decltype(T::command())>> : std::true_type {};

// The same detection for the offset function, kept separate so that a trait with just one of the
// two functions is reported precisely.
template <class T, class = void>
struct HasLengthField : std::false_type {};
template <class T>
struct HasLengthField<T, std::void_t<decltype(T::offsetOfTotalLengthField())>> : std::true_type {};

// Counterpart of TRAIT_ROW for traits without a command: it asks whether the opcode and the length
// offset exist instead of reading them. The order again follows the members of the row type.
#define CONVERSION_ROW(TRAIT, STRUCTURE, SIZE, CONVERSION)                                             \
    ConversionRow {                                                                                    \
#TRAIT, #STRUCTURE, SIZE, CONVERSION, std::is_same < TRAIT::Structure, STRUCTURE> ::value,     \
            HasCommand < TRAIT> ::value, HasLengthField < TRAIT> ::value,                              \
            std::string("_") + ControllerStructures::LayoutOf < TRAIT::Structure> ::layout.name,       \
            sizeof(TRAIT::Structure), ByteOrder::ConvertedFieldsOf < TRAIT::Structure> ::fields.size() \
    }

// An "as" text in these rows is looked up among the command traits, not in this table, so the
// trait it names has to have a row there.
const std::vector<ConversionRow>& conversionTraits() {
    static const std::vector<ConversionRow> rows = {
        CONVERSION_ROW(CLPPassThroughTrait, _CLP_PASS_THROUGH_BUFFER, 4352, "none"),
        CONVERSION_ROW(NotifyOnEventTrait, _NOTIFY_ON_EVENT, 512, "none"),
        CONVERSION_ROW(SenseMNPThresholdsTrait, _SENSE_MNP_THRESHOLDS, 160, "36 fields"),
        CONVERSION_ROW(SenseOriginalLogicalDriveStatusTrait, _LOGICAL_DRIVE_STATUS, 1536,
                       "as SenseLogicalDriveStatusTrait"),
        CONVERSION_ROW(GetLoggedInDvces, _LOGGED_IN_DEVICES_BUFFER, 2040, "2 fields"),
    };
    return rows;
}

// Searches for the exact name and returns null if there is no such row. Callers must check for
// this before using the pointer.
const TraitRow* commandTraitNamed(const std::string& name) {
    for (const TraitRow& row : commandTraits()) {
        if (row.trait == name) return &row;
    }
    return nullptr;
}

// The number of converted fields a conversion text stands for; "as" texts are resolved by the caller.
std::size_t fieldCountOf(const std::string& conversion) {
    if (conversion == "none") return 0;
    // This form must be tried before the plain one, which would stop at the leading 3. The number
    // after the prefix is the entry count: 20 entries give 3 + 3 * 20 = 63 fields, and 64 entries
    // give 195.
    const std::string perEntry = "3 fields + 3 per entry, ";
    if (conversion.compare(0, perEntry.size(), perEntry) == 0) {
        return 3 + 3 * std::strtoul(conversion.c_str() + perEntry.size(), nullptr, 10);
    }
    // strtoul stops at the first character that is not a digit, so "19 fields" gives 19 and "1
    // field" gives 1. A text without a leading number would count as 0.
    return std::strtoul(conversion.c_str(), nullptr, 10);
}

struct ExpectedConversion {
    std::size_t fields;
    std::string structure;  // structure whose conversion it shares, empty when its own
};

// Turns a row's conversion text into a count and, for a shared conversion, the structure it must
// belong to. "as SenseSurfaceStatusTrait" finds that trait's row and yields 2 fields and
// _SURFACE_STATUS.
ExpectedConversion expectedConversionOf(const std::string& conversion) {
    const std::string as = "as ";
    if (conversion.compare(0, as.size(), as) != 0) return {fieldCountOf(conversion), ""};
    const TraitRow* twin = commandTraitNamed(conversion.substr(as.size()));
    // A misspelt name is reported without ending the function, since the fatal assertions cannot
    // be used where a value is returned. The empty result lets the caller go on to its own
    // comparisons.
    if (twin == nullptr) {
        ADD_FAILURE() << "no command trait " << conversion.substr(as.size());
        return {0, ""};
    }
    // References are followed one step only. The named row has to state a count itself, because
    // another "as" text would be read as 0 fields.
    return {fieldCountOf(twin->conversion), twin->structure};
}

TEST(CommandTraits, EveryCommandTraitHasItsOpcodeStructureSizeAndLengthField) {
    // Fixes the number of rows, since the loops here would pass just as well if a row had been
    // dropped.
    ASSERT_EQ(commandTraits().size(), 52u);
    for (const TraitRow& row : commandTraits()) {
        SCOPED_TRACE(row.trait);
        EXPECT_TRUE(row.structureTypeMatches);
        EXPECT_EQ(row.actualOpcode, row.opcode);
        // Differs from the type check above: this one compares the name recorded in the layout, so
        // a layout carrying another structure's name is caught even when the type is right.
        EXPECT_EQ(row.actualStructure, row.structure);
        EXPECT_EQ(row.actualSize, row.size);
        EXPECT_EQ(row.actualLengthField, row.lengthField);
    }
}

TEST(CommandTraits, EveryCommandTraitConvertsAsManyFieldsAsItsRowSays) {
    for (const TraitRow& row : commandTraits()) {
        SCOPED_TRACE(row.trait);
        const ExpectedConversion expected = expectedConversionOf(row.conversion);
        EXPECT_EQ(row.actualConvertedFields, expected.fields);
        // The converted fields are looked up by structure type, so two traits can share a
        // conversion only if they use the same structure.
        if (!expected.structure.empty()) {
            EXPECT_EQ(row.structure, expected.structure);
        }
    }
}

TEST(CommandTraits, ConversionOnlyTraitsConvertTheirStructureAndSendNothing) {
    for (const ConversionRow& row : conversionTraits()) {
        SCOPED_TRACE(row.trait);
        EXPECT_TRUE(row.structureTypeMatches);
        // A trait that gains either function fails here, which tells the maintainer that its row
        // no longer describes it.
        EXPECT_FALSE(row.hasCommand);
        EXPECT_FALSE(row.hasLengthField);
        EXPECT_EQ(row.actualStructure, row.structure);
        EXPECT_EQ(row.actualSize, row.size);
        // SenseOriginalLogicalDriveStatusTrait, for example, is resolved through
        // SenseLogicalDriveStatusTrait to 8 fields and must use the same _LOGICAL_DRIVE_STATUS.
        const ExpectedConversion expected = expectedConversionOf(row.conversion);
        EXPECT_EQ(row.actualConvertedFields, expected.fields);
        if (!expected.structure.empty()) {
            EXPECT_EQ(row.structure, expected.structure);
        }
    }
}

// A non-zero length field is the offset of the structure's 4-byte
// dwTotalStructureLength member; 0 only where the structure has none.
TEST(CommandTraits, LengthFieldIsTheTotalStructureLengthMember) {
    for (const TraitRow& row : commandTraits()) {
        SCOPED_TRACE(row.trait);
        // Stays null when no member carries the name. The name is wrapped in a std::string below
        // so that the characters are compared and not the pointers.
        const ControllerStructures::MemberLayout* lengthMember = nullptr;
        for (const ControllerStructures::MemberLayout& member : *row.layout) {
            if (std::string(member.name) == "dwTotalStructureLength") lengthMember = &member;
        }
        // The check works in both directions: a trait giving 0 fails if its structure does have
        // the member, so a forgotten offset is noticed as well as a wrong one.
        if (row.actualLengthField == 0) {
            EXPECT_EQ(lengthMember, nullptr);
        } else {
            // Fatal because the next two lines read through the pointer.
            ASSERT_NE(lengthMember, nullptr);
            EXPECT_EQ(lengthMember->offset, row.actualLengthField);
            EXPECT_EQ(lengthMember->size, 4u);
        }
    }
}

// Traits that share an opcode differ in their structure; traits that share a
// structure agree on its length field.
TEST(CommandTraits, SharedOpcodesCarryDifferentStructuresAndSharedStructuresOneLengthField) {
    // The sets swallow repeated values while the counter does not, and the comparisons below rest
    // on that difference.
    std::map<unsigned, std::set<std::string>> structuresByOpcode;
    std::map<unsigned, std::size_t> traitsByOpcode;
    std::map<std::string, std::set<std::uint32_t>> lengthFieldsByStructure;
    for (const TraitRow& row : commandTraits()) {
        structuresByOpcode[row.actualOpcode].insert(row.actualStructure);
        ++traitsByOpcode[row.actualOpcode];
        lengthFieldsByStructure[row.actualStructure].insert(row.actualLengthField);
    }
    for (const auto& entry : traitsByOpcode) {
        SCOPED_TRACE(entry.first);
        // Both numbers agree only if no structure occurs twice under the opcode. Two traits with
        // the same opcode and structure would give a set of 1 against a count of 2.
        EXPECT_EQ(structuresByOpcode[entry.first].size(), entry.second);
    }
    // Pins the opcodes known to be shared; without them the loop above could pass on single traits
    // alone, where 1 always equals 1.
    EXPECT_EQ(traitsByOpcode[0x43], 4u);
    EXPECT_EQ(traitsByOpcode[0x60], 2u);
    EXPECT_EQ(traitsByOpcode[0xA6], 2u);
    for (const auto& entry : lengthFieldsByStructure) {
        SCOPED_TRACE(entry.first);
        // A second value in the set means that two traits place the length of the same structure
        // differently. _LOGICAL_DRIVE_CONFIG is used under five opcodes and must come down to the
        // single offset 256.
        EXPECT_EQ(entry.second.size(), 1u);
    }
}

}  // namespace
