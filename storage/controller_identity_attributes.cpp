// The identity, limit and feature attributes of an array controller, from its identify record.
#include "commands/drive_map_bindings.h"
#include "schema/arraycontroller.h"
#include "storage/finders/controller_finders.h"
#include "storage/lookupbyteword.h"
#include "storage/readarraycontrollerinfo.h"
#include "storage/reader_publishing.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

// The safe full-stripe size goes, in 512-byte blocks, onto the controller's storage unit.
constexpr unsigned long long kBlocksPerMegabyte = 2048;

// One capability flag of dwYetMoreControllerFlags, TRUE when its bit is set.
struct CapabilityFlag {
    const char* name;
    const char* whenSet;
    const char* whenClear;
    // One bit of the flags word. publishCapability treats any nonzero AND as set, so a mask of two
    // bits would read TRUE when either one is on.
    uint32_t mask;
    bool isPublic;  // public ones are handed over even when empty
};

// This row and the next two stand apart from kAlgorithmFlags because publishCapabilities publishes
// them before the parity flag.
const CapabilityFlag kMpg = {AC::ATTR_NAME_MPG_SUPPORTED, AC::ATTR_VALUE_MPG_SUPPORTED_TRUE,
                             AC::ATTR_VALUE_MPG_SUPPORTED_FALSE, 0x10, false};
const CapabilityFlag kMinimumMemoryRaid = {AC::ATTR_NAME_MINIMUM_MEMORY_RAID, AC::ATTR_VALUE_MINIMUM_MEMORY_RAID_TRUE,
                                           AC::ATTR_VALUE_MINIMUM_MEMORY_RAID_FALSE, 0x20, false};
// The one row here marked public, so its value goes out through publishAlways while the other
// capability rows go through publishPrivate.
const CapabilityFlag kNcq = {AC::ATTR_NAME_NCQ_SUPPORTED, AC::ATTR_VALUE_NCQ_SUPPORTED_TRUE,
                             AC::ATTR_VALUE_NCQ_SUPPORTED_FALSE, 0x200, true};
// Published after the parity flag, in this order.
const CapabilityFlag kAlgorithmFlags[] = {
    {AC::ATTR_NAME_ALTERNATE_GBX_CACHE_ALGORITHM, AC::ATTR_VALUE_ALTERNATE_GBX_CACHE_ALGORITHM_TRUE,
     AC::ATTR_VALUE_ALTERNATE_GBX_CACHE_ALGORITHM_FALSE, 0x400, false},
    {AC::ATTR_NAME_ALTERNATE_GBX_SURFACE_DELAY_ALGORITHM, AC::ATTR_VALUE_ALTERNATE_GBX_SURFACE_DELAY_ALGORITHM_TRUE,
     AC::ATTR_VALUE_ALTERNATE_GBX_SURFACE_DELAY_ALGORITHM_FALSE, 0x800, false},
    {AC::ATTR_NAME_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM, AC::ATTR_VALUE_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM_TRUE,
     AC::ATTR_VALUE_ALTERNATE_GBX_PREFERRED_PATH_ALGORITHM_FALSE, 0x1000, false},
    {AC::ATTR_NAME_MULTI_PATH_SUPPORTED, AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE,
     AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_FALSE, 0x20000, false},
};

// A feature of pbFeaturesSupported, read only from controllers with SAS features.
struct FeatureFlag {
    const char* name;
    const char* whenSet;
    const char* whenClear;
    // Index into pbFeaturesSupported, counted from the start of that field and not from the start
    // of the record.
    unsigned int byte;  // 0 for byte 118, 1 for byte 119
    uint8_t mask;
};

// Every row is published for a SAS controller, set or clear. The VOD row matters beyond this file:
// the parameter reader tests that attribute to decide whether a device has the extended settings.
const FeatureFlag kFeatureFlags[] = {
    {AC::ATTR_NAME_DRIVE_ERASE_SUPPORTED, AC::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_TRUE,
     AC::ATTR_VALUE_DRIVE_ERASE_SUPPORTED_FALSE, 0, 0x01},
    {AC::ATTR_NAME_VOD_SUPPORTED, AC::ATTR_VALUE_VOD_SUPPORTED_TRUE, AC::ATTR_VALUE_VOD_SUPPORTED_FALSE, 0, 0x04},
    {AC::ATTR_NAME_ACE_SUPPORTED, AC::ATTR_VALUE_ACE_SUPPORTED_TRUE, AC::ATTR_VALUE_ACE_SUPPORTED_FALSE, 0, 0x10},
    {AC::ATTR_NAME_SPLIT_MIRROR_SUPPORTED, AC::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_TRUE,
     AC::ATTR_VALUE_SPLIT_MIRROR_SUPPORTED_FALSE, 0, 0x40},
    {AC::ATTR_NAME_SAE_SUPPORTED, AC::ATTR_VALUE_SAE_SUPPORTED_TRUE, AC::ATTR_VALUE_SAE_SUPPORTED_FALSE, 1, 0x01},
    {AC::ATTR_NAME_RAID_50_SUPPORTED, AC::ATTR_VALUE_RAID_50_SUPPORTED_TRUE, AC::ATTR_VALUE_RAID_50_SUPPORTED_FALSE, 1,
     0x04},
    {AC::ATTR_NAME_RAID_60_SUPPORTED, AC::ATTR_VALUE_RAID_60_SUPPORTED_TRUE, AC::ATTR_VALUE_RAID_60_SUPPORTED_FALSE, 1,
     0x10},
};

// Both kinds of flag pass through here, so a table row picks its visibility with a bool and the
// callers need no branch of their own. The private path wraps the text in an Any, which the public
// path does not need.
void publishFlag(Schema::ArrayController& controller, const char* name, const char* value, bool isPublic) {
    if (isPublic)
        publishAlways(controller, name, value);
    else
        publishPrivate(controller, name, Common::Any(value));
}

// Turns one table row into a published value. With flags 0x210, the kNcq mask 0x200 leaves 0x200
// and gives whenSet, while the kMinimumMemoryRaid mask 0x20 leaves 0 and gives whenClear. A clear
// bit therefore still publishes a value.
void publishCapability(Schema::ArrayController& controller, const CapabilityFlag& row, uint32_t flags) {
    publishFlag(controller, row.name, flag((flags & row.mask) != 0, row.whenSet, row.whenClear), row.isPublic);
}

// Accepts a single capital letter only: 'B' gives "B", while 'b', '2' or a zero byte gives the
// unknown value. The explicit length of 1 is needed because the address of a lone char is not a
// terminated string.
Common::string hardwareRevision(char revision) {
    if (revision >= 'A' && revision <= 'Z') return Common::string(&revision, 1);
    return AC::ATTR_VALUE_HARDWARE_REVISION_UNKNOWN;
}

// Both ends are included, so 0xC0 and 0xC9 count as supported and 0xBF and 0xCA do not.
bool supportsPkw(uint8_t pkw) { return pkw >= 0xC0 && pkw <= 0xC9; }

// The largest safe full stripe, onto the controller's storage unit.
void publishSafeStripeSize(Schema::ArrayController& controller, const _IDENTIFY_CONTROLLER& record) {
    const uint32_t safeStripeMegabytes = record.dwMaximumSafeFullStripeSizeMB;
    // Zero is taken as no size given, so nothing is published and the storage unit is not looked
    // up.
    if (safeStripeMegabytes == 0) return;
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(controller.getDevicePtr());
    // The finder can come back empty, and then the size is dropped. The megabytes are widened
    // before multiplying: 4 MB gives 8192 blocks, but from 2097152 MB upward the product would no
    // longer fit in 32 bits.
    if (unit.get() != 0)
        publishPrivate(*unit, AC::ATTR_NAME_MAX_SAFE_FULL_STRIPE_SIZE,
                       Common::Any(static_cast<unsigned long long>(safeStripeMegabytes) * kBlocksPerMegabyte));
}

// How many logical drives a controller in this host has configured, and how many drives it sees.
void publishDriveCounts(Schema::ArrayController& controller, const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    // The drive maps are built from the controller's ConcreteBMICDevice base, so this reference
    // names that view of the same object; no copy is made.
    ConcreteBMICDevice& bmic = controller;
    const unsigned short configured = ConfiguredLogicalDriveCount(identify);
    publishText(controller, AC::ATTR_NAME_LOGICAL_DRIVE_COUNT, decimal(configured));
    // The external drives are merged into the same map before counting. Adding two separate counts
    // instead would count a drive found in both maps twice.
    PresentDriveMap present(bmic, identify);
    present |= ExternalDriveMap(bmic, identify);
    publishText(controller, AC::ATTR_NAME_PHYSICAL_DRIVE_COUNT, decimal(present.count()));
}

// The capabilities of dwYetMoreControllerFlags.
void publishCapabilities(Schema::ArrayController& controller, uint32_t flags, bool sas) {
    // Only a SAS controller is judged by bit 0x4; any other reports TRUE. With flags 0 a SAS
    // controller gives FALSE and a non-SAS one TRUE.
    publishFlag(controller, AC::ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND,
                flag(!sas || (flags & 0x4) != 0, AC::ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_TRUE,
                     AC::ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_FALSE),
                false);
    publishCapability(controller, kMpg, flags);
    publishCapability(controller, kMinimumMemoryRaid, flags);
    publishCapability(controller, kNcq, flags);
    // The bit says parity RAID is not supported.
    publishFlag(
        controller, AC::ATTR_NAME_PARITY_RAID_SUPPORTED,
        flag((flags & 0x1) == 0, AC::ATTR_VALUE_PARITY_RAID_SUPPORTED_TRUE, AC::ATTR_VALUE_PARITY_RAID_SUPPORTED_FALSE),
        true);
    // These rows use the same set-or-clear rule as the three above, whether or not the controller
    // is SAS.
    for (const CapabilityFlag& row : kAlgorithmFlags) publishCapability(controller, row, flags);
}

// The features a SAS controller lists in pbFeaturesSupported; the ports of any other.
void publishFeatures(Schema::ArrayController& controller, const _IDENTIFY_CONTROLLER& record, bool sas) {
    // That model can always do this; a SAS controller's feature bytes, read next, may say otherwise.
    if (controller.getValueFor(AC::ATTR_NAME_CONTROLLER_NAME) == AC::ATTR_VALUE_CONTROLLER_NAME_TOLVAST)
        publishPrivate(controller, AC::ATTR_NAME_VOD_SUPPORTED, Common::Any(AC::ATTR_VALUE_VOD_SUPPORTED_TRUE));
    // Without SAS features pbFeaturesSupported is not consulted, and the port count comes from the
    // protocol chip count. A SAS controller gets its port count from publishStorageSystemInfo
    // instead.
    if (!sas) {
        publishText(controller, AC::ATTR_NAME_PORTS, decimal(record.bProtocolChipCount));
        return;
    }
    // This must stay after the model check above so that the VOD row has the last word on a SAS
    // controller. If byte 0 holds 0x05, drive erase and VOD come out TRUE, and ACE and split
    // mirror FALSE.
    for (const FeatureFlag& row : kFeatureFlags) {
        const bool set = (record.pbFeaturesSupported[row.byte] & row.mask) != 0;
        publishPrivate(controller, row.name, Common::Any(flag(set, row.whenSet, row.whenClear)));
    }
}

// The drives an array and a port may hold, and the firmware and hardware the controller runs.
void publishLimitsAndFirmware(Schema::ArrayController& controller, const _IDENTIFY_CONTROLLER& record, bool sas) {
    ConcreteBMICDevice& bmic = controller;
    const uint16_t drivesPerArray = record.wMaximumPhysicalDrivesPerLogicalUnit;
    // A zero limit in the record falls back to the device's own maximum. The cast gives the Any an
    // unsigned short whichever side is chosen, since the conditional expression itself may have a
    // wider type.
    publishPrivate(
        controller, AC::ATTR_NAME_MAX_DRIVES_PER_ARRAY,
        Common::Any(static_cast<unsigned short>(drivesPerArray != 0 ? drivesPerArray : bmic.maxPhysicalUnits())));
    const unsigned int drivesPerBus = record.bDrivesPerBus;
    // On a SAS controller 0 stands for 256, one more than a byte can hold. A non-SAS controller
    // with 0 is published as 0, and other values pass unchanged.
    publishText(controller, AC::ATTR_NAME_DRIVES_PER_PORT, decimal(sas && drivesPerBus == 0 ? 256u : drivesPerBus));
    // The revision is a fixed field of four characters, so the length is passed and no terminator
    // is looked for.
    publishText(controller, AC::ATTR_NAME_FIRMWARE_VERSION, Common::string(record.sRAMFirmwareRev, 4));
    const uint16_t build = record.wFirmwareBuildNumber;
    // Build 0 is treated as no build number, so the attribute is left out and "0" is not
    // published.
    if (build != 0) publishText(controller, AC::ATTR_NAME_FIRMWARE_BUILD, decimal(build));
    publishText(controller, AC::ATTR_NAME_HARDWARE_REVISION, hardwareRevision(record.cMarketingRevision));
    publishText(controller, AC::ATTR_NAME_IS_PKW_SUPPORTED,
                flag(supportsPkw(record.bPKWSupport), AC::ATTR_VALUE_IS_PKW_SUPPORTED_TRUE,
                     AC::ATTR_VALUE_IS_PKW_SUPPORTED_FALSE));
}

}  // namespace

// Entry point for the identify record, which must be present because it is dereferenced at once.
// Run it before the parameter and MNP publishers: they look for the VOD attribute that
// publishFeatures sets here.
void ReadArrayControllerInfo::publishIdentifyInfo(Schema::ArrayController& controller,
                                                  const Common::copy_ptr<_IDENTIFY_CONTROLLER>& identify) {
    const _IDENTIFY_CONTROLLER& record = *identify.get();
    // The controller is handed the record before it is asked about SAS features. That single
    // answer then goes to all three publishers below, so they cannot disagree about the kind of
    // controller.
    controller.InitializeSupport(identify);
    const bool sas = controller.sasFeatureSupport();
    publishSafeStripeSize(controller, record);
    // Drive counts are published only for a controller in this host, so the location attribute
    // must already be set when this runs.
    if (controller.getValueFor(AC::ATTR_NAME_LOCATION) == AC::ATTR_VALUE_LOCATION_LOCAL)
        publishDriveCounts(controller, identify);
    publishCapabilities(controller, record.dwYetMoreControllerFlags, sas);
    publishFeatures(controller, record, sas);
    publishLimitsAndFirmware(controller, record, sas);
}

}  // namespace Operations
