// The two faults of a command part that a word-by-word check cannot see: a second command word
// and a parameter given twice.
#pragma once

#include <string>
#include <vector>

class CSyntaxChecker {
public:
    // The word to report, or empty when the words pass; a second command word is looked for first.
    std::string validate(const std::vector<std::string>& words) const;
    std::string validate(const std::string& line) const;
    // The last command word after the first one other than "help".
    std::string hasMultipleCommands(const std::vector<std::string>& words) const;
    // The name of the last word whose name occurred before.
    std::string hasDuplicateParams(const std::vector<std::string>& words) const;
    bool isInvariant() const { return true; }
};
