// A logical drive's status record in its report: the unit status with its severity, the failed,
// replacement, spare and marked-OK drives and the per-drive counters in the 32-drive, 128-drive
// and extended layouts, the drives being rebuilt, and the spare, media, cache, expand, unit and
// cabling flags.
#include "commands/commandtraits.h"
#include "commands/logicaldrivecommand.h"
#include "commands/structures/logical_drive_structures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/logicaldrivereportsections.h"
#include "diagnostics/logicaldriverows.h"
#include "diagnostics/structuresection.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

#include <cstddef>

namespace LogicalDriveReport {

namespace {

using namespace DiagnosticRows;
namespace AC = Interface::DiagnosticMod::AttributeComposite;
namespace DLD = Interface::DiagnosticMod::LogicalDrive;
namespace SLD = Interface::StorageMod::LogicalDrive;

typedef _LOGICAL_DRIVE_STATUS Status;
#define KDX_LS_FIELD(member) \
    Field { offsetof(Status, member), sizeof(Status::member) }
#define KDX_LS_OFFSET(member) offsetof(Status, member)

constexpr const char* kInformational = AC::ATTR_VALUE_STATUS_INFORMATIONAL;
constexpr const char* kWarning = AC::ATTR_VALUE_STATUS_WARNING;
constexpr const char* kCritical = AC::ATTR_VALUE_STATUS_CRITICAL;

// The severity of each unit status code; codes past the table have none.
constexpr const char* kUnitStatusSeverity[] = {
    nullptr,   kCritical, nullptr,        kWarning,       kWarning,       kWarning,  kWarning,       kWarning,
    kCritical, kCritical, kInformational, kInformational, kInformational, kCritical, kInformational, kInformational,
};
constexpr uint64_t kRecovering = 5;
constexpr uint64_t kNoExtendedRebuild = 0xFFFF;
constexpr uint64_t kLastByteDrive = 255;

constexpr unsigned int kSmallMapBits = 32;
constexpr unsigned int kSmallArray = 32;
constexpr unsigned int kBigMapBits = 128;
constexpr unsigned int kBigArray = 128;
constexpr unsigned int kLegacyPhysicalDrives = 128;

#define KDX_MAP(member, association) \
    { #member, association, nullptr, kNone, kNone }

struct DriveMapMember {
    MapRow row;
    unsigned int offset;
    unsigned int bits;
};
#define KDX_SMALL_MAP(member) \
    { KDX_MAP(member, Association::DeviceSmall), KDX_LS_OFFSET(member), kSmallMapBits }
#define KDX_BIG_MAP(member) \
    { KDX_MAP(member, Association::DeviceBig), KDX_LS_OFFSET(member), kBigMapBits }

#define KDX_SET(member, bit, metaName, value, status) \
    { #member, KDX_LS_FIELD(member), bit, metaName, {value, status }, kNone, kAlways }

#define KDX_SPARE(bit, value, status) \
    KDX_SET(bSpareStatus, bit, DLD::ATTR_NAME_SPARE_STATUS, DLD::ATTR_VALUE_SPARE_STATUS_##value, status)
constexpr BitRow kSpareStatusRows[] = {
    KDX_SPARE(0, ONE_OR_MORE_SPARES_ASSIGNED, nullptr),
    KDX_SPARE(1, ACTIVATED_SPARE_REBUILDING, kWarning),
    KDX_SPARE(2, ACTIVATED_SPARE_REBUILT, nullptr),
    KDX_SPARE(3, ACTIVATED_SPARE_FAILED, kCritical),
    KDX_SPARE(4, ONE_OR_MORE_SPARES_ACTIVATED, kInformational),
    KDX_SPARE(5, ONE_OR_MORE_SPARES_INACTIVE, nullptr),
};

constexpr BitRow kMediaExchangedRow = {"bMediaExchanged",
                                       KDX_LS_FIELD(bMediaExchanged),
                                       0,
                                       SLD::ATTR_NAME_MEDIA_EXCHANGE_READY,
                                       {SLD::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE, kInformational},
                                       {SLD::ATTR_VALUE_MEDIA_EXCHANGE_READY_FALSE, nullptr},
                                       kAlways};
constexpr BitRow kCacheFailureRow = {"bCacheFailure",
                                     KDX_LS_FIELD(bCacheFailure),
                                     0,
                                     DLD::ATTR_NAME_FAILED_FROM_CACHE_DATA_LOSS,
                                     {DLD::ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_TRUE, kCritical},
                                     {DLD::ATTR_VALUE_FAILED_FROM_CACHE_DATA_LOSS_FALSE, nullptr},
                                     kAlways};

Common::string expandFailureText(uint64_t code) {
    return Schema::LogicalDrive::expandFailureReason(static_cast<unsigned char>(code));
}
constexpr ValueRow kExpandFailureRows[] = {
    {"bExpandFailure", KDX_LS_FIELD(bExpandFailure), Condition::Always, 0, SLD::ATTR_NAME_EXPAND_FAILURE_REASON,
     nullptr, expandFailureText, nullptr},
    {"bExpandFailure", KDX_LS_FIELD(bExpandFailure), Condition::NotZero, 0, nullptr, nullptr, nullptr, kCritical},
};

#define KDX_UNIT_FLAG(bit, value, status) \
    KDX_SET(bUnitFlags, bit, DLD::ATTR_NAME_UNIT_FLAGS, DLD::ATTR_VALUE_UNIT_FLAGS_##value, status)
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
constexpr BitRow kCablingRows[] = {
    KDX_CABLING(0, FULLY_PATH_REDUNDANT, nullptr),
    KDX_CABLING(1, DEGRADED_PATH_REDUNDANCY, kWarning),
    KDX_CABLING(2, PATH_REDUNDANCY_CHECK_DISABLED, kWarning),
};

constexpr DriveMapMember kBigMapsBeforeRemap[] = {KDX_BIG_MAP(pbBigDriveFailureMap)};
constexpr DriveMapMember kBigMapsBeforeSpares[] = {KDX_BIG_MAP(pbBigReplacementDriveMap),
                                                   KDX_BIG_MAP(pbBigActiveSpareMap)};

#define KDX_EXTENDED(name, type, offsetMember, width) \
    { name, type, KDX_LS_FIELD(offsetMember), width }
constexpr ExtendedMember kExtendedFailureMap =
    KDX_EXTENDED("bExtendedDriveFailureMap", "BYTE []", wOffsetToExtendedDriveFailureMap, 1);
constexpr ExtendedMember kExtendedReplacementMap =
    KDX_EXTENDED("bExtendedReplacementDriveMap", "BYTE []", wOffsetToExtendedReplacementDriveMap, 1);
constexpr ExtendedMember kExtendedActiveSpareMap =
    KDX_EXTENDED("bExtendedActiveSpareMap", "BYTE []", wOffsetToExtendedActiveSpareMap, 1);
constexpr ExtendedMember kExtendedMarkedOKMap =
    KDX_EXTENDED("bExtendedReplacedMarkedOKMap", "BYTE []", wOffsetToExtendedReplacedMarkedOKMap, 1);
constexpr ExtendedMember kExtendedSpareToReplace =
    KDX_EXTENDED("wExtendedSpareToReplaceMap", "WORD []", wOffsetToExtendedSpareToReplaceMap, 2);
constexpr ExtendedMember kExtendedRemapCount =
    KDX_EXTENDED("wExtendedRemapCount", "WORD []", wOffsetToExtendedRemapCount, 2);
constexpr ExtendedMember kExtendedPathFailureMap =
    KDX_EXTENDED("bExtendedRedundantPathFailureMap", "BYTE []", wOffsetToExtendedRedundantPathFailureMap, 1);

void applyMap(Section& section, const DriveMapMember& map) { section.applyMap(map.row, map.offset, map.bits); }

// An extended drive map with a row per set bit; where it lies when it fits the reply.
ExtendedPart applyExtendedMap(Section& section, const ExtendedMember& member, unsigned int bytes) {
    const ExtendedPart part = section.appendExtended(member, bytes);
    const MapRow row = {member.name, Association::DeviceBig, nullptr, kNone, kNone};
    if (part.present()) section.applyMap(row, part.offset, 8u * part.size);
    return part;
}

// The rebuilding drive named on the member itself.
void storeRebuilding(Section& section, const char* member, unsigned short number) {
    section.storeValue(member, AC::ATTR_NAME_ASSOCIATION, Core::AttributeValue(deviceNumberAssociationBig(number)));
}

void interpretLegacy(Section& section, const DriveSets& drives, unsigned short driveOffset) {
    const Reply& reply = section.reply();
    const uint64_t unitStatus = reply.value(KDX_LS_FIELD(bUnitStatus));
    if (reply.holds(KDX_LS_FIELD(bUnitStatus))) {
        section.storeMeta("bUnitStatus", AC::ATTR_NAME_STATUS,
                          Core::AttributeValue(static_cast<unsigned char>(unitStatus)));
        if (unitStatus < sizeof kUnitStatusSeverity / sizeof kUnitStatusSeverity[0] &&
            kUnitStatusSeverity[unitStatus] != nullptr)
            section.storeStatus("bUnitStatus", kUnitStatusSeverity[unitStatus]);
    }
    const Selected inSmallSet = [&](unsigned int i) { return drives.holdsSmall(i); };
    applyMap(section, KDX_SMALL_MAP(dwDriveFailureMap));
    appendCounters(section, "wReadErrorCount", KDX_LS_OFFSET(wReadErrorCount), kSmallArray, inSmallSet,
                   Association::DeviceSmall);
    appendCounters(section, "wWriteErrorCount", KDX_LS_OFFSET(wWriteErrorCount), kSmallArray, inSmallSet,
                   Association::DeviceSmall);
    if (unitStatus == kRecovering && reply.holds(KDX_LS_FIELD(bDriveRebuilding)))
        storeRebuilding(section, "bDriveRebuilding",
                        static_cast<unsigned short>(reply.value(KDX_LS_FIELD(bDriveRebuilding)) - driveOffset));
    appendCounters(section, "wRemapCount", KDX_LS_OFFSET(wRemapCount), kSmallArray, inSmallSet,
                   Association::DeviceSmall);
    applyMap(section, KDX_SMALL_MAP(dwReplacementDriveMap));
    applyMap(section, KDX_SMALL_MAP(dwActiveSpareMap));
    section.apply(kSpareStatusRows);
    const uint64_t activeSpares = reply.value(KDX_LS_FIELD(dwActiveSpareMap));
    appendDriveNumbers(section, "bSpareToReplaceMap", KDX_LS_OFFSET(bSpareToReplaceMap), 1, kSmallArray,
                       [&](unsigned int i) { return ((activeSpares >> i) & 1u) != 0; });
    applyMap(section, KDX_SMALL_MAP(dwReplacedMarkedOKMap));
    section.apply(kMediaExchangedRow);
    section.apply(kCacheFailureRow);
    section.apply(kExpandFailureRows);
    section.apply(kUnitFlagRows);
}

void interpretBig(Section& section, const DriveSets& drives, unsigned short driveOffset) {
    const Reply& reply = section.reply();
    const Selected inBigSet = [&](unsigned int i) { return drives.holdsBig(i); };
    for (const DriveMapMember& map : kBigMapsBeforeRemap) applyMap(section, map);
    appendCounters(section, "pwBigRemapCount", KDX_LS_OFFSET(pwBigRemapCount), kBigArray, inBigSet,
                   Association::DeviceBig);
    for (const DriveMapMember& map : kBigMapsBeforeSpares) applyMap(section, map);
    const unsigned int activeSpares = KDX_LS_OFFSET(pbBigActiveSpareMap);
    appendDriveNumbers(section, "pbBigSpareToReplaceMap", KDX_LS_OFFSET(pbBigSpareToReplaceMap), 1, kBigArray,
                       [&](unsigned int i) { return reply.mapBit(activeSpares, i); });
    applyMap(section, KDX_BIG_MAP(pbBigReplacedMarkedOKMap));
    const bool recovering = reply.value(KDX_LS_FIELD(bUnitStatus)) == kRecovering;
    const bool extendedHeld = reply.holds(KDX_LS_FIELD(wExtendedDriveRebuilding));
    const uint64_t extended = reply.value(KDX_LS_FIELD(wExtendedDriveRebuilding));
    if (recovering && extendedHeld && extended <= kLastByteDrive && reply.holds(KDX_LS_FIELD(bBigDriveRebuilding)))
        storeRebuilding(section, "bBigDriveRebuilding",
                        static_cast<unsigned short>(reply.value(KDX_LS_FIELD(bBigDriveRebuilding)) - driveOffset));
    if (recovering && extendedHeld && extended != kNoExtendedRebuild)
        storeRebuilding(section, "wExtendedDriveRebuilding", static_cast<unsigned short>(extended));
    section.apply(kCablingRows);
    applyMap(section, KDX_BIG_MAP(pbBigRedundantPathFailureMap));
}

void interpretExtended(Section& section, const DriveSets& drives, BMICDevice& device) {
    const unsigned int physical = device.maxPhysicalUnits();
    if (physical <= kLegacyPhysicalDrives) return;
    const unsigned int mapBytes = (physical + 7u) / 8u;
    applyExtendedMap(section, kExtendedFailureMap, mapBytes);
    applyExtendedMap(section, kExtendedReplacementMap, mapBytes);
    const ExtendedPart activeSpares = applyExtendedMap(section, kExtendedActiveSpareMap, mapBytes);
    applyExtendedMap(section, kExtendedMarkedOKMap, mapBytes);
    const Reply& reply = section.reply();
    const ExtendedPart spareTargets = appendExtendedWords(section, kExtendedSpareToReplace, physical);
    if (spareTargets.present())
        appendDriveNumbers(
            section, kExtendedSpareToReplace.name, spareTargets.offset, 2, physical, [&](unsigned int i) {
                return activeSpares.present() && i < 8u * activeSpares.size && reply.mapBit(activeSpares.offset, i);
            });
    const ExtendedPart remaps = appendExtendedWords(section, kExtendedRemapCount, physical);
    if (remaps.present())
        appendCounters(
            section, kExtendedRemapCount.name, remaps.offset, physical,
            [&](unsigned int i) { return drives.holdsBig(i); }, Association::DeviceBig);
    applyExtendedMap(section, kExtendedPathFailureMap, mapBytes);
}

}  // namespace

void appendStatus(const Visit& visit, const DriveSets& drives, unsigned short driveOffset) {
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> sense(visit.number, 0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, visit.device, "LOGICAL_DRIVE_STATUS", visit.root);
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()), visit.drive);
    interpretLegacy(section, drives, driveOffset);
    interpretBig(section, drives, driveOffset);
    interpretExtended(section, drives, visit.device);
}

}  // namespace LogicalDriveReport
