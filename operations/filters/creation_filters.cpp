/*
 * Decides whether a new array or logical drive can be made, giving the reason of the first check
 * that fails. FilterCreateArray and FilterCreateLogicalDrive hold the actual rules, while the two
 * configure filters delegate to them, one for the storage unit and one for each array in turn.
 * Controller status is asked before limits and space, and counts are taken over the whole storage
 * unit rather than the device that was asked about.
 */
#include "operations/filters/creation_filters.h"

#include "operations/configmodnames.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/tree_search.h"
#include "schema/array.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace {

using namespace TreeSearch;
namespace A = Interface::StorageMod::Array;
namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace PD = Interface::StorageMod::PhysicalDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

// The largest offset a logical-drive record can carry, and the smallest logical drive: two
// cylinders of 255 heads and 63 sectors.
constexpr unsigned long long kMaxCreatableOffset = 0xFFFFFFFFull;
// 2 x 255 x 63 = 32130 blocks.
constexpr unsigned long long kMinimumLogicalDriveBlocks = 32130;

bool isRemote(const Core::Device& device) {
    return hasText(device, AC::ATTR_NAME_LOCATION, AC::ATTR_VALUE_LOCATION_REMOTE);
}

// A unit that answers no controller commands can hold nothing.
unsigned int logicalDriveLimitOf(const DevicePtr& unit) {
    // A limit of 0 makes the count checks refuse even an empty unit, since 0 >= 0 holds.
    const BMICDevice* bmic = dynamic_cast<const BMICDevice*>(unit.get());
    return bmic != nullptr ? bmic->maxLogicalUnits() : 0;
}

bool hasUsableUnassignedDrive(const DevicePtr& unit) {
    Core::DeviceList unkept;
    // The result is bound by reference and may refer to the list passed in, so that list has to
    // stay in scope for the whole loop.
    const Core::DeviceList& drives = Core::TypeSearch::all(unit, PD::ATTR_VALUE_TYPE_PHYSICAL_DRIVE, unkept);
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it)
        if (isUsableUnassignedDrive(**it)) return true;
    return false;
}

// The largest logical drive the array's free space takes, as the creation would size it.
unsigned long long largestNewLogicalDrive(const Schema::Array& array) {
    // The caller has already checked that the free-blocks attribute exists. The array's data drive
    // count is passed for both drive arguments of the size calculation.
    const unsigned short alignment = Schema::LogicalDrive::maxStripeAlignment(array, 16);
    const unsigned short dataDrives = static_cast<unsigned short>(array.dataDriveList().count());
    const unsigned long long freeBlocks = numberOf<unsigned long long>(array, A::ATTR_NAME_FREE_BLOCKS);
    unsigned long long size = 0;
    // The answer comes back through size. It starts at 0, so if it were left untouched the array
    // would count as having no space.
    Schema::LogicalDrive::MaxUserSize(true, true, freeBlocks, 63, alignment, dataDrives, dataDrives, size, false);
    return size;
}

}  // namespace

bool isUsableUnassignedDrive(const Core::Device& drive) {
    // Both parts must hold: a drive with status OK that already belongs to something does not
    // qualify.
    return hasText(drive, PD::ATTR_NAME_DRIVE_TYPE, PD::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) &&
           (hasText(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_OK) ||
            hasText(drive, PD::ATTR_NAME_STATUS, PD::ATTR_VALUE_STATUS_PREDICTIVE_FAILURE));
}

FilterCreateArray::FilterCreateArray() {}

FilterCreateArray::~FilterCreateArray() {}

Core::FilterReturn FilterCreateArray::applyImpl(Common::shared_ptr<Core::Device> device) const {
    // With no device the verdict is left to the status filter, because the remote test below
    // dereferences it.
    if (device.get() == nullptr) return FilterControllerStatus().apply(device);
    // This comes before the status check, so a remote controller is reported as not applicable
    // even when its status is bad.
    if (isRemote(*device))
        return Core::FilterReturn(
            Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    Core::FilterReturn verdict = FilterControllerStatus().apply(device);
    if (!verdict) return verdict;
    const DevicePtr unit = storageSystemFinder(device);
    const unsigned int limit = logicalDriveLimitOf(unit);
    // Reaching the limit is enough to refuse. With a limit of 64, a unit with 63 arrays and 63
    // logical drives passes, while 64 of either kind is refused with the same reason.
    if (countOfType(unit, A::ATTR_VALUE_TYPE_ARRAY) >= limit ||
        countOfType(unit, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE) >= limit)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_ARRAY_COUNT_REACHED);
    if (!hasUsableUnassignedDrive(unit))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE);
    return verdict;
}

// The flag arrives by reference but is copied into the member, so passing a temporary such as a
// literal false is fine.
FilterCreateLogicalDrive::FilterCreateLogicalDrive(const bool& skipCount) : m_skipCount(skipCount) {}

FilterCreateLogicalDrive::~FilterCreateLogicalDrive() {}

Core::FilterReturn FilterCreateLogicalDrive::applyImpl(Common::shared_ptr<Core::Device> device) const {
    // Controller status and the drive count belong to the unit, while the offset and free space
    // below belong to the array itself.
    const DevicePtr unit = storageSystemFinder(device);
    Core::FilterReturn verdict = FilterControllerStatus().apply(unit);
    if (!verdict) return verdict;
    const Schema::Array* array = dynamic_cast<const Schema::Array*>(device.get());
    // A device that is not an array gets this reason too. The two attributes must exist here
    // because the later steps read them as numbers.
    if (array == nullptr || !array->hasAttribute(A::ATTR_NAME_NEXT_DATA_OFFSET) ||
        !array->hasAttribute(A::ATTR_NAME_FREE_BLOCKS) ||
        !hasText(*array, A::ATTR_NAME_STATUS, A::ATTR_VALUE_STATUS_OK))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
    // When the count is skipped, neither the drives nor the limit is looked up.
    if (!m_skipCount && countOfType(unit, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE) >= logicalDriveLimitOf(unit))
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_LOGICAL_DRIVE_COUNT_REACHED);
    // An offset of 4294967295 still passes; 4294967296 is the first one refused.
    if (numberOf<unsigned long long>(*array, A::ATTR_NAME_NEXT_DATA_OFFSET) > kMaxCreatableOffset)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_MAX_CREATEABLE_OFFSET_REACHED);
    // A largest size of 32130 blocks passes and 32129 does not.
    if (largestNewLogicalDrive(*array) < kMinimumLogicalDriveBlocks)
        return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE);
    return verdict;
}

FilterConfigureUnassignedPhysicalDrive::FilterConfigureUnassignedPhysicalDrive() {}

FilterConfigureUnassignedPhysicalDrive::~FilterConfigureUnassignedPhysicalDrive() {}

Core::FilterReturn FilterConfigureUnassignedPhysicalDrive::applyImpl(Common::shared_ptr<Core::Device> device) const {
    // The remote test has to look at the device before the finder replaces it with its unit, since
    // FilterCreateArray then sees only the unit.
    if (device.get() != nullptr && isRemote(*device))
        return Core::FilterReturn(
            Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
    return FilterCreateArray().apply(storageSystemFinder(device));
}

FilterConfigureUnusedSpace::FilterConfigureUnusedSpace() {}

FilterConfigureUnusedSpace::~FilterConfigureUnusedSpace() {}

Core::FilterReturn FilterConfigureUnusedSpace::applyImpl(Common::shared_ptr<Core::Device> device) const {
    // The verdict starts as a refusal, which is what remains when there are no arrays and what
    // lets the loop begin.
    Core::FilterReturn verdict(Reason::ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE);
    const Core::DeviceList arrays = devicesOfType(device, A::ATTR_VALUE_TYPE_ARRAY);
    // The loop ends at the first acceptance. If the first of three arrays is full and the second
    // has room, the third is not asked; if all three refuse, the third one's reason is returned.
    for (Core::DeviceList::const_iterator it = arrays.begin(); it != arrays.end() && !verdict; ++it)
        verdict = FilterCreateLogicalDrive(false).apply(*it);
    return verdict;
}
