/*
 * Builds the shell's word lists at compile time and answers lookups in them. The definition file
 * is included once per table, each time with a different row macro, so its rows decide which
 * lookups know a word. The yes-or-no lookups scan one array of literals each, while the synonym
 * rows can also be walked as a pointer range. The tables are constant, so calls share no mutable
 * state.
 */
#include "cli/vocabulary.h"

#include <iterator>

namespace CliVocabulary {
namespace {

// Only one row macro is defined here ahead of each inclusion, so the definition file has to cope
// with the other row kinds itself and must not guard against being included again.
constexpr const char* kCommandWords[] = {
#define KDX_CLI_COMMAND(word) word,
#include "cli/vocabulary.def"
};

constexpr const char* kBareWords[] = {
#define KDX_CLI_BARE_WORD(word) word,
#include "cli/vocabulary.def"
};

constexpr const char* kParameterNames[] = {
#define KDX_CLI_PARAMETER_NAME(word) word,
#include "cli/vocabulary.def"
};

constexpr Synonym kSynonyms[] = {
#define KDX_CLI_SYNONYM(shortForm, longForm) {shortForm, longForm},
#include "cli/vocabulary.def"
};

constexpr const char* kCaseKeepingNames[] = {
#define KDX_CLI_CASE_KEEPING_NAME(word) word,
#include "cli/vocabulary.def"
};

constexpr const char* kValueKeepingNames[] = {
#define KDX_CLI_VALUE_KEEPING_NAME(word) word,
#include "cli/vocabulary.def"
};

constexpr const char* kQuotedNames[] = {
#define KDX_CLI_QUOTED_NAME(word) word,
#include "cli/vocabulary.def"
};

constexpr const char* kReadOnlyEndings[] = {
#define KDX_CLI_READ_ONLY_ENDING(text) text,
#include "cli/vocabulary.def"
};

template <std::size_t N>
bool listHolds(const char* const (&list)[N], const std::string& word) {
    for (const char* entry : list) {
        if (word == entry) return true;
    }
    return false;
}

bool endsWith(const std::string& text, const std::string& ending) {
    // The size test has to come first: with a 4-byte text and a 6-byte ending the subtraction
    // would wrap and compare would throw std::out_of_range.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

bool isCommandWord(const std::string& word) { return listHolds(kCommandWords, word); }
bool isBareWord(const std::string& word) { return listHolds(kBareWords, word); }
bool isParameterName(const std::string& word) { return listHolds(kParameterNames, word); }

const Synonym* synonymsBegin() { return std::begin(kSynonyms); }
const Synonym* synonymsEnd() { return std::end(kSynonyms); }

std::string longForm(const std::string& word) {
    for (const Synonym& row : kSynonyms) {
        // The first matching row wins, and its long form is not looked up again.
        if (word == row.shortForm) return row.longForm;
    }
    return word;
}

bool keepsCase(const std::string& name) { return listHolds(kCaseKeepingNames, name); }
bool keepsValue(const std::string& name) { return listHolds(kValueKeepingNames, name); }
bool isQuotedName(const std::string& name) { return listHolds(kQuotedNames, name); }

bool hasReadOnlyEnding(const std::string& line) {
    for (const char* ending : kReadOnlyEndings) {
        if (endsWith(line, ending)) return true;
    }
    return false;
}

}  // namespace CliVocabulary
