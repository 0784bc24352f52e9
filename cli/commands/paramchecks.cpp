/*
 * Checks a command's parameters, targets and values, and asks for confirmation, before anything is
 * done. The checks can be called in a row on one stop flag without testing it in between.
 */
#include "cli/commands/paramchecks.h"

#include "cli/base/clierror.h"
#include "cli/report/target_run.h"

bool CParamChecks::isExtraneousParams(const CParamList& params, const std::string& commandLine, CLIPrinter& printer) {
    if (params.empty()) return false;
    printer.print_ln("");
    printer.print_ln("Command Line Entered: ");
    printer.print_ln("   " + commandLine);
    CTargetRun::fail("\"" + params.front().first + "\"  See help for usage.");
    return true;
}

void CParamChecks::extraneousCheck(bool& stop, const CParamList& params, const std::string& commandLine,
                                   CLIPrinter& printer) {
    if (!stop && isExtraneousParams(params, commandLine, printer)) stop = true;
}

// The order of the tests matters: the user is asked only when no earlier check has stopped the
// command and it is not forced.
void CParamChecks::forcedCheck(bool& stop, bool forced, const std::string& question) {
    if (!stop && !forced && !CLI_HELPERS::userResponse(question)) stop = true;
}

void CParamChecks::targetCheck(bool& stop, const std::vector<DevicePtr>& targets, const std::string& type,
                               const std::string& message) {
    if (stop) return;
    // Only the first target is looked at, and an empty list fails.
    if (!targets.empty() && CMFacade::isTargetType(targets.front(), type)) return;
    CTargetRun::fail(message);
    stop = true;
}

void CParamChecks::valueCheck(bool& stop, const std::string& value, const std::string& allowed1,
                              const std::string& allowed2, const std::string& allowed3, const std::string& allowed4) {
    if (stop) return;
    // Empty allowed values are unused places, so an empty value matches none of them and is
    // refused.
    for (const std::string* allowed : {&allowed1, &allowed2, &allowed3, &allowed4}) {
        if (!allowed->empty() && value == *allowed) return;
    }
    CTargetRun::fail(value);
    stop = true;
}
