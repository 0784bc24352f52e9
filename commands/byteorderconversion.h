// Byte order of controller command buffers.
//
// The controller keeps multi-byte numbers little-endian. Each structure that
// a command transfers converts a fixed set of its numbers in place: to host
// order after a read, to controller order before a write. The set is named
// member by member and resolved against the structure's own layout rows at
// compile time, so a misspelt or mistyped member does not build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/byteorder.h"
#include "commands/structures/initiator_connection_structures.h"
#include "commands/structures/controller_structures.h"
#include "commands/ports/bmicdevice.h"

namespace ByteOrder {

using ControllerStructures::LayoutOf;
using ControllerStructures::MemberKind;
using ControllerStructures::MemberLayout;
using ControllerStructures::StructureLayout;

// One number converted in place: where it lies in the buffer and how wide it is.
struct ConvertedField {
    // Counted in bytes from the start of the outermost structure, with the offsets of nested
    // structures already added.
    std::uint32_t offset;
    // convertByteOrder acts on widths of 2, 4 and 8 bytes and passes over any other.
    std::uint32_t width;
};

constexpr bool operator==(const ConvertedField& a, const ConvertedField& b) {
    return a.offset == b.offset && a.width == b.width;
}

namespace Detail {

using ControllerStructures::memberNamed;
using ControllerStructures::nameIs;
using ControllerStructures::segmentLength;

// Any other kind, a nested structure included, makes numberAt throw. During constant evaluation a
// throw is a build error, which is how a wrong list is caught.
constexpr bool isMultiByteNumber(MemberKind kind) {
    return kind == MemberKind::Word || kind == MemberKind::Dword || kind == MemberKind::Qword;
}

// "member", or "member.inner" for a number inside a nested structure.
constexpr ConvertedField numberAt(const StructureLayout& layout, const char* path) {
    // The segment ends at the first dot or at the end of the path. For
    // "logicalDriveParamTable.wMaxCylinders" it is 22 characters long, path[22] is the dot and the
    // inner name starts at 23.
    const std::size_t length = segmentLength(path);
    const MemberLayout& member = memberNamed(layout, path, length);
    // Tested before the dot, so an array is refused at every level of the path, whether it holds
    // numbers or structures. Entries of a structure array go through numberInEntry instead.
    if (member.elementCount() != 1) throw std::logic_error("arrays are not converted");
    if (path[length] == '.') {
        if (member.kind != MemberKind::Structure) throw std::logic_error("not a nested structure");
        // The rest of the path is resolved against the nested structure's own layout, so a path
        // may have more than two segments.
        const ConvertedField inner = numberAt(*member.nested, path + length + 1);
        // The inner offset counts from the start of the nested structure. A structure at 40 with
        // the number at 4 inside it gives 44, while the width stays that of the inner number.
        return {member.offset + inner.offset, inner.width};
    }
    if (!isMultiByteNumber(member.kind)) throw std::logic_error("not a multi-byte number");
    // With a single element, the member's size is also the width of the number.
    return {member.offset, member.size};
}

// A number inside entry `index` of an array of nested structures.
constexpr ConvertedField numberInEntry(const StructureLayout& layout, const char* array, std::uint32_t index,
                                       const char* path) {
    // The array's name is looked up whole, so it must be a direct member of this layout; only the
    // path within the entry may contain dots.
    const MemberLayout& member = memberNamed(layout, array);
    if (member.kind != MemberKind::Structure) throw std::logic_error("not an array of structures");
    // Entries count from 0, so an array of 3 accepts 0 to 2.
    if (index >= member.elementCount()) throw std::logic_error("entry out of range");
    const ConvertedField inner = numberAt(*member.nested, path);
    // With the array at 8, entries 16 bytes wide, index 2 and the number at 4 within an entry, the
    // offset is 8 + 32 + 4 = 44.
    return {member.offset + index * member.elementWidth + inner.offset, inner.width};
}

}  // namespace Detail

// N is deduced from the braced list of names, so the array always has one field per name, in the
// order given. An empty list gives nothing to deduce from; structures without numbers use
// NoConvertedFields instead.
template <std::size_t N>
constexpr std::array<ConvertedField, N> fieldsNamed(const StructureLayout& layout, const char* const (&names)[N]) {
    std::array<ConvertedField, N> fields{};
    for (std::size_t i = 0; i < N; ++i) fields[i] = Detail::numberAt(layout, names[i]);
    return fields;
}

// Taken from the layout, so logs with different numbers of entries can share errorLogFields and a
// change of the array's size carries through to the list.
constexpr std::uint32_t errorLogEntryCount(const StructureLayout& layout) {
    return Detail::memberNamed(layout, "PhysicalDriveErrorLogEntries").elementCount();
}

// The head counts, three numbers of every entry (used or not), then the log's own time.
template <std::uint32_t Entries>
constexpr std::array<ConvertedField, 3 + 3 * Entries> errorLogFields(const StructureLayout& layout) {
    // Two head counts, three numbers per entry and one closing time make 3 + 3 * Entries. With two
    // entries that is 9 fields: 0 and 1 for the head, 2 to 4 and 5 to 7 for the entries, 8 for the
    // time. A number added here must be added to the size as well, in the return type too.
    std::array<ConvertedField, 3 + 3 * Entries> fields{};
    std::size_t next = 0;
    fields[next++] = Detail::numberAt(layout, "wEntryCount");
    fields[next++] = Detail::numberAt(layout, "dwErrorsLogged");
    // The number of rounds is the capacity of the array, not the wEntryCount of a particular log,
    // because the list is fixed before any buffer exists.
    for (std::uint32_t entry = 0; entry < Entries; ++entry) {
        for (const char* name : {"dwBlock", "dwReferenceTime", "wAdditionalInformation"}) {
            fields[next++] = Detail::numberInEntry(layout, "PhysicalDriveErrorLogEntries", entry, name);
        }
    }
    // The same name as in the entries, but resolved against the log's own layout, so it finds the
    // outer member.
    fields[next++] = Detail::numberAt(layout, "dwReferenceTime");
    return fields;
}

// The offset of the structure's dwTotalStructureLength, or 0 when it has none.
constexpr std::uint32_t totalLengthOffset(const StructureLayout& layout) {
    constexpr const char* lengthMember = "dwTotalStructureLength";
    // Only the structure's direct members are searched; a length inside a nested structure does
    // not count.
    for (const MemberLayout& member : layout) {
        if (Detail::nameIs(member.name, lengthMember, Detail::segmentLength(lengthMember))) {
            return member.offset;
        }
    }
    // Zero can mean "none" only as long as the length is not the first member of a structure.
    return 0;
}

// The converted numbers of each structure. Structures without a list here
// cannot be converted, so a command over them does not build.
template <class Structure>
struct ConvertedFieldsOf;

// Gives convertByteOrder an empty list to walk: the call builds and leaves the buffer as it is.
// This differs from having no specialization at all, which stops the build.
struct NoConvertedFields {
    static constexpr std::array<ConvertedField, 0> fields{};
};

// Converters of a little-endian controller; they test the host's order each time.
struct HostByteOrder {
    // A replacement for this type must offer toHost and toController as static templates over the
    // number's type, since convertNumberAt names both.
    template <class T>
    static T toHost(T value) {
        return ConvertLittleEndianToValue<T>(value);
    }
    template <class T>
    static T toController(T value) {
        return ConvertValueToLittleEndian<T>(value);
    }
};

// T sets how many bytes are read and written back, so it must match the field's width. The bytes
// are replaced in place.
template <class Order, class T>
void convertNumberAt(unsigned char* at, bool toHost) {
    T value;
    std::memcpy(&value, at, sizeof value);  // numbers may lie at odd offsets
    // The controller's bytes 34 12 become the value 0x1234 on any host, and toController lays that
    // value down as 34 12 again.
    value = toHost ? Order::template toHost<T>(value) : Order::template toController<T>(value);
    std::memcpy(at, &value, sizeof value);
}

// A read converts to host order; a write or a command without data to controller order.
template <class Order = HostByteOrder, class Structure>
void convertByteOrder(Structure* buffer, BMICDevice::BMICRequest::EnTransferType type) {
    // Offsets count bytes, so the structure is walked through a byte pointer. The buffer must hold
    // the whole structure: each listed field is converted, however much of it the transfer filled.
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer);
    // Nothing records which order a buffer is in. After conversion for a write it holds controller
    // order, and the caller must convert it back with READ before using its numbers on a
    // big-endian host.
    const bool toHost = type == BMICDevice::BMICRequest::READ;
    // The order of the fields does not matter, but each may be listed only once: on a big-endian
    // host a second conversion would swap the number back.
    for (const ConvertedField& field : ConvertedFieldsOf<Structure>::fields) {
        unsigned char* at = bytes + field.offset;
        // The width is known only as a value here, so the switch turns it into the type that
        // convertNumberAt needs.
        switch (field.width) {
            case 2:
                convertNumberAt<Order, std::uint16_t>(at, toHost);
                break;
            case 4:
                convertNumberAt<Order, std::uint32_t>(at, toHost);
                break;
            case 8:
                convertNumberAt<Order, std::uint64_t>(at, toHost);
                break;
        }
    }
}

}  // namespace ByteOrder

// Specializes ConvertedFieldsOf for one structure. The constexpr member forces the names to be
// resolved while compiling, so a bad name or kind fails there and not at run time. Use it at
// global scope, and before the first conversion of that structure, because a specialization must
// be declared before it is needed.
#define KDX_CONVERTED_FIELDS(STRUCTURE, ...)                                                                          \
    template <>                                                                                                       \
    struct ByteOrder::ConvertedFieldsOf<STRUCTURE> {                                                                  \
        static constexpr auto fields = ByteOrder::fieldsNamed(ByteOrder::LayoutOf<STRUCTURE>::layout, {__VA_ARGS__}); \
    };

// States on purpose that a structure has nothing to convert, so that commands over it still build.
#define KDX_NO_CONVERTED_FIELDS(STRUCTURE) \
    template <>                            \
    struct ByteOrder::ConvertedFieldsOf<STRUCTURE> : ByteOrder::NoConvertedFields {};

// The entry count is a template argument, so it has to be a compile-time constant from the layout.
// The structure must have the members that errorLogFields names, or the build fails.
#define KDX_ERROR_LOG_FIELDS(STRUCTURE)                                                                       \
    template <>                                                                                               \
    struct ByteOrder::ConvertedFieldsOf<STRUCTURE> {                                                          \
        static constexpr auto fields =                                                                        \
            ByteOrder::errorLogFields<ByteOrder::errorLogEntryCount(ByteOrder::LayoutOf<STRUCTURE>::layout)>( \
                ByteOrder::LayoutOf<STRUCTURE>::layout);                                                      \
    };

// A number left out of its structure's list stays in controller order, which shows only on a
// big-endian host. List each multi-byte number that callers use, with a dotted path for one in a
// nested structure; single bytes and arrays are refused. The width comes from the layout and not
// from the w, dw or qw of the name. The macros are undefined at the end of the header, so new
// lists belong above that point.
KDX_CONVERTED_FIELDS(_IDENTIFY_CONTROLLER, "dwConfigurationSignature", "dwDrivePresentMap", "dwExternalDriveMap",
                     "dwBoardID", "dwNonDiskMap", "dwMaximumBlocks", "dwControllerClock", "wTaskFlags",
                     "wTotalAvailableMemorySize")

KDX_CONVERTED_FIELDS(_PHYSICAL_DRIVE_STATUS, "wBlockSize", "dwTotalBlocks", "dwReservedBlocks", "dwSpiSpeedRules",
                     "dwRPM")

KDX_CONVERTED_FIELDS(_LOGICAL_DRIVE_CONFIG, "dwSignature", "wCPCPort", "wPhysicalDrives", "wAssignedDrives",
                     "wFaultToleranceMode", "wDrivesConsumedForFaultTolerance", "qwBigBlocksInLogicalDrive",
                     "wBlockSize", "logicalDriveParamTable.wMaxCylinders", "logicalDriveParamTable.wPreCompCylinder",
                     "logicalDriveParamTable.wMaxPhysicalCylinders", "logicalDriveParamTable.wLandingZone",
                     "dwDriveAssignmentMap", "wDistribution", "dwSpareAssignmentMap", "wOS", "dwDataOffset",
                     "dwBlocksOnVolume", "dwBlocksPerDrive")

KDX_CONVERTED_FIELDS(_IDENTIFY_LOGICAL_DRIVE, "wBlockSize", "dwBlocksOnVolume", "logicalDriveParamTable.wMaxCylinders",
                     "logicalDriveParamTable.wPreCompCylinder", "logicalDriveParamTable.wMaxPhysicalCylinders",
                     "logicalDriveParamTable.wLandingZone", "dwVolumeIdentifier", "qwBigBlocksInLogicalDrive")

KDX_CONVERTED_FIELDS(_LOGICAL_DRIVE_STATUS, "dwDriveFailureMap", "dwBlocksLeftToRecover", "dwReplacementDriveMap",
                     "dwActiveSpareMap", "dwReplacedMarkedOKMap", "qwBigBlocksLeftToRecover",
                     "wNeverAccessedLBAZonesMap", "wUnwrittenLBAZonesMap")

KDX_CONVERTED_FIELDS(_CACHE_CONFIG_STATUS, "dwCacheDisabledMap", "wReadCacheSize", "wWriteCacheSize", "dwCacheFlags",
                     "wCacheDisableCode", "wTotalMemorySize", "wBatteryCount", "wBatteryStatus", "wParityReadErrors",
                     "wParityWriteErrors", "wFailedBatteries", "dwCacheFailureMap", "wNonBatteryBackedMemorySize",
                     "wTotalAvailableMemorySize")

KDX_CONVERTED_FIELDS(_CONTROLLER_PARAMETERS, "wParityStripes", "wQueueDepth", "wElevatorTrend", "dwOSSpecific",
                     "dwMaxCoalesceDelay")

KDX_CONVERTED_FIELDS(_REDUNDANT_CONTROLLER_PARAMETERS, "dwRedundantWarningCodes", "wLinked16bitIOAddress",
                     "dwLinkedMemoryAddress", "dwLinked32bitIOAddress")

KDX_CONVERTED_FIELDS(_MAINTENANCE_OPERATION, "dwDuration", "dwElapsed")

KDX_CONVERTED_FIELDS(_SENSE_EXPANSION_ABILITY, "dwSupportFlags", "dwExpansionMemorySize")

KDX_CONVERTED_FIELDS(_SENSE_BUS_PARAMETERS, "wConnectionFlags")

KDX_CONVERTED_FIELDS(_SURFACE_STATUS, "wCurrentDrive", "wSurfaceDelay")

KDX_CONVERTED_FIELDS(_MNP_STATUS, "wCurrentDrive", "wTimerRemaining", "wMNPDelay")

KDX_CONVERTED_FIELDS(_MNP_DELAY, "wDelay")

KDX_CONVERTED_FIELDS(_SURFACE_DELAY, "wDelay")

KDX_CONVERTED_FIELDS(_FAIL_PHYSICAL_DRIVE_OPERATION, "wPhysicalDrive")

KDX_CONVERTED_FIELDS(_FLUSH_DISABLE_CACHE, "wDisableFlag")

KDX_CONVERTED_FIELDS(_LOCK_MANAGEMENT_BUFFER, "dwLock")

KDX_CONVERTED_FIELDS(_PASS_THROUGH_SPECIAL_INQUIRY, "dwNumberInquiryCommands", "dwInquirySenseInfo",
                     "dwDeviceInformationPageSenseInfo", "dwTessalInquiryPageSenseInfo")

KDX_CONVERTED_FIELDS(_CONNECTION_NAME_INTIATORID_ENTRIES, "wNumberEntries")

KDX_ERROR_LOG_FIELDS(_PARALLEL_SCSI_PHYSICAL_DRIVE_ERROR_LOG)

KDX_ERROR_LOG_FIELDS(_SERIAL_SCSI_PHYSICAL_DRIVE_ERROR_LOG)

KDX_CONVERTED_FIELDS(_MNP_PARAMETER_CONTROL, "wSerialNumber", "wFirmwareRevision", "wProductRevision", "wReferenceTime",
                     "wSectorsRead", "wReadErrorsHard", "wReadErrorsRetryRecovered", "wReadErrorsECCCorrected",
                     "wSectorsWritten", "wWriteErrorsHard", "wWriteErrorsRetryRecovered", "wSeekCount", "wSeekErrors",
                     "wSpinCycles", "wSpinUpTime", "wPerformanceTest1", "wPerformanceTest2", "wPerformanceTest3",
                     "wPerformanceTest4", "wReallocationSects", "wReallocatedSects", "wDRQTimeouts", "wOtherTimeouts",
                     "wDriveRebuildCount", "wSpinRetries", "wRecoversFailedRead", "wRecoversFailedWrite",
                     "wFormatErrors", "wSelfTestFailures", "wNotReadyFailures", "wRemapAbortFailures",
                     "wIRQDeglitchCount", "wBusFaults", "wHotPlugCount", "wTrackRewriteErrors",
                     "wWriteErrorsAfterRemap", "wBackgroundFirmwareRevision", "wMediaFailures", "wHardwareErrors",
                     "wAbortedCommandFailures", "wSpinUpFailures", "wBadTargetCount", "wPredictiveFailureErrors")

KDX_CONVERTED_FIELDS(_SENSE_MNP_STATISTICS, "dwReferenceTime", "qwSectorsRead", "dwReadErrorsHard",
                     "dwReadErrorsRetryRecovered", "qwReadErrorsECCCorrected", "qwSectorsWritten", "dwWriteErrorsHard",
                     "dwWriteErrorsRetryRecovered", "qwSeekCount", "qwSeekErrors", "dwSpinCycles", "wSpinUpTime",
                     "wPerformanceTest1", "wPerformanceTest2", "wPerformanceTest3", "wPerformanceTest4",
                     "dwReallocationSectors", "dwReallocatedSectors", "wDRQTimeOuts", "wOtherTimeOuts",
                     "wDriveRebuildCount", "wSpinRetries", "wRecoversFailedRead", "wRecoversFailedWrite",
                     "wFormatErrors", "wSelfTestFailures", "dwNotReadyFailures", "dwRemapAbortFailures",
                     "dwIRQDeglitchCount", "dwBusFaults", "dwHotPlugCount", "wTrackRewriteErrors",
                     "wWriteErrorsAfterRemap", "wMediaFailures", "wHardwareErrors", "wAbortedCommandFailures",
                     "wSpinUpFailures", "wBadTargetCount", "dwPredictiveFailureErrors")

KDX_CONVERTED_FIELDS(_SENSE_MNP_THRESHOLDS, "wThresholdFlags", "dwReferenceTime", "dwReadErrorsHard",
                     "dwReadErrorsRetryRecovered", "qwReadErrorsECCCorrected", "dwWriteErrorsHard",
                     "dwWriteErrorsRetryRecovered", "qwSeekErrors", "dwSpinCycles", "wSpinUpTime", "wPerformanceTest1",
                     "wPerformanceTest2", "wPerformanceTest3", "wPerformanceTest4", "dwReallocatedSectors",
                     "wDRQTimeouts", "wOtherTimeOuts", "wDriveRebuildCount", "wSpinRetries", "wRecoversFailedRead",
                     "wRecoversFailedWrite", "wFormatErrors", "wSelfTestFailures", "dwNotReadyFailures",
                     "dwRemapAbortFailures", "dwIRQDeglitchCount", "dwBusFaults", "dwHotPlugCount",
                     "wTrackRewriteErrors", "wWriteErrorsAfterRemap", "wMediaFailures", "wHardwareErrors",
                     "wAbortedCommandFailures", "wSpinUpFailures", "wBadTargetCount", "dwMaxPredictiveFailureErrors")

// Little-endian here, although the logged-in-devices command reads these counts big-endian.
KDX_CONVERTED_FIELDS(_LOGGED_IN_DEVICES_BUFFER, "dwInitiatorCount", "dwListLength")

KDX_NO_CONVERTED_FIELDS(_NO_PAYLOAD)
KDX_NO_CONVERTED_FIELDS(_ERASE_STATE)
KDX_NO_CONVERTED_FIELDS(_REORDER_LOGICAL_DRIVES)
KDX_NO_CONVERTED_FIELDS(_LABEL_LOGICAL_DRIVE)
KDX_NO_CONVERTED_FIELDS(_MIRROR_DRIVE_PAIR_INFO)
KDX_NO_CONVERTED_FIELDS(_SENSE_MNP_VIOLATIONS)
KDX_NO_CONVERTED_FIELDS(_SUBSYSTEM_PARAMETERS)
KDX_NO_CONVERTED_FIELDS(_EXTERNAL_BOX_PARAMETERS)
KDX_NO_CONVERTED_FIELDS(_VOLUME_PROFILE_DATA_TOTAL)
KDX_NO_CONVERTED_FIELDS(_READ_WRITE_BUFFER)
KDX_NO_CONVERTED_FIELDS(_ULVANE_LOCAL_NVRAM)
KDX_NO_CONVERTED_FIELDS(_KESTRIN_LOCAL_NVRAM)
KDX_NO_CONVERTED_FIELDS(_ORVATH_LOCAL_NVRAM)
KDX_NO_CONVERTED_FIELDS(_PENDREL_LOCAL_NVRAM)
KDX_NO_CONVERTED_FIELDS(_CLP_PASS_THROUGH_BUFFER)
KDX_NO_CONVERTED_FIELDS(_NOTIFY_ON_EVENT)

#undef KDX_CONVERTED_FIELDS
#undef KDX_NO_CONVERTED_FIELDS
#undef KDX_ERROR_LOG_FIELDS
