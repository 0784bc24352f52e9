/*
 * Rewrites, splits and classifies command lines and takes parameters out of a parsed list. A typed
 * line goes through ReplaceSynonyms, which splits it with its quotes kept, settles the case of
 * each token, applies the synonym rows and joins the tokens with single blanks. Later tests such
 * as isReadOperation compare bytes exactly and so rely on that rewritten form. The pop functions
 * shorten the caller's list, so what remains there is what nobody has asked for yet.
 */
#include "cli/words/clihelpers.h"

#include <iostream>
#include <sstream>

#include "cli/base/cliformatter.h"
#include "cli/words/cliwordsnames.h"
#include "cli/words/vocabulary.h"

namespace CLI_HELPERS {
namespace {

const unsigned char kVersionNumbers[] = {8, 25, 5, 0};
const char kWarningPrefix[] = "Warning: ";
const unsigned kWrapWidth = 79;
const std::size_t kAnswerBufferSize = 1024;

// ASCII letters only; every other byte stays as it is.
char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperByte(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerCased(std::string text) {
    for (char& c : text) c = lowerByte(c);
    return text;
}

// A length of npos lower-cases the whole text, because the loop also stops at its end.
void lowerPrefix(std::string& text, std::size_t length) {
    for (std::size_t i = 0; i < length && i < text.size(); ++i) text[i] = lowerByte(text[i]);
}

void upperAll(std::string& text) {
    for (char& c : text) c = upperByte(c);
}

// A text shorter than the start compares unequal; compare cuts the range to the text and does not
// throw.
bool startsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// One synonym row against the token as it stands: the whole token, a leading name, and a
// trailing value.
void applySynonym(std::string& token, const CliVocabulary::Synonym& row) {
    const std::string shortForm = row.shortForm;
    const std::string longForm = row.longForm;
    if (token == shortForm) token = longForm;
    if (startsWith(token, shortForm + "=")) token.replace(0, shortForm.size(), longForm);
    // The short form must fill the rest of the token: for a short form ld, "x=ld" matches and
    // "x=ld2" does not.
    const std::string::size_type found = token.find("=" + shortForm);
    if (found != std::string::npos && found + 1 + shortForm.size() == token.size()) {
        // The row for the name itself may not have been applied yet, so the name is brought to its
        // long form before the exception list is asked.
        const std::string name = CliVocabulary::longForm(token.substr(0, found));
        if (!CliVocabulary::keepsValue(name)) token.replace(found + 1, shortForm.size(), longForm);
    }
}

}  // namespace

bool isCommand(const std::string& word) { return CliVocabulary::isCommandWord(word); }
bool isUnsettableKeyword(const std::string& word) { return CliVocabulary::isBareWord(word); }
bool isKeyword(const std::string& name) { return CliVocabulary::isParameterName(name); }

std::string ReplaceSynonyms(const std::string& line) {
    std::vector<std::string> tokens = cli_split(line, true, ' ');
    int arrayCounter = 0;
    for (std::string& token : tokens) {
        // The counter reaches 2 on the word after "array": the array letter.
        if (lowerCased(token) == CliWord::array || arrayCounter == 1) {
            // For "array a modify" the counter runs 1, 2, 0, so only "a" is taken as the array
            // letter.
            ++arrayCounter;
        } else {
            arrayCounter = 0;
        }
        const std::string::size_type equals = token.find('=');
        const std::string name = CliVocabulary::longForm(lowerCased(token.substr(0, equals)));
        // For a case-keeping name only the part before "=" is lowered, so ChassisName="Lab C"
        // keeps its value if chassisname is such a name. Without "=" the position is npos and the
        // whole token is lowered.
        lowerPrefix(token, CliVocabulary::keepsCase(name) ? equals : std::string::npos);
        // This must follow the lower-casing, which would undo it and which also lets "ALL" be
        // recognised as the keyword.
        if (arrayCounter == 2 && token != CliWord::all) upperAll(token);
        // Each row sees the result of the rows before it, so the order of the table matters.
        for (const CliVocabulary::Synonym& row : CliVocabulary::synonyms()) applySynonym(token, row);
    }
    return fuse(tokens.begin(), tokens.end(), " ");
}

std::string addQuotes(const std::string& argument) {
    const std::string::size_type equals = argument.find('=');
    if (equals == std::string::npos) return argument;
    const std::string name = argument.substr(0, equals);
    if (!CliVocabulary::isQuotedName(name)) return argument;
    return name + "=\"" + argument.substr(equals + 1) + "\"";
}

bool isReadOperation(const std::string& line) {
    // The connection name rules out a read wherever it stands in the line, even in a help line.
    return (CliVocabulary::hasReadOnlyEnding(line) || startsWith(line, CliWord::help)) &&
           line.find(CliWord::connectionname) == std::string::npos;
}

std::string VersionString() {
    // The four numbers give "8.25-5.0".
    return std::to_string(kVersionNumbers[0]) + "." + std::to_string(kVersionNumbers[1]) + "-" +
           std::to_string(kVersionNumbers[2]) + "." + std::to_string(kVersionNumbers[3]);
}

std::vector<std::string> cli_split(const std::string& line, bool keepQuotes, char separator) {
    std::vector<std::string> tokens;
    std::string token;
    for (std::string::size_type i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            const std::string::size_type close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line into the token, and no closing quote is
            // added.
            const std::string::size_type end = close == std::string::npos ? line.size() : close;
            if (keepQuotes) token += '"';
            token.append(line, i + 1, end - i - 1);
            if (close == std::string::npos) break;
            if (keepQuotes) token += '"';
            i = close;
        } else if (c == separator) {
            // Only the last separator of a run ends the token, so "a  b" gives two tokens and no
            // empty one between them.
            if (i + 1 < line.size() && line[i + 1] == separator) continue;
            tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    // An empty rest is dropped, so a trailing separator adds no token.
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

std::string flatten(std::vector<std::string> tokens) {
    std::string result;
    for (const std::string& token : tokens) result += "XXX" + token + "XXX\n";
    return result;
}

bool isWildcard(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    // Words after the first command word are not examined; "allunassigned" counts too, because the
    // test looks for "all" anywhere in a word.
    while (words >> word && !isCommand(word)) {
        if (word.find(CliWord::all) != std::string::npos) return true;
    }
    return false;
}

bool userResponse(const std::string& question) {
    std::cout << "\n" << CFormatter().format(question, kWarningPrefix, kWrapWidth) << std::flush;
    char answer[kAnswerBufferSize] = {};
    // At end of input the buffer stays empty, which counts as a no.
    std::cin.getline(answer, sizeof answer);
    std::cout << "\n" << std::flush;
    const std::string text = answer;
    return text == "y" || text == "Y";
}

std::string popValue(CParamList& params, const std::string& name, const std::string& defaultValue) {
    for (CParamList::iterator it = params.begin(); it != params.end(); ++it) {
        if (it->first == name) {
            // The value is copied before erase destroys the element that holds it.
            const std::string value = it->second;
            params.erase(it);
            return value;
        }
    }
    return defaultValue;
}

bool popUnsettable(CParamList& params, const std::string& name) {
    for (CParamList::iterator it = params.begin(); it != params.end(); ++it) {
        if (it->first == name) {
            params.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace CLI_HELPERS

std::string driveName(const std::vector<std::string>& parts) {
    std::string name;
    for (const std::string& part : parts) {
        if (!name.empty()) name += ":";
        name += part;
    }
    return name;
}
