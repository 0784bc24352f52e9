// Lookups in the shell's vocabulary (vocabulary.def): exact, case-sensitive, byte-wise.
#pragma once

#include <string>
#include <vector>

// What a word of the vocabulary is; a word may be several of these.
enum EnCliWordKind : unsigned {
    // A target word, a value or a word of the console.
    CLI_PLAIN = 0,
    // A parameter written without a value.
    CLI_BARE = 1u << 0,
    // A parameter name written name=value.
    CLI_NAME = 1u << 1,
    // Its value keeps the case in which it was typed.
    CLI_KEEPS_CASE = 1u << 2,
    // Its value is never replaced by a long form, even when it equals a short form.
    CLI_KEEPS_VALUE = 1u << 3,
    // The program's own argument of this name, or of one of its short forms, has its value quoted.
    CLI_QUOTED = 1u << 4,
    // A form of a command that only reads, typed right after it ("show status").
    CLI_SHOW_FORM = 1u << 5,
    // A keyword whose argument messages call by the argument's own name.
    CLI_UNNAMED_IN_MESSAGES = 1u << 6,
};

// How the shell runs a command word.
enum EnCliCommandFlag : unsigned {
    CLI_READS = 0,
    // Its targets are locked, a firmware refusal of all of them is an error, and a line that ends
    // with it does not run while another instance holds the lock.
    CLI_WRITES = 1u << 0,
    // The whole tree is re-read after its executor, whether or not the command succeeded.
    CLI_RESCAN_AFTER = 1u << 1,
    // It runs at once: its target words are ignored and nothing is locked.
    CLI_WITHOUT_TARGETS = 1u << 2,
};

namespace CliVocabulary {

struct Synonym {
    const char* shortForm;
    const char* longForm;
};

bool isCommandWord(const std::string& word);
bool isBareWord(const std::string& word);
bool isParameterName(const std::string& word);

// The synonyms in ascending byte order of the short form: the order the line rewriting applies them.
const std::vector<Synonym>& synonyms();
// The long form of a short form, or the word itself when it is none.
std::string longForm(const std::string& word);

bool keepsCase(const std::string& name);
bool keepsValue(const std::string& name);
bool isQuotedName(const std::string& name);
// True when the line ends with a command word that only reads, alone or followed by one blank
// and one of its forms.
bool hasReadOnlyEnding(const std::string& line);

// The operation argument that a keyword names; empty for a word that is no keyword.
std::string argumentOf(const std::string& keyword);
// The keyword under which messages name the argument, or the argument's own name.
std::string keywordOf(const std::string& argument);
// The attribute value that a value typed for the argument stands for, or the value as typed.
std::string meaningOf(const std::string& argument, const std::string& typed);
// The attribute value the vocabulary lists for a value typed for the argument; empty when it lists none.
std::string listedMeaningOf(const std::string& argument, const std::string& typed);
// The first value typed for the argument that stands for the attribute value; empty when none does.
std::string typedFor(const std::string& argument, const std::string& meant);
// Whether a value typed for the argument can stand for the attribute value: a word the vocabulary
// lists for it, or the value itself as the line leaves it (lower case, unless the keyword keeps
// its case) where no listed word takes that text.
bool canBeTyped(const std::string& argument, const std::string& meant);

}  // namespace CliVocabulary
