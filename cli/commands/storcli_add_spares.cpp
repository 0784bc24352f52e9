// The add-spares command: the drives a spares= list names become spares of each target array,
// joining its present spares (add mode) or taking their place (replace mode, from modify).
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/report/completion_report.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/drive_choice.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/spare_set.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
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

// Parse and check: the spares= list taken, no parameter left over, an array (or a logical drive's)
// targeted and something named.
bool takeSparesList(const std::vector<DevicePtr>& targets, CParamList& params, const std::string& commandLine,
                    CLIPrinter& printer, std::string& spares) {
    bool stop = !isArrayOrLogicalDriveTarget(targets);
    spares = CLI_HELPERS::popValue(params, CliWord::spares, "");
    CLI_HELPERS::popUnsettable(params, CliWord::forced);
    CParamChecks::extraneousCheck(stop, params, commandLine, printer);
    if (!stop && spares.empty()) {
        CTargetRun::fail(CliMessage::addUsage);
        stop = true;
    }
    return !stop;
}

// A named drive that may become a spare of the array: eligible and large enough. A drive of
// another kind stops the command; every other refusal is reported before it stops.
DriveRule spareRule(const DevicePtr& array) {
    const double smallest = smallestDataDrive(array);
    return [array, smallest](const DevicePtr& drive, const CDriveElement& element) -> DriveVerdict {
        if (drive.get() && !CMFacade::isDriveArrayType(drive, array)) return mixingRefusal(element);
        if (!drive.get() || !isEligibleSpare(drive, array)) return {DriveVerdict::refuse, notEligible(element.name())};
        if (driveMegabytes(drive) < smallest) return {DriveVerdict::refuse, tooSmall(element.name())};
        return {DriveVerdict::take, ""};
    };
}

// Decide: the drives of the expanded list that may become the array's spares. All unassigned
// drives warns when it leaves some out.
bool chooseSpares(const DevicePtr& array, const std::string& spares, CLIPrinter& printer,
                  std::vector<DevicePtr>& added) {
    if (spares != CliWord::allunassigned) return chooseListedDrives(array, spares, spareRule(array), added);
    if (!listedDrivesKnown(array, spares, CTargetRun::fail)) return false;
    const double smallest = smallestDataDrive(array);
    bool leftOut = false;
    for (const DevicePtr& drive : unassignedDrives(driveSearchRoot(array))) {
        if (isEligibleSpare(drive, array) && driveMegabytes(drive) >= smallest)
            added.push_back(drive);
        else
            leftOut = true;
    }
    if (leftOut) printer.print_ln(kLeftOutWarning);
    return true;
}

// One array's spare step up to its write: the checks, with the drives named judged against the
// drives of `judgedOn` (the array's own, or those of the array it is about to move onto), and the
// failed-spare question. False when the command stops there: a refusal is reported, a "no" says
// nothing.
bool chooseSpareSet(const DevicePtr& array, const DevicePtr& judgedOn, std::string& spares, bool replaceMode,
                    const CCompletionReport& report, CLIPrinter& printer, CSpareSet& chosen) {
    if (!array->hasOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE)) {
        CTargetRun::fail(CliMessage::notSupported);
        return false;
    }
    bool failedSpare = false;
    const std::vector<DevicePtr> present = sparesOf(array, failedSpare);
    spares = CRangeExpander::expandDriveNumbers(spares, CTargetRun::fail);
    if (!CError::isOK()) return false;
    std::vector<DevicePtr> added;
    if (!chooseSpares(judgedOn, spares, printer, added)) return false;
    // The present spares are passed again and must be known: one that was not read would be
    // dropped from the array.
    if (!replaceMode && unreadSpareStays(array, present, {})) {
        CTargetRun::failed(report.afterFailure());
        return false;
    }
    if (failedSpare && !CLI_HELPERS::userResponse(CliMessage::failedSparesQuestion)) return false;
    chosen.array = array;
    chosen.operation = array->getOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE);
    chosen.drives = replaceMode ? std::vector<DevicePtr>() : present;
    chosen.drives.insert(chosen.drives.end(), added.begin(), added.end());
    return true;
}

}  // namespace

void StorageCLI::ExecuteAddSpareCommand(bool replaceMode) {
    std::string spares;
    if (!takeSparesList(m_targets, m_params, m_commandLine, m_printer, spares)) return;
    const CCompletionReport report(m_targets.front());
    CTargetRun run(m_targets, TargetReadings::spares());
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        // Each array starts afresh: the drives gathered for one array never become another's.
        CSpareSet chosen;
        if (!chooseSpareSet(CMFacade::array(target), CMFacade::array(target), spares, replaceMode, report, m_printer,
                            chosen))
            return;
        chosen.write(report);
    }
}

bool StorageCLI::ChooseSparesForMove(const DevicePtr& onto, const CCompletionReport& report, CSpareSet& chosen) {
    std::string spares;
    return takeSparesList(m_targets, m_params, m_commandLine, m_printer, spares) &&
           chooseSpareSet(CMFacade::array(m_targets.front()), onto, spares, true, report, m_printer, chosen);
}
