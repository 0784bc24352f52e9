// Hostile and malformed command lines get the shell's own errors, never a crash or a read past
// a buffer.
#include <gtest/gtest.h>

#include "tests/cli/linepath.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::errorReport;
using kdxtest::followLine;

// The quote is never closed, so the blanks after it no longer separate words: show becomes part of
// the chassisname value, no command is left, and the parse fails. The short forms ctrl and ch are
// rewritten all the same.
TEST(BadInput, UnbalancedQuotesKeepTheRestOfTheLineInOneWord) {
    kdxtest::StandardStreams streams;
    const kdxtest::LinePathResult result = followLine("ctrl ch=\"Lab C show");
    EXPECT_EQ(result.rewritten, "controller chassisname=\"Lab C show");
    EXPECT_FALSE(result.parsed);
    EXPECT_EQ(streams.output(), errorReport("Invalid command. Type \"help\" for a list of valid commands."));
}

TEST(BadInput, AQuoteInsideACommandWordIsASyntaxError) {
    kdxtest::StandardStreams streams;
    EXPECT_TRUE(followLine("ctrl all show \"detail").parsed);
    EXPECT_EQ(streams.output(), "");
    EXPECT_TRUE(CError::isOK()) << "\"detail is the bare word detail once its quote is removed";
    // This quote opens inside the word and takes the blank with it, so the shell sees one word,
    // detail x, and reports it without the quotation mark.
    EXPECT_FALSE(followLine("ctrl all show de\"tail x").parsed);
    EXPECT_EQ(streams.output(), errorReport("Syntax error at \"detail x\""));
}

TEST(BadInput, ControlCharactersAndInvalidBytesAreSyntaxErrors) {
    struct Case {
        std::string line;
        std::string report;
    };
    // Odd bytes in a word of their own after show are echoed unchanged in a syntax error. A tab
    // attached to show, or an escape sequence as the whole line, leaves no valid command to report
    // on.
    const Case cases[] = {
        {"ctrl all show \x01\x02", "Syntax error at \"\x01\x02\""},
        {"ctrl all show \xff\xfe", "Syntax error at \"\xff\xfe\""},
        {"ctrl all show \xc3", "Syntax error at \"\xc3\""},
        {"ctrl all show\t", "Invalid command. Type \"help\" for a list of valid commands."},
        {"\x1b[2J", "Invalid command. Type \"help\" for a list of valid commands."},
    };
    for (const Case& c : cases) {
        kdxtest::StandardStreams streams;
        followLine(c.line);
        EXPECT_EQ(streams.output(), errorReport(c.report));
    }
}

// The logical drive number is ten times 2 to the power of 64, so no 64-bit integer holds it;
// parsing and target check must pass it without converting it.
TEST(BadInput, HugeNumbersInSelectorsPassTheGrammarAsText) {
    kdxtest::StandardStreams streams;
    const kdxtest::LinePathResult result =
        followLine("ctrl slot=99999999999999999999999999999999 ld 184467440737095516160 show");
    EXPECT_TRUE(result.parsed);
    EXPECT_TRUE(result.targetValid);
    EXPECT_EQ(streams.output(), "");
}

// Both ends of the range are cut to 35, so it shrinks to the single drive 1:35.
TEST(BadInput, HugeNumbersInDriveRangesAreClamped) {
    kdxtest::StandardStreams streams;
    const kdxtest::LinePathResult result =
        followLine("ctrl slot=1 array A add drives=1:99999999999999999999-1:999999999999999999999999");
    EXPECT_TRUE(result.targetValid);
    EXPECT_EQ(result.expandedDrives, "1:35*");
    EXPECT_EQ(streams.output(), "");
}

// Three kinds of length are tried: one value of 200000 characters, 20001 words, and 500 drive
// ranges with a comma left at the end.
TEST(BadInput, OverLongLinesAreHandledWhole) {
    kdxtest::StandardStreams streams;
    const std::string longValue(200000, 'a');
    const kdxtest::LinePathResult result = followLine("ctrl slot=1 modify ldl=\"" + longValue + "\"");
    EXPECT_TRUE(result.parsed);
    std::string manyWords;
    for (int i = 0; i < 20000; ++i) manyWords += "array ";
    EXPECT_FALSE(followLine(manyWords + "show").targetValid);
    std::string manyRanges = "ctrl slot=1 create drives=";
    for (int i = 0; i < 500; ++i) manyRanges += "1I:0:0-2E:9:99,";
    EXPECT_FALSE(followLine(manyRanges).expandedDrives.empty());
}

// Only the error state is checked, not its text.
TEST(BadInput, EmptyAndBlankLinesNeedNoWords) {
    for (const char* line : {"", " ", "   ", "\"", "\"\"", "=", "==", "-", ",", ":"}) {
        kdxtest::StandardStreams streams;
        followLine(line);
        EXPECT_FALSE(CError::isOK()) << "[" << line << "]";
    }
}

}  // namespace
