// The shell's stateless utilities: its vocabulary tests, line rewriting, splitting and joining,
// parameter lists, the yes-or-no prompt and the version text.
#pragma once

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "common/ctlstring.h"

// Parameters of a command line, (name, value) in the order typed; a bare word has an empty value.
typedef std::list<std::pair<std::string, std::string>> CParamList;

namespace CLI_HELPERS {

bool isCommand(const std::string& word);
bool isUnsettableKeyword(const std::string& word);
bool isKeyword(const std::string& name);

// Lower-cases the line except free-text values, replaces short forms by their long forms and
// upper-cases the array letter.
std::string ReplaceSynonyms(const std::string& line);
// Puts the value of a free-text name argument of the program in double quotes.
std::string addQuotes(const std::string& argument);
// True when a rewritten one-shot line only reads.
bool isReadOperation(const std::string& line);

std::string VersionString();

// Splits at the separator; a double-quoted section stays inside its token (with its quotes when
// keepQuotes), a run of separators splits once.
std::vector<std::string> cli_split(const std::string& line, bool keepQuotes, char separator);

inline const std::string& textOf(const std::string& text) { return text; }
inline std::string textOf(const Common::string& text) { return std::string(text.c_str(), text.size()); }

// The elements joined with the separator.
template <class Iterator>
std::string fuse(Iterator first, Iterator last, const std::string& separator) {
    std::string result;
    for (Iterator it = first; it != last; ++it) {
        if (it != first) result += separator;
        result += textOf(*it);
    }
    return result;
}

// Every element between "XXX" markers, one a line: shows where a split cut.
std::string flatten(std::vector<std::string> tokens);

// True when a target word (before the first command word) contains "all".
bool isWildcard(const std::string& line);

// Asks the question behind "Warning: " on standard output; yes only for "y" or "Y".
bool userResponse(const std::string& question);

// Takes the first parameter of that name out of the list and returns its value, or the default.
std::string popValue(CParamList& params, const std::string& name, const std::string& defaultValue);
// Takes the first parameter of that name out of the list; false when there is none.
bool popUnsettable(CParamList& params, const std::string& name);

// The value of the first (name, value) pair of that name in the range, or the default.
template <class Iterator>
std::string getValue(Iterator first, Iterator last, const std::string& name, const std::string& defaultValue) {
    for (Iterator it = first; it != last; ++it) {
        if (textOf(it->first) == name) return textOf(it->second);
    }
    return defaultValue;
}

}  // namespace CLI_HELPERS

// The parts of a drive id joined with ":".
std::string driveName(const std::vector<std::string>& parts);
