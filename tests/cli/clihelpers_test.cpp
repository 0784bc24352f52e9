// The shell's utilities: splitting, joining, parameter lists, wildcards and the yes-or-no prompt.
#include <gtest/gtest.h>

#include <map>

#include "cli/words/clihelpers.h"
#include "common/ctllist.h"
#include "common/ctlstring.h"
#include "tests/cli/standardstreams.h"

namespace {

using Words = std::vector<std::string>;

// One call of cli_split and the tokens it must give.
struct SplitCase {
    const char* line;
    bool keepQuotes;
    char separator;
    Words tokens;
};

// Separators at the start give one empty token, however many there are; runs in the middle or at
// the end give none. Quotes hide separators whether they are kept or not: a"b c"d e without quotes
// becomes ab cd and e. A quote that is never closed runs to the end of the line. A bare pair of
// quotes is a token only while the quotes are kept.
const SplitCase kSplits[] = {
    {"ctrl all show", false, ' ', {"ctrl", "all", "show"}},
    {"ctrl  all   show", false, ' ', {"ctrl", "all", "show"}},
    {" ctrl all show", false, ' ', {"", "ctrl", "all", "show"}},
    {"   ctrl", false, ' ', {"", "ctrl"}},
    {"ctrl all show   ", false, ' ', {"ctrl", "all", "show"}},
    {"chassisname=\"My Box\" show", true, ' ', {"chassisname=\"My Box\"", "show"}},
    {"chassisname=\"My Box\" show", false, ' ', {"chassisname=My Box", "show"}},
    {"a\"b c\"d e", false, ' ', {"ab cd", "e"}},
    {"name=\"never closed here", true, ' ', {"name=\"never closed here"}},
    {"name=\"never closed here", false, ' ', {"name=never closed here"}},
    {"\"\"", true, ' ', {"\"\""}},
    {"\"\"", false, ' ', {}},
    {"1E:1:1", true, ':', {"1E", "1", "1"}},
    {"1::2", true, ':', {"1", "2"}},
    {":1", true, ':', {"", "1"}},
    {"", false, ' ', {}},
    {" ", false, ' ', {""}},
};

TEST(CliSplit, SplitsAsTheTableShows) {
    for (const SplitCase& split : kSplits) {
        // The message names the line and the flag, because several lines appear twice and differ
        // only in keepQuotes.
        EXPECT_EQ(CLI_HELPERS::cli_split(split.line, split.keepQuotes, split.separator), split.tokens)
            << "[" << split.line << "] keepQuotes " << split.keepQuotes;
    }
}

TEST(Fuse, JoinsWithTheSeparator) {
    const Words three = {"a", "b", "c"};
    EXPECT_EQ(CLI_HELPERS::fuse(three.begin(), three.end(), ", "), "a, b, c");
    EXPECT_EQ(CLI_HELPERS::fuse(three.begin(), three.begin() + 1, ", "), "a");
    // An empty range gives an empty text, since the separator stands between elements only.
    EXPECT_EQ(CLI_HELPERS::fuse(three.begin(), three.begin(), ", "), "");
    // The same function must work on the iterators of the library's own list and string, not just
    // on standard ones.
    Common::list<Common::string> names;
    names.push_back(Common::string("x"));
    names.push_back(Common::string("y"));
    EXPECT_EQ(CLI_HELPERS::fuse(names.begin(), names.end(), "*"), "x*y");
}

// The marks make an empty token visible: it prints as six X on a line of its own instead of
// vanishing.
TEST(Flatten, MarksEveryToken) { EXPECT_EQ(CLI_HELPERS::flatten({"a", ""}), "XXXaXXX\nXXXXXX\n"); }

TEST(IsWildcard, OnlyTargetWordsCount) {
    EXPECT_TRUE(CLI_HELPERS::isWildcard("controller all show"));
    EXPECT_TRUE(CLI_HELPERS::isWildcard("controller slot=1 physicaldrive allunassigned show"));
    EXPECT_TRUE(CLI_HELPERS::isWildcard("controller chassisname=Hallway show"));
    EXPECT_FALSE(CLI_HELPERS::isWildcard("controller slot=1 show"));
    // The word all as the value of a parameter after the command does not make the target a
    // wildcard.
    EXPECT_FALSE(CLI_HELPERS::isWildcard("controller slot=1 create drives=all"));
    EXPECT_FALSE(CLI_HELPERS::isWildcard(""));
}

// The whole answer must be y or Y. A leading blank or further letters make it a no, and so does
// input that ends at once; a missing newline after Y does no harm.
TEST(UserResponse, OnlyALoneYIsYes) {
    struct Answer {
        const char* typed;
        bool yes;
    };
    const Answer answers[] = {{"y\n", true},  {"Y\n", true},   {"Y", true},   {"yes\n", false},
                              {"N\n", false}, {" y\n", false}, {"\n", false}, {"", false}};
    for (const Answer& answer : answers) {
        // Built anew for each answer and before the prompt, which reads the typed text from it.
        kdxtest::StandardStreams streams(answer.typed);
        EXPECT_EQ(CLI_HELPERS::userResponse("Delete it?"), answer.yes) << answer.typed;
        EXPECT_EQ(streams.output(), "\nWarning: Delete it?\n");
        EXPECT_TRUE(CError::isOK());
    }
}

// Continuation lines are indented by nine blanks, the width of the prefix, so that the text lines
// up. A question that brings its own Warning: keeps it, which is why the word shows twice.
TEST(UserResponse, ALongQuestionWrapsBehindTheWarningPrefix) {
    kdxtest::StandardStreams streams("n\n");
    CLI_HELPERS::userResponse(
        "Warning: Deleting an array can cause other array letters to become renamed. E.g. deleting array A from "
        "arrays A,B,C will result in two remaining arrays A,B ... not B,C. Continue?");
    EXPECT_EQ(streams.output(),
              "\nWarning: Warning: Deleting an array can cause other array letters to become\n"
              "         renamed. E.g. deleting array A from arrays A,B,C will result in two\n"
              "         remaining arrays A,B ... not B,C. Continue?\n");
}

// The answer starts with y, so a check of the first character alone would wrongly take it for a
// yes.
TEST(UserResponse, AnAnswerLongerThanALineIsNo) {
    kdxtest::StandardStreams streams(std::string(2000, 'y') + "\n");
    EXPECT_FALSE(CLI_HELPERS::userResponse("Go?"));
}

// The entry found is removed, so a second call for drives would give 1:2. A name that is absent
// gives the default and leaves the list as it was.
TEST(PopValue, TakesTheFirstEntryOfTheName) {
    CParamList params = {{"drives", "1:1"}, {"raid", "5"}, {"drives", "1:2"}};
    EXPECT_EQ(CLI_HELPERS::popValue(params, "drives", ""), "1:1");
    EXPECT_EQ(params, (CParamList{{"raid", "5"}, {"drives", "1:2"}}));
    EXPECT_EQ(CLI_HELPERS::popValue(params, "size", "max"), "max");
    EXPECT_EQ(params, (CParamList{{"raid", "5"}, {"drives", "1:2"}}));
}

// For parameters without a value the presence itself is the answer. One call removes one entry, so
// the second forced stays behind.
TEST(PopUnsettable, TakesTheFirstEntryOfTheName) {
    CParamList params = {{"forced", ""}, {"detail", ""}, {"forced", ""}};
    EXPECT_TRUE(CLI_HELPERS::popUnsettable(params, "forced"));
    EXPECT_EQ(params, (CParamList{{"detail", ""}, {"forced", ""}}));
    EXPECT_FALSE(CLI_HELPERS::popUnsettable(params, "config"));
    EXPECT_EQ(params.size(), 2u);
}

TEST(GetValue, ReadsTheFirstMatchWithoutChangingTheRange) {
    const CParamList params = {{"raid", "5"}, {"size", "10"}, {"raid", "1"}};
    EXPECT_EQ(CLI_HELPERS::getValue(params.begin(), params.end(), "raid", "0"), "5");
    EXPECT_EQ(CLI_HELPERS::getValue(params.begin(), params.end(), "sectors", "32"), "32");
    // A map works as well as a parameter list, because only a range of name and value pairs is
    // needed.
    const std::map<std::string, std::string> sorted = {{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(CLI_HELPERS::getValue(sorted.begin(), sorted.end(), "b", ""), "2");
}

TEST(VersionString, IsTheShellsVersion) { EXPECT_EQ(CLI_HELPERS::VersionString(), "8.25-5.0"); }

TEST(DriveName, JoinsPartsWithColons) {
    EXPECT_EQ(driveName({"1E", "1", "2"}), "1E:1:2");
    EXPECT_EQ(driveName({"5"}), "5");
    EXPECT_EQ(driveName({}), "");
    // An empty part is left out together with its colon, so the result is 3 and not :3.
    EXPECT_EQ(driveName({"", "3"}), "3");
}

}  // namespace
