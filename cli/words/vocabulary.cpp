/*
 * Turns the rows of vocabulary.def into constant tables by including it repeatedly, each time with
 * only the wanted row macros defined for the table at hand. Compile-time checks then refuse tables
 * whose rows contradict each other. The public lookups scan those tables from the top, so row
 * order decides between several matches, and a failed search gives false, an empty text or the
 * input itself, depending on the function.
 */
#include "cli/words/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "cli/words/cliwordsnames.h"
#include "text/keys.h"

namespace CliVocabulary {
namespace {

// flags holds EnCliCommandFlag bits; of these, the lookups here read only CLI_WRITES.
struct Command {
    const char* word;
    unsigned flags;
};

// kinds is a set of EnCliWordKind bits, so one row can answer several of the questions put through
// hasKind.
struct Word {
    const char* text;
    unsigned kinds;
};

struct Keyword {
    const char* word;
    unsigned kinds;
    const char* argument;
};

// Read in both directions: from typed to meant for input, and from meant to typed when looking for
// a word that would produce a value.
struct Value {
    const char* argument;
    const char* typed;
    const char* meant;
};

// The executor column is dropped, so these lookups do not depend on the code that runs the
// commands.
constexpr Command kCommands[] = {
#define KDX_CLI_COMMAND(word, executor, flags) {CliWord::word, flags},
#define KDX_CLI_SPELLED_COMMAND(constant, text, executor, flags) {CliWord::constant, flags},
#include "cli/words/vocabulary.def"
};

// Keyword rows are entered here as well as in kKeywords; without that, hasKind would not see their
// kinds.
constexpr Word kWords[] = {
#define KDX_CLI_WORD(word, kinds) {CliWord::word, kinds},
#define KDX_CLI_SPELLED_WORD(constant, text, kinds) {CliWord::constant, kinds},
#define KDX_CLI_KEYWORD(word, kinds, argument) {CliWord::word, kinds},
#include "cli/words/vocabulary.def"
};

constexpr Keyword kKeywords[] = {
#define KDX_CLI_KEYWORD(word, kinds, argument) {CliWord::word, kinds, argument},
#include "cli/words/vocabulary.def"
};

constexpr Synonym kShortForms[] = {
#define KDX_CLI_SHORT_FORM(shortForm, word) {shortForm, CliWord::word},
#include "cli/words/vocabulary.def"
};

constexpr Value kValues[] = {
#define KDX_CLI_VALUE(argument, typed, meant) {argument, typed, meant},
#include "cli/words/vocabulary.def"
};

// Groups and settings share one array so that the check for doubles below also catches a group and
// a setting with the same first parameter.
constexpr const char* kModifyFirstParameters[] = {
#define KDX_CLI_MODIFY_GROUP(word, group) CliWord::word,
#define KDX_CLI_MODIFY_SETTING(word, operation, targetType, targetMessage) CliWord::word,
#include "cli/words/vocabulary.def"
};

constexpr const char* kSettingKeywords[] = {
#define KDX_CLI_MODIFY_SETTING(word, operation, targetType, targetMessage) CliWord::word,
#include "cli/words/vocabulary.def"
};

// Usable in constant expressions, which strcmp is not guaranteed to be. For ld and ldx the loop
// stops at the end of a, where the zero byte differs from x, so a mere prefix is not equal.
constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

template <class Row, std::size_t N, class Same>
constexpr bool noTwoAlike(const Row (&rows)[N], Same same) {
    // Starting j after i compares each pair once and never a row with itself.
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j)
            if (same(rows[i], rows[j])) return false;
    return true;
}

// The line rewriting looks a short form up as a key: it stands for one word only.
static_assert(noTwoAlike(kShortForms,
                         [](const Synonym& a, const Synonym& b) { return sameText(a.shortForm, b.shortForm); }),
              "a short form stands for two words");
// A value typed for an argument stands for one attribute value.
static_assert(noTwoAlike(kValues,
                         [](const Value& a, const Value& b) {
                             // Both columns must agree, so the same typed word may serve different
                             // arguments.
                             return sameText(a.argument, b.argument) && sameText(a.typed, b.typed);
                         }),
              "a value is typed twice for one argument");
// Only the first group of a first parameter could ever run.
static_assert(noTwoAlike(kModifyFirstParameters, sameText), "a first parameter starts two modify groups");

// A modify setting hands its value on as the argument its keyword names.
constexpr bool settingsAreKeywords() {
    // Every setting must find a row in kKeywords, because argumentOf answers with an empty text
    // for a word that has none.
    for (const char* setting : kSettingKeywords) {
        bool found = false;
        for (const Keyword& keyword : kKeywords) found = found || sameText(setting, keyword.word);
        if (!found) return false;
    }
    return true;
}
static_assert(settingsAreKeywords(), "a modify setting names no argument");

// The first row that matches, or none.
template <class Row, std::size_t N, class Match>
const Row* firstRow(const Row (&rows)[N], Match match) {
    const Row* found = std::find_if(std::begin(rows), std::end(rows), match);
    return found == std::end(rows) ? nullptr : found;
}

// The bit test is part of the match, so a word listed twice is found if either row has the kind.
// CLI_PLAIN is zero and can therefore never be asked for this way.
bool hasKind(const std::string& word, unsigned kind) {
    return firstRow(kWords, [&](const Word& row) { return (row.kinds & kind) != 0 && word == row.text; }) != nullptr;
}

bool endsWith(const std::string& text, const std::string& ending) {
    // The length test must come first, or the subtraction would wrap around for a text shorter
    // than the ending.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

bool isCommandWord(const std::string& word) {
    return firstRow(kCommands, [&](const Command& row) { return word == row.word; }) != nullptr;
}

bool isBareWord(const std::string& word) { return hasKind(word, CLI_BARE); }
bool isParameterName(const std::string& word) { return hasKind(word, CLI_NAME); }

const std::vector<Synonym>& synonyms() {
    // Sorted once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid.
    static const std::vector<Synonym> sorted = [] {
        std::vector<Synonym> rows(std::begin(kShortForms), std::end(kShortForms));
        std::sort(rows.begin(), rows.end(),
                  [](const Synonym& a, const Synonym& b) { return std::strcmp(a.shortForm, b.shortForm) < 0; });
        return rows;
    }();
    return sorted;
}

std::string longForm(const std::string& word) {
    // One step only: the long form found is not looked up again.
    const Synonym* row = firstRow(kShortForms, [&](const Synonym& shortForm) { return word == shortForm.shortForm; });
    return row != nullptr ? row->longForm : word;
}

bool keepsCase(const std::string& name) { return hasKind(name, CLI_KEEPS_CASE); }
bool keepsValue(const std::string& name) { return hasKind(name, CLI_KEEPS_VALUE); }

// The kind is recorded under the long form, so a short form has to be translated before the
// lookup.
bool isQuotedName(const std::string& name) { return hasKind(longForm(name), CLI_QUOTED); }

bool hasReadOnlyEnding(const std::string& line) {
    for (const Command& command : kCommands) {
        // Commands that write are skipped together with their forms, so neither can make the line
        // count as reading.
        if ((command.flags & CLI_WRITES) != 0) continue;
        if (endsWith(line, command.word)) return true;
        for (const Word& form : kWords) {
            // With show as the command and status as the form, a line ending in show status
            // matches here although it does not end in show.
            if ((form.kinds & CLI_SHOW_FORM) != 0 && endsWith(line, std::string(command.word) + " " + form.text))
                return true;
        }
    }
    return false;
}

std::string argumentOf(const std::string& keyword) {
    const Keyword* row = firstRow(kKeywords, [&](const Keyword& named) { return keyword == named.word; });
    return row != nullptr ? row->argument : std::string();
}

std::string keywordOf(const std::string& argument) {
    const Keyword* row = firstRow(kKeywords, [&](const Keyword& named) {
        // Several keywords may name one argument; the first row without the flag wins, and if all
        // are flagged the argument's own name is returned.
        return (named.kinds & CLI_UNNAMED_IN_MESSAGES) == 0 && argument == named.argument;
    });
    return row != nullptr ? row->word : argument;
}

std::string meaningOf(const std::string& argument, const std::string& typed) {
    const std::string listed = listedMeaningOf(argument, typed);
    // An empty answer stands for not listed, so a row with an empty meaning would give back the
    // typed text.
    return listed.empty() ? typed : listed;
}

std::string listedMeaningOf(const std::string& argument, const std::string& typed) {
    const Value* row =
        firstRow(kValues, [&](const Value& value) { return argument == value.argument && typed == value.typed; });
    return row != nullptr ? row->meant : std::string();
}

std::string typedFor(const std::string& argument, const std::string& meant) {
    // If two typed words stand for the same value, the one higher in the table is returned.
    const Value* row =
        firstRow(kValues, [&](const Value& value) { return argument == value.argument && meant == value.meant; });
    return row != nullptr ? row->typed : std::string();
}

// Suppose an argument lists only a, standing for b. Then b can be typed, by way of a; a itself
// cannot, since typing it yields b; c can, as plain text; and C can only if the keyword keeps its
// case.
bool canBeTyped(const std::string& argument, const std::string& meant) {
    if (!typedFor(argument, meant).empty()) return true;
    // The text is already taken as input for another value; the test above has dealt with a word
    // that stands for itself.
    if (!listedMeaningOf(argument, meant).empty()) return false;
    // Case is recorded by keyword and not by argument, hence the translation through keywordOf.
    return keepsCase(keywordOf(argument)) ||
           std::none_of(meant.begin(), meant.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace CliVocabulary
