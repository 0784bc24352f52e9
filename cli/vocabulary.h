// Lookups in the shell's word lists (vocabulary.def): exact, case-sensitive, byte-wise.
#pragma once

#include <cstddef>
#include <string>

namespace CliVocabulary {

struct Synonym {
    const char* shortForm;
    const char* longForm;
};

bool isCommandWord(const std::string& word);
bool isBareWord(const std::string& word);
bool isParameterName(const std::string& word);

// The synonym rows in the order the line rewriting applies them.
const Synonym* synonymsBegin();
const Synonym* synonymsEnd();
// The long form of a short form, or the word itself when it is none.
std::string longForm(const std::string& word);

bool keepsCase(const std::string& name);
bool keepsValue(const std::string& name);
bool isQuotedName(const std::string& name);
// True when the line ends with one of the endings of a line that only reads.
bool hasReadOnlyEnding(const std::string& line);

}  // namespace CliVocabulary
