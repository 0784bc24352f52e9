// A logical drive's status record in its report: the unit status with its severity, the failed,
// replacement, spare and marked-OK drives and the per-drive counters in the 32-drive, 128-drive
// and extended layouts, the drives being rebuilt, and the spare, media, cache, expand, unit and
// cabling flags.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/layout_limits.h"
#include "commands/structures/logical_drive_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/logicaldrivereportsections.h"
#include "diagnostics/logicaldriverows.h"
#include "diagnostics/structuresection.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace LogicalDriveReport {

namespace {

using namespace DiagnosticRows;
namespace Composite = Interface::DiagnosticMod::AttributeComposite;
namespace DLD = Interface::DiagnosticMod::LogicalDrive;
namespace SLD = Interface::StorageMod::LogicalDrive;

// Besides offsets and widths, this gives the element counts of the fixed counter arrays, so the
// loops below follow the structure's declaration.
constexpr MembersOf<_LOGICAL_DRIVE_STATUS> kStatus{};

// The severity of each unit status code; codes past the table have none.
constexpr const char* kUnitStatusSeverity[] = {
    nullptr,   kCritical, nullptr,        kWarning,       kWarning,       kWarning,  kWarning,       kWarning,
    kCritical, kCritical, kInformational, kInformational, kInformational, kCritical, kInformational, kInformational,
};
// The unit status for which the rebuilding-drive members are read; under any other status they are
// not linked to a drive. The severity table marks this code as a warning.
constexpr uint64_t kRecovering = 5;
// Marks the extended rebuilding member as naming no drive.
constexpr uint64_t kNoExtendedRebuild = 0xFFFF;
// The highest drive number that fits the one-byte rebuilding member; above it only the 16-bit
// member can name the drive.
constexpr uint64_t kLastByteDrive = 255;

// The two helpers differ in the numbering of the bits: legacy index for the 32-drive maps, device
// number for the big ones.
constexpr FixedMap smallMap(const char* member) { return fixedMap(kStatus(member), Association::DeviceSmall); }
constexpr FixedMap bigMap(const char* member) { return fixedMap(kStatus(member), Association::DeviceBig); }

constexpr FixedMap kFailureMap = smallMap("dwDriveFailureMap");
constexpr FixedMap kReplacementMap = smallMap("dwReplacementDriveMap");
constexpr FixedMap kActiveSpareMap = smallMap("dwActiveSpareMap");
constexpr FixedMap kMarkedOKMap = smallMap("dwReplacedMarkedOKMap");
constexpr FixedMap kBigFailureMap = bigMap("pbBigDriveFailureMap");
constexpr FixedMap kBigReplacementMap = bigMap("pbBigReplacementDriveMap");
constexpr FixedMap kBigActiveSpareMap = bigMap("pbBigActiveSpareMap");
constexpr FixedMap kBigMarkedOKMap = bigMap("pbBigReplacedMarkedOKMap");
constexpr FixedMap kBigPathFailureMap = bigMap("pbBigRedundantPathFailureMap");

constexpr MemberField kUnitStatus = kStatus("bUnitStatus");
constexpr MemberField kReadErrors = kStatus("wReadErrorCount");
constexpr MemberField kWriteErrors = kStatus("wWriteErrorCount");
constexpr MemberField kRemaps = kStatus("wRemapCount");
constexpr MemberField kRebuilding = kStatus("bDriveRebuilding");
// The same member as kActiveSpareMap, kept as a plain field because its value also decides which
// spare targets are listed.
constexpr MemberField kActiveSpares = kStatus("dwActiveSpareMap");
constexpr MemberField kSpareTargets = kStatus("bSpareToReplaceMap");
constexpr MemberField kBigRemaps = kStatus("pwBigRemapCount");
constexpr MemberField kBigSpareTargets = kStatus("pbBigSpareToReplaceMap");
constexpr MemberField kBigRebuilding = kStatus("bBigDriveRebuilding");
constexpr MemberField kExtendedRebuilding = kStatus("wExtendedDriveRebuilding");

// Builds a row that reports a set bit only; a clear bit has kNone. The member is given as a bare
// word and turned into the string used for the lookup.
#define KDX_SET(member, bit, metaName, value, status) \
    { kStatus(#member), bit, metaName, {value, status}, kNone, kAlways }

#define KDX_SPARE(bit, value, status) \
    KDX_SET(bSpareStatus, bit, DLD::ATTR_NAME_SPARE_STATUS, DLD::ATTR_VALUE_SPARE_STATUS_##value, status)
// The bits are independent and share one attribute name. A byte of 0x03 reports both that spares
// are assigned and, with a warning, that an activated spare is rebuilding.
constexpr BitRow kSpareStatusRows[] = {
    KDX_SPARE(0, ONE_OR_MORE_SPARES_ASSIGNED, nullptr),
    KDX_SPARE(1, ACTIVATED_SPARE_REBUILDING, kWarning),
    KDX_SPARE(2, ACTIVATED_SPARE_REBUILT, nullptr),
    KDX_SPARE(3, ACTIVATED_SPARE_FAILED, kCritical),
    KDX_SPARE(4, ONE_OR_MORE_SPARES_ACTIVATED, kInformational),
    KDX_SPARE(5, ONE_OR_MORE_SPARES_INACTIVE, nullptr),
};

// Unlike the flag rows built by KDX_SET, this row and the cache-failure row have a value for a
// clear bit too, so the report states the negative outright.
constexpr BitRow kMediaExchangedRow = {kStatus("bMediaExchanged"),
                                       0,
                                       SLD::ATTR_NAME_MEDIA_EXCHANGE_READY,
                                       {SLD::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE, kInformational},
                                       {SLD::ATTR_VALUE_MEDIA_EXCHANGE_READY_FALSE, nullptr},
                                       kAlways};
constexpr BitRow kCacheFailureRow = {kStatus("bCacheFailure"),
                                     0,
                                     DLD::ATTR_NAME_FAILED_FROM_CACHE_DATA_LOSS,
                                     {DLD::ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_TRUE, kCritical},
                                     {DLD::ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_FALSE, nullptr},
                                     kAlways};

Common::string expandFailureText(uint64_t code) {
    return Schema::LogicalDrive::expandFailureReason(static_cast<unsigned char>(code));
}
constexpr MemberField kExpandFailure = kStatus("bExpandFailure");
// Two rows read the same member. The first gives the reason as text whatever the code; the second
// has no name or text and only adds the critical severity when the code is not 0.
constexpr ValueRow kExpandFailureRows[] = {
    {kExpandFailure, Condition::Always, 0, SLD::ATTR_NAME_EXPAND_FAILURE_REASON, nullptr, expandFailureText, nullptr},
    {kExpandFailure, Condition::NotZero, 0, nullptr, nullptr, nullptr, kCritical},
};

#define KDX_UNIT_FLAG(bit, value, status) \
    KDX_SET(bUnitFlags, bit, DLD::ATTR_NAME_UNIT_FLAGS, DLD::ATTR_VALUE_UNIT_FLAGS_##value, status)
// The first three bits carry a severity; the two about skipped regions are reported without one.
constexpr BitRow kUnitFlagRows[] = {
    KDX_UNIT_FLAG(0, REBUILD_ABORTED_FROM_READ_ERROR, kCritical),
    KDX_UNIT_FLAG(1, REBUILD_ABORTED_FROM_WRITE_ERROR, kCritical),
    KDX_UNIT_FLAG(2, FAILED_DURING_PREVIOUS_POWER_CYCLE, kWarning),
    KDX_UNIT_FLAG(3, NEVER_ACCESSED_REGIONS_SKIPPED_DURING_EXPANSION, nullptr),
    KDX_UNIT_FLAG(4, NEVER_ACCESSED_REGIONS_SKIPPED_DURING_REBUILD, nullptr),
};

#define KDX_CABLING(bit, value, status)                                          \
    KDX_SET(bRedundantCablingFlags, bit, DLD::ATTR_NAME_REDUNDANT_CABLING_FLAGS, \
            DLD::ATTR_VALUE_REDUNDANT_CABLING_FLAGS_##value, status)
// Bit 0 describes the good state and so has no severity, while the other two warn.
constexpr BitRow kCablingRows[] = {
    KDX_CABLING(0, FULLY_PATH_REDUNDANT, nullptr),
    KDX_CABLING(1, DEGRADED_PATH_REDUNDANCY, kWarning),
    KDX_CABLING(2, PATH_REDUNDANCY_CHECK_DISABLED, kWarning),
};

// The offset member is the field in the fixed part of the record that says where the array starts.
// The width is that of one element in bytes and has to agree with the type text.
#define KDX_EXTENDED(name, type, offsetMember, width) \
    { name, type, kStatus(#offsetMember).field, width }
constexpr ExtendedMember kExtendedFailureMap =
    KDX_EXTENDED("bExtendedDriveFailureMap", "BYTE []", wOffsetToExtendedDriveFailureMap, 1);
constexpr ExtendedMember kExtendedReplacementMap =
    KDX_EXTENDED("bExtendedReplacementDriveMap", "BYTE []", wOffsetToExtendedReplacementDriveMap, 1);
constexpr ExtendedMember kExtendedActiveSpareMap =
    KDX_EXTENDED("bExtendedActiveSpareMap", "BYTE []", wOffsetToExtendedActiveSpareMap, 1);
constexpr ExtendedMember kExtendedMarkedOKMap =
    KDX_EXTENDED("bExtendedReplacedMarkedOKMap", "BYTE []", wOffsetToExtendedReplacedMarkedOKMap, 1);
// This array and the remap counts hold 16-bit elements, one per drive, unlike the bit maps around
// them.
constexpr ExtendedMember kExtendedSpareToReplace =
    KDX_EXTENDED("wExtendedSpareToReplaceMap", "WORD []", wOffsetToExtendedSpareToReplaceMap, 2);
constexpr ExtendedMember kExtendedRemapCount =
    KDX_EXTENDED("wExtendedRemapCount", "WORD []", wOffsetToExtendedRemapCount, 2);
constexpr ExtendedMember kExtendedPathFailureMap =
    KDX_EXTENDED("bExtendedRedundantPathFailureMap", "BYTE []", wOffsetToExtendedRedundantPathFailureMap, 1);

// An extended drive map with a row per set bit; where it lies when it fits the reply.
ExtendedPart applyExtendedMap(Section& section, const ExtendedMember& member, unsigned int bytes) {
    // The member is appended even when it does not fit, but its bits are interpreted only if it
    // lies inside the reply.
    const ExtendedPart part = section.appendExtended(member, bytes);
    const MapRow row = {member.name, Association::DeviceBig, nullptr, kNone, kNone};
    // The part's size is in bytes, and the row counts bits.
    if (part.present()) section.applyMap(row, part.offset, 8u * part.size);
    return part;
}

// The rebuilding drive named on the member itself.
void storeRebuilding(Section& section, const char* member, unsigned short number) {
    // The link goes on the member itself rather than on an index child, since the member names one
    // drive and not a list.
    section.storeValue(member, Composite::ATTR_NAME_ASSOCIATION,
                       Core::AttributeValue(deviceNumberAssociationBig(number)));
}

// Interprets the unit status and the members that use the 32-drive layout. The per-drive counters
// are limited to drives in the small set, while the maps get their rows whatever the set holds.
void interpretLegacy(Section& section, const DriveSets& drives, unsigned short driveOffset) {
    const Reply& reply = section.reply();
    // Read ahead of the check because the rebuilding drive further down depends on it as well.
    const uint64_t unitStatus = reply.value(kUnitStatus.field);
    if (reply.holds(kUnitStatus.field)) {
        section.storeMeta(kUnitStatus.member, Composite::ATTR_NAME_STATUS,
                          Core::AttributeValue(static_cast<unsigned char>(unitStatus)));
        // The code indexes the severity table, so it is compared with the table's length first.
        // Code 8 is critical, code 2 has an empty entry and code 16 lies past the end; the last
        // two store the number without a severity.
        if (unitStatus < sizeof kUnitStatusSeverity / sizeof kUnitStatusSeverity[0] &&
            kUnitStatusSeverity[unitStatus] != nullptr)
            section.storeStatus(kUnitStatus.member, kUnitStatusSeverity[unitStatus]);
    }
    // Holds a reference to the drive sets, which is enough because it is used only during this
    // call.
    const Selected inSmallSet = [&](unsigned int i) { return drives.holdsSmall(i); };
    section.apply(kFailureMap);
    appendCounters(section, kReadErrors.member, kReadErrors.field.offset, kStatus.elementsOf(kReadErrors.member),
                   inSmallSet, Association::DeviceSmall);
    appendCounters(section, kWriteErrors.member, kWriteErrors.field.offset, kStatus.elementsOf(kWriteErrors.member),
                   inSmallSet, Association::DeviceSmall);
    // The byte is a drive number raised by the controller's offset. With an offset of 128 a byte
    // of 130 names drive 2, and with an offset of 0 the byte is the drive number itself.
    if (unitStatus == kRecovering && reply.holds(kRebuilding.field))
        storeRebuilding(section, kRebuilding.member,
                        static_cast<unsigned short>(reply.value(kRebuilding.field) - driveOffset));
    appendCounters(section, kRemaps.member, kRemaps.field.offset, kStatus.elementsOf(kRemaps.member), inSmallSet,
                   Association::DeviceSmall);
    section.apply(kReplacementMap);
    section.apply(kActiveSpareMap);
    section.apply(kSpareStatusRows);
    // Element i of the target array belongs to spare i, so it means something only while that
    // spare is active. A map of 0x10 lists element 4 and nothing else.
    const uint64_t activeSpares = reply.value(kActiveSpares.field);
    // Each element is one byte, so the member's width is also its element count.
    appendDriveNumbers(section, kSpareTargets.member, kSpareTargets.field.offset, 1, kSpareTargets.field.width,
                       [&](unsigned int i) { return ((activeSpares >> i) & 1u) != 0; });
    section.apply(kMarkedOKMap);
    section.apply(kMediaExchangedRow);
    section.apply(kCacheFailureRow);
    section.apply(kExpandFailureRows);
    section.apply(kUnitFlagRows);
}

// Repeats the interpretation for the members indexed by device number. It also settles the
// rebuilding drive in its wider forms, which depends on the unit status read from the same reply.
void interpretBig(Section& section, const DriveSets& drives, unsigned short driveOffset) {
    const Reply& reply = section.reply();
    const Selected inBigSet = [&](unsigned int i) { return drives.holdsBig(i); };
    section.apply(kBigFailureMap);
    appendCounters(section, kBigRemaps.member, kBigRemaps.field.offset, kStatus.elementsOf(kBigRemaps.member), inBigSet,
                   Association::DeviceBig);
    section.apply(kBigReplacementMap);
    section.apply(kBigActiveSpareMap);
    // The active spares are tested bit by bit in the reply, because this map is too wide for the
    // 64-bit value the legacy layout tests.
    appendDriveNumbers(section, kBigSpareTargets.member, kBigSpareTargets.field.offset, 1, kBigSpareTargets.field.width,
                       [&](unsigned int i) { return reply.mapBit(kBigActiveSpareMap.offset, i); });
    section.apply(kBigMarkedOKMap);
    const bool recovering = reply.value(kUnitStatus.field) == kRecovering;
    // Both rebuilding rows below need the 16-bit member, even the one that links the byte member,
    // because it tells whether a byte can hold the number.
    const bool extendedHeld = reply.holds(kExtendedRebuilding.field);
    const uint64_t extended = reply.value(kExtendedRebuilding.field);
    // The byte is linked only when the 16-bit member is at most 255. With 40 there, both members
    // are linked; with 300, only the 16-bit one, since the byte could not hold it; with 0xFFFF,
    // neither.
    if (recovering && extendedHeld && extended <= kLastByteDrive && reply.holds(kBigRebuilding.field))
        storeRebuilding(section, kBigRebuilding.member,
                        static_cast<unsigned short>(reply.value(kBigRebuilding.field) - driveOffset));
    // The 16-bit member already holds the device number, so driveOffset is not subtracted here as
    // it is for the byte.
    if (recovering && extendedHeld && extended != kNoExtendedRebuild)
        storeRebuilding(section, kExtendedRebuilding.member, static_cast<unsigned short>(extended));
    section.apply(kCablingRows);
    section.apply(kBigPathFailureMap);
}

// Handles the arrays that lie at offsets given by the reply, for controllers with more drives than
// the fixed layouts cover. For other controllers it adds nothing.
void interpretExtended(Section& section, const DriveSets& drives, BMICDevice& device) {
    const unsigned int physical = device.maxPhysicalUnits();
    if (physical <= LayoutLimits::FIXED_PHYSICAL_DRIVES) return;
    // One bit per drive, rounded up to whole bytes: 129 drives need 17 bytes, where plain division
    // would give 16 and lose the last drive.
    const unsigned int mapBytes = (physical + 7u) / 8u;
    applyExtendedMap(section, kExtendedFailureMap, mapBytes);
    applyExtendedMap(section, kExtendedReplacementMap, mapBytes);
    // The position of this map is kept because it selects the spare targets below, so it has to be
    // appended before them.
    const ExtendedPart activeSpares = applyExtendedMap(section, kExtendedActiveSpareMap, mapBytes);
    applyExtendedMap(section, kExtendedMarkedOKMap, mapBytes);
    const Reply& reply = section.reply();
    // This array has a word per drive, so it is sized by the drive count and not by the map's byte
    // count.
    const ExtendedPart spareTargets = appendExtendedWords(section, kExtendedSpareToReplace, physical);
    if (spareTargets.present())
        appendDriveNumbers(
            section, kExtendedSpareToReplace.name, spareTargets.offset, 2, physical, [&](unsigned int i) {
                // The spare map may be missing although the target array is there, and then no
                // target is selected. The index is also held within the map's bits, so no byte
                // beyond it is tested.
                return activeSpares.present() && i < 8u * activeSpares.size && reply.mapBit(activeSpares.offset, i);
            });
    const ExtendedPart remaps = appendExtendedWords(section, kExtendedRemapCount, physical);
    // Remap counters are limited to drives in the big set, as in the fixed layout, and a count
    // other than 0 adds a warning.
    if (remaps.present())
        appendCounters(
            section, kExtendedRemapCount.name, remaps.offset, physical,
            [&](unsigned int i) { return drives.holdsBig(i); }, Association::DeviceBig);
    applyExtendedMap(section, kExtendedPathFailureMap, mapBytes);
}

}  // namespace

// Reads the record once and runs the three layouts over the same section, each adding to the same
// structure node. The drive sets must already be filled from the configuration record, or the
// per-drive counters get no rows.
void appendStatus(const Visit& visit, const DriveSets& drives, unsigned short driveOffset) {
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> sense(visit.number, 0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, visit.device, "LOGICAL_DRIVE_STATUS", visit.root);
    // Nothing can be interpreted without a structure node, so the block ends here when the read
    // gives none.
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()), visit.drive);
    interpretLegacy(section, drives, driveOffset);
    interpretBig(section, drives, driveOffset);
    // The extended layout also needs the device itself, to ask how many physical units the
    // controller supports.
    interpretExtended(section, drives, visit.device);
}

}  // namespace LogicalDriveReport
