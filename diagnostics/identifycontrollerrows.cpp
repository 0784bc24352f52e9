// The identify-controller data in a controller's report: the drive maps pointing at their
// drives, the cable, controller and expand-disable flags with their meanings and statuses, the
// redundancy modes and status, and the extended drive maps of controllers above 128 drives.
#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/layout_limits.h"
#include "diagnostics/controllerreportsections.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/redundancyrows.h"

namespace ControllerReport {

namespace {

using namespace DiagnosticRows;
namespace DAC = Interface::DiagnosticMod::ArrayController;

// The row macros below turn a member token into a string and look it up here, so a row's offset
// and width come from the layout and are not written by hand.
constexpr MembersOf<_IDENTIFY_CONTROLLER> kIdentify{};

// A node when the bit is set, with the meta value and status given.
#define KDX_IC_SET(member, bit, metaName, value, status) \
    { kIdentify(#member), bit, metaName, {DAC::value, status}, kNone, kAlways }
// A node when the bit is clear.
#define KDX_IC_CLEAR(member, bit, metaName, value) \
    { kIdentify(#member), bit, metaName, kNone, {DAC::value, nullptr}, kAlways }

// Bit 5 of bMoreControllerFlags (1 << 5 = 0x20), the bit the SAS_SUPPORTED row annotates. That row
// makes the node and this mask gives the caller the fact, so the two must name the same bit.
constexpr unsigned char kSasSupported = 0x20;

// Maps whose bits name drives by a legacy index (seven a bus), or by their device number.
constexpr FixedMap kDrivePresentMap = fixedMap(kIdentify("dwDrivePresentMap"), Association::DeviceSmall);
// No outcome is given for these maps, so a set bit makes a child and a clear one makes none. Eight
// bits are tested for each byte of the member: a four-byte map covers elements 0 to 31.
constexpr FixedMap kExternalDriveMap = fixedMap(kIdentify("dwExternalDriveMap"), Association::DeviceSmall);
constexpr FixedMap kNonDiskMap = fixedMap(kIdentify("dwNonDiskMap"), Association::DeviceSmall);
// Here a bit's index is already the device number, so the association does without the controller
// scope that the DeviceSmall maps above need.
constexpr FixedMap kBigMaps[] = {
    fixedMap(kIdentify("pbBigDrivePresentMap"), Association::DeviceBig),
    fixedMap(kIdentify("pbBigExternalDriveMap"), Association::DeviceBig),
    fixedMap(kIdentify("pbBigNonDiskMap"), Association::DeviceBig),
};

#define KDX_CABLE(bit, value, status)                                                                             \
    KDX_IC_SET(bSwappedCableFlags, bit, DAC::ATTR_NAME_SWAPPED_CABLE_FLAG, ATTR_VALUE_SWAPPED_CABLE_FLAG_##value, \
               status)
// The bits are independent, so one byte can make several nodes: 0x05 gives an informational node
// for bit 0 and a critical one for bit 2.
constexpr BitRow kSwappedCableRows[] = {
    KDX_CABLE(0, CABLES_INTERCHANGED, kInformational),
    KDX_CABLE(1, DRIVE_MOVEMENT_DETECTED, kInformational),
    KDX_CABLE(2, UNSUPPORTED_DRIVE_MOVEMENT, kCritical),
    KDX_CABLE(3, UNSUPPORTED_DRIVE_MOVEMENT_WHILE_EXPANDING, kCritical),
    KDX_CABLE(4, LOGICAL_DRIVE_ADDED_FROM_DRIVE_MOVEMENT, kInformational),
    KDX_CABLE(5, MAXIMUM_LOGICAL_DRIVE_COUNT_EXCEEDED_FROM_DRIVE_MOVEMENT, kCritical),
    KDX_CABLE(6, DRIVE_MOVEMENT_TO_CONTROLLER_WITH_FEWER_DRIVES_SUPPORTED, kWarning),
    KDX_CABLE(7, DRIVE_MOVEMENT_OF_DRIVE_WITH_UNSUPPORTED_CONFIGURATION_INFORMATION_FORMAT, kWarning),
};

// Takes the member as well, because three flag members share this attribute name and value prefix.
// A nullptr status leaves the status off the node; the meta value is still stored.
#define KDX_FLAG(member, bit, value, status) \
    KDX_IC_SET(member, bit, DAC::ATTR_NAME_CONTROLLER_FLAG, ATTR_VALUE_CONTROLLER_FLAG_##value, status)
constexpr BitRow kControllerFlagRows[] = {
    KDX_FLAG(bControllerFlags, 0, BOOT_BLOCK_INSTALLED, kWarning),
    KDX_FLAG(bControllerFlags, 1, DIAGNOSTIC_MODE, kWarning),
    KDX_FLAG(bControllerFlags, 2, EXPAND_32MB_FIX, nullptr),
    KDX_FLAG(bControllerFlags, 3, MORE_THAN_7_SUPPORTED, nullptr),
    KDX_FLAG(bControllerFlags, 4, DAISY_CHAIN_SUPPORTED, nullptr),
    KDX_FLAG(bControllerFlags, 5, SNAPSHOTS_SUPPORTED, nullptr),
    KDX_FLAG(bControllerFlags, 6, MDC_SUPPORTED, nullptr),
    KDX_FLAG(bControllerFlags, 7, BIG_MAPS_SUPPORTED, nullptr),
};

#define KDX_EXPAND(bit, value)                                                                                      \
    KDX_IC_SET(bExpandDisableCode, bit, DAC::ATTR_NAME_EXPAND_DISABLE_CODE, ATTR_VALUE_EXPAND_DISABLE_CODE_##value, \
               nullptr)
// Bit 6 has no row, so it makes no node when set: 0x41 shows bit 0 alone.
constexpr BitRow kExpandDisableRows[] = {
    KDX_EXPAND(0, EXPAND_NOT_NEEDED),     KDX_EXPAND(1, MISSING_CACHE_BOARD),
    KDX_EXPAND(2, WCXC_FATAL_CACHE_BITS), KDX_EXPAND(3, CACHE_PERMANENTLY_DISABLED),
    KDX_EXPAND(4, RAM_ALLOCATION_FAILED), KDX_EXPAND(5, BATTERIES_DISCHARGED),
    KDX_EXPAND(7, REBUILD_RUNNING),
};

#define KDX_MORE_CABLE(bit, value, status)                                                                            \
    KDX_IC_SET(bMoreSwappedCableFlags, bit, DAC::ATTR_NAME_SWAPPED_CABLE_FLAG, ATTR_VALUE_SWAPPED_CABLE_FLAG_##value, \
               status)
// These nodes carry the same meta name as those of bSwappedCableFlags but hang under their own
// member, which keeps bit 0 here apart from bit 0 there.
constexpr BitRow kMoreSwappedCableRows[] = {
    KDX_MORE_CABLE(0, SPARE_DRIVE_SETTINGS_CLEARED, kWarning),
    KDX_MORE_CABLE(1, ACL_DATA_LUN_CONFLICT, kWarning),
    KDX_MORE_CABLE(2, INSUFFICIENT_ACL_RESOURCES, kWarning),
    KDX_MORE_CABLE(3, UNSUPPORTED_PKW_DRIVE_DETECTED, kWarning),
    KDX_MORE_CABLE(4, PHYSICAL_DRIVE_WITH_UNSUPPORTED_PKW_DRIVE_DETECTED, kWarning),
    KDX_MORE_CABLE(5, DEVICE_TABLE_OVERFLOWED, kCritical),
    KDX_MORE_CABLE(6, REDUNDANT_CABLING_ON_AN_UNSUPPORTED_CONTROLLER, kCritical),
    KDX_MORE_CABLE(7, REDUNDANT_PATH_OVERFLOW_FROM_EXCESS_CABLING, kCritical),
};

constexpr BitRow kMoreControllerFlagRows[] = {
    KDX_FLAG(bMoreControllerFlags, 0, INTELLIGENT_DAUGHTER_BOARD_ATTACHED, nullptr),
    KDX_FLAG(bMoreControllerFlags, 1, INTELLIGENT_DAUGHTER_BOARD_FIRMWARE_MISMATCH, kWarning),
    KDX_FLAG(bMoreControllerFlags, 2, INTELLIGENT_DAUGHTER_BOARD_FIRMWARE_MISMATCH_2, kWarning),
    KDX_FLAG(bMoreControllerFlags, 3, DEFERRED_DRIVE_FW_UPDATES_SUPPORTED, nullptr),
    KDX_FLAG(bMoreControllerFlags, 4, SPLIT_MIRRORS_SUPPORTED, nullptr),
    KDX_FLAG(bMoreControllerFlags, 5, SAS_SUPPORTED, nullptr),
    KDX_FLAG(bMoreControllerFlags, 6, EXTENDED_PHYSICAL_DRIVE_MAPS_SUPPORTED, nullptr),
    KDX_FLAG(bMoreControllerFlags, 7, GREATER_THAN_2TB_VOLUMES_SUPPORTED, nullptr),
};

// Six of these tell a capability by a clear bit.
#define KDX_YET_MORE(bit, value, status) KDX_FLAG(dwYetMoreControllerFlags, bit, value, status)
// A set bit makes no node. Nor does a reply too short for the member, as Section::apply leaves
// before a missing field could be read as zero.
#define KDX_YET_MORE_CLEAR(bit, value) \
    KDX_IC_CLEAR(dwYetMoreControllerFlags, bit, DAC::ATTR_NAME_CONTROLLER_FLAG, ATTR_VALUE_CONTROLLER_FLAG_##value)
// With the whole member zero, six nodes appear, for bits 14, 15, 16, 18, 19 and 20. With
// 0x00004001, bit 0 adds its informational node and bit 14 loses its own. Bit 21 and those above
// 22 have no row.
constexpr BitRow kYetMoreControllerFlagRows[] = {
    KDX_YET_MORE(0, RAID_WITH_PARITY_NOT_SUPPORTED, kInformational),
    KDX_YET_MORE(1, SAS_ZRCV_SUPPORTED, nullptr),
    KDX_YET_MORE(2, SAS_REORDER_LUNS_SUPPORTED, nullptr),
    KDX_YET_MORE(3, CONTROLLER_LOCKUP_OCCURED, kWarning),
    KDX_YET_MORE(4, MULTIPLE_PARITY_GROUPS_SUPPORTED, nullptr),
    KDX_YET_MORE(5, MMR_CONTROLLER, nullptr),
    KDX_YET_MORE(6, ONE_OR_MORE_DEVICES_ATTACHED_HAVE_REDUNDANT_CABLING, nullptr),
    KDX_YET_MORE(7, ALL_DEVICES_ATTACHED_HAVE_REDUNDANT_CABLING, nullptr),
    KDX_YET_MORE(8, CONTROLLER_PORT_CABLING_IS_FULLY_REDUNDANT, nullptr),
    KDX_YET_MORE(9, NCQ_SUPPORTED, nullptr),
    KDX_YET_MORE(10, ALTERNATE_GBX_CACHE_ALGORITHM_SUPPORTED, nullptr),
    KDX_YET_MORE(11, ALTERNATE_GBX_SURFACE_DELAY_ALGORITHM_SUPPORTED, nullptr),
    KDX_YET_MORE(12, ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM_SUPPORTED, nullptr),
    KDX_YET_MORE(13, PHY_TO_PHY_MAP_IS_SUPPORTED, nullptr),
    KDX_YET_MORE_CLEAR(14, DRIVE_WRITE_CACHE_ENABLE_SUPPORTED),
    KDX_YET_MORE_CLEAR(15, SAT_PASS_THROUGH_READ_SUPPORTED),
    KDX_YET_MORE_CLEAR(16, SAT_PASS_THROUGH_WRITE_SUPPORTED),
    KDX_YET_MORE(17, MULTI_DOMAIN_SUPPORTED, nullptr),
    KDX_YET_MORE_CLEAR(18, SAS_ZONING_SUPPORTED),
    KDX_YET_MORE_CLEAR(19, USING_DYNAMIC_DEVICE_NUMBERING_SCHEME),
    KDX_YET_MORE_CLEAR(20, FIXED_FIELDS_LENGTH_SUPPORTED),
    KDX_YET_MORE(22, SENSE_EXPANSION_ABILITY_SUPPORTED, nullptr),
};

#define KDX_YET_MORE_CABLE(bit, value)                                            \
    KDX_IC_SET(wYetMoreSwappedCableFlags, bit, DAC::ATTR_NAME_SWAPPED_CABLE_FLAG, \
               ATTR_VALUE_SWAPPED_CABLE_FLAG_NOT_RECOMMENDED_CABLING_##value, kInformational)
constexpr BitRow kYetMoreSwappedCableRows[] = {
    KDX_YET_MORE_CABLE(0, MIXED_IO_MODULES_CABLED),
    KDX_YET_MORE_CABLE(1, DIRECT_LOOPBACK),
};

// The maps that controllers above 128 drives keep past the fixed structure, located by an offset
// member.
struct ExtendedMap {
    ExtendedMember member;
    // Its member name must equal the one in `member`, since applyMap looks up the node that
    // appendExtended made under that name.
    MapRow row;
};
// Writes the name into both halves to keep them equal. The name is the appended node's and need
// not be a structure member; offsetMember is what gets looked up in the layout.
#define KDX_EXTENDED_MAP(name, offsetMember)                                                                          \
    {                                                                                                                 \
        {name, "BYTE []", kIdentify(#offsetMember).field, 1}, { name, Association::DeviceBig, nullptr, kNone, kNone } \
    }
constexpr ExtendedMap kExtendedMaps[] = {
    KDX_EXTENDED_MAP("bExtendedDrivePresentMap", wOffsetToExtendedDrivePresentMap),
    KDX_EXTENDED_MAP("bExtendedExternalDriveMap", wOffsetToExtendedExternalDriveMap),
    KDX_EXTENDED_MAP("bExtendedNonDiskMap", wOffsetToExtendedNonDiskMap),
    KDX_EXTENDED_MAP("bExtendedZonedInDriveMap", wOffsetToZonedInDriveMap),
};

typedef RedundancyRows<_IDENTIFY_CONTROLLER> Redundancy;

}  // namespace

// Annotates the nodes under `structure` and returns two facts read straight from the bytes, which
// are 0 and false when the reply ends before their members. `device` gives the drive limit for the
// extended maps; `controller` goes to Section for the legacy drive numbers.
IdentifyFacts interpretIdentifyController(const NodePtr& structure, const unsigned char* reply, unsigned int length,
                                          BMICDevice& device, ControllerFeatures::DevicePtr controller) {
    Section section(structure, Reply(reply, length), controller);
    IdentifyFacts facts;
    constexpr MemberField kBoardId = kIdentify("dwBoardID");
    section.apply(kDrivePresentMap);
    section.apply(kExternalDriveMap);
    facts.boardId = static_cast<unsigned int>(section.reply().value(kBoardId.field));
    section.apply(kSwappedCableRows);
    section.apply(kNonDiskMap);
    section.apply(kControllerFlagRows);

    section.apply(kExpandDisableRows);
    for (const FixedMap& map : kBigMaps) section.apply(map);
    section.apply(Redundancy::supportedModes);
    // The two branches are alternatives. holdsFor asks the same question as apply but annotates
    // nothing; it is also false when the reply lacks the field, so a short reply takes the second
    // branch.
    if (section.holdsFor(Redundancy::notRedundant))
        section.apply(Redundancy::notRedundant);
    else
        section.apply(Redundancy::currentModes);
    section.apply(Redundancy::controllerStatus);
    section.apply(Redundancy::failReason);
    section.apply(kMoreSwappedCableRows);

    section.apply(kMoreControllerFlagRows);
    constexpr MemberField kMoreControllerFlags = kIdentify("bMoreControllerFlags");
    // Reads the byte again, not the nodes just made: 0x21 & 0x20 is 0x20, so true; 0x1F gives 0,
    // so false.
    facts.sasSupported = (section.reply().value(kMoreControllerFlags.field) & kSasSupported) != 0;
    section.apply(kYetMoreControllerFlagRows);
    section.apply(kYetMoreSwappedCableRows);
    for (const ExtendedMap& map : kExtendedMaps) {
        const unsigned int drives = device.maxPhysicalUnits();
        // The test does not involve the map, so a controller within the fixed limit leaves on the
        // first pass and gets no extended nodes, not even empty ones.
        if (drives <= LayoutLimits::FIXED_PHYSICAL_DRIVES) break;
        // A map that would reach past the reply is shown empty and gets no rows.
        const ExtendedPart part = section.appendExtended(map.member, (drives + 7u) / 8u);
        // part.size is in bytes and applyMap counts bits. With 129 drives, (129 + 7) / 8 gives 17
        // bytes and so 136 bits; rounding down would give 16 bytes and lose drive 128.
        // appendExtended has to come first because it makes the node these bits are added to.
        if (part.present()) section.applyMap(map.row, part.offset, 8u * part.size);
    }
    return facts;
}

}  // namespace ControllerReport
