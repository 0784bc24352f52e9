// Checks that command executors run before they act. Each passes silently or reports one error;
// the checks that take a stop flag do nothing once it is set and set it when they fail, so only
// the first failing check of a chain reports.
#pragma once

#include <string>
#include <vector>

#include "cli/words/clihelpers.h"
#include "cli/base/cliprinter.h"
#include "cli/model/cmfacade.h"

class CParamChecks {
public:
    // True, with a report naming the first leftover parameter, when any parameter is left.
    static bool isExtraneousParams(const CParamList& params, const std::string& commandLine, CLIPrinter& printer);
    static void extraneousCheck(bool& stop, const CParamList& params, const std::string& commandLine,
                                CLIPrinter& printer);
    // Unless forced, asks the question; a refusal stops without a report.
    static void forcedCheck(bool& stop, bool forced, const std::string& question);
    // The first target must be of the device type; the report is the message.
    static void targetCheck(bool& stop, const std::vector<DevicePtr>& targets, const std::string& type,
                            const std::string& message);
    // The value must equal one of the allowed values that are not empty; the report is the value.
    static void valueCheck(bool& stop, const std::string& value, const std::string& allowed1,
                           const std::string& allowed2, const std::string& allowed3, const std::string& allowed4);
};
