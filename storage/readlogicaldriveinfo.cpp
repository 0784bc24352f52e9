/*
 * Reads one logical drive from its controller and publishes its configuration, sizes, accelerator
 * setting, status, progress, erase state and surface analysis as attributes. The configuration and
 * status reads decide the returned result; the identify, cache, erase and surface commands only
 * add or withdraw attributes. The steps share state through the drive itself: later ones read back
 * the RAID level, sizes and status text that earlier ones published, so their order matters. Since
 * publishing an empty text changes nothing, attributes that may no longer apply are revoked before
 * they are published again.
 */
#include "storage/readlogicaldriveinfo.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/logicaldrivecommand.h"
#include "commands/sensecontrollercommand.h"
#include "commands/volumeidentification.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/arraycontroller.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "storage/drive_reading.h"
#include "storage/finders/controller_finders.h"
#include "storage/reader_publishing.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;
namespace AC = Interface::StorageMod::ArrayController;
namespace PD = Interface::StorageMod::PhysicalDrive;
using namespace ReaderPublishing;
using DriveReading::EraseWord;

typedef Common::copy_ptr<_LOGICAL_DRIVE_STATUS> StatusRecord;
typedef Common::copy_ptr<_SURFACE_STATUS> SurfaceRecord;

// Spare drive index to the index of the drive it stands in for.
typedef Common::map<unsigned short, unsigned short, Common::DefaultAllocator> ActiveSpareMap;

constexpr uint8_t kParityGroupDistribution = 7;
// In the 32-bit volume size this value means that the real size is in the 64-bit field.
constexpr uint32_t kBlocksOnVolumeInBigField = 0xFFFFFFFF;
constexpr uint16_t kDefaultBlockSize = 512;
// The two markers work in turn: 0xFF in the 8-bit field passes the question to the 16-bit field,
// and 0xFFFF there passes it to the per-drive percentages.
constexpr uint8_t kNoBigDriveRebuilding = 0xFF;
constexpr uint16_t kNoExtendedDriveRebuilding = 0xFFFF;

const char kNoProgress[] = "0.000000";

template <class Command>
bool read(Command& command, BMICDevice& device, Core::OperationReturn& result) {
    // The result is tested on both sides of the command: an earlier failure keeps this one from
    // being sent, and a command that ran but left a failure status counts as unread. Commands
    // called directly, such as identify, do not go through here and leave the visit's result
    // alone.
    return result && DeviceCommandReturn::executeCommand(command, device, result) && result;
}

// Takes a number back from the text an earlier step published, so that step must have run first.
unsigned long long numberOf(const Core::Device& device, const char* name) {
    return Conversion::toNumber<unsigned long long>(device.getValueFor(name));
}

bool multiPath(const Core::Device* controller) {
    // A missing controller or a missing private attribute counts as no multi-path support.
    return controller != 0 && controller->hasPrivateAttribute(AC::ATTR_NAME_MULTI_PATH_SUPPORTED) &&
           controller->getPrivateValueFor(AC::ATTR_NAME_MULTI_PATH_SUPPORTED).toString() ==
               AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE;
}

// The order of the tests settles combined bits. Bit 0x02 wins over the others, so 0x02 and 0x07
// are failed; 0x00 is in progress; 0x04 and 0x05 are not started; 0x01 alone is completed.
const char* parityInitialization(unsigned char status) {
    if (status & 0x02) return LD::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_FAILED;
    if ((status & 0x05) == 0) return LD::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_IN_PROGRESS;
    if (status & 0x04) return LD::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_NOT_STARTED;
    return LD::ATTR_VALUE_PARITY_INITIALIZATION_STATUS_COMPLETED;
}

void publishActiveSpares(Schema::LogicalDrive& drive, const StatusRecord& status) {
    BMICDevice& bmic = drive;
    const unsigned short bias = DriveReading::driveNumberBias(storageSystemFinder(drive.pParent()));
    const ActiveSpareDriveMap spares(bmic, status);
    const DrivesReplacedBySpares replaces(bmic, status);
    ActiveSpareMap map;
    // The replaced drive's number is stored with the unit's bias taken off: with a bias of 8, a
    // raw 12 is stored as 4.
    spares.forEach(
        [&](unsigned int i) { map[static_cast<unsigned short>(i)] = static_cast<unsigned short>(replaces[i] - bias); });
    // Revoked first and published only when the map has entries, so a drive whose spares are no
    // longer active loses the list instead of keeping an old one.
    Core::PrivateAttributePublisher::RevokePrivateAttribute(drive, LD::ATTR_NAME_ACTIVE_SPARE_FOR_LIST);
    if (!map.empty()) publishPrivate(drive, LD::ATTR_NAME_ACTIVE_SPARE_FOR_LIST, Common::Any(map));
}

void publishEraseInfo(Schema::LogicalDrive& drive, const Common::copy_ptr<_ERASE_STATE>& erase) {
    BMICDevice& bmic = drive;
    // Only controllers beyond 32 logical drives keep a word per logical drive; without one the
    // drive reads as being erased, with no pattern or percentage.
    const EraseWord word(*LogicalDriveEraseWords(bmic, erase)[drive.logicalDriveNumber()]);
    publishText(drive, LD::ATTR_NAME_ERASE_STATUS, word.eraseStatus());
    // Pattern and percentage go out only during an erase. The visit has already revoked earlier
    // ones, so in other states they are absent.
    if (!word.inProgress()) return;
    publishText(drive, LD::ATTR_NAME_ERASE_PATTERN, word.erasePattern());
    publishValue(drive, LD::ATTR_NAME_ERASE_PERCENT_COMPLETE, Core::AttributeValue(word.percentComplete()));
}

// Whether the medium was exchanged and whether an expansion failed, shown only while the status says so.
void publishMediaFlags(Schema::LogicalDrive& drive, const _LOGICAL_DRIVE_STATUS& record) {
    // Neither flag has a value for false here: absence is the clear state, which is why each is
    // revoked before its field is tested.
    revokeAttribute(drive, LD::ATTR_NAME_MEDIA_EXCHANGE_READY);
    if (record.bMediaExchanged != 0)
        publishText(drive, LD::ATTR_NAME_MEDIA_EXCHANGE_READY, LD::ATTR_VALUE_MEDIA_EXCHANGE_READY_TRUE);
    revokeAttribute(drive, LD::ATTR_NAME_EXPAND_FAILURE);
    if (record.bExpandFailure != 0)
        publishText(drive, LD::ATTR_NAME_EXPAND_FAILURE, LD::ATTR_VALUE_EXPAND_FAILURE_TRUE);
}

}  // namespace

ReadLogicalDriveInfo::ReadLogicalDriveInfo() : NamedOperation(TYPE_MODIFIER_ALL) {}

ReadLogicalDriveInfo::~ReadLogicalDriveInfo() {}

Core::OperationReturn ReadLogicalDriveInfo::visit(Schema::LogicalDrive& drive) {
    // The state flag is added again only if the configuration still sets it, and the erase
    // attributes only if an erase is under way, so all four must be cleared before the reads
    // begin.
    revokeAttribute(drive, LD::ATTR_NAME_STATE);
    revokeAttribute(drive, LD::ATTR_NAME_ERASE_STATUS);
    revokeAttribute(drive, LD::ATTR_NAME_ERASE_PATTERN);
    revokeAttribute(drive, LD::ATTR_NAME_ERASE_PERCENT_COMPLETE);
    Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    BMICDevice& bmic = drive;
    const unsigned short number = drive.logicalDriveNumber();

    // The configuration comes first because later steps depend on it: progress needs the sizes it
    // publishes, and surface analysis needs the RAID level.
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(number, 0, 0);
    if (read(configuration, bmic, result)) {
        publishGeneralInfo(drive, configuration.result());
        publishSizeInfo(drive, configuration.result());
        publishAcceleratorInfo(drive, configuration.result());
    }
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(number, 0, 0);
    // Not sent when the configuration read failed, since the shared result is then already a
    // failure.
    if (read(status, bmic, result)) {
        publishActiveSpares(drive, status.result());
        publishStatusInfo(drive, status.result());
    }
    // Tests the status text just published by the status step. The erase command is spared for
    // drives in other states.
    if (result && drive.getValueFor(LD::ATTR_NAME_STATUS) == LD::ATTR_VALUE_STATUS_ERASE_IN_PROGRESS) {
        SenseControllerCommand<SenseDriveEraseProgressTrait> erase(0, 0);
        // A failure here is not reported in the result; the drive is simply left without erase
        // attributes.
        if (erase(bmic)) publishEraseInfo(drive, erase.result());
    }
    // Surface data is optional too: if the command fails, the visit still succeeds, but the
    // figures of an earlier reading are withdrawn.
    if (result) {
        SenseControllerCommand<SenseSurfaceStatusTrait> surface(0, 0);
        if (surface(bmic))
            publishSurfaceInfo(drive, surface.result());
        else
            forgetSurfaceInfo(drive);
    }
    return result;
}

void ReadLogicalDriveInfo::publishGeneralInfo(Schema::LogicalDrive& drive,
                                              const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& configuration) {
    const _LOGICAL_DRIVE_CONFIG& record = *configuration.get();
    const uint16_t mode = record.wFaultToleranceMode;
    const uint16_t faultToleranceDrives = record.wDrivesConsumedForFaultTolerance;
    // The level is derived from the low byte of the mode together with the distribution mode and
    // the number of drives given to fault tolerance. Surface analysis later reads this text back
    // to tell whether the drive has parity.
    publishText(drive, LD::ATTR_NAME_RAID,
                Schema::LogicalDrive::faultTolerance(static_cast<unsigned char>(mode & 0xFF),
                                                     record.bDataDistributionMode, faultToleranceDrives));
    if (record.bDataDistributionMode == kParityGroupDistribution)
        publishValue(drive, LD::ATTR_NAME_PARITY_GROUP_COUNT,
                     Core::AttributeValue(static_cast<unsigned char>(record.bNumberOfParityGroups)));
    publishText(drive, LD::ATTR_NAME_STRIPE_SIZE, decimal(static_cast<uint16_t>(record.wDistribution)));
    publishText(drive, LD::ATTR_NAME_DATA_OFFSET, decimal(static_cast<uint32_t>(record.dwDataOffset)));
    publishText(drive, LD::ATTR_NAME_DRIVES_FOR_FAULT_TOLERANCE, decimal(faultToleranceDrives));
    // The bit disables, so a set bit publishes disabled and a clear one enabled.
    publishText(drive, LD::ATTR_NAME_BOOT_SUPPORT,
                flag((record.bBIOSDisableFlag & 0x01) != 0, LD::ATTR_VALUE_BOOT_SUPPORT_DISABLED,
                     LD::ATTR_VALUE_BOOT_SUPPORT_ENABLED));
    if (record.bConfigurationFlags & 0x01) drive.AddState(LD::ATTR_VALUE_STATE_POTENTIAL_STRIPE_SIZE_LOCK_UP);
    // Must be gone before the identify command: the test further down takes the attribute's
    // presence to mean that this reading supplied an identifier.
    revokeAttribute(drive, LD::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER);

    BMICDevice& bmic = drive;
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(drive.logicalDriveNumber(), 0, 0);
    if (identify(bmic)) {
        publishText(drive, LD::ATTR_NAME_LOGICAL_DRIVE_NAME, wireText(identify.result()->sVolumeLabel));
        const uint8_t* page83 = identify.result()->bPage83Identifier;
        // Sixteen zero bytes count as no identifier and leave the way open to the inquiry below.
        // Otherwise the bytes become 32 hexadecimal digits, with 0x0A 0xF1 at the start giving
        // "0AF1".
        if (!allZero(page83, 16)) publishText(drive, LD::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER, hexBytes(page83, 16));
    } else {
        // The label of an earlier reading is not this reading's.
        revokeAttribute(drive, LD::ATTR_NAME_LOGICAL_DRIVE_NAME);
    }
    // Second source, used when identify failed or gave only zeros. If the inquiry fails as well,
    // the drive ends up without an identifier.
    if (!drive.hasAttribute(LD::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER)) {
        _VolumeIdentifier identifier = {};
        VolumeIdentification inquiry(identifier);
        ConcreteSCSIDevice& scsi = drive;
        if (inquiry(scsi))
            publishText(drive, LD::ATTR_NAME_VOLUME_UNIQUE_IDENTIFIER, hexBytes(identifier.pbNaaIdentifier, 16));
    }
}

void ReadLogicalDriveInfo::publishSizeInfo(Schema::LogicalDrive& drive,
                                           const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>& configuration) {
    const _LOGICAL_DRIVE_CONFIG& record = *configuration.get();
    const _DRIVE_PARAM_TABLE& geometry = record.logicalDriveParamTable;
    publishText(drive, LD::ATTR_NAME_HEADS, decimal(geometry.bMaxHeads));
    publishText(drive, LD::ATTR_NAME_SECTORS, decimal(geometry.bSectorsPerTrack));
    publishText(drive, LD::ATTR_NAME_CYLINDERS, decimal(static_cast<uint16_t>(geometry.wMaxCylinders)));
    // Both factors are widened to 64 bits before multiplying, because the product can outgrow 32
    // bits: 4 drives of 2000000000 blocks make 8000000000, above the 32-bit limit of 4294967295.
    const unsigned long long perDrive = record.dwBlocksPerDrive;
    const unsigned long long assigned = record.wAssignedDrives;
    publishText(drive, LD::ATTR_NAME_TOTAL_BLOCKS, decimal(assigned * perDrive));
    // Read back later as the total against which rebuild progress is measured.
    publishText(drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE, decimal(perDrive));
    const uint32_t onVolume = record.dwBlocksOnVolume;
    const unsigned long long big = record.qwBigBlocksInLogicalDrive;
    // Read back later as the total for expansion progress. A 32-bit size of 0xFFFFFFFF yields the
    // 64-bit field, so 6000000000 there is published as such; a smaller size such as 1000000 is
    // published directly.
    publishText(drive, LD::ATTR_NAME_USEABLE_BLOCKS,
                decimal(onVolume == kBlocksOnVolumeInBigField ? big : static_cast<unsigned long long>(onVolume)));
    const uint16_t blockSize = record.wBlockSize;
    // A record that gives a block size of 0 is published as 512.
    publishText(drive, LD::ATTR_NAME_BLOCK_SIZE, decimal(blockSize != 0 ? blockSize : kDefaultBlockSize));
    // Either sign is enough: a filled 64-bit size, or the property bit even when that size is 0.
    if (big != 0 || (record.bLogicalDriveProperty & 0x01) != 0)
        publishText(drive, LD::ATTR_NAME_IS_BIG_LOGICAL_DRIVE, LD::ATTR_VALUE_IS_BIG_LOGICAL_DRIVE_TRUE);
}

void ReadLogicalDriveInfo::publishAcceleratorInfo(Schema::LogicalDrive& drive,
                                                  const Common::copy_ptr<_LOGICAL_DRIVE_CONFIG>&) {
    BMICDevice& bmic = drive;
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> cache(0, 0);
    // A cache that could not be read says nothing of the drive's accelerator: the setting is not
    // known, and no pairing or change may take it for off.
    if (!cache(bmic)) {
        revokeAttribute(drive, LD::ATTR_NAME_ARRAY_ACCELERATOR);
        return;
    }
    // Two switches must both allow it: the controller-wide disable flag must be zero and this
    // drive's bit in the disabled map clear. The map is consulted only when the flag is zero.
    const bool enabled =
        cache.result()->bDisableFlag == 0 && !CacheDisabledMap(bmic, cache.result()).test(drive.logicalDriveNumber());
    publishText(drive, LD::ATTR_NAME_ARRAY_ACCELERATOR,
                flag(enabled, LD::ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED));
}

void ReadLogicalDriveInfo::publishStatusInfo(Schema::LogicalDrive& drive, const StatusRecord& status) {
    const _LOGICAL_DRIVE_STATUS& record = *status.get();
    // Null when no controller is found or the device found is of another type. The multi-domain
    // status is then left out and the 32-bit blocks-left field is used.
    const Schema::ArrayController* controller =
        dynamic_cast<const Schema::ArrayController*>(arrayControllerFinder(drive.pParent()).get());
    // Has to precede the progress step, which picks its branch from this text.
    publishText(drive, LD::ATTR_NAME_STATUS, Schema::LogicalDrive::volumeStatus(status));
    if (multiPath(controller))
        publishText(drive, LD::ATTR_NAME_MULTI_DOMAIN_STATUS,
                    flag((record.bRedundantCablingFlags & 0x02) != 0, LD::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE,
                         LD::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK));
    // The field is chosen by what the controller supports, not by a marker value in the 32-bit
    // field.
    const unsigned long long left = controller != 0 && controller->over2TBSupport()
                                        ? static_cast<unsigned long long>(record.qwBigBlocksLeftToRecover)
                                        : static_cast<unsigned long long>(record.dwBlocksLeftToRecover);
    // The progress step publishes only what suits the current status. Without these revocations a
    // drive that finished rebuilding would keep its last percentage, and one that went on to
    // expand would show both kinds of progress.
    revokeAttribute(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD);
    revokeAttribute(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND);
    revokeAttribute(drive, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE);
    revokeAttribute(drive, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE);

    publishProgress(drive, status, left);
    publishMediaFlags(drive, record);
}

void ReadLogicalDriveInfo::publishProgress(Schema::LogicalDrive& drive, const StatusRecord& status,
                                           unsigned long long left) {
    // Rebuilds are measured against the blocks per drive and expansions against the useable
    // blocks. The two waiting states publish their blocks left with a fixed zero percentage, and
    // any other status publishes no progress.
    const Common::string state = drive.getValueFor(LD::ATTR_NAME_STATUS);
    if (state == LD::ATTR_VALUE_STATUS_RECOVERING) {
        publishRebuildingDrives(drive, status);
        publishText(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, decimal(left));
        publishText(drive, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE,
                    DriveReading::progressText(numberOf(drive, LD::ATTR_NAME_BLOCKS_PER_DRIVE), left));
    } else if (state == LD::ATTR_VALUE_STATUS_READY_FOR_RECOVERY) {
        publishText(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_REBUILD, decimal(left));
        publishText(drive, LD::ATTR_NAME_REBUILD_PERCENT_COMPLETE, kNoProgress);
    } else if (state == LD::ATTR_VALUE_STATUS_EXPANDING) {
        publishText(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, decimal(left));
        publishText(drive, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE,
                    DriveReading::progressText(numberOf(drive, LD::ATTR_NAME_USEABLE_BLOCKS), left));
    } else if (state == LD::ATTR_VALUE_STATUS_QUEUED_FOR_EXPANSION) {
        publishText(drive, LD::ATTR_NAME_BLOCKS_LEFT_TO_EXPAND, decimal(left));
        publishText(drive, LD::ATTR_NAME_EXPAND_PERCENT_COMPLETE, kNoProgress);
    }
}

void ReadLogicalDriveInfo::publishRebuildingDrives(Schema::LogicalDrive& drive, const StatusRecord& status) {
    const _LOGICAL_DRIVE_STATUS& record = *status.get();
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(drive.getDevicePtr());
    // The first source that names a drive ends the search. A value of 5 here marks index 5 and
    // nothing else is looked at; 0xFF here with 0x0105 in the 16-bit field marks index 261. Only
    // when both hold their markers are the percentages scanned, which can mark several drives.
    if (record.bBigDriveRebuilding != kNoBigDriveRebuilding) {
        publishPhysDriveRebuildingInfo(unit, record.bBigDriveRebuilding);
    } else if (record.wExtendedDriveRebuilding != kNoExtendedDriveRebuilding) {
        publishPhysDriveRebuildingInfo(unit, record.wExtendedDriveRebuilding);
    } else {
        BMICDevice& bmic = drive;
        const DriveRebuildPercentages percentages(bmic, status);
        for (unsigned int i = 0; i < percentages.size(); ++i) {
            const unsigned char percent = *percentages[i];
            // Both ends are left out: 0 and 100 do not count as rebuilding, while 1 and 99 do.
            if (percent >= 1 && percent <= 99) publishPhysDriveRebuildingInfo(unit, static_cast<unsigned short>(i));
        }
    }
}

void ReadLogicalDriveInfo::publishPhysDriveRebuildingInfo(Common::shared_ptr<Core::Device> unit, unsigned short index) {
    // Tested before the bias is worked out and the search starts, as both use the unit.
    if (unit.get() == 0) return;
    // Physical drives are looked up by their published device number, which is the index less the
    // unit's bias: index 9 with a bias of 8 is searched for as "1".
    const unsigned short number = static_cast<unsigned short>(index - DriveReading::driveNumberBias(unit));
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(
        Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.AddAttribute(Core::Attribute(PD::ATTR_NAME_DEVICE_NUMBER, decimal(number)));
    Common::shared_ptr<Core::Device> rebuilding = finder.find(Core::DeviceFinder::DOWN);
    // An index with no matching drive below the unit is passed over silently.
    if (rebuilding.get() != 0) DriveReading::publishRebuilding(*rebuilding);
}

// Serves two callers: the visit when the surface command fails, and the surface step before it
// publishes anything.
void ReadLogicalDriveInfo::forgetSurfaceInfo(Schema::LogicalDrive& drive) {
    static const char* const kSurfaceAttributes[] = {
        LD::ATTR_NAME_PARITY_INITIALIZATION_STATUS, LD::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME,
        LD::ATTR_NAME_SURFACE_ANALYSIS_PASS_COUNT, LD::ATTR_NAME_SURFACE_ANALYSIS_BLOCKS_REASSIGNED};
    revokeAll(drive, kSurfaceAttributes);
}

void ReadLogicalDriveInfo::publishSurfaceInfo(Schema::LogicalDrive& drive, const SurfaceRecord& surface) {
    // Done before the early returns, so a drive of unknown level, without parity or failed ends up
    // with none of the four attributes.
    forgetSurfaceInfo(drive);
    // A drive whose level is unknown is not taken for one with parity.
    if (!drive.hasAttribute(LD::ATTR_NAME_RAID)) return;
    // Without parity there is nothing to initialise.
    if (Schema::isWithoutParity(drive.getValueFor(LD::ATTR_NAME_RAID))) return;
    if (drive.getValueFor(LD::ATTR_NAME_STATUS) == LD::ATTR_VALUE_STATUS_FAILED) return;

    BMICDevice& bmic = drive;
    const unsigned short number = drive.logicalDriveNumber();
    // This map and the three below are indexed by logical drive number. The entry is turned into
    // text and back into a number before its bits are tested.
    const unsigned char status =
        Conversion::toNumber<unsigned char>(SurfaceAnalysisStatuses(bmic, surface)[number].value().toString());
    publishText(drive, LD::ATTR_NAME_PARITY_INITIALIZATION_STATUS, parityInitialization(status));
    publishText(drive, LD::ATTR_NAME_SURFACE_ANALYSIS_PASS_TIME,
                decimal(*SurfaceAnalysisPassTimes(bmic, surface)[number]));
    publishText(drive, LD::ATTR_NAME_SURFACE_ANALYSIS_PASS_COUNT,
                decimal(*SurfaceAnalysisPassCounts(bmic, surface)[number]));
    publishText(drive, LD::ATTR_NAME_SURFACE_ANALYSIS_BLOCKS_REASSIGNED,
                decimal(*BlocksReassigned(bmic, surface)[number]));
}

}  // namespace Operations
