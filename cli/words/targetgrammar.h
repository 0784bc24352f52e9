// The target words of a command line and their grammar: which words name the target, the
// wildcard rule, and the checks of each position, before any device is looked at.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CTargetGrammar {
public:
    // The words of the target text up to, not including, the first command word.
    static std::vector<std::string> targetWords(const std::string& targetText);
    // At most one wildcard word (one containing "all"), and only as the last word.
    static bool validateWildcards(const std::string* first, const std::string* last);
    // The grammar of the target words; reports the first fault.
    static bool validateTarget(const std::string* first, const std::string* last);
    // Reports each wildcard word as unsupported by the set target command.
    static bool hasWildcard(const std::string* first, const std::string* last);
    // Reports the message when the condition holds, and answers the condition.
    static bool Validate(bool failed, const std::string& message);
    // The first piece of the word as the name, the second as the value.
    static std::pair<std::string, std::string> SplitIntoNameValuePair(const std::string& word, std::string separator);
    // The first non-empty value of a word of that name, or the empty text.
    static std::string getTokenValue(const std::string* first, const std::string* last, const std::string& name,
                                     const std::string& ignored);
    // One past the words of the controller selector that begins at the word given: one word,
    // or for the IPF selector the run of iocabinet=, iobay= and iochassis= words (three at most).
    static const std::string* selectorEnd(const std::string* selector, const std::string* last);
};

// Every letter upper-cased.
std::string upperCase(const std::string& text);
