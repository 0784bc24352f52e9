/*
 * Checks that drive map bindings read and write the structure members they are meant for. The
 * expected places come from offsetof and sizeof, so a wrong layout row shows up as a mismatch
 * instead of agreeing with itself. ExpectBound builds one reply, binds it first for a controller
 * within the fixed forms and then for one beyond them, and compares the bytes each binding holds.
 * ExpectWriteClearsOnly covers the opposite direction for two maps of the logical drive
 * configuration. The last test puts fitting and unfitting members straight to the layout
 * predicates.
 */
#include "commands/drive_map_bindings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "tests/commands/controller_reply_buffer.h"
#include "tests/commands/unit_count_device.h"

namespace {

using ControllerStructures::MemberLayout;
using DriveMapBindings::member;

// Where a binding's forms lie, from the structure itself rather than its layout rows.
struct Places {
    std::size_t fixedOffset;
    std::size_t fixedSize;  // 0 where only controllers beyond the fixed forms keep the values
    std::size_t fieldOffset;
    std::size_t fieldWidth;
};

// Both sizes are taken from the member's declaration, so an array member gives its whole length in
// bytes, not its element count.
#define PLACES(S, FIXED, FIELD) \
    Places { offsetof(S, FIXED), sizeof(S::FIXED), offsetof(S, FIELD), sizeof(S::FIELD) }
// The zero size makes the fixed pattern empty, so nothing is planted for the fixed form and the
// binding must report a length of 0 for the controller within the limits.
#define EXTENDED_PLACES(S, FIELD) \
    Places { 0, 0, offsetof(S, FIELD), sizeof(S::FIELD) }

// A controller just within the fixed forms, and one beyond them.
struct Controllers {
    // These are references, so the devices must outlive the pair; the namespace-scope constants
    // below do.
    const BMICDevice& within;
    const BMICDevice& beyond;
};
// 32 logical and 128 physical drives are the limits themselves, so this device also checks that
// the limit still belongs to the fixed forms.
const UnitCountDevice kWithinFixedForms(32, 128);
// Each of the two devices beyond the limits raises one count and leaves the other at its limit. A
// binding that followed the wrong count would stay in its fixed form and fail the length check.
const UnitCountDevice kBeyondPhysical(32, 150);
const UnitCountDevice kBeyondLogical(40, 128);
const Controllers kPhysicalControllers{kWithinFixedForms, kBeyondPhysical};
const Controllers kLogicalControllers{kWithinFixedForms, kBeyondLogical};

// A count of 0 returns before get() is called, so nothing here depends on what an empty map gives
// as its pointer.
std::vector<unsigned char> BoundBytes(const DriveMap& map, std::size_t count) {
    if (count == 0) return {};
    return std::vector<unsigned char>(map.get(), map.get() + count);
}

// Neighbouring bytes differ by 7, so a map read one byte off does not match: from 0x10 the bytes
// run 0x10, 0x17, 0x1E. The sum wraps at 256, and because 7 is odd a value comes back only after
// 256 bytes.
std::vector<unsigned char> Pattern(std::size_t count, unsigned char first) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(first + 7 * i);
    return bytes;
}

// Up to the limit the binding holds the bytes of its fixed member, past it the `extendedBytes` its
// offset field locates; the rest of the reply is a filler no form may show.
template <class Binding, class S>
void ExpectBound(const Places& places, const Controllers& controllers, std::size_t extendedBytes) {
    // The same checks run for many bindings, so the trace carries the type name to tell which one
    // failed.
    SCOPED_TRACE(typeid(Binding).name());
    // The reply ends exactly where the extended bytes end, so the extended form is also tested
    // against the end of the buffer.
    Common::copy_ptr<S> reply = ReplyBuffer<S>(sizeof(S) + extendedBytes);
    // The filler must go in before the patterns, or it would overwrite them. It also leaves 0xE1
    // bytes in the offset field while the first binding is made, so the fixed form has to be
    // chosen by drive count and not by what that field holds.
    Fill(reply, 0xE1);
    const std::vector<unsigned char> fixed = Pattern(places.fixedSize, 0x10);
    if (!fixed.empty()) std::memcpy(BytesOf(reply) + places.fixedOffset, fixed.data(), fixed.size());
    const Binding within(controllers.within, reply);
    // The length is asserted, not just expected, because the next line copies that many bytes out
    // of the map and would run past a shorter one.
    ASSERT_EQ(places.fixedSize, within.sizeInBytes());
    EXPECT_EQ(fixed, BoundBytes(within, fixed.size()));

    const std::vector<unsigned char> extended = Pattern(extendedBytes, 0x81);
    // The offset is the first byte after the structure. The fixed member keeps its pattern from
    // 0x10 while the extended one starts at 0x81, so a binding that stayed with the fixed form
    // would show the wrong bytes.
    PutOffsetField(reply, places.fieldOffset, places.fieldWidth, sizeof(S));
    std::memcpy(BytesOf(reply) + sizeof(S), extended.data(), extended.size());
    const Binding beyond(controllers.beyond, reply);
    ASSERT_EQ(extendedBytes, beyond.sizeInBytes());
    EXPECT_EQ(extended, BoundBytes(beyond, extended.size()));
}

TEST(DriveMapBinding, EachMapReadsTheMembersItNames) {
    // Maps are sized in whole bytes: 150 drives need 18.75 bytes and so take 19, while 40 drives
    // fill 5 exactly.
    constexpr std::size_t kMapOf150 = 19, kMapOf40 = 5;
    ExpectBound<PresentDriveMap, _IDENTIFY_CONTROLLER>(
        PLACES(_IDENTIFY_CONTROLLER, pbBigDrivePresentMap, wOffsetToExtendedDrivePresentMap), kPhysicalControllers,
        kMapOf150);
    ExpectBound<ExternalDriveMap, _IDENTIFY_CONTROLLER>(
        PLACES(_IDENTIFY_CONTROLLER, pbBigExternalDriveMap, wOffsetToExtendedExternalDriveMap), kPhysicalControllers,
        kMapOf150);
    ExpectBound<NonDiskDriveMap, _IDENTIFY_CONTROLLER>(
        PLACES(_IDENTIFY_CONTROLLER, pbBigNonDiskMap, wOffsetToExtendedNonDiskMap), kPhysicalControllers, kMapOf150);
    ExpectBound<AssignedDriveMap, _LOGICAL_DRIVE_CONFIG>(
        PLACES(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap, wOffsetToExtendedDriveAssignmentMap),
        kPhysicalControllers, kMapOf150);
    ExpectBound<SpareDriveMap, _LOGICAL_DRIVE_CONFIG>(
        PLACES(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap, wOffsetToExtendedSpareAssignmentMap),
        kPhysicalControllers, kMapOf150);
    ExpectBound<FailedDriveMap, _LOGICAL_DRIVE_STATUS>(
        PLACES(_LOGICAL_DRIVE_STATUS, pbBigDriveFailureMap, wOffsetToExtendedDriveFailureMap), kPhysicalControllers,
        kMapOf150);
    ExpectBound<ActiveSpareDriveMap, _LOGICAL_DRIVE_STATUS>(
        PLACES(_LOGICAL_DRIVE_STATUS, pbBigActiveSpareMap, wOffsetToExtendedActiveSpareMap), kPhysicalControllers,
        kMapOf150);
    ExpectBound<BusDriveMap, _SENSE_BUS_PARAMETERS>(PLACES(_SENSE_BUS_PARAMETERS, pbBigBusMap, wOffsetToExtendedBusMap),
                                                    kPhysicalControllers, kMapOf150);
    // From here on the maps are counted in logical drives, so the device beyond the limit is the
    // one with 40 logical drives and the extended map is 5 bytes long.
    ExpectBound<CacheDisabledMap, _CACHE_CONFIG_STATUS>(
        PLACES(_CACHE_CONFIG_STATUS, dwCacheDisabledMap, wOffsetToExtendedCacheDisabledMap), kLogicalControllers,
        kMapOf40);
    ExpectBound<CurrentLunOwnershipMap, _REDUNDANT_CONTROLLER_PARAMETERS>(
        PLACES(_REDUNDANT_CONTROLLER_PARAMETERS, dwCurrentLunOwnership, wOffsetToExtendedCurrentLunOwnership),
        kLogicalControllers, kMapOf40);
    ExpectBound<PreferredLunOwnershipMap, _REDUNDANT_CONTROLLER_PARAMETERS>(
        PLACES(_REDUNDANT_CONTROLLER_PARAMETERS, dwPreferedLunOwnership, wOffsetToExtendedPreferedLunOwnership),
        kLogicalControllers, kMapOf40);
}

TEST(DriveMapBinding, EachPerDriveArrayReadsTheMembersItNames) {
    // Two bytes a drive give 300 extended bytes for 150 drives. The factor in these calls is the
    // width of one entry, not a number of forms.
    ExpectBound<DrivesReplacedBySpares, _LOGICAL_DRIVE_STATUS>(
        PLACES(_LOGICAL_DRIVE_STATUS, pbBigSpareToReplaceMap, wOffsetToExtendedSpareToReplaceMap), kPhysicalControllers,
        150 * 2);
    ExpectBound<DriveRebuildPercentages, _LOGICAL_DRIVE_STATUS>(
        EXTENDED_PLACES(_LOGICAL_DRIVE_STATUS, wOffsetToDriveRebuildPercentage), kPhysicalControllers, 150);
    // The two erase arrays share a structure but follow different counts: 150 physical drives give
    // 300 bytes here, and 40 logical drives give 80 bytes in the next call.
    ExpectBound<PhysicalDriveEraseWords, _ERASE_STATE>(EXTENDED_PLACES(_ERASE_STATE, wOffsetToPhysicalDriveEraseState),
                                                       kPhysicalControllers, 150 * 2);
    ExpectBound<LogicalDriveEraseWords, _ERASE_STATE>(EXTENDED_PLACES(_ERASE_STATE, wOffsetToLogicalDriveEraseState),
                                                      kLogicalControllers, 40 * 2);
    ExpectBound<SurfaceAnalysisStatuses, _SURFACE_STATUS>(
        PLACES(_SURFACE_STATUS, pbBigSurfaceAnalysisStatus, dwOffsetToExtendedSurfaceAnalysisStatus),
        kLogicalControllers, 40 * 2);
    // Entries of four bytes make 160 extended bytes for 40 logical drives. This array and the next
    // two differ in their member names, so the planted places are what tells them apart.
    ExpectBound<SurfaceAnalysisPassTimes, _SURFACE_STATUS>(
        PLACES(_SURFACE_STATUS, pdwSurfaceAnalysisPassTime, dwOffsetToExtendedSurfaceAnalysisPassTime),
        kLogicalControllers, 40 * 4);
    ExpectBound<SurfaceAnalysisPassCounts, _SURFACE_STATUS>(
        PLACES(_SURFACE_STATUS, pdwSurfaceAnalysisPassCount, dwOffsetToExtendedSurfaceAnalysisPassCount),
        kLogicalControllers, 40 * 4);
    ExpectBound<BlocksReassigned, _SURFACE_STATUS>(
        PLACES(_SURFACE_STATUS, pdwBlocksReassigned, dwOffsetToExtendedBlocksReassigned), kLogicalControllers, 40 * 4);
    ExpectBound<NewUnitNumbers, _REORDER_LOGICAL_DRIVES>(
        PLACES(_REORDER_LOGICAL_DRIVES, pbUnitNumber, wOffsetToExtendedUnitNumber), kLogicalControllers, 40 * 2);
    ExpectBound<PairedDrives, _MIRROR_DRIVE_PAIR_INFO>(
        PLACES(_MIRROR_DRIVE_PAIR_INFO, pwPairedDrive, wOffsetToExtendedPairedDrive), kPhysicalControllers, 150 * 2);
    ExpectBound<DriveMaintenanceFlags, _MAINTENANCE_OPERATION>(
        PLACES(_MAINTENANCE_OPERATION, pbMaintenanceFlags, wOffsetToExtendedMaintenanceFlags), kPhysicalControllers,
        150);
}

// Writing a logical drive's maps clears their oldest form and changes no other byte.
template <class Binding>
void ExpectWriteClearsOnly(std::size_t oldest, std::size_t big) {
    Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> config;
    Fill(config, 0x5A);
    // A map made from a controller alone, without a reply, starts clear, so drive 5 is the one bit
    // the write has to carry.
    Binding map(kWithinFixedForms);
    map.set(5, true);
    ASSERT_TRUE(map.WriteTo(config));
    // The expected image begins as pure filler, and just the two forms are changed in it.
    // Comparing the whole structure then exposes a stray write anywhere else, the offset field
    // included.
    std::vector<unsigned char> expected(sizeof(_LOGICAL_DRIVE_CONFIG), 0x5A);
    std::memset(expected.data() + oldest, 0, 4);
    std::memset(expected.data() + big, 0, 16);
    // Drive 5 is bit 5 of the map's first byte, which is 0x20.
    expected[big] = 0x20;
    EXPECT_EQ(expected, Snapshot(config));
}

TEST(DriveMapBinding, WritingALogicalDrivesMapsClearsTheirOldestForm) {
    ExpectWriteClearsOnly<AssignedDriveMap>(offsetof(_LOGICAL_DRIVE_CONFIG, dwDriveAssignmentMap),
                                            offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap));
    ExpectWriteClearsOnly<SpareDriveMap>(offsetof(_LOGICAL_DRIVE_CONFIG, dwSpareAssignmentMap),
                                         offsetof(_LOGICAL_DRIVE_CONFIG, pbBigSpareAssignmentMap));
}

// The checks a binding's members pass, and the members they turn away.
TEST(DriveMapBinding, MembersAreCheckedForTheFormTheyHold) {
    using namespace DriveMapBindings;
    using LayoutLimits::FIXED_LOGICAL_DRIVES;
    using LayoutLimits::FIXED_PHYSICAL_DRIVES;
    using LayoutLimits::OLDEST_FORM_DRIVES;
    const MemberLayout& offsetField = member<_IDENTIFY_CONTROLLER>("wOffsetToExtendedDrivePresentMap");
    const MemberLayout& wideOffsetField = member<_SURFACE_STATUS>("dwOffsetToExtendedSurfaceAnalysisStatus");
    const MemberLayout& oldMap = member<_IDENTIFY_CONTROLLER>("dwDrivePresentMap");
    const MemberLayout& bigMap = member<_IDENTIFY_CONTROLLER>("pbBigDrivePresentMap");
    const MemberLayout& text = member<_IDENTIFY_CONTROLLER>("sVendorID");
    const MemberLayout& wordArray = member<_LOGICAL_DRIVE_STATUS>("wReadErrorCount");
    const MemberLayout& dwordArray = member<_SURFACE_STATUS>("pdwSurfaceAnalysisPassTime");
    const MemberLayout& wideArray = member<_MIRROR_DRIVE_PAIR_INFO>("pwPairedDrive");

    EXPECT_TRUE(isOffsetField(offsetField));
    // An offset field may be one of the w or the dw members; both kinds pass the same check.
    EXPECT_TRUE(isOffsetField(wideOffsetField));
    EXPECT_FALSE(isOffsetField(bigMap));
    EXPECT_FALSE(isOffsetField(text));
    EXPECT_FALSE(isOffsetField(wordArray));

    // The four-byte map is accepted for both of the smaller limits and refused for the physical
    // one, which it is too short to hold.
    EXPECT_TRUE(isNumberMap(oldMap, OLDEST_FORM_DRIVES));
    EXPECT_TRUE(isNumberMap(oldMap, FIXED_LOGICAL_DRIVES));
    EXPECT_FALSE(isNumberMap(offsetField, FIXED_LOGICAL_DRIVES));
    EXPECT_FALSE(isNumberMap(bigMap, OLDEST_FORM_DRIVES));
    EXPECT_FALSE(isNumberMap(oldMap, FIXED_PHYSICAL_DRIVES));

    EXPECT_TRUE(isByteMap(bigMap, FIXED_PHYSICAL_DRIVES));
    EXPECT_FALSE(isByteMap(oldMap, FIXED_LOGICAL_DRIVES));
    // 64 drives would take eight bytes, but a text member is refused whatever its length; the
    // drive array check below turns the same member away at eight entries.
    EXPECT_FALSE(isByteMap(text, 64));
    // One drive more than the map has bits for must already be refused, since a binding would
    // otherwise reach into the next member.
    EXPECT_FALSE(isByteMap(bigMap, FIXED_PHYSICAL_DRIVES + 1));

    EXPECT_TRUE(isDriveArray(dwordArray, 4, FIXED_LOGICAL_DRIVES));
    EXPECT_TRUE(isDriveArray(wideArray, 2, FIXED_PHYSICAL_DRIVES));
    // Seen as 16 entries of one byte, the big map also passes as a drive array: this check goes by
    // entry width and count, not by what the entries mean.
    EXPECT_TRUE(isDriveArray(bigMap, 1, 16));
    EXPECT_FALSE(isDriveArray(dwordArray, 1, FIXED_LOGICAL_DRIVES));
    EXPECT_FALSE(isDriveArray(wordArray, 2, FIXED_PHYSICAL_DRIVES));
    EXPECT_FALSE(isDriveArray(text, 1, 8));
}

}  // namespace
