// The add-spares command: the drives a spares= list names become spares of each target array,
// joining its present spares (add mode) or taking their place (replace mode, from modify).
#include "cli/clierror.h"
#include "cli/climessages.h"
#include "cli/completion_report.h"
#include "cli/clirangeexpander.h"
#include "cli/cliwordsnames.h"
#include "cli/drivelistelements.h"
#include "cli/paramchecks.h"
#include "cli/storcli.h"
#include "cli/target_run.h"
#include "text/keys.h"

namespace {

const char kLeftOutWarning[] =
    "\n\nWarning: Only those drives which were in an OK state and either\n"
    "         unassigned or previously designated as a spare were added\n"
    "         to the array.\n";

bool isEligibleSpare(const DevicePtr& drive, const DevicePtr& array) {
    return CMFacade::isDriveArrayType(drive, array) &&
           hasAttributeValue(drive, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK) &&
           (hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) ||
            hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_SPARE));
}

std::string tooSmall(const std::string& name) {
    return "Drive " + name +
           " can not be added to the array as a spare. Make sure that the size of each spare specified is greater "
           "than or equal to the smallest physical drive on the array.";
}

std::string notEligible(const std::string& name) {
    return "Drive " + name +
           " can not be added to the array as a spare. This drive is not an existing spare, is not an unassigned "
           "drive or is in a state that is preventing the operation from completing. Use the \"show\" command to "
           "check the status of the drive you are attempting to use.";
}

}  // namespace

void StorageCLI::ExecuteAddSpareCommand(bool replaceMode) {
    bool stop = false;
    if (!isArrayOrLogicalDriveTarget(m_targets)) stop = true;
    std::string spares = CLI_HELPERS::popValue(m_params, CliWord::spares, "");
    CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    if (!stop && spares.empty()) {
        CError::log(CliMessage::addUsage, "", 1);
        stop = true;
    }

    if (stop) return;
    // What the command changed before a failure is told below the error. After a move that came
    // first (modify drives= spares=) the tree is still the one read before the move, so the move
    // is told too.
    const CCompletionReport report(m_targets.front());

    CTargetRun run(m_targets);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (stop) return;
        // Each array starts afresh: the drives gathered for one array never become another's.
        const DevicePtr array = CMFacade::array(target);
        if (!array->hasOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE)) {
            CError::log(CliMessage::notSupported, "", 1);
            return;
        }
        const OperationPtr operation = array->getOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE);
        bool failedSpare = false;
        const std::vector<DevicePtr> present = sparesOf(array, failedSpare);
        const double smallest = smallestDataDrive(array);

        spares = CRangeExpander::expandDriveNumbers(spares);
        if (!CError::isOK()) return;
        const DevicePtr root = driveSearchRoot(array);
        std::vector<DevicePtr> added;
        if (spares != CliWord::allunassigned) {
            bool badList = false;
            for (const CDriveElement& element : driveElements(spares)) {
                const DevicePtr drive = CMFacade::findDrive(root, element.parts, false);
                if (!element.ranged() && drive.get() && !CMFacade::isDriveArrayType(drive, array)) {
                    CError::log("Could not add drive " + element.name() + " due to drive mixing.", "", 1);
                    stop = true;
                    break;
                }
                const bool eligible = drive.get() && isEligibleSpare(drive, array);
                if (eligible && driveMegabytes(drive) < smallest) {
                    if (element.ranged()) continue;
                    CError::log(tooSmall(element.name()), "", 1);
                    badList = true;
                } else if (eligible) {
                    added.push_back(drive);
                } else if (!element.ranged()) {
                    CError::log(notEligible(element.name()), "", 1);
                    badList = true;
                }
            }
            if (badList) stop = true;
        } else {
            bool leftOut = false;
            for (const DevicePtr& drive : unassignedDrives(root)) {
                if (isEligibleSpare(drive, array) && driveMegabytes(drive) >= smallest)
                    added.push_back(drive);
                else
                    leftOut = true;
            }
            if (leftOut) m_printer.print_ln(kLeftOutWarning);
        }

        // The present spares are passed again and must be known: one that was not read would be
        // dropped from the array.
        if (!stop && !replaceMode && unreadSpareStays(array, present, {})) {
            report.logFailure();
            return;
        }
        if (!stop && failedSpare && !CLI_HELPERS::userResponse(CliMessage::failedSparesQuestion)) stop = true;
        if (stop) return;

        std::vector<DevicePtr> spareSet = replaceMode ? std::vector<DevicePtr>() : present;
        spareSet.insert(spareSet.end(), added.begin(), added.end());
        // A drive both present and named again is passed once: setting an argument drops its twin.
        setDriveArguments(operation, spareSet);
        const Core::OperationReturn result = array->perform(operation);
        CTargetRun::performed(result);
        if (result) continue;
        // The bad state or size the message blames is only a guess when the controller took part
        // of the change: then the failure says what it took.
        const std::string done = report.afterFailure();
        if (done.empty())
            CError::log(
                "One or more drives could not be added as spares because either they are in a bad state or are too "
                "small for the targeted array. Check the status of the drives and make sure that the size of each "
                "spare specified is greater than or equal to the smallest physical drive on the array.",
                "", 1);
        else
            CCompletionReport::logFailure(done);
    }
}
