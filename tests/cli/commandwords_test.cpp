// Splitting a command line into target words, command words and parameters, with the syntax
// errors of the shell; the routing of help and version lines.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/words/commandroute.h"
#include "cli/words/commandwords.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::errorReport;

// Feeds whole command lines to CCommandWords::parse and checks the split words or the single error
// report, then checks routeOf and the version text. parse puts the words before the first command
// word into the target list, and the rest into the command words and the name and value pairs. Its
// outcome shows in the return value, in m_error and in the global error code, which outlives the
// object.
struct Refusal {
    const char* line;
    const char* report;
};

const char kInvalidCommand[] = "Invalid command. Type \"help\" for a list of valid commands.";

// The first three lines contain no command word to start from, so the general message is used. The
// others name the word at which parsing stopped: a repeated or unknown word, a missing value, a
// wrong case. A parameter counts as repeated by its name, so drives=1:1 and drives=1:2 collide,
// and "=5" is reported with its empty name.
const Refusal kRefusals[] = {
    {"controller all", kInvalidCommand},
    {"version now", kInvalidCommand},
    {"", kInvalidCommand},
    {"controller all show show", "Syntax error at \"show\""},
    {"controller all show detail detail", "Syntax error at \"detail\""},
    {"controller all modify foo=1", "Syntax error at \"foo\""},
    {"controller all modify drivewritecache", "Syntax error at \"drivewritecache\""},
    {"controller all modify drivewritecache=", "Syntax error at \"drivewritecache\""},
    {"controller all modify ssp=", "Syntax error at \"ssp\""},
    {"controller all create raid=5 =5", "Syntax error at \"\""},
    {"controller all show Detail", "Syntax error at \"Detail\""},
    {"controller all add drives=1:1 drives=1:2", "Syntax error at \"drives\""},
    {"controller all create show delete", "Syntax error at \"delete\""},
};

// The whole output is compared with one report, so a second message for the same line would fail
// the test.
TEST(CCommandWordsParse, RefusedLinesReportOneErrorAndStop) {
    for (const Refusal& refusal : kRefusals) {
        kdxtest::StandardStreams streams;
        CCommandWords words;
        EXPECT_FALSE(words.parse(refusal.line)) << refusal.line;
        EXPECT_EQ(streams.output(), errorReport(refusal.report)) << refusal.line;
        EXPECT_EQ(CError::errorCode(), 1);
    }
}

// "add" is the first command word and divides the line. It appears in m_command, in m_commandWords
// and as the first parameter; words without "=" get an empty value.
TEST(CCommandWordsParse, SplitsTargetWordsCommandWordsAndParameters) {
    kdxtest::StandardStreams streams;
    CCommandWords words;
    ASSERT_TRUE(words.parse("controller slot=1 array A add drives=1:1 forced"));
    EXPECT_EQ(words.m_targetWords, (std::vector<std::string>{"controller", "slot=1", "array", "A"}));
    EXPECT_EQ(words.m_commandWords, (std::vector<std::string>{"add", "drives=1:1", "forced"}));
    EXPECT_EQ(words.m_command, "add");
    EXPECT_EQ(words.m_params, (CParamList{{"add", ""}, {"drives", "1:1"}, {"forced", ""}}));
    EXPECT_FALSE(words.m_error);
    EXPECT_EQ(streams.output(), "");
    EXPECT_TRUE(CError::isOK());
}

// These two names are exempt from the rule that refuses "drivewritecache=", since an empty value
// is meaningful for them. Quotes around nothing count as empty too.
TEST(CCommandWordsParse, ChassisAndConnectionNamesMayBeEmpty) {
    kdxtest::StandardStreams streams;
    CCommandWords words;
    EXPECT_TRUE(words.parse("controller all modify chassisname="));
    EXPECT_EQ(words.m_params.back(), (std::pair<std::string, std::string>("chassisname", "")));
    EXPECT_TRUE(words.parse("controller all modify connectionname=\"\""));
    EXPECT_EQ(streams.output(), "");
}

// Blanks inside quotes do not split a word, and the name ends at the first "=", so the second one
// stays in the value "New = Name".
TEST(CCommandWordsParse, QuotedValuesStayOneParameterWithoutTheirQuotes) {
    kdxtest::StandardStreams streams;
    CCommandWords words;
    ASSERT_TRUE(words.parse("controller chassisname=\"Lab C\" modify chassisname=\"New = Name\""));
    EXPECT_EQ(words.m_targetWords, (std::vector<std::string>{"controller", "chassisname=Lab C"}));
    EXPECT_EQ(words.m_params.back(), (std::pair<std::string, std::string>("chassisname", "New = Name")));
}

TEST(CCommandWordsParse, ALineWithoutTargetStillSplits) {
    kdxtest::StandardStreams streams;
    CCommandWords words;
    ASSERT_TRUE(words.parse("rescan"));
    EXPECT_TRUE(words.m_targetWords.empty());
    EXPECT_EQ(words.m_command, "rescan");
}

TEST(CCommandWordsParse, EachLineStartsAfresh) {
    kdxtest::StandardStreams streams;
    CCommandWords words;
    EXPECT_FALSE(words.parse("controller all show show"));
    EXPECT_TRUE(words.m_error);
    // parse clears its own m_error and lists, but the global error code is reset here by hand. One
    // parameter afterwards proves that nothing of the refused line remained.
    CError::reset();
    EXPECT_TRUE(words.parse("controller all show"));
    EXPECT_FALSE(words.m_error);
    EXPECT_EQ(words.m_params.size(), 1u);
}

// Help is recognised by how the line begins, so "helpme" counts, while a leading blank or a target
// before it makes the line a command. "version" must be the entire line.
TEST(RouteOf, HelpByPrefixVersionExactly) {
    EXPECT_EQ(routeOf("help"), LINE_HELP);
    EXPECT_EQ(routeOf("helpme"), LINE_HELP);
    EXPECT_EQ(routeOf("smarthelp raid"), LINE_HELP);
    EXPECT_EQ(routeOf("version"), LINE_VERSION);
    EXPECT_EQ(routeOf("version now"), LINE_COMMAND);
    EXPECT_EQ(routeOf(" help"), LINE_COMMAND);
    EXPECT_EQ(routeOf("controller all help"), LINE_COMMAND);
}

// The printer is given the address of the stream, so the stream is declared first and outlives it.
TEST(PrintVersionInfo, PrintsBothVersionsBetweenEmptyLines) {
    std::ostringstream out;
    CLIPrinter printer(&out);
    printVersionInfo(printer);
    EXPECT_EQ(out.str(), "\n   KDX CLI Version: 8.25-5.0\n   KelmAPI Version: 5.0-46\n\n");
}

}  // namespace
