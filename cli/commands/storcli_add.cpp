// The add command: unassigned drives grow an array (expand), after checks of each drive against
// the array and of the drive count against what the expand operation offers. A line whose first
// word after "add" names spares goes to the add-spares command.
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/model/capabilitynodes.h"
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/cliwordsnames.h"
#include "cli/report/completion_report.h"
#include "cli/report/target_run.h"
#include "cli/commands/drive_choice.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/paritygroupway.h"
#include "cli/commands/storcli.h"
#include "cli/model/target_search.h"
#include "schema/raid_levels.h"
#include "text/keys.h"

namespace {

// An even drive count keeps RAID 1 and 1+0 logical drives as they are.
bool holdsMirroredLogicalDrive(const DevicePtr& array) {
    for (const DevicePtr& drive : TargetSearch::find(array, {{ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE}}))
        if (Schema::isPlainMirror(attributeText(drive, ATTR_NAME_RAID).c_str())) return true;
    return false;
}

std::vector<DevicePtr> unassignedOfInterface(const DevicePtr& root, const DevicePtr& array) {
    std::vector<DevicePtr> drives;
    for (const DevicePtr& drive : unassignedDrives(root))
        if (hasAttributeValue(drive, ATTR_NAME_INTERFACE, attributeText(array, ATTR_NAME_INTERFACE)))
            drives.push_back(drive);
    return drives;
}

unsigned long countOf(const CapabilityPtr& node, const char* name) {
    return std::strtoul(capabilityText(node, name).c_str(), nullptr, 10);
}

// What an add line asks for once its parameters are taken.
struct ExpandRequest {
    std::string parityWord;
    // The expanded drives= list.
    std::string drives;
    bool forced = false;
};

// Parse: the parameters taken, none left over and the drive list expanded.
bool takeExpandRequest(CParamList& params, const std::string& commandLine, CLIPrinter& printer,
                       ExpandRequest& request) {
    request.parityWord = CLI_HELPERS::popValue(params, CliWord::modifyparitygroups, CliWord::defaultValue);
    const std::string drivesText = CLI_HELPERS::popValue(params, CliWord::drives, "");
    request.forced = CLI_HELPERS::popUnsettable(params, CliWord::forced);
    if (CParamChecks::isExtraneousParams(params, commandLine, printer)) return false;
    request.drives = CRangeExpander::expandDriveNumbers(drivesText, CTargetRun::fail);
    return CError::isOK();
}

// Check: one array (or a logical drive's), something to add and an expand it offers; null otherwise.
DevicePtr expandableArray(const std::vector<DevicePtr>& targets, const ExpandRequest& request) {
    if (!isArrayOrLogicalDriveTarget(targets)) return DevicePtr();
    const DevicePtr array = CMFacade::array(targets.front());
    if (targets.size() > 1) {
        CTargetRun::fail("You cannot add drives to more than one logicaldrive or array.");
        return DevicePtr();
    }
    if (request.drives.empty() && request.parityWord == CliWord::defaultValue) {
        CTargetRun::fail(CliMessage::addUsage);
        return DevicePtr();
    }
    if (!array->hasOperation(OPERATION_WRITE_EXPAND_ARRAY)) {
        CTargetRun::fail(CliMessage::notSupported);
        return DevicePtr();
    }
    return array;
}

// A named drive that may grow the array: unassigned, of the array's kind and no smaller than its
// smallest data drive.
DriveRule expandRule(const DevicePtr& array) {
    const double smallest = smallestDataDrive(array);
    return [array, smallest](const DevicePtr& drive, const CDriveElement& element) -> DriveVerdict {
        if (drive.get() && !CMFacade::isDriveArrayType(drive, array)) return mixingRefusal(element);
        if (drive.get() && driveMegabytes(drive) < smallest)
            return {DriveVerdict::refuseAndStop,
                    "Drive " + element.name() +
                        " can not be added to the array. Make sure that the size of each drive specified is "
                        "greater than or equal to the smallest physical drive on the array."};
        if (drive.get() && hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED))
            return {DriveVerdict::take, ""};
        return {DriveVerdict::refuseAndStop,
                "Drive " + element.name() +
                    "  could not be added to the array because it is not an existing unassigned drive."};
    };
}

// Decide: the drives of the list that may grow the array; all unassigned drives are those of the
// array's interface that are large enough.
bool acceptExpandDrives(const DevicePtr& array, const std::string& drives, std::vector<DevicePtr>& accepted) {
    if (drives.empty()) return listedDrivesKnown(array, drives, CTargetRun::fail);
    if (drives != CliWord::allunassigned && drives != CliWord::all)
        return chooseListedDrives(array, drives, expandRule(array), accepted);
    if (!listedDrivesKnown(array, drives, CTargetRun::fail)) return false;
    const double smallest = smallestDataDrive(array);
    for (const DevicePtr& drive : unassignedOfInterface(driveSearchRoot(array), array))
        if (driveMegabytes(drive) >= smallest) accepted.push_back(drive);
    return true;
}

// Decide: an odd count for an array of mirrored logical drives goes on when forced or confirmed.
bool mirrorsAllowCount(const DevicePtr& array, bool forced, std::size_t count) {
    return !holdsMirroredLogicalDrive(array) || forced || count % 2 == 0 ||
           CLI_HELPERS::userResponse(
               "An even number of physical drives is required for this array because it has one or more logical "
               "drives with a fault tolerance of RAID 1+0. However, you can migrate all RAID 1+0 logical drives on "
               "this array to the highest available fault tolerance. Would you like to migrate all RAID 1+0 logical "
               "drives to the highest available fault tolerance? (y/n) ");
}

// Decide: the count of drives added against the way's increment and maximum.
bool driveRuleAllowsCount(const CapabilityPtr& driveRule, std::size_t count) {
    const unsigned long increment = countOf(driveRule, ATTR_NAME_CARDINALITY_MULTIPLE_INCREMENT);
    if (increment != 0 && count % increment != 0) {
        CTargetRun::fail("To expand this array the number of physical drives added must be a multiple of " +
                         std::to_string(increment) + ".");
        return false;
    }
    const unsigned long maximum = countOf(driveRule, ATTR_NAME_CARDINALITY_MULTIPLE_MAXIMUM);
    if (count == 0) {
        CTargetRun::fail(
            "There are no unassigned physical drives of the desired size currently available for array expansion.");
        return false;
    }
    if (maximum < count) {
        CTargetRun::fail("The maximum allowed number of physical drives for this array is " + std::to_string(maximum) +
                         " due to a controller hardware limitation.");
        return false;
    }
    return true;
}

// Perform: the drives and the expand type handed to the operation; a failure says what it did.
void performExpand(const DevicePtr& array, const OperationPtr& operation, const std::vector<DevicePtr>& drives,
                   const std::string& expandType) {
    setDriveArguments(operation, drives);
    operation->SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                           Core::Attribute(ATTR_NAME_EXPAND_TYPE, expandType.c_str())));
    const CCompletionReport report(array);
    CTargetRun::ended(array->perform(operation), report);
}

}  // namespace

void StorageCLI::ExecuteAddCommand() {
    const std::vector<std::string>& words = m_words.m_commandWords;
    if (words.size() >= 2 && words[1].find(CliWord::spares) != std::string::npos) {
        ExecuteAddSpareCommand(false);
        return;
    }
    ExpandRequest request;
    if (!takeExpandRequest(m_params, m_commandLine, m_printer, request)) return;
    const DevicePtr array = expandableArray(m_targets, request);
    if (!array.get()) return;
    const OperationPtr operation = array->getOperation(OPERATION_WRITE_EXPAND_ARRAY);
    std::vector<DevicePtr> accepted;
    if (!acceptExpandDrives(array, request.drives, accepted)) return;
    if (!mirrorsAllowCount(array, request.forced, accepted.size())) return;
    const std::string expandType = expandTypeFor(request.parityWord);
    const CapabilityPtr driveRule =
        drivesOfParityGroupWay(array, operation, ATTR_NAME_EXPAND_TYPE, expandType, request.parityWord, m_printer);
    if (!driveRule.get() || !driveRuleAllowsCount(driveRule, accepted.size())) return;
    performExpand(array, operation, accepted, expandType);
}
