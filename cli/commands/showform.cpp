/*
 * Reads the show command's words from the front of the parameter list, removing those it knows,
 * and turns them into a form and a detail flag. Words that remain afterwards are reported and turn
 * the result into SHOW_NOTHING.
 */
#include "cli/commands/showform.h"

#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"

namespace {

bool firstIs(const CParamList& params, const char* name) { return !params.empty() && params.front().first == name; }

CShowForm unlessLeftOver(const CShowForm& form, const CParamList& params, const std::string& commandLine,
                         CLIPrinter& printer) {
    if (CParamChecks::isExtraneousParams(params, commandLine, printer)) return {CShowForm::SHOW_NOTHING, false};
    return form;
}

}  // namespace

CShowForm chooseShowForm(CParamList& params, const std::string& commandLine, CLIPrinter& printer) {
    const bool singleTarget = !CLI_HELPERS::isWildcard(commandLine);
    if (firstIs(params, CliWord::status)) {
        CLI_HELPERS::popValue(params, CliWord::status, "");
        return unlessLeftOver({CShowForm::SHOW_STATUS, false}, params, commandLine, printer);
    }
    if (firstIs(params, CliWord::ssp)) {
        CLI_HELPERS::popValue(params, CliWord::ssp, "");
        return unlessLeftOver({CShowForm::SHOW_SSP, singleTarget}, params, commandLine, printer);
    }
    if (firstIs(params, CliWord::config)) {
        CLI_HELPERS::popUnsettable(params, CliWord::config);
        // The test of the front comes first, so detail is removed here only when it directly
        // follows config.
        const bool detail = firstIs(params, CliWord::detail) && CLI_HELPERS::popUnsettable(params, CliWord::detail);
        return unlessLeftOver({CShowForm::SHOW_CONFIG, detail}, params, commandLine, printer);
    }
    // Detail may also come before config: "detail config" and "config detail" both give
    // SHOW_CONFIG in detail. Status and ssp are not looked for after it, so "detail status" ends
    // as a leftover parameter.
    const bool detail = CLI_HELPERS::popUnsettable(params, CliWord::detail);
    if (params.empty()) return {CShowForm::SHOW_PLAIN, detail || singleTarget};
    if (firstIs(params, CliWord::config)) {
        CLI_HELPERS::popUnsettable(params, CliWord::config);
        return unlessLeftOver({CShowForm::SHOW_CONFIG, detail}, params, commandLine, printer);
    }
    CParamChecks::isExtraneousParams(params, commandLine, printer);
    return {CShowForm::SHOW_NOTHING, false};
}
