// The modify groups that change an array's physical drives: drives= moves the array onto a new
// array built from the listed unassigned drives (the replacement drops its spares, so spares= may
// follow as the second parameter to name the spares it is to have), and spares= alone sets the
// array's spare set.
#include <iterator>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/targets/writinglinereenumeratepredicate.h"
#include "cli/words/clirangeexpander.h"
#include "cli/report/completion_report.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/createop.h"
#include "cli/model/drivelistelements.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/spare_set.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "core/devicefinder.h"
#include "modules/qrmcommon.h"
#include "text/keys.h"

namespace {

const char kSparesQuestion[] =
    "The \"spares=\" keyword may be used to designate drives you wish to be added or preserved as spares, "
    "otherwise spare drives originally added to this array will be removed.\n\nContinue? (y/n) ";

bool holdsLogicalDrive(const DevicePtr& array) {
    Core::DeviceFinder finder(array);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_LOGICAL_DRIVE));
    return finder.find(Core::DeviceFinder::DOWN).get() != nullptr;
}

}  // namespace

void StorageCLI::ModifyArrayDrives() {
    bool stop = false;
    const bool sparesPresent = m_params.size() >= 2 && std::next(m_params.begin())->first == CliWord::spares;
    const std::string sparesValue = sparesPresent ? std::next(m_params.begin())->second : std::string();
    if (!sparesPresent) CParamChecks::forcedCheck(stop, false, kSparesQuestion);
    if (stop) return;

    std::string drives = CLI_HELPERS::popValue(m_params, CliWord::drives, "");
    std::string driveType = CLI_HELPERS::popValue(m_params, CliWord::drivetype, "");
    drives = CRangeExpander::expandDriveNumbers(drives, CTargetRun::fail);
    // The new array is made directly, so the drive type goes in the form the drives carry it.
    if (!driveType.empty()) driveType = CMFacade::toConfigMod(ATTR_NAME_INTERFACE, driveType);
    CCreateOp create("", "", "", "", "", "", drives, "", driveType, m_out);
    if (!sparesPresent) CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_ARRAY, CliMessage::arrayTarget);
    // Every target would move onto the same new drives: two arrays on one set of drives.
    if (!stop && m_targets.size() > 1) {
        CTargetRun::fail(CliMessage::oneTargetOnly);
        stop = true;
    }
    if (stop || !CError::isOK()) return;

    const DevicePtr controller = CMFacade::controller(m_targets.front());
    if (!listedDrivesKnown(controller, drives, CTargetRun::fail)) return;
    DevicePtr newArray = controller;
    if (!create.arraySetup(newArray, false) || !CError::isOK()) {
        CTargetRun::fail("Please select unassigned drives only.");
        return;
    }
    // The one target moves; a move that stops part-way is told what it had done.
    const DevicePtr target = m_targets.front();
    const CCompletionReport report(target);
    // The spares are settled before the move, on the drives it moves onto: a spare refused, or a
    // "no" to dropping failed spares, leaves the array where it is, and the array made for the
    // move, which only the tree holds, goes again.
    const bool withSpares = sparesPresent && sparesValue != CliWord::none;
    CSpareSet spares;
    if (withSpares && !ChooseSparesForMove(newArray, report, spares)) {
        create.DeleteArray(newArray);
        return;
    }
    CNameValueList replacement = {{ATTR_NAME_UNIQUE_ID, attributeText(newArray, ATTR_NAME_UNIQUE_ID)}};
    if (CMFacade::processParams(target, OPERATION_WRITE_REPLACE_ARRAY, replacement, CTargetRun::fail))
        PerformWithPairs(target, OPERATION_WRITE_REPLACE_ARRAY, replacement, &report);
    if (!CError::isOK()) {
        // The empty array made for the move is not left behind; one that holds a logical drive is.
        // No spares follow a move that failed.
        QRMCommon::Reread(controller, WritingLineReenumeratePredicate());
        if (newArray->hasParent() && !holdsLogicalDrive(newArray)) create.DeleteArray(newArray);
        return;
    }
    if (withSpares) spares.write(report);
}

void StorageCLI::ModifyArraySpares() {
    if (CLI_HELPERS::getValue(m_params.begin(), m_params.end(), CliWord::spares, "") != CliWord::none)
        ExecuteAddSpareCommand(true);
    else
        ExecuteRemoveSpareCommand(true);
}
