#include "storage/readarrayinfo.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "common/ctlmap.h"
#include "core/kelmmod.h"
#include "schema/array.h"
#include "schema/physicaldrive.h"
#include "storage/array_space.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"
#include "storage/reader_publishing.h"

namespace Operations {

namespace {

namespace AR = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
using namespace ReaderPublishing;

constexpr unsigned long long kNoDataDrive = ~0ull;

// Statuses of a logical drive whose array is changing shape or recovering.
bool transforming(uint8_t status) { return status == 3 || status == 4 || status == 5 || status == 10 || status == 12; }
constexpr uint8_t kLogicalDriveFailed = 1;

bool multiPathController(const Common::shared_ptr<Core::Device>& controller) {
    return controller.get() != 0 && controller->hasPrivateAttribute(AC::ATTR_NAME_MULTI_PATH_SUPPORTED) &&
           controller->getPrivateValueFor(AC::ATTR_NAME_MULTI_PATH_SUPPORTED).toString() ==
               AC::ATTR_VALUE_MULTI_PATH_SUPPORTED_TRUE;
}

unsigned long long freeBlocks(const Schema::Array& array, unsigned long long used) {
    const unsigned long long total =
        Conversion::toNumber<unsigned long long>(array.getValueFor(AR::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE));
    const unsigned int reserved =
        Conversion::toNumber<unsigned int>(array.getValueFor(AR::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE));
    return ArraySpace::freeBlocks(total, reserved, used, array.dataDriveList().count());
}

// True when the extents (data offset to blocks per drive, ascending) leave a gap: the first must
// start at 0 and each next one where the one below it ends.
bool hasGap(const Common::map<unsigned long long, unsigned long long>& extents) {
    unsigned long long covered = 0;
    for (Common::map<unsigned long long, unsigned long long>::const_iterator it = extents.begin(); it != extents.end();
         ++it) {
        if (it->first != covered) return true;
        covered += it->second;
    }
    return false;
}

// What the array's logical drives tell of it, read one after the other.
struct ArrayLayout {
    bool noneFailed = true;
    bool pathFailure = false;
    const char* faultTolerant = "";
    const char* transformation = "";
    Common::map<unsigned long long, unsigned long long> extents;  // data offset to blocks per drive
    unsigned long long maxOffset = 0, maxBlocks = 0;
    unsigned short lastLogicalDrive = 0;
};

// Adds logical drive `number`'s status and configuration to the layout; false, with the failed
// read's status in `result`, when either read fails.
bool readLogicalDrive(BMICDevice& bmic, unsigned short number, bool multiPath, ArrayLayout& layout,
                      Core::OperationReturn& result) {
    SenseLogicalDriveCommand<SenseLogicalDriveStatusTrait> status(number, 0, 0);
    if (!DeviceCommandReturn::executeCommand(status, bmic, result) || !result) return false;
    const uint8_t unitStatus = status.result()->bUnitStatus;
    if (transforming(unitStatus)) layout.transformation = AR::ATTR_VALUE_IS_ARRAY_TRANSFORMING_TRUE;
    if (unitStatus == kLogicalDriveFailed) layout.noneFailed = false;
    if (multiPath && (status.result()->bRedundantCablingFlags & 0x02) != 0) layout.pathFailure = true;
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> configuration(number, 0, 0);
    if (!DeviceCommandReturn::executeCommand(configuration, bmic, result) || !result) return false;
    const _LOGICAL_DRIVE_CONFIG& record = *configuration.result().get();
    if (record.wFaultToleranceMode != 0) layout.faultTolerant = AR::ATTR_VALUE_HAS_FAULT_TOLERANT_DRIVE_TRUE;
    const unsigned long long offset = record.dwDataOffset;
    const unsigned long long perDrive = record.dwBlocksPerDrive;
    layout.extents[offset] = perDrive;
    // Among equal offsets the highest-numbered logical drive counts as the last.
    if (offset >= layout.maxOffset) {
        layout.maxOffset = offset;
        layout.maxBlocks = perDrive;
        layout.lastLogicalDrive = number;
    }
    return true;
}

// The array's gaps, fault tolerance, transformation, last logical drive and the space past it.
void publishLayout(Schema::Array& array, const ArrayLayout& layout, bool driveFailed) {
    if (hasGap(layout.extents)) publishText(array, AR::ATTR_NAME_ARRAY_HAS_GAPS, AR::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE);
    publishText(array, AR::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE, layout.faultTolerant);
    publishText(array, AR::ATTR_NAME_IS_ARRAY_TRANSFORMING, layout.transformation);
    publishText(array, AR::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE, decimal(layout.lastLogicalDrive));
    const unsigned long long next = layout.maxOffset + layout.maxBlocks;
    publishText(array, AR::ATTR_NAME_NEXT_DATA_OFFSET, decimal(next));
    publishText(array, AR::ATTR_NAME_FREE_BLOCKS, driveFailed ? Common::string("0") : decimal(freeBlocks(array, next)));
}

}  // namespace

ReadArrayInfo::ReadArrayInfo() : NamedOperation(TYPE_MODIFIER_ALL) {}

ReadArrayInfo::~ReadArrayInfo() {}

Core::OperationReturn ReadArrayInfo::visit(Schema::Array& array) {
    Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const bool allDrivesOk = publishCommonDriveSize(array, result);
    if (result) publishLogicalDriveInfo(array, !allDrivesOk, result);
    if (!result) return result;
    const char* status = AR::ATTR_VALUE_STATUS_OK;
    if (!allDrivesOk || array.failedDriveList().count() != 0)
        status = AR::ATTR_VALUE_STATUS_FAILED;
    else if (array.hasAttribute(AR::ATTR_NAME_ARRAY_HAS_GAPS) &&
             array.getValueFor(AR::ATTR_NAME_ARRAY_HAS_GAPS) == AR::ATTR_VALUE_ARRAY_HAS_GAPS_TRUE)
        status = AR::ATTR_VALUE_STATUS_LOGICAL_DRIVES_NOT_CONTIGUOUS;
    publishText(array, AR::ATTR_NAME_STATUS, status);
    return result;
}

bool ReadArrayInfo::publishCommonDriveSize(Schema::Array& array, Core::OperationReturn&) {
    Common::shared_ptr<Core::Device> top = storageSystemFinder(array.getDevicePtr());
    BMICDevice& bmic = array;
    bool allDrivesOk = true;
    unsigned long long minBlocks = kNoDataDrive;
    unsigned int risBlocks = 0;
    unsigned short blockSize = 0;
    Common::string interface;
    bool allIdentified = true;
    const PhysicalDriveMap& drives = array.dataDriveList();
    for (unsigned int n = drives.next(0); allDrivesOk && n < drives.size(); n = drives.after(n)) {
        Common::copy_ptr<_PHYSICAL_DRIVE_STATUS> status;
        const bool identified =
            Schema::PhysicalDrive::identifyPhysicalDrive(top, bmic, static_cast<unsigned short>(n), status);
        const _PHYSICAL_DRIVE_STATUS& record = *status.get();
        // A drive that did not answer leaves the array's reading without it: the array is marked
        // so, and what it shows of its drives comes from their own readings.
        allIdentified = allIdentified && identified;
        allDrivesOk = identified && (record.bDeviceFlags & 0x01) != 0;
        if (allDrivesOk) {
            const unsigned long long total = record.dwTotalBlocks;
            if (total < minBlocks) {
                minBlocks = total;
                risBlocks = record.dwReservedBlocks;
                blockSize = record.wBlockSize;
            }
        } else {
            minBlocks = 0;
            risBlocks = 0;
            blockSize = 0;
        }
        // A drive that did not answer tells no interface: its zero-filled record would say parallel.
        if (identified) interface = Schema::PhysicalDrive::interfaceType(record.bDeviceType);
    }
    publishText(array, AR::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE, decimal(minBlocks));
    publishText(array, AR::ATTR_NAME_RIS_BLOCKS_PER_PHYSICAL_DRIVE, decimal(risBlocks));
    publishText(array, AR::ATTR_NAME_PHYSICAL_DRIVE_BLOCK_SIZE, decimal(blockSize));
    publishText(array, AR::ATTR_NAME_INTERFACE, interface);
    DiscoverySupport::markDrivesRead(array, DiscoverySupport::kDriveIdentifyFailed, allIdentified);
    return allDrivesOk;
}

bool ReadArrayInfo::publishLogicalDriveInfo(Schema::Array& array, bool driveFailed, Core::OperationReturn& result) {
    // The gap flag goes with the three the read rebuilds: a gap that closed leaves no flag.
    revokeAttribute(array, AR::ATTR_NAME_HAS_FAULT_TOLERANT_DRIVE);
    revokeAttribute(array, AR::ATTR_NAME_IS_ARRAY_TRANSFORMING);
    revokeAttribute(array, AR::ATTR_NAME_LAST_DELETEABLE_LOGICAL_DRIVE);
    revokeAttribute(array, AR::ATTR_NAME_ARRAY_HAS_GAPS);
    const bool multiPath = multiPathController(arrayControllerFinder(array.getDevicePtr()));
    const LogicalDriveMap& logicalDrives = array.logicalDriveMap();
    if (logicalDrives.count() == 0) {
        if (array.hasAttribute(AR::ATTR_NAME_TOTAL_BLOCKS_PER_PHYSICAL_DRIVE)) {
            publishText(array, AR::ATTR_NAME_NEXT_DATA_OFFSET, "0");
            publishText(array, AR::ATTR_NAME_FREE_BLOCKS, decimal(freeBlocks(array, 0)));
        }
        return true;
    }
    BMICDevice& bmic = array;
    ArrayLayout layout;
    // A failed read ends the walk at once, so whether the result stands is asked once, not per slot.
    const bool readable = result;
    for (unsigned int ld = logicalDrives.next(0); readable && ld < logicalDrives.size(); ld = logicalDrives.after(ld))
        if (!readLogicalDrive(bmic, static_cast<unsigned short>(ld), multiPath, layout, result)) break;
    if (multiPath)
        publishAlways(array, AR::ATTR_NAME_MULTI_DOMAIN_STATUS,
                      flag(layout.pathFailure, AR::ATTR_VALUE_MULTI_DOMAIN_STATUS_PATH_FAILURE,
                           AR::ATTR_VALUE_MULTI_DOMAIN_STATUS_OK));
    if (result) publishLayout(array, layout, driveFailed);
    return layout.noneFailed;
}

}  // namespace Operations
