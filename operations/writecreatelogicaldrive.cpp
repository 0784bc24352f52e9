#include "operations/writecreatelogicaldrive.h"

#include <algorithm>
#include <vector>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/logicaldrivecommand.h"
#include "commands/sensecontrollercommand.h"
#include "commands/ports/scsidevice.h"
#include "commands/setcontrollercommand.h"
#include "core/argumentproblem.h"
#include "operations/configuration_support.h"
#include "operations/logical_drive_record.h"
#include "operations/filters/creation_filters.h"
#include "operations/writedeletelogicaldrive.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/raid_levels.h"
#include "storage/finders/controller_finders.h"
#include "storage/lookupbyteword.h"

namespace Operations {

namespace {

using namespace ConfigurationSupport;
using namespace TreeSearch;
using namespace LogicalDriveRecord;
namespace A = Interface::StorageMod::Array;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace SS = Interface::StorageMod::StorageSystem;
namespace OR = Interface::KELMMod::OperationReturn;
typedef Common::copy_ptr<_CACHE_CONFIG_STATUS> CacheRecord;

constexpr unsigned char kHeads = 255;
constexpr uint16_t kOsGeometry32 = 0xFD00;
constexpr uint16_t kOsGeometryOther = 0xFE00;

// What the arguments ask for, read once.
struct Request {
    Common::string raid;
    uint16_t stripeSize = 0;
    unsigned long long blocks = 0;
    unsigned char sectors = 0;
    unsigned char parityGroups = 0;
    bool accelerator = false;
    bool acceleratorOn = false;
};

template <class Number>
Number argumentNumber(const Core::DeviceOperation& operation, const char* name) {
    return Conversion::toNumber<Number>(operation.getArgValue(name));
}

// Reads the arguments; a missing required one, a geometry without sectors, or a level the
// array's drives cannot form is refused before anything is sent.
bool readRequest(const Core::DeviceOperation& operation, unsigned short dataDrives, Request& request,
                 unsigned short& capacityDrives, Core::OperationReturn& result) {
    for (const char* required :
         {LD::ATTR_NAME_RAID, LD::ATTR_NAME_STRIPE_SIZE, LD::ATTR_NAME_USEABLE_BLOCKS, LD::ATTR_NAME_SECTORS})
        if (!operation.hasArgument(required)) {
            DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING, required, result);
            return false;
        }
    request.raid = operation.getArgValue(LD::ATTR_NAME_RAID);
    request.stripeSize = argumentNumber<uint16_t>(operation, LD::ATTR_NAME_STRIPE_SIZE);
    request.blocks = argumentNumber<unsigned long long>(operation, LD::ATTR_NAME_USEABLE_BLOCKS);
    request.sectors = argumentNumber<unsigned char>(operation, LD::ATTR_NAME_SECTORS);
    if (operation.hasArgument(LD::ATTR_NAME_PARITY_GROUP_COUNT))
        request.parityGroups = argumentNumber<unsigned char>(operation, LD::ATTR_NAME_PARITY_GROUP_COUNT);
    request.accelerator = operation.hasArgument(LD::ATTR_NAME_ARRAY_ACCELERATOR);
    request.acceleratorOn =
        operation.getArgValue(LD::ATTR_NAME_ARRAY_ACCELERATOR) != LD::ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED;
    if (request.sectors == 0) {
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, LD::ATTR_NAME_SECTORS, result);
        return false;
    }
    if (!Schema::LogicalDrive::isDriveCountValidFor(request.raid, dataDrives, request.parityGroups, capacityDrives)) {
        const char* argument =
            Schema::hasParityGroups(request.raid) ? LD::ATTR_NAME_PARITY_GROUP_COUNT : LD::ATTR_NAME_RAID;
        DeviceCommandReturn::ArgumentProblem(OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID, argument, result);
        return false;
    }
    return true;
}

// The first gap in the unit's numbering of logical drives, or their count when there is none.
unsigned short firstFreeNumber(const DevicePtr& holder) {
    std::vector<unsigned int> numbers;
    const Core::DeviceList drives = devicesOfType(holder, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        numbers.push_back((*it)->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)
                              ? numberOf<unsigned int>(**it, LD::ATTR_NAME_DRIVE_NUMBER)
                              : ~0u);
    std::stable_sort(numbers.begin(), numbers.end());
    unsigned short n = 0;
    for (unsigned int number : numbers) {
        if (number != ~0u && number != n) break;
        ++n;
    }
    return n;
}

// The fault-tolerance fields of a level: its mode, and for the parity-group levels the group
// count and the drives the groups take.
void setFaultTolerance(_LOGICAL_DRIVE_CONFIG& record, const Request& request, unsigned short dataDrives,
                       unsigned short capacityDrives) {
    // A level without a mode of its own is written as RAID 0 is.
    unsigned short mode = 0;
    Schema::faultToleranceModeOf(request.raid, mode);
    record.wFaultToleranceMode = mode;
    if (Schema::hasParityGroups(request.raid)) {
        record.bDataDistributionMode = 7;
        record.bNumberOfParityGroups = request.parityGroups;
        record.wDrivesConsumedForFaultTolerance = static_cast<uint16_t>(dataDrives - capacityDrives);
    } else if (request.raid == LD::ATTR_VALUE_RAID_6) {
        record.wDrivesConsumedForFaultTolerance = 2;
    }
}

// 255 heads and the sectors asked for; beyond 65535 cylinders the drive is large and carries its
// size in blocks, otherwise its size is whole cylinders.
void setGeometry(Record& record, const Request& request) {
    record->wOS = request.sectors == 32 ? kOsGeometry32 : kOsGeometryOther;
    const unsigned long long cylinders = request.blocks / (static_cast<unsigned long long>(kHeads) * request.sectors);
    unsigned short used = static_cast<unsigned short>(cylinders);
    if (cylinders > Schema::LogicalDrive::MAX_CYLINDERS) {
        record->bLogicalDriveProperty = static_cast<uint8_t>(record->bLogicalDriveProperty | 1u);
        record->qwBigBlocksInLogicalDrive = request.blocks;
        used = Schema::LogicalDrive::MAX_CYLINDERS;
    }
    Schema::LogicalDrive::SetDriveParameterTable(record->logicalDriveParamTable, kHeads, request.sectors, used);
}

// Fills the sensed record of an unused number; false when a map cannot go where the record says.
bool fillRecord(Record& record, Schema::Array& array, const DevicePtr& holder, const Request& request,
                unsigned short capacityDrives) {
    BMICDevice& bmic = array;
    const unsigned short dataDrives = static_cast<unsigned short>(array.dataDriveList().count());
    record->wCPCPort = 2;
    record->bDataDistributionMode = 2;
    record->bParityShiftFactor = 4;
    record->bDriveTypeMixFlag = 0;
    unsigned int signature = 0;
    Schema::LogicalDrive::GenerateSignature(signature);
    record->dwSignature = signature;
    if (holder->hasAttribute(SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT))
        record->wPhysicalDrives = numberOf<uint16_t>(*holder, SS::ATTR_NAME_PHYSICAL_DRIVE_COUNT);
    record->wBlockSize = 512;
    record->wDistribution = request.stripeSize;
    setFaultTolerance(*record.get(), request, dataDrives, capacityDrives);
    if (!AssignedDriveMap(bmic, array.dataDriveList()).WriteTo(record)) return false;
    record->wAssignedDrives = dataDrives;
    // A level without redundancy keeps the spare maps as the controller reported them.
    if (record->wFaultToleranceMode != 0 && !SpareDriveMap(bmic, array.spareDriveList()).WriteTo(record)) return false;
    if (array.hasAttribute(A::ATTR_NAME_NEXT_DATA_OFFSET))
        record->dwDataOffset = numberOf<uint32_t>(array, A::ATTR_NAME_NEXT_DATA_OFFSET);
    setGeometry(record, request);
    Schema::LogicalDrive::Stamp(bmic, record);
    return true;
}

// Switches the accelerator of logical drive n, leaving the others as they were.
void switchAccelerator(BMICDevice& bmic, unsigned short n, bool on, Core::OperationReturn& result) {
    SenseControllerCommand<SenseControllerCacheConfigStatusTrait> sense(0, 0);
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result) || !result) return;
    CacheRecord record = sense.result();
    CacheDisabledMap enabled(bmic);
    if (record->bDisableFlag == 0) {
        enabled = CacheDisabledMap(bmic, record);
        ~enabled;
    }
    enabled.set(n, on);
    record->bDisableFlag = 0;
    if (enabled.count() == 0) {
        record->bDisableFlag = 1;
        enabled.reset();
    }
    ~enabled;
    if (!enabled.WriteTo(record)) {
        result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
        return;
    }
    SetControllerCommand<SetControllerCacheConfigStatusTrait> set(record, 0, 0);
    DeviceCommandReturn::executeCommand(set, bmic, result);
}

// The controller's count of configured logical drives; 0 when it cannot be read.
unsigned short configuredLogicalDrives(BMICDevice& bmic, Core::OperationReturn& result) {
    SenseControllerCommand<IdentifyControllerTrait> identify(0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, bmic, result) || !result) return 0;
    return ConfiguredLogicalDriveCount(identify.result());
}

}  // namespace

WriteCreateLogicalDrive::WriteCreateLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteCreateLogicalDrive::~WriteCreateLogicalDrive() {}

Core::OperationReturn WriteCreateLogicalDrive::visit(Schema::Array& array) {
    Core::OperationReturn result(OR::ATTR_VALUE_STATUS_SUCCESS);
    BMICDevice& bmic = array;
    const DevicePtr holder = storageSystemFinder(array.getDevicePtr());
    Request request;
    unsigned short capacityDrives = 0;
    if (holder.get() == nullptr || !readRequest(*this, static_cast<unsigned short>(array.dataDriveList().count()),
                                                request, capacityDrives, result))
        return holder.get() == nullptr ? Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE) : result;

    const unsigned short n = firstFreeNumber(holder);
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(n, 0, 0);
    // The controller's own record, not one the cache kept from discovery: another writer may have
    // taken the number since.
    sense.PassThrough(true);
    if (!DeviceCommandReturn::executeCommand(sense, bmic, result) || !result) return result;
    // The tree did not know the number, but the controller uses it.
    if (sense.result()->wAssignedDrives != 0) return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);

    Record record = sense.result();
    if (!fillRecord(record, array, holder, request, capacityDrives))
        return Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
    SetLogicalDriveCommand<SetLogicalDriveConfigurationTrait> set(n, record, 0, 0);
    if (!DeviceCommandReturn::executeCommand(set, bmic, result) || !result) return result;

    // From here on the logical drive exists, whatever fails next.
    if (request.accelerator) switchAccelerator(bmic, n, request.acceleratorOn, result);
    if (result && configuredLogicalDrives(bmic, result) == 1 && result) {
        // The unit's settings operations are offered only for a configured controller.
        reenumerated(holder);
        result = WriteDeleteLogicalDrive::ResetDefaults(holder);
    }
    if (result)
        if (const SCSIDevice* bus = dynamic_cast<const SCSIDevice*>(holder.get())) bus->rescanScsiBus();
    // Also after a later step failed: the caller must know that the drive exists.
    Core::AttributePublisher::Publish(result, Core::Attribute(LD::ATTR_NAME_DRIVE_NUMBER, Conversion::toString(n)),
                                      false);
    return result;
}

Common::shared_ptr<Core::Filter> WriteCreateLogicalDrive::pFilterImpl() const {
    return Common::shared_ptr<Core::Filter>(new FilterCreateLogicalDrive(false));
}

}  // namespace Operations
