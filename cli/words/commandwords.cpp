/*
 * Cuts one command line at its first command word and vets the part from there on. CSyntaxChecker
 * first judges the word list as a whole, then a loop judges each word by itself and turns it into
 * a name and value. Faults go to CError as they are found; m_error stays false when the line
 * merely holds no command word.
 */
#include "cli/words/commandwords.h"

#include <algorithm>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/words/syntaxchecker.h"

namespace {

void reportSyntaxError(const std::string& word) { CError::log(CliMessage::syntaxErrorAt(word), "", 1); }

bool hasLetter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

// Names that may be set to the empty text.
bool mayBeEmpty(const std::string& name) { return name == CliWord::chassisname || name == CliWord::connectionname; }

}  // namespace

bool CCommandWords::parse(const std::string& commandLine) {
    *this = CCommandWords();
    m_tokens = CLI_HELPERS::cli_split(commandLine, false, ' ');
    // Without a command word the search stops at end(), so every word is a target word and the
    // command part stays empty.
    const std::vector<std::string>::iterator firstCommand =
        std::find_if(m_tokens.begin(), m_tokens.end(), CLI_HELPERS::isCommand);
    m_targetWords.assign(m_tokens.begin(), firstCommand);
    m_commandWords.assign(firstCommand, m_tokens.end());

    const std::string fault = CSyntaxChecker().validate(m_commandWords);
    if (!fault.empty()) {
        reportSyntaxError(fault);
        m_error = true;
    }
    // An empty list passes the checker, so such a line gets this one report, and front() below
    // never meets an empty vector.
    if (m_commandWords.empty()) {
        CError::log("Invalid command. Type \"help\" for a list of valid commands.", "", 1);
        return false;
    }
    if (m_error) return false;

    m_command = m_commandWords.front();
    for (const std::string& word : m_commandWords) {
        if (m_error) break;
        // Only the first equals sign divides: a=b=c becomes a and b=c, and a word without one is
        // all name.
        const std::string::size_type equals = word.find('=');
        const bool hasValue = equals != std::string::npos;
        const std::string name = word.substr(0, equals);
        const std::string value = hasValue ? word.substr(equals + 1) : std::string();
        const bool keyword = CLI_HELPERS::isKeyword(name);
        const bool command = CLI_HELPERS::isCommand(name);
        const bool bare = CLI_HELPERS::isUnsettableKeyword(name);
        // An unknown name, or a name that needs a value typed without one.
        if ((!keyword && !command && !bare) || (keyword && !hasValue && !command && !bare)) {
            reportSyntaxError(name);
            m_error = true;
        }
        // The m_error test keeps a word already reported above from being reported twice.
        if (!m_error && hasValue && value.empty() && !mayBeEmpty(name)) {
            reportSyntaxError(name);
            m_error = true;
        }
        if (hasLetter(name)) m_params.emplace_back(name, value);
    }
    return !m_error;
}
