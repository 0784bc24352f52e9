// The remove command: a line whose first word after "remove" names drives shrinks the array;
// any other removes spares. Spare removal hands the operation the spares that are to stay,
// since it makes the array's spare set exactly the drives it is given.
#include "cli/clierror.h"
#include "cli/climessages.h"
#include "cli/completion_report.h"
#include "cli/clirangeexpander.h"
#include "cli/cliwordsnames.h"
#include "cli/drivelistelements.h"
#include "cli/paramchecks.h"
#include "cli/storcli.h"
#include "cli/target_run.h"
#include "core/typesearch.h"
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
        CError::log(CliMessage::operationFailed, "", 1);
    else
        CError::log("No spares found on " + CMFacade::deviceName(array, 0), "", 1);
}

}  // namespace

void StorageCLI::ExecuteRemoveCommand() { ExecuteRemoveSpareCommand(false); }

void StorageCLI::ExecuteRemoveSpareCommand(bool selectAll) {
    const std::vector<std::string>& words = m_words.m_commandWords;
    if (words.size() >= 2 && words[1].find(CliWord::drives) != std::string::npos) {
        ExecuteShrinkArrayCommand();
        return;
    }
    bool stop = false;
    std::string spares = CLI_HELPERS::popValue(m_params, CliWord::spares, "");
    if (CParamChecks::isExtraneousParams(m_params, m_commandLine, m_printer)) stop = true;
    if (spares.empty()) {
        CError::log(CliMessage::removeUsage, "", 1);
        stop = true;
    }
    if (!isArrayOrLogicalDriveTarget(m_targets)) stop = true;
    if (stop) return;
    const CCompletionReport report(m_targets.front());

    CTargetRun run(m_targets);
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        if (stop) return;
        const DevicePtr array = CMFacade::array(target);
        if (!array->hasOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE)) {
            CError::log(CliMessage::notSupported, "", 1);
            continue;
        }
        bool failedSpare = false;
        const std::vector<DevicePtr> present = sparesOf(array, failedSpare);
        if (present.empty()) {
            logNoSpares(array);
            stop = true;
        }
        spares = CRangeExpander::expandDriveNumbers(spares);
        if (!CError::isOK()) return;

        std::vector<DevicePtr> selected;
        if (!stop && (spares == CliWord::all || selectAll)) {
            selected = present;
        } else if (!stop) {
            if (!listedDrivesKnown(array, spares)) return;
            const DevicePtr root = driveSearchRoot(array);
            // The drives are looked up in one walk of the tree, which holds still meanwhile.
            const Core::TypeSearch::Pass lookups;
            for (const CDriveElement& element : driveElements(spares)) {
                const DevicePtr drive = CMFacade::findDrive(root, element.parts, false);
                if (drive.get() && isSpareOf(drive, present)) {
                    selected.push_back(drive);
                } else if (!element.ranged()) {
                    CError::log("This array does not contain spare " + element.text, "", 1);
                    stop = true;
                }
            }
        }
        // The spares that stay are passed again and must be known: one that was not read would
        // be dropped from the array.
        if (!stop && unreadSpareStays(array, present, selected)) {
            report.logFailure();
            return;
        }
        if (!stop && failedSpare && !CLI_HELPERS::userResponse(CliMessage::failedSparesQuestion)) stop = true;
        if (stop) return;

        std::vector<DevicePtr> kept;
        for (const DevicePtr& spare : present)
            if (!isSpareOf(spare, selected)) kept.push_back(spare);
        const OperationPtr operation = array->getOperation(OPERATION_WRITE_MANAGE_SPARE_DRIVE);
        setDriveArguments(operation, kept);
        const Core::OperationReturn result = array->perform(operation);
        CTargetRun::performed(result);
        if (!result) report.logFailure();
    }
}
