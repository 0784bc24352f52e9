/*
 * Finds repeated command words and repeated names by comparing only the text before the equals
 * sign. Both searches run to the end and let a later hit replace an earlier one, so a single word
 * is reported per line.
 */
#include "cli/words/syntaxchecker.h"

#include <set>

#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"

namespace {

std::string nameOf(const std::string& word) { return word.substr(0, word.find('=')); }

}  // namespace

std::string CSyntaxChecker::validate(const std::vector<std::string>& words) const {
    const std::string command = hasMultipleCommands(words);
    return command.empty() ? hasDuplicateParams(words) : command;
}

std::string CSyntaxChecker::validate(const std::string& line) const {
    return validate(CLI_HELPERS::cli_split(line, true, ' '));
}

std::string CSyntaxChecker::hasMultipleCommands(const std::vector<std::string>& words) const {
    std::string answer;
    bool commandSeen = false;
    for (const std::string& word : words) {
        const std::string name = nameOf(word);
        if (!CLI_HELPERS::isCommand(name)) continue;
        if (commandSeen) {
            // A leading help leaves commandSeen false, so one command word may follow it
            // unreported; a second one lands here.
            answer = name;
        } else if (name != CliWord::help) {
            commandSeen = true;
        }
    }
    return answer;
}

std::string CSyntaxChecker::hasDuplicateParams(const std::vector<std::string>& words) const {
    std::string answer;
    std::set<std::string> seen;
    for (const std::string& word : words) {
        const std::string name = nameOf(word);
        // insert answers false for a name already held, so slot=1 slot=2 reports slot although the
        // values differ.
        if (!seen.insert(name).second) answer = name;
    }
    return answer;
}
