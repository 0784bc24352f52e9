// The remove command: a line whose first word after "remove" names drives shrinks the array;
// any other removes spares. Spare removal hands the operation the spares that are to stay,
// since it makes the array's spare set exactly the drives it is given.
#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/report/completion_report.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/drive_choice.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "text/keys.h"

namespace {

bool isSpareOf(const DevicePtr& drive, const std::vector<DevicePtr>& spares) {
    for (const DevicePtr& spare : spares)
        if (attributeText(spare, ATTR_NAME_DEVICE_NUMBER) == attributeText(drive, ATTR_NAME_DEVICE_NUMBER)) return true;
    return false;
}

// An array without spares is told so only when its spares were read: one that names spares
// discovery could not read gets the error of a failed command.
void logNoSpares(const DevicePtr& array) {
    if (unreadSpareStays(array, {}, {}))
        CTargetRun::fail(CliMessage::operationFailed);
    else
        CTargetRun::fail("No spares found on " + CMFacade::deviceName(array, 0));
}

// Parse and check: the spares= list taken, no parameter left over, something named and an array
// (or a logical drive's) targeted.
bool takeRemovedSpares(const std::vector<DevicePtr>& targets, CParamList& params, const std::string& commandLine,
                       CLIPrinter& printer, std::string& spares) {
    bool stop = false;
    spares = CLI_HELPERS::popValue(params, CliWord::spares, "");
    if (CParamChecks::isExtraneousParams(params, commandLine, printer)) stop = true;
    if (spares.empty()) {
        CTargetRun::fail(CliMessage::removeUsage);
        stop = true;
    }
    if (!isArrayOrLogicalDriveTarget(targets)) stop = true;
    return !stop;
}

// Decide: the spares that leave, all of them or those the expanded list names. Each named drive
// that is not a spare of the array is reported, and the command stops.
bool selectLeavingSpares(const DevicePtr& array, const std::string& spares, bool selectAll,
                         const std::vector<DevicePtr>& present, std::vector<DevicePtr>& selected) {
    if (spares == CliWord::all || selectAll) {
        selected = present;
        return true;
    }
    const DriveRule rule = [&present](const DevicePtr& drive, const CDriveElement& element) -> DriveVerdict {
        if (drive.get() && isSpareOf(drive, present)) return {DriveVerdict::take, ""};
        return {DriveVerdict::refuse, "This array does not contain spare " + element.text};
    };
    return chooseListedDrives(array, spares, rule, selected);
}

// Perform: the spares that stay handed to the operation.
void performSpareRemoval(const DevicePtr& array, const std::vector<DevicePtr>& present,
                         const std::vector<DevicePtr>& selected, const CCompletionReport& report) {
    std::vector<DevicePtr> kept;
    for (const DevicePtr& spare : present)
        if (!isSpareOf(spare, selected)) kept.push_back(spare);
    const OperationPtr operation = array->getOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE);
    setDriveArguments(operation, kept);
    CTargetRun::ended(array->perform(operation), report);
}

// One target array's spares leave: false when the command stops. An array without the spare
// operation is told so and the next target taken.
bool removeSparesFrom(const DevicePtr& array, std::string& spares, bool selectAll, const CCompletionReport& report) {
    if (!array->hasOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE)) {
        CTargetRun::fail(CliMessage::notSupported);
        return true;
    }
    bool failedSpare = false;
    const std::vector<DevicePtr> present = sparesOf(array, failedSpare);
    if (present.empty()) logNoSpares(array);
    spares = CRangeExpander::expandDriveNumbers(spares, CTargetRun::fail);
    if (present.empty() || !CError::isOK()) return false;
    std::vector<DevicePtr> selected;
    if (!selectLeavingSpares(array, spares, selectAll, present, selected)) return false;
    // The spares that stay are passed again and must be known: one that was not read would be
    // dropped from the array.
    if (unreadSpareStays(array, present, selected)) {
        CTargetRun::failed(report.afterFailure());
        return false;
    }
    if (failedSpare && !CLI_HELPERS::userResponse(CliMessage::failedSparesQuestion)) return false;
    performSpareRemoval(array, present, selected, report);
    return true;
}

}  // namespace

void StorageCLI::ExecuteRemoveCommand() { ExecuteRemoveSpareCommand(false); }

void StorageCLI::ExecuteRemoveSpareCommand(bool selectAll) {
    const std::vector<std::string>& words = m_words.m_commandWords;
    if (words.size() >= 2 && words[1].find(CliWord::drives) != std::string::npos) {
        ExecuteShrinkArrayCommand();
        return;
    }
    std::string spares;
    if (!takeRemovedSpares(m_targets, m_params, m_commandLine, m_printer, spares)) return;
    const CCompletionReport report(m_targets.front());
    CTargetRun run(m_targets, TargetReadings::spares());
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (!removeSparesFrom(CMFacade::array(target), spares, selectAll, report)) return;
    }
}
