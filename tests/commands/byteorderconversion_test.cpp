/*
 * Checks which bytes the command traits convert between controller and host byte order, and in
 * which direction. One test compares each structure's own field list with a hand-written one;
 * three more run every trait in a table over a patterned buffer and compare the result with the
 * same pattern changed by plain byte loops over the hand-written fields. Substitute converters
 * make the conversion visible even on a little-endian host. Expected fields are found by structure
 * name, so a new trait or structure needs an entry in the tables here and in the hand-written
 * lists.
 */
#include "commands/commandtraits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/commands/expected_converted_fields.h"

namespace {

using Transfer = BMICDevice::BMICRequest::EnTransferType;
using Bytes = std::vector<unsigned char>;

// Converters of a host that is big-endian: both directions reverse the bytes.
struct ReversingOrder {
    // Reversal undoes itself, so both directions can share ChangeOrder. This set therefore shows
    // which bytes are converted but cannot show a mistaken direction.
    template <class T>
    static T toHost(T value) {
        return ChangeOrder<T>(value);
    }
    template <class T>
    static T toController(T value) {
        return ChangeOrder<T>(value);
    }
};

// Tells the directions apart: to host reverses, to controller inverts every bit.
struct DirectionMarkingOrder {
    template <class T>
    static T toHost(T value) {
        return ChangeOrder<T>(value);
    }
    template <class T>
    static T toController(T value) {
        // The cast is needed because ~ promotes a 16-bit value to int. For 0x0A0B the wider result
        // is cut back to 0xF5F4.
        return static_cast<T>(~value);
    }
};

constexpr std::size_t kEnlargement = 64;  // a read buffer grown past its structure

// Neighbouring bytes always differ, so a reversed field is visible: the bytes run 11, 48, 85, 122
// and wrap at 256, giving 14 for index 7. As 37 is odd, a value recurs only after 256 bytes.
Bytes pattern(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 37 + 11);
    return bytes;
}

// Computes the expected bytes without using the code under test. A four-byte field at offset 8
// swaps bytes 8 and 11, then 9 and 10. A field listed twice would be swapped back, so the list
// must name each field once. The buffer is taken by value, leaving the caller's original intact.
Bytes withFieldsReversed(Bytes bytes, const std::vector<ExpectedField>& fields) {
    for (const ExpectedField& field : fields) {
        for (std::uint32_t i = 0; i < field.width / 2; ++i) {
            std::swap(bytes[field.offset + i], bytes[field.offset + field.width - 1 - i]);
        }
    }
    return bytes;
}

// The counterpart for the inverting converter. Inverting does not depend on byte order, so a plain
// loop over the bytes matches inverting the field as one integer.
Bytes withFieldsInverted(Bytes bytes, const std::vector<ExpectedField>& fields) {
    for (const ExpectedField& field : fields) {
        for (std::uint32_t i = 0; i < field.width; ++i) {
            bytes[field.offset + i] = static_cast<unsigned char>(~bytes[field.offset + i]);
        }
    }
    return bytes;
}

// One trait's conversion, run on a raw buffer with a chosen set of converters.
struct TraitCase {
    std::string trait;
    // The key into the hand-written lists. Traits that share a structure share its expected
    // fields.
    std::string structure;
    std::size_t size;
    // The three runners hide the trait's type behind one signature, so a plain loop can go through
    // traits with different structures.
    std::function<void(Bytes&, Transfer)> host;
    std::function<void(Bytes&, Transfer)> reversing;
    std::function<void(Bytes&, Transfer)> marking;
};

// Wraps ProcessBuffer with the given converters. The buffer must hold at least sizeof(Structure)
// bytes, because it is simply viewed as that structure. The template keyword is required since
// Trait is itself a template parameter.
template <class Trait, class Order>
std::function<void(Bytes&, Transfer)> runner() {
    return [](Bytes& bytes, Transfer type) {
        Trait::template ProcessBuffer<Order>(reinterpret_cast<typename Trait::Structure*>(bytes.data()), type);
    };
}

// Names no converters, so the trait uses its default ones, as an ordinary caller would get.
template <class Trait>
std::function<void(Bytes&, Transfer)> hostRunner() {
    return [](Bytes& bytes, Transfer type) {
        Trait::ProcessBuffer(reinterpret_cast<typename Trait::Structure*>(bytes.data()), type);
    };
}

// Takes the structure's name and size from the trait itself, so a table entry cannot pair a trait
// with the wrong structure.
#define TRAIT_CASE(TRAIT)                                                                                      \
    TraitCase {                                                                                                \
#TRAIT, ControllerStructures::LayoutOf < TRAIT::Structure> ::layout.name, sizeof(TRAIT::Structure),    \
            hostRunner < TRAIT>(), runner < TRAIT, ReversingOrder>(), runner < TRAIT, DirectionMarkingOrder>() \
    }

// Built once, on first use, and shared by the tests that loop over traits. A trait missing from
// this table is not covered by them.
const std::vector<TraitCase>& traitCases() {
    static const std::vector<TraitCase> cases = {
        TRAIT_CASE(IdentifyLogicalDriveTrait),
        TRAIT_CASE(IdentifyControllerTrait),
        TRAIT_CASE(SenseLogicalDriveStatusTrait),
        TRAIT_CASE(IdentifyPhysicalDriveTrait),
        TRAIT_CASE(SetMaintenanceTrait),
        TRAIT_CASE(SenseMaintenanceTrait),
        TRAIT_CASE(ReadLogicalDriveTrait),
        TRAIT_CASE(WriteLogicalDriveTrait),
        TRAIT_CASE(KestrinLocalNVRAMTrait),
        TRAIT_CASE(OrvathLocalNVRAMTrait),
        TRAIT_CASE(PendrelLocalNVRAMTrait),
        TRAIT_CASE(UlvaneLocalNVRAMTrait),
        TRAIT_CASE(SenseLogicalDriveConfigurationTrait),
        TRAIT_CASE(SetLogicalDriveConfigurationTrait),
        TRAIT_CASE(BypassVolumeStateTrait),
        TRAIT_CASE(ChangeLogicalDriveConfigurationTrait),
        TRAIT_CASE(SenseOriginalLogicalDriveConfigurationTrait),
        TRAIT_CASE(ReorderLogicalDriveTrait),
        TRAIT_CASE(LabelLogicalDriveTrait),
        TRAIT_CASE(SenseExpansionAbilityTrait),
        TRAIT_CASE(MirrorDrivePairInfoTrait),
        TRAIT_CASE(JoinSplitLogicalDriveTrait),
        TRAIT_CASE(SetSurfaceAnalysisDelayTrait),
        TRAIT_CASE(SetSurfaceStatusTrait),
        TRAIT_CASE(SetMNPDelayTrait),
        TRAIT_CASE(SetControllerParametersTrait),
        TRAIT_CASE(SenseControllerParametersTrait),
        TRAIT_CASE(SenseBusParametersTrait),
        TRAIT_CASE(SenseSubsystemInformationTrait),
        TRAIT_CASE(SenseExternalBoxParametersTrait),
        TRAIT_CASE(SenseSurfaceStatusTrait),
        TRAIT_CASE(SenseMNPStatusTrait),
        TRAIT_CASE(SetRedundantParameterTrait),
        TRAIT_CASE(SenseRedundantParameterTrait),
        TRAIT_CASE(DisableOtherControllerTrait),
        TRAIT_CASE(PassThroughSpecialInquiryTrait),
        TRAIT_CASE(SenseMNPStatisticsTrait),
        TRAIT_CASE(SenseMNPViolationsTrait),
        TRAIT_CASE(MNPParameterControlTrait),
        TRAIT_CASE(GetParallelSCSIPhysicalDriveErrorLogTrait),
        TRAIT_CASE(GetSerialSCSIPhysicalDriveErrorLogTrait),
        TRAIT_CASE(ReadVolumeProfileDataTrait),
        TRAIT_CASE(SetControllerCacheConfigStatusTrait),
        TRAIT_CASE(SenseControllerCacheConfigStatusTrait),
        TRAIT_CASE(FlushDisableCacheTrait),
        TRAIT_CASE(LockManagementTrait),
        TRAIT_CASE(WriteServerNameTrait),
        TRAIT_CASE(ReadServerNameTrait),
        TRAIT_CASE(AcceptMediaExchangeTrait),
        TRAIT_CASE(EraseDriveTrait),
        TRAIT_CASE(SenseDriveEraseProgressTrait),
        TRAIT_CASE(FailPhysicalDriveTrait),
        TRAIT_CASE(CLPPassThroughTrait),
        TRAIT_CASE(NotifyOnEventTrait),
        TRAIT_CASE(SenseMNPThresholdsTrait),
        TRAIT_CASE(SenseOriginalLogicalDriveStatusTrait),
        TRAIT_CASE(GetLoggedInDvces),
    };
    return cases;
}

const std::vector<ExpectedField>& expectedFieldsOf(const std::string& structure) {
    // Static, so the reference returned for an unknown structure stays valid after the call.
    static const std::vector<ExpectedField> none;
    const auto found = expectedConvertedFields().find(structure);
    if (found == expectedConvertedFields().end()) {
        // ADD_FAILURE is used because fatal assertions return void and cannot be used in a
        // function with a result. The test is marked as failed and continues with an empty list.
        ADD_FAILURE() << "no hand-written list for " << structure;
        return none;
    }
    return found->second;
}

// Holds a structure's converted fields as a vector, because the field lists of different
// structures can have different types and lengths.
struct StructureFields {
    std::string structure;
    std::vector<ByteOrder::ConvertedField> fields;
};

// The inner braces build the vector from a begin and end pair; an empty range gives an empty
// vector.
#define STRUCTURE_FIELDS(STRUCTURE)                                   \
    StructureFields {                                                 \
        ControllerStructures::LayoutOf<STRUCTURE>::layout.name, {     \
            ByteOrder::ConvertedFieldsOf<STRUCTURE>::fields.begin(),  \
                ByteOrder::ConvertedFieldsOf<STRUCTURE>::fields.end() \
        }                                                             \
    }

TEST(ByteOrderConversion, EachStructureConvertsExactlyItsHandWrittenFieldsInOrder) {
    const std::vector<StructureFields> structures = {
        STRUCTURE_FIELDS(_IDENTIFY_CONTROLLER),
        STRUCTURE_FIELDS(_PHYSICAL_DRIVE_STATUS),
        STRUCTURE_FIELDS(_LOGICAL_DRIVE_CONFIG),
        STRUCTURE_FIELDS(_IDENTIFY_LOGICAL_DRIVE),
        STRUCTURE_FIELDS(_LOGICAL_DRIVE_STATUS),
        STRUCTURE_FIELDS(_CACHE_CONFIG_STATUS),
        STRUCTURE_FIELDS(_CONTROLLER_PARAMETERS),
        STRUCTURE_FIELDS(_REDUNDANT_CONTROLLER_PARAMETERS),
        STRUCTURE_FIELDS(_MAINTENANCE_OPERATION),
        STRUCTURE_FIELDS(_SENSE_EXPANSION_ABILITY),
        STRUCTURE_FIELDS(_SENSE_BUS_PARAMETERS),
        STRUCTURE_FIELDS(_SURFACE_STATUS),
        STRUCTURE_FIELDS(_MNP_STATUS),
        STRUCTURE_FIELDS(_MNP_DELAY),
        STRUCTURE_FIELDS(_SURFACE_DELAY),
        STRUCTURE_FIELDS(_FAIL_PHYSICAL_DRIVE_OPERATION),
        STRUCTURE_FIELDS(_FLUSH_DISABLE_CACHE),
        STRUCTURE_FIELDS(_LOCK_MANAGEMENT_BUFFER),
        STRUCTURE_FIELDS(_PASS_THROUGH_SPECIAL_INQUIRY),
        STRUCTURE_FIELDS(_CONNECTION_NAME_INTIATORID_ENTRIES),
        STRUCTURE_FIELDS(_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG),
        STRUCTURE_FIELDS(_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG),
        STRUCTURE_FIELDS(_MNP_PARAMETER_CONTROL),
        STRUCTURE_FIELDS(_SENSE_MNP_STATISTICS),
        STRUCTURE_FIELDS(_SENSE_MNP_THRESHOLDS),
        STRUCTURE_FIELDS(_LOGGED_IN_DEVICES_BUFFER),
        STRUCTURE_FIELDS(_NO_PAYLOAD),
        STRUCTURE_FIELDS(_ERASE_STATE),
        STRUCTURE_FIELDS(_REORDER_LOGICAL_DRIVES),
        STRUCTURE_FIELDS(_LABEL_LOGICAL_DRIVE),
        STRUCTURE_FIELDS(_MIRROR_DRIVE_PAIR_INFO),
        STRUCTURE_FIELDS(_SENSE_MNP_VIOLATIONS),
        STRUCTURE_FIELDS(_SUBSYSTEM_PARAMETERS),
        STRUCTURE_FIELDS(_EXTERNAL_BOX_PARAMETERS),
        STRUCTURE_FIELDS(_VOLUME_PROFILE_DATA_TOTAL),
        STRUCTURE_FIELDS(_READ_WRITE_BUFFER),
        STRUCTURE_FIELDS(_ULVANE_LOCAL_NVRAM),
        STRUCTURE_FIELDS(_KESTRIN_LOCAL_NVRAM),
        STRUCTURE_FIELDS(_ORVATH_LOCAL_NVRAM),
        STRUCTURE_FIELDS(_PENDREL_LOCAL_NVRAM),
        STRUCTURE_FIELDS(_CLP_PASS_THROUGH_BUFFER),
        STRUCTURE_FIELDS(_NOTIFY_ON_EVENT),
    };
    // Catches a hand-written list whose structure is absent from the table above; the loop below
    // would never visit it.
    ASSERT_EQ(structures.size(), expectedConvertedFields().size());
    for (const StructureFields& actual : structures) {
        SCOPED_TRACE(actual.structure);
        const std::vector<ExpectedField>& expected = expectedFieldsOf(actual.structure);
        // Fatal, so the loop below cannot index past the shorter list.
        ASSERT_EQ(actual.fields.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            // Compared position by position, so the right fields in a different order also fail.
            EXPECT_EQ(actual.fields[i].offset, expected[i].offset);
            EXPECT_EQ(actual.fields[i].width, expected[i].width);
        }
    }
}

TEST(ByteOrderConversion, LittleEndianHostLeavesEveryByteAsItIs) {
    // On a big-endian host the default converters do change the listed fields, so this expectation
    // would not hold there.
    if (!isHostLittleEndian()) GTEST_SKIP() << "host is big-endian";
    for (const TraitCase& trait : traitCases()) {
        SCOPED_TRACE(trait.trait);
        for (Transfer type : {Transfer::READ, Transfer::WRITE, Transfer::NONE}) {
            // The 64 bytes past the structure are compared too, so a write beyond its end shows
            // up.
            Bytes bytes = pattern(trait.size + kEnlargement);
            trait.host(bytes, type);
            EXPECT_EQ(bytes, pattern(trait.size + kEnlargement)) << "transfer type " << type;
        }
    }
}

// With a big-endian host's converters every listed field is reversed as one
// unit, nothing else moves, even in an enlarged buffer; a second pass undoes it.
TEST(ByteOrderConversion, BigEndianHostReversesExactlyTheListedFields) {
    for (const TraitCase& trait : traitCases()) {
        SCOPED_TRACE(trait.trait);
        const Bytes original = pattern(trait.size + kEnlargement);
        // Hand-written offsets lie inside the structure, so the extra 64 bytes keep their pattern
        // in the expected result.
        const Bytes reversed = withFieldsReversed(original, expectedFieldsOf(trait.structure));

        // Both directions reverse here, so one expected buffer serves all three transfer types.
        for (Transfer type : {Transfer::WRITE, Transfer::NONE, Transfer::READ}) {
            Bytes bytes = original;
            trait.reversing(bytes, type);
            EXPECT_EQ(bytes, reversed) << "transfer type " << type;
            trait.reversing(bytes, type);
            EXPECT_EQ(bytes, original) << "transfer type " << type << ", twice";
        }

        Bytes bytes = original;
        // Follows a buffer that is prepared for sending and then converted back after a read.
        trait.reversing(bytes, Transfer::WRITE);
        trait.reversing(bytes, Transfer::READ);
        EXPECT_EQ(bytes, original) << "to controller and back";
    }
}

// Here the direction leaves a distinct mark. A two-byte field at offset 0 holds 0B 30: converted
// to host order it becomes 30 0B, and converted to controller order it becomes F4 CF. A trait that
// took the wrong direction would produce the other pair.
TEST(ByteOrderConversion, ReadConvertsToHostOrderWriteAndNoTransferToControllerOrder) {
    for (const TraitCase& trait : traitCases()) {
        SCOPED_TRACE(trait.trait);
        const Bytes original = pattern(trait.size);
        const std::vector<ExpectedField>& fields = expectedFieldsOf(trait.structure);

        Bytes read = original;
        trait.marking(read, Transfer::READ);
        EXPECT_EQ(read, withFieldsReversed(original, fields));

        // A command without a transfer is handled like a write, so both types share one
        // expectation.
        for (Transfer type : {Transfer::WRITE, Transfer::NONE}) {
            Bytes written = original;
            trait.marking(written, type);
            EXPECT_EQ(written, withFieldsInverted(original, fields)) << "transfer type " << type;
        }
    }
}

TEST(ByteOrderConversion, ErrorLogConvertsEveryEntryWhateverItsEntryCount) {
    _SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG log{};
    // The count says one entry, yet the values are placed in the entry at index 63. They are
    // converted only if the loop ignores the count.
    log.wEntryCount = 1;
    log.PhysicalDriveErrorLogEntries[63].dwBlock = 0x01020304u;
    log.PhysicalDriveErrorLogEntries[63].wAdditionalInformation = 0x0A0Bu;
    GetSerialSCSIPhysicalDriveErrorLogTrait::ProcessBuffer<ReversingOrder>(&log, Transfer::READ);
    std::uint32_t block;
    std::uint16_t information;
    // Copied into locals because EXPECT_EQ binds references to its arguments, and a field inside a
    // controller structure may not be aligned for its type.
    std::memcpy(&block, &log.PhysicalDriveErrorLogEntries[63].dwBlock, sizeof block);
    std::memcpy(&information, &log.PhysicalDriveErrorLogEntries[63].wAdditionalInformation, sizeof information);
    EXPECT_EQ(block, 0x04030201u);
    EXPECT_EQ(information, 0x0B0Au);
}

// Reversing the two four-byte halves separately would give 0x0403020108070605, so the expected
// value shows that all eight bytes are turned as one unit.
TEST(ByteOrderConversion, QuadWordIsReversedAsOneEightByteUnit) {
    _IDENTIFY_LOGICAL_DRIVE drive{};
    drive.qwBigBlocksInLogicalDrive = 0x0102030405060708ull;
    IdentifyLogicalDriveTrait::ProcessBuffer<ReversingOrder>(&drive, Transfer::WRITE);
    std::uint64_t blocks;
    std::memcpy(&blocks, &drive.qwBigBlocksInLogicalDrive, sizeof blocks);
    EXPECT_EQ(blocks, 0x0807060504030201ull);
}

}  // namespace
