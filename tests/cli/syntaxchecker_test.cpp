// A second command word and a repeated parameter.
#include <gtest/gtest.h>

#include "cli/words/syntaxchecker.h"

namespace {

struct SyntaxCase {
    std::vector<std::string> words;
    const char* answer;
};

// When several words break the rules, a second command outranks a repeated name ("show delete
// detail detail" gives "delete"), and among repeats the later one is answered: raid and size both
// occur twice, and "size" comes back. A name counts without its value, so "show=1" after modify is
// a second command.
const SyntaxCase kCases[] = {
    {{"show", "status"}, ""},
    {{"show", "status", "status"}, "status"},
    {{"show", "show"}, "show"},
    {{"create", "show", "delete"}, "delete"},
    {{"help", "show"}, ""},
    {{"show", "help"}, "help"},
    // Not a second command, but the same name twice.
    {{"help", "help"}, "help"},
    {{"add", "drives=1:1", "drives=1:2"}, "drives"},
    {{"add", "drives=1:1", "spares=1:2"}, ""},
    {{"show", "delete", "detail", "detail"}, "delete"},
    {{"modify", "raid=5", "raid=1", "size=1", "size=2"}, "size"},
    {{"modify", "show=1"}, "show"},
    {{}, ""},
};

TEST(CSyntaxChecker, ReportsTheWordsOfTheTable) {
    CSyntaxChecker checker;
    for (const SyntaxCase& c : kCases) {
        std::string joined;
        for (const std::string& w : c.words) joined += w + " ";
        EXPECT_EQ(checker.validate(c.words), c.answer) << joined;
    }
}

// The inner show must not count as a command. Splitting at the blank would report it in the second
// line, where an empty answer is expected.
TEST(CSyntaxChecker, TheLineFormKeepsQuotedValuesInOneWord) {
    CSyntaxChecker checker;
    EXPECT_EQ(checker.validate("modify logicaldrivelabel=\"show me\" logicaldrivelabel=x"), "logicaldrivelabel");
    EXPECT_EQ(checker.validate("modify logicaldrivelabel=\"a show\""), "");
}

}  // namespace
