// The controller's cache configuration status in a report: the array accelerator of each logical
// drive that exists, the cache board, the cache flags, why the cache is disabled, the NVRAM load
// status, and the extended cache-disabled map of controllers above 32 logical drives.
#include "commands/commandtraits.h"
#include "commands/sensecontrollercommand.h"
#include "commands/structures/cache_nvram_event_structures.h"
#include "commands/structures/layout_limits.h"
#include "diagnostics/controllerfeatures.h"
#include "diagnostics/diagnosticmodnames.h"
#include "diagnostics/interpretationrows.h"
#include "diagnostics/readdevicediagnosticinfo.h"
#include "diagnostics/structuresection.h"
#include "schema/arraycontroller.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

using namespace DiagnosticRows;
namespace DAC = Interface::DiagnosticMod::ArrayController;
namespace SLD = Interface::StorageMod::LogicalDrive;

// Yields a member of the structure together with its field in the reply, looked up by the member's
// name. The rows for fixed members below go through it, so they carry no offsets of their own.
constexpr MembersOf<_CACHE_CONFIG_STATUS> kCache{};

// A set bit means the accelerator of that logical drive is disabled, a clear bit that it is
// enabled; the set state comes first in the pair. Neither state carries a status, so this map
// alone raises no warning.
constexpr FixedMap kAcceleratorMap = fixedMap(
    kCache("dwCacheDisabledMap"), Association::LogicalDrive, SLD::ATTR_NAME_ARRAY_ACCELERATOR,
    {SLD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, nullptr}, {SLD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, nullptr});
// Same attribute and same pair of values as the fixed map, so a drive reads alike whichever map
// covers it. The member is given by plain name, because its place is known only once the reply has
// been read.
constexpr MapRow kExtendedAcceleratorRow = {"bExtendedCacheDisabledMap",
                                            Association::LogicalDrive,
                                            SLD::ATTR_NAME_ARRAY_ACCELERATOR,
                                            {SLD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED, nullptr},
                                            {SLD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, nullptr}};
// The position of this part is not constant: it is taken from an offset member inside the reply
// itself.
constexpr ExtendedMember kExtendedMap = {"bExtendedCacheDisabledMap", "BYTE []",
                                         kCache("wOffsetToExtendedCacheDisabledMap").field, 1};

// The two conditions exclude each other and together cover every value, so exactly one row fits.
// Any non-zero byte counts as disabled, 0x01 as well as 0x80, and only that row carries a status.
constexpr ValueRow kCacheBoardRows[] = {
    {kCache("bDisableFlag"), Condition::NotZero, 0, DAC::ATTR_NAME_CACHE_BOARD, DAC::ATTR_VALUE_CACHE_BOARD_DISABLED,
     nullptr, kInformational},
    {kCache("bDisableFlag"), Condition::Zero, 0, DAC::ATTR_NAME_CACHE_BOARD, DAC::ATTR_VALUE_CACHE_BOARD_ENABLED,
     nullptr, nullptr},
};

// Builds a row that speaks for a set bit only, with kNone in the place of the clear value. The
// macro adds the DAC scope itself, so callers pass the bare value name.
#define KDX_CACHE_FLAG(bit, value, status) \
    { kCache("dwCacheFlags"), bit, DAC::ATTR_NAME_CACHE_FLAG, {DAC::value, status}, kNone, kAlways }

// The bits are independent, so several rows may speak for one reply. Bits 16 to 29 have no row and
// go untold in the interpretation. Bits 1 and 2 are also the ones that kCacheDisabled tests before
// the disable code is explained.
constexpr BitRow kCacheFlagRows[] = {
    KDX_CACHE_FLAG(0, ATTR_VALUE_CACHE_FLAG_CONFIGURED_AND_ENABLED_FOR_AT_LEAST_ONE_LOGICAL_DRIVE, nullptr),
    KDX_CACHE_FLAG(1, ATTR_VALUE_CACHE_FLAG_TEMPORARILY_DISABLED, kWarning),
    KDX_CACHE_FLAG(2, ATTR_VALUE_CACHE_FLAG_PERMANENTLY_DISABLED, kWarning),
    KDX_CACHE_FLAG(3, ATTR_VALUE_CACHE_FLAG_VALID_DATA_FOUND_AT_RESET, kInformational),
    KDX_CACHE_FLAG(4, ATTR_VALUE_CACHE_FLAG_POSSIBLE_DATA_LOSS_AT_RESET_DUE_TO_LOW_OR_FAILED_BATTERIES, kWarning),
    KDX_CACHE_FLAG(5, ATTR_VALUE_CACHE_FLAG_OBSOLETE_DATA_FOUND_AT_RESET_FROM_DRIVE_MOVEMENT, kWarning),
    KDX_CACHE_FLAG(6, ATTR_VALUE_CACHE_FLAG_OBSOLETE_DATA_FLUSHED_TO_DRIVES, kWarning),
    KDX_CACHE_FLAG(7, ATTR_VALUE_CACHE_FLAG_OBSOLETE_DATA_DISCARDED, kInformational),
    KDX_CACHE_FLAG(8, ATTR_VALUE_CACHE_FLAG_DIRTY_CACHE_LINE_UNABLE_TO_FLUSH_TO_DRIVES, kWarning),
    KDX_CACHE_FLAG(9, ATTR_VALUE_CACHE_FLAG_MAX_DIRTY_CACHE_LINES_NOT_FLUSHED_REACHED, kWarning),
    KDX_CACHE_FLAG(10, ATTR_VALUE_CACHE_FLAG_CACHE_LINE_DISABLED_DUE_TO_ECC_ERRORS, kWarning),
    KDX_CACHE_FLAG(11, ATTR_VALUE_CACHE_FLAG_DATA_IN_CACHE_LOST_FROM_NON_BATTERY_REASON, kWarning),
    KDX_CACHE_FLAG(12, ATTR_VALUE_CACHE_FLAG_CACHE_CONFIGURATION_IN_THE_RIS_AUTOMATICALLY_RECONFIGURED, kInformational),
    KDX_CACHE_FLAG(13, ATTR_VALUE_CACHE_FLAG_REDUNDANT_CONTROLLER_CACHE_AT_POWER_UP_TRANSFERRED_TO_THIS_CONTROLLER,
                   kInformational),
    KDX_CACHE_FLAG(14, ATTR_VALUE_CACHE_FLAG_HARDWARE_PROBLEM_WITH_BATTERY_STATUS_BIT, kWarning),
    KDX_CACHE_FLAG(15, ATTR_VALUE_CACHE_FLAG_CPLD_INCOMPATIBLE_WITH_BBWC, kWarning),
    KDX_CACHE_FLAG(30, ATTR_VALUE_CACHE_FLAG_DATA_LOSS_CHECK_DISABLE_CODE, kCritical),
};

// Gives the rows their text from the raw code instead of a fixed value. Rows hand over a 64-bit
// number, which is narrowed here to the width the schema function is called with.
Common::string disableCodeText(uint64_t code) {
    return Schema::ArrayController::cacheDisableCode(static_cast<unsigned short>(code));
}

// The codes that mean the configuration or the cache itself is at fault.
constexpr uint64_t kCriticalDisableCodes[] = {0, 8, 9, 16, 17, 18, 20, 21};

// A row for one exact code with critical status. The fixed value is null because the text comes
// from disableCodeText.
#define KDX_DISABLE_CODE(code)                                                                                        \
    {                                                                                                                 \
        kCache("wCacheDisableCode"), Condition::Equal, code,                                                          \
            Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_DISABLE_CODE, nullptr, disableCodeText, kCritical \
    }

// Order matters: the Always row fits any code and must stay last, or the critical rows would never
// be reached. Code 8 stops at the second row as critical, while code 5 passes all eight and ends
// as a warning. The rows index the array one by one, so a code added to it needs a row here too.
constexpr ValueRow kDisableCodeChain[] = {
    KDX_DISABLE_CODE(kCriticalDisableCodes[0]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[1]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[2]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[3]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[4]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[5]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[6]),
    KDX_DISABLE_CODE(kCriticalDisableCodes[7]),
    {kCache("wCacheDisableCode"), Condition::Always, 0,
     Interface::StorageMod::ArrayController::ATTR_NAME_CACHE_DISABLE_CODE, nullptr, disableCodeText, kWarning},
};

// Bit 1 or 2 of the cache flags: the cache is disabled, for now or for good.
constexpr uint64_t kCacheDisabled = 0x06;

// A checksum error is told before any other failure of the load.
constexpr ValueRow kNvramChain[] = {
    {kCache("bNVRAMLoadStatus"), Condition::AnySet, 0x40, DAC::ATTR_NAME_NVRAM_LOAD_STATUS,
     DAC::ATTR_VALUE_NVRAM_LOAD_STATUS_CHECKSUM_ERROR, nullptr, kWarning},
    {kCache("bNVRAMLoadStatus"), Condition::NotZero, 0, DAC::ATTR_NAME_NVRAM_LOAD_STATUS,
     DAC::ATTR_VALUE_NVRAM_LOAD_STATUS_NVRAM_FAILURE, nullptr, kCritical},
};

}  // namespace

// Reads the structure into the report first, then adds the meanings to the node that came back.
// The fixed members are interpreted before the extended map, which is appended only for
// controllers with enough logical drives.
void ReadDeviceDiagnosticInfo::GetSenseControllerCacheConfigStatus(BMICDevice& device, NodePtr parent) {
    // Both maps are filtered by this set, so a bit whose number belongs to no logical drive in the
    // device tree gets no entry.
    const std::set<unsigned short> logicalDrives =
        ControllerFeatures::logicalDriveNumbers(DiagnosticTree::treeDeviceOf(device));
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense(0, 0);
    const NodePtr structure = DiagnosticTree::readStructure(sense, device, "CACHE_CONFIG_STATUS", parent);
    // Without a structure node there is nothing to attach meanings to.
    if (structure.get() == nullptr) return;
    Section section(structure, Reply(DiagnosticTree::replyBytes(sense), sense.result().size()));
    section.apply(kAcceleratorMap, &logicalDrives);
    section.applyFirst(kCacheBoardRows);
    section.apply(kCacheFlagRows);
    constexpr MemberField kCacheFlags = kCache("dwCacheFlags");
    // The code is explained only while the flags say the cache is disabled. Code 0 is in the
    // critical list, so without this test a reply with an enabled cache and code 0 would be shown
    // as critical. Flags 0x05 give 0x05 & 0x06 = 0x04 and run the chain; flags 0x01 give 0 and
    // skip it.
    if ((section.reply().value(kCacheFlags.field) & kCacheDisabled) != 0) section.applyFirst(kDisableCodeChain);
    // Status 0x41 fits both rows, and the first one makes it a checksum error; 0x01 fits only the
    // second and is a critical failure; 0 fits neither and adds nothing.
    section.applyFirst(kNvramChain);
    if (device.maxLogicalUnits() > LayoutLimits::FIXED_LOGICAL_DRIVES) {
        // One bit per logical drive, rounded up to whole bytes: 64 drives need (64 + 7) / 8 = 8
        // bytes, 100 drives need 13.
        const ExtendedPart part = section.appendExtended(kExtendedMap, (device.maxLogicalUnits() + 7u) / 8u);
        // The number of bits comes from the size of the part that was appended, not from the size
        // asked for: a part of 8 bytes gives 64 bits.
        if (part.present()) section.applyMap(kExtendedAcceleratorRow, part.offset, 8 * part.size, &logicalDrives);
    }
}

}  // namespace Operations
