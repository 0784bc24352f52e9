// A logical drive's configuration record in its report: its distribution mode, surface-analysis
// and protection flags, RAID level, boot and drive-type settings, and the data and spare drives
// in every drive-map layout, which it also hands to the later blocks.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/logicaldrivereportsections.h"
#include "diagnostics/structuresection.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace LogicalDriveReport {

namespace {

using namespace DiagnosticRows;
namespace DLD = Interface::DiagnosticMod::LogicalDrive;
namespace SLD = Interface::StorageMod::LogicalDrive;

// Looks members up by name, so that the constants below take offset and width from the structure's
// declaration instead of repeating them.
constexpr MembersOf<_LOGICAL_DRIVE_CONFIG> kConfig{};

// Value rows hand their text function a 64-bit code, while the schema function takes a byte; this
// adapter and mixingText bridge the two.
Common::string distributionText(uint64_t code) {
    return Schema::LogicalDrive::dataDistributionMode(static_cast<unsigned char>(code));
}
Common::string mixingText(uint64_t code) { return Schema::Array::driveTypeMixing(static_cast<unsigned char>(code)); }

// Kept apart from its row because the RAID level is worked out from this member as well.
constexpr MemberField kDistribution = kConfig("bDataDistributionMode");
constexpr ValueRow kDistributionRow = {kDistribution, Condition::Always, 0,      DLD::ATTR_NAME_DATA_DISTRIBUTION_MODE,
                                       nullptr,       distributionText,  nullptr};

// Bits 0 to 4 turn a feature off when set; bits 5 and 7 turn a protection on.
#define KDX_SURFACE(bit, name, setValue, clearValue, status)                                                           \
    {                                                                                                                  \
        kConfig("bSurfaceAnalysisControl"), bit, DLD::ATTR_NAME_##name, {DLD::ATTR_VALUE_##name##_##setValue, status}, \
            {DLD::ATTR_VALUE_##name##_##clearValue, nullptr}, kAlways                                                  \
    }
// The macro's third argument is the value for a set bit, which is why DISABLED comes first in the
// rows for bits 0 to 4. A byte of 0x21 therefore reports the consistency analysis as disabled (bit
// 0) and read protection as enabled, with a warning (bit 5). Bit 6 has no row and is not reported.
constexpr BitRow kSurfaceRows[] = {
    KDX_SURFACE(0, SURFACE_ANALYSIS_CONSISTENCY, DISABLED, ENABLED, nullptr),
    KDX_SURFACE(1, SURFACE_ANALYSIS_CONSISTENCY_REPAIR, DISABLED, ENABLED, nullptr),
    KDX_SURFACE(2, SURFACE_ANALYSIS, DISABLED, ENABLED, nullptr),
    KDX_SURFACE(3, QUICK_REBUILD, DISABLED, ENABLED, nullptr),
    KDX_SURFACE(4, SURFACE_ANALYSIS_SKIP_NEVER_ACCESSED_REGIONS, DISABLED, ENABLED, nullptr),
    KDX_SURFACE(5, READ_PROTECT, ENABLED, DISABLED, kWarning),
    KDX_SURFACE(7, WRITE_PROTECT, ENABLED, DISABLED, kWarning),
};

// The four map members are named separately from the maps built on them, since the drive sets are
// filled from the members and the rows from the maps.
constexpr MemberField kDrives = kConfig("dwDriveAssignmentMap");
constexpr MemberField kSpares = kConfig("dwSpareAssignmentMap");
constexpr MemberField kBigDrives = kConfig("pbBigDriveAssignmentMap");
constexpr MemberField kBigSpares = kConfig("pbBigSpareAssignmentMap");
// The 32-drive maps count drives by legacy index and the big maps by device number, so each kind
// needs its own association; mixing them up would point the rows at the wrong drives.
constexpr FixedMap kDriveMap = fixedMap(kDrives, Association::DeviceSmall);
constexpr FixedMap kSpareMap = fixedMap(kSpares, Association::DeviceSmall);
constexpr FixedMap kBigDriveMap = fixedMap(kBigDrives, Association::DeviceBig);
constexpr FixedMap kBigSpareMap = fixedMap(kBigSpares, Association::DeviceBig);

// The state is reported for a set bit alone; a clear one has kNone in place of a value.
constexpr BitRow kStripeLockUpRow = {kConfig("bConfigurationFlags"),
                                     0,
                                     SLD::ATTR_NAME_STATE,
                                     {SLD::ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP, kCritical},
                                     kNone,
                                     kAlways};

// The flag disables booting, so a set bit reads as disabled and a clear one as enabled.
constexpr BitRow kBootRow = {kConfig("bBIOSDisableFlag"),
                             0,
                             SLD::ATTR_NAME_BOOT_SUPPORT,
                             {SLD::ATTR_VALUE_BOOT_SUPPORT_DISABLED, nullptr},
                             {SLD::ATTR_VALUE_BOOT_SUPPORT_ENABLED, nullptr},
                             kAlways};

constexpr ValueRow kMixingRow = {kConfig("bDriveTypeMixFlag"),
                                 Condition::Always,
                                 0,
                                 Interface::StorageMod::Array::ATTR_NAME_DRIVE_TYPE_MIXING,
                                 nullptr,
                                 mixingText,
                                 nullptr};

// Ties an extended array, whose place is known only from the reply, to the row that interprets its
// bits. Both halves carry the same member name, by which the row finds the node that was appended.
struct ExtendedMap {
    ExtendedMember member;
    MapRow row;
};
// Each map's position comes from an offset member in the fixed part of the record, and its
// elements are one byte wide.
constexpr ExtendedMap kExtendedMaps[] = {
    {{"bExtendedDriveAssignmentMap", "BYTE []", kConfig("wOffsetToExtendedDriveAssignmentMap").field, 1},
     {"bExtendedDriveAssignmentMap", Association::DeviceBig, nullptr, kNone, kNone}},
    {{"bExtendedSpareAssignmentMap", "BYTE []", kConfig("wOffsetToExtendedSpareAssignmentMap").field, 1},
     {"bExtendedSpareAssignmentMap", Association::DeviceBig, nullptr, kNone, kNone}},
};

// Adds the device number of each set bit to the set. It is called for the data map and then the
// spare map, and the bit count of the data map serves both. A drive found in both is still held
// once.
void addBigMap(const Reply& reply, unsigned int offset, std::set<unsigned short>& drives) {
    for (unsigned int bit = 0; bit < kBigDriveMap.bits; ++bit)
        if (reply.mapBit(offset, bit)) drives.insert(static_cast<unsigned short>(bit));
}

}  // namespace

// Has to run before the status and mirror-pair blocks, which choose their per-drive entries from
// the sets filled here.
void appendConfiguration(const Visit& visit, DriveSets& drives) {
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(visit.number, 0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, visit.device, "LOGICAL_DRIVE_CONFIG", visit.root);
    // Without a record the sets stay as they were passed in. In the logical drive's report that
    // means empty, so the counters and mirror pairs that depend on them get no rows.
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()), visit.drive);
    const Reply& reply = section.reply();
    section.apply(kDistributionRow);
    section.apply(kSurfaceRows);
    constexpr MemberField kMode = kConfig("wFaultToleranceMode");
    constexpr MemberField kConsumed = kConfig("wDrivesConsumedForFaultTolerance");
    // The fault-tolerance mode does not settle the RAID level by itself; the distribution mode and
    // the number of drives consumed take part too. The result is stored on the mode member, and
    // only if the reply reaches the consumed count.
    if (reply.holds(kConsumed.field))
        section.storeMeta(kMode.member, SLD::ATTR_NAME_RAID,
                          Core::AttributeValue(Schema::LogicalDrive::faultTolerance(
                              static_cast<unsigned char>(reply.value(kMode.field)),
                              static_cast<unsigned char>(reply.value(kDistribution.field)),
                              static_cast<unsigned short>(reply.value(kConsumed.field)))));
    // Data and spare drives are merged into one mask: a data map of 0x3 and a spare map of 0x4
    // give 0x7, so holdsSmall accepts indexes 0, 1 and 2.
    drives.small |= static_cast<uint32_t>(reply.value(kDrives.field));
    section.apply(kDriveMap);
    drives.small |= static_cast<uint32_t>(reply.value(kSpares.field));
    section.apply(kSpareMap);
    section.apply(kStripeLockUpRow);
    section.apply(kBootRow);
    // The set is filled straight from the reply's bits, independently of the rows applied next.
    addBigMap(reply, kBigDrives.field.offset, drives.big);
    section.apply(kBigDriveMap);
    addBigMap(reply, kBigSpares.field.offset, drives.big);
    section.apply(kBigSpareMap);
    section.apply(kMixingRow);
    for (const ExtendedMap& map : kExtendedMaps) {
        // Controllers within the fixed limit have no use for the extended maps, and the loop ends
        // before either one is appended.
        const unsigned int physical = visit.device.maxPhysicalUnits();
        if (physical <= LayoutLimits::FIXED_PHYSICAL_DRIVES) break;
        // A map that would reach past the reply is shown empty and gets no rows.
        const ExtendedPart part = section.appendExtended(map.member, (physical + 7u) / 8u);
        // The size is in bytes, rounded up from the drive count: 129 units need 17 bytes, so 136
        // bits are looked at.
        if (part.present()) section.applyMap(map.row, part.offset, 8u * part.size);
    }
}

}  // namespace LogicalDriveReport
