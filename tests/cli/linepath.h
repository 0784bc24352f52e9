// One command line through every text step of the shell that exists without the device tree:
// rewriting, routing, splitting and syntax checks, target grammar, the show form and drive ranges.
#pragma once

#include <sstream>
#include <string>

#include "cli/words/clihelp.h"
#include "cli/words/clihelpers.h"
#include "cli/words/clirangeexpander.h"
#include "cli/words/commandroute.h"
#include "cli/words/commandwords.h"
#include "cli/commands/showform.h"
#include "cli/words/targetgrammar.h"

namespace kdxtest {

// The members with defaults keep them when followLine returns early, so parsed is false for help
// and version lines too and not only for lines that failed to parse.
struct LinePathResult {
    std::string rewritten;
    EnLineRoute route;
    bool parsed = false;
    bool targetValid = false;
    std::string expandedDrives;
};

inline LinePathResult followLine(const std::string& typed) {
    LinePathResult result;
    result.rewritten = CLI_HELPERS::ReplaceSynonyms(typed);
    // The results of this call and the next are dropped; they are made only so that the text
    // passes through them. The quoting gets the line as typed, not the rewritten one.
    CLI_HELPERS::isReadOperation(result.rewritten);
    CLI_HELPERS::addQuotes(typed);
    result.route = routeOf(result.rewritten);
    if (result.route == LINE_HELP) {
        CLIHelp::requestFor(result.rewritten);
        return result;
    }
    if (result.route == LINE_VERSION) return result;
    CCommandWords words;
    result.parsed = words.parse(result.rewritten);
    if (!result.parsed) return result;
    const std::vector<std::string> target = CTargetGrammar::targetWords(result.rewritten);
    const std::string* first = target.data();
    const std::string* last = target.data() + target.size();
    // The grammar is checked only once the wildcards have passed. Both take a half-open range,
    // which is empty when no target words were found.
    result.targetValid = CTargetGrammar::validateWildcards(first, last) && CTargetGrammar::validateTarget(first, last);
    // Works on a copy, so the parsed words stay whole. Taking off the front needs at least one
    // entry, so this must stay behind the check that parsing succeeded.
    CParamList params = words.m_params;
    params.pop_front();
    for (const char* name : {"drives", "spares"}) {
        const std::string value = CLI_HELPERS::getValue(params.begin(), params.end(), name, "");
        // When both names have a value, the expansion of spares replaces that of drives in the
        // result.
        if (!value.empty()) result.expandedDrives = CRangeExpander::expandDriveNumbers(value, CError::report);
    }
    if (words.m_command == "show") {
        std::ostringstream sink;
        CLIPrinter printer(&sink);
        chooseShowForm(params, result.rewritten, printer);
    }
    return result;
}

}  // namespace kdxtest
