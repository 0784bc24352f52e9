/*
 * Gives the join and split operations their common checks and their way of changing a logical
 * drive. mirrorPreconditions and logicalDrivesAt answer with a FilterReturn that names the reason
 * for a refusal. sendJoinSplit does the work in a fixed order: sense the record, edit it, send it
 * back, leaving the outcome in the caller's result.
 */
#include "operations/join_split_support.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "common/ctlalgorithm.h"
#include "core/sortpredicate.h"
#include "operations/configmodnames.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/transformation_filters.h"
#include "schema/storagemodnames.h"
#include "storage/capability_nodes.h"

namespace Operations {
namespace JoinSplitSupport {

namespace {

using namespace TreeSearch;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
namespace CAP = Interface::KELMMod::Capability;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;

}  // namespace

Core::DeviceList logicalDrivesByOffset(const DevicePtr& array) {
    Core::DeviceList drives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // Offsets are compared as numbers: 900 comes before 10000, which text order would reverse.
    Common::sort(
        drives.begin(), drives.end(),
        Core::SortPredicate<unsigned int>(LD::ATTR_NAME_DATA_OFFSET, Core::SortPredicate<unsigned int>::ASCENDING));
    return drives;
}

Core::FilterReturn mirrorPreconditions(const DevicePtr& array) {
    // The checks are lambdas so that a later one need not run once an earlier one has refused; the
    // reason reported is that of the first refusal.
    return Core::firstRefusal(
        [&] { return FilterControllerStatus().apply(array); },
        [&] { return FilterSplitMirrorSupported().apply(array); },
        [&] {
            // Dereferences the array, so the caller must pass a pointer that is not empty.
            return TransformationSupport::arrayStatusOk(*array)
                       ? Core::FilterReturn()
                       : Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_STATUS_NOT_OK);
        });
}

Core::FilterReturn logicalDrivesAt(const DevicePtr& array, bool (*atLevel)(const Common::string& level),
                                   const char* levelReason) {
    const Core::DeviceList drives = devicesOfType(array, LD::ATTR_VALUE_TYPE_LOGICAL_DRIVE);
    // An array without logical drives passes, as there is nothing to refuse.
    for (Core::DeviceList::const_iterator it = drives.begin(); it != drives.end(); ++it) {
        // A drive with no RAID attribute is refused before `atLevel` could be handed a missing
        // value.
        if (!(*it)->hasAttribute(LD::ATTR_NAME_RAID) || !atLevel((*it)->getValueFor(LD::ATTR_NAME_RAID)))
            return Core::FilterReturn(levelReason);
        if (!hasText(**it, LD::ATTR_NAME_STATUS, LD::ATTR_VALUE_STATUS_OK))
            return Core::FilterReturn(Reason::ATTR_VALUE_UNAVAILABLE_REASON_LOGICAL_DRIVE_STATUS_NOT_OK);
    }
    return Core::FilterReturn();
}

CapabilityPtr deviceChoice() {
    return CapabilityNodes::classOf(Interface::KELMMod::Device::ATTR_NAME_UNIQUE_ID,
                                    CAP::ATTR_VALUE_INSTANCE_TYPE_DEVICE, CAP::ATTR_VALUE_CARDINALITY_SINGLE,
                                    CAP::ATTR_VALUE_ACTION_ABSOLUTE, CAP::ATTR_VALUE_INSTANCE_RANGE_CLOSED);
}

bool sendJoinSplit(BMICDevice& array, unsigned short logicalDrive,
                   const std::function<bool(LogicalDriveRecord::Record&)>& edit, Core::OperationReturn& result) {
    SenseLogicalDriveCommand<SenseLogicalDriveConfigurationTrait> sense(logicalDrive, 0, 0);
    // Both tests are needed: the command may run and still leave a failed return, and then there
    // is no record to edit.
    if (!DeviceCommandReturn::executeCommand(sense, array, result) || !result) return false;
    LogicalDriveRecord::Record record = sense.result();
    if (!edit(record)) {
        // The record does not hold its maps where it says: nothing is sent.
        result = Core::OperationReturn(OR::ATTR_VALUE_STATUS_FAILURE);
        return false;
    }
    // Built from the sensed record, so whatever `edit` left alone goes back as it was read.
    SetLogicalDriveCommand<JoinSplitLogicalDriveTrait> set(logicalDrive, record, 0, 0);
    return DeviceCommandReturn::executeCommand(set, array, result) && result;
}

}  // namespace JoinSplitSupport
}  // namespace Operations
