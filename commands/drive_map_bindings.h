// Every drive map and per-drive array the program reads or writes in a controller structure, each
// bound once by the members that hold its forms. Offsets and widths come from the structure's
// layout rows at compile time, and each member is checked for the form it holds, so a binding
// naming a member the structure lacks, or one of the wrong kind or size, does not build.
#pragma once

#include "commands/drivemapfieldtemplates.h"
#include "commands/perdrivearraytemplates.h"
#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/controller_parameter_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "commands/structures/physical_drive_structures.h"
#include "commands/structures/surface_maintenance_structures.h"
#include "commands/structures/wire_layout.h"
#include "common/ctlcopyptr.h"

namespace DriveMapBindings {

using ControllerStructures::MemberKind;
using ControllerStructures::MemberLayout;

template <class Structure>
constexpr const MemberLayout& member(const char* name) {
    return ControllerStructures::memberNamed(ControllerStructures::LayoutOf<Structure>::layout, name);
}

constexpr bool isNumber(MemberKind kind) {
    return kind == MemberKind::Byte || kind == MemberKind::Word || kind == MemberKind::Dword ||
           kind == MemberKind::Qword;
}

constexpr bool isOneNumber(const MemberLayout& m) { return isNumber(m.kind) && m.size == m.elementWidth; }

// Where an extended form lies: one number, as wide as the templates read.
constexpr bool isOffsetField(const MemberLayout& m) {
    return isOneNumber(m) && DriveMapFields::isOffsetFieldWidth(m.size);
}

// A map read as one number, a bit for each of at least `drives` drives.
constexpr bool isNumberMap(const MemberLayout& m, unsigned int drives) {
    return isOneNumber(m) && m.size * 8 >= drives;
}

// A map of bytes, a bit for each of at least `drives` drives.
constexpr bool isByteMap(const MemberLayout& m, unsigned int drives) {
    return m.kind == MemberKind::Byte && m.size * 8 >= drives;
}

// An array of `width`-byte numbers, one for each of at least `drives` drives.
constexpr bool isDriveArray(const MemberLayout& m, unsigned int width, unsigned int drives) {
    return isNumber(m.kind) && m.elementWidth == width && m.elementCount() >= drives;
}

}  // namespace DriveMapBindings

#define KDX_BOUND_MEMBER(S, M) ::DriveMapBindings::member<S>(#M)
#define KDX_BOUND_PLACE(S, M) KDX_BOUND_MEMBER(S, M).offset, KDX_BOUND_MEMBER(S, M).size
#define KDX_CHECK_OFFSET_FIELD(NAME, S, M) \
    static_assert(::DriveMapBindings::isOffsetField(KDX_BOUND_MEMBER(S, M)), #M " locates the extended " #NAME)

// A physical map: the oldest form, the 128-drive form and the extended one.
#define KDX_BIND_PHYSICAL_DRIVE_MAP(NAME, S, MAP, BIG_MAP, OFFSET_FIELD)                                            \
    using NAME = PhysicalDriveDriveMapTemplate3<Common::copy_ptr<S>, KDX_BOUND_PLACE(S, MAP),                       \
                                                KDX_BOUND_PLACE(S, BIG_MAP), KDX_BOUND_PLACE(S, OFFSET_FIELD)>;     \
    static_assert(::DriveMapBindings::isNumberMap(KDX_BOUND_MEMBER(S, MAP), ::LayoutLimits::OLDEST_FORM_DRIVES),    \
                  #MAP " holds the oldest form of " #NAME);                                                         \
    static_assert(::DriveMapBindings::isByteMap(KDX_BOUND_MEMBER(S, BIG_MAP), LayoutLimits::FIXED_PHYSICAL_DRIVES), \
                  #BIG_MAP " holds the fixed form of " #NAME);                                                      \
    KDX_CHECK_OFFSET_FIELD(NAME, S, OFFSET_FIELD)

// A logical map: the 32-drive form and the extended one.
#define KDX_BIND_LOGICAL_DRIVE_MAP(NAME, S, MAP, OFFSET_FIELD)                                                         \
    using NAME =                                                                                                       \
        LogicalDriveDriveMapTemplate2<Common::copy_ptr<S>, KDX_BOUND_PLACE(S, MAP), KDX_BOUND_PLACE(S, OFFSET_FIELD)>; \
    static_assert(::DriveMapBindings::isNumberMap(KDX_BOUND_MEMBER(S, MAP), LayoutLimits::FIXED_LOGICAL_DRIVES),       \
                  #MAP " holds the fixed form of " #NAME);                                                             \
    KDX_CHECK_OFFSET_FIELD(NAME, S, OFFSET_FIELD)

// A per-drive array that only controllers beyond the fixed forms keep.
#define KDX_BIND_EXTENDED_DRIVE_ARRAY(NAME, TEMPLATE, S, OFFSET_FIELD)            \
    using NAME = TEMPLATE<Common::copy_ptr<S>, KDX_BOUND_PLACE(S, OFFSET_FIELD)>; \
    KDX_CHECK_OFFSET_FIELD(NAME, S, OFFSET_FIELD)

// A per-drive array: its fixed form and the extended one.
#define KDX_BIND_DRIVE_ARRAY(NAME, TEMPLATE, S, ARRAY, OFFSET_FIELD)                                                  \
    using NAME = TEMPLATE<Common::copy_ptr<S>, KDX_BOUND_PLACE(S, ARRAY), KDX_BOUND_PLACE(S, OFFSET_FIELD)>;          \
    static_assert(                                                                                                    \
        ::DriveMapBindings::isDriveArray(KDX_BOUND_MEMBER(S, ARRAY), NAME::fixedElementWidth, NAME::fixedFormDrives), \
        #ARRAY " holds the fixed form of " #NAME);                                                                    \
    KDX_CHECK_OFFSET_FIELD(NAME, S, OFFSET_FIELD)

// A per-drive array of physical drives: the oldest form, the 128-drive form and the extended one.
#define KDX_BIND_PHYSICAL_DRIVE_ARRAY3(NAME, TEMPLATE, S, ARRAY, BIG_ARRAY, OFFSET_FIELD)                   \
    using NAME = TEMPLATE<Common::copy_ptr<S>, KDX_BOUND_PLACE(S, ARRAY), KDX_BOUND_PLACE(S, BIG_ARRAY),    \
                          KDX_BOUND_PLACE(S, OFFSET_FIELD)>;                                                \
    static_assert(::DriveMapBindings::isDriveArray(KDX_BOUND_MEMBER(S, ARRAY), NAME::fixedElementWidth,     \
                                                   ::LayoutLimits::OLDEST_FORM_DRIVES),                     \
                  #ARRAY " holds the oldest form of " #NAME);                                               \
    static_assert(::DriveMapBindings::isDriveArray(KDX_BOUND_MEMBER(S, BIG_ARRAY), NAME::fixedElementWidth, \
                                                   NAME::fixedFormDrives),                                  \
                  #BIG_ARRAY " holds the fixed form of " #NAME);                                            \
    KDX_CHECK_OFFSET_FIELD(NAME, S, OFFSET_FIELD)

// What a controller identifies: the drives present, those outside its storage system, and the
// devices that are not disks.
KDX_BIND_PHYSICAL_DRIVE_MAP(PresentDriveMap, _IDENTIFY_CONTROLLER, dwDrivePresentMap, pbBigDrivePresentMap,
                            wOffsetToExtendedDrivePresentMap);
KDX_BIND_PHYSICAL_DRIVE_MAP(ExternalDriveMap, _IDENTIFY_CONTROLLER, dwExternalDriveMap, pbBigExternalDriveMap,
                            wOffsetToExtendedExternalDriveMap);
KDX_BIND_PHYSICAL_DRIVE_MAP(NonDiskDriveMap, _IDENTIFY_CONTROLLER, dwNonDiskMap, pbBigNonDiskMap,
                            wOffsetToExtendedNonDiskMap);

// A logical drive's data drives and spares.
KDX_BIND_PHYSICAL_DRIVE_MAP(AssignedDriveMap, _LOGICAL_DRIVE_CONFIG, dwDriveAssignmentMap, pbBigDriveAssignmentMap,
                            wOffsetToExtendedDriveAssignmentMap);
KDX_BIND_PHYSICAL_DRIVE_MAP(SpareDriveMap, _LOGICAL_DRIVE_CONFIG, dwSpareAssignmentMap, pbBigSpareAssignmentMap,
                            wOffsetToExtendedSpareAssignmentMap);

// A logical drive's failed drives, the spares in use, the drive each spare stands in for, and how
// far each drive's rebuild has come.
KDX_BIND_PHYSICAL_DRIVE_MAP(FailedDriveMap, _LOGICAL_DRIVE_STATUS, dwDriveFailureMap, pbBigDriveFailureMap,
                            wOffsetToExtendedDriveFailureMap);
KDX_BIND_PHYSICAL_DRIVE_MAP(ActiveSpareDriveMap, _LOGICAL_DRIVE_STATUS, dwActiveSpareMap, pbBigActiveSpareMap,
                            wOffsetToExtendedActiveSpareMap);
KDX_BIND_PHYSICAL_DRIVE_ARRAY3(DrivesReplacedBySpares, PhysicalDriveByteByteWordArrayTemplate3, _LOGICAL_DRIVE_STATUS,
                               bSpareToReplaceMap, pbBigSpareToReplaceMap, wOffsetToExtendedSpareToReplaceMap);
KDX_BIND_EXTENDED_DRIVE_ARRAY(DriveRebuildPercentages, PhysicalDriveByteArrayTemplate1, _LOGICAL_DRIVE_STATUS,
                              wOffsetToDriveRebuildPercentage);

// The drives on an enclosure's bus.
KDX_BIND_PHYSICAL_DRIVE_MAP(BusDriveMap, _SENSE_BUS_PARAMETERS, dwBusMap, pbBigBusMap, wOffsetToExtendedBusMap);

// The logical drives whose array accelerator is off.
KDX_BIND_LOGICAL_DRIVE_MAP(CacheDisabledMap, _CACHE_CONFIG_STATUS, dwCacheDisabledMap,
                           wOffsetToExtendedCacheDisabledMap);

// The logical drives a controller of a redundant pair owns, and those it is preferred for.
KDX_BIND_LOGICAL_DRIVE_MAP(CurrentLunOwnershipMap, _REDUNDANT_CONTROLLER_PARAMETERS, dwCurrentLunOwnership,
                           wOffsetToExtendedCurrentLunOwnership);
KDX_BIND_LOGICAL_DRIVE_MAP(PreferredLunOwnershipMap, _REDUNDANT_CONTROLLER_PARAMETERS, dwPreferedLunOwnership,
                           wOffsetToExtendedPreferedLunOwnership);

// The erase state of each physical and each logical drive.
KDX_BIND_EXTENDED_DRIVE_ARRAY(PhysicalDriveEraseWords, PhysicalDriveWordArrayTemplate1, _ERASE_STATE,
                              wOffsetToPhysicalDriveEraseState);
KDX_BIND_EXTENDED_DRIVE_ARRAY(LogicalDriveEraseWords, LogicalDriveWordArrayTemplate1, _ERASE_STATE,
                              wOffsetToLogicalDriveEraseState);

// Surface analysis of each logical drive.
KDX_BIND_DRIVE_ARRAY(SurfaceAnalysisStatuses, LogicalDriveByteWordArrayTemplate2, _SURFACE_STATUS,
                     pbBigSurfaceAnalysisStatus, dwOffsetToExtendedSurfaceAnalysisStatus);
KDX_BIND_DRIVE_ARRAY(SurfaceAnalysisPassTimes, LogicalDriveDWordArrayTemplate2, _SURFACE_STATUS,
                     pdwSurfaceAnalysisPassTime, dwOffsetToExtendedSurfaceAnalysisPassTime);
KDX_BIND_DRIVE_ARRAY(SurfaceAnalysisPassCounts, LogicalDriveDWordArrayTemplate2, _SURFACE_STATUS,
                     pdwSurfaceAnalysisPassCount, dwOffsetToExtendedSurfaceAnalysisPassCount);
KDX_BIND_DRIVE_ARRAY(BlocksReassigned, LogicalDriveDWordArrayTemplate2, _SURFACE_STATUS, pdwBlocksReassigned,
                     dwOffsetToExtendedBlocksReassigned);

// The unit number each logical drive is to take.
KDX_BIND_DRIVE_ARRAY(NewUnitNumbers, LogicalDriveByteWordArrayTemplate2, _REORDER_LOGICAL_DRIVES, pbUnitNumber,
                     wOffsetToExtendedUnitNumber);

// Each drive's partner in a mirrored pair.
KDX_BIND_DRIVE_ARRAY(PairedDrives, PhysicalDriveWordArrayTemplate2, _MIRROR_DRIVE_PAIR_INFO, pwPairedDrive,
                     wOffsetToExtendedPairedDrive);

// What each drive's maintenance operation does, the light among it.
KDX_BIND_DRIVE_ARRAY(DriveMaintenanceFlags, PhysicalDriveByteArrayTemplate2, _MAINTENANCE_OPERATION, pbMaintenanceFlags,
                     wOffsetToExtendedMaintenanceFlags);

#undef KDX_BIND_PHYSICAL_DRIVE_ARRAY3
#undef KDX_BIND_DRIVE_ARRAY
#undef KDX_BIND_EXTENDED_DRIVE_ARRAY
#undef KDX_BIND_LOGICAL_DRIVE_MAP
#undef KDX_BIND_PHYSICAL_DRIVE_MAP
#undef KDX_CHECK_OFFSET_FIELD
#undef KDX_BOUND_PLACE
#undef KDX_BOUND_MEMBER
