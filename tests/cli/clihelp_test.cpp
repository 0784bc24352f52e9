// The generic help text and the question a help line asks.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/words/clihelp.h"

namespace {

// Splits at newlines and drops them. getline gives no extra line after a final newline, so a text
// ending in two newlines yields one empty last line, not two.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(GenericHelp, StartsWithTheSyntaxAndEndsWithAnEmptyLine) {
    std::ostringstream out;
    CLIHelp::ShowGenericHelpInfo(out);
    const std::string text = out.str();
    const std::vector<std::string> lines = linesOf(text);
    // An assertion rather than an expectation, because the fixed indexes below would read past the
    // end of a shorter list.
    ASSERT_GT(lines.size(), 40u);
    // Twelve characters are a newline, the ten of the heading, and a newline. The leading newline
    // makes lines[0] empty and lines[1] the heading, so the first sentence is lines[2].
    EXPECT_EQ(text.substr(0, 12), "\nCLI Syntax\n");
    EXPECT_EQ(lines[2], "   A typical KDX CLI command line consists of three parts: a target device, ");
    EXPECT_EQ(lines[5], "   variable, the structure of a typical KDX CLI command line is as follows:");
    const std::string end = "   help <keyword> <keyword> ... <keyword>\n\n";
    // The sizes are unsigned: with a text shorter than end, the subtraction below would wrap round
    // to a huge position.
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// The first block is checked by position and the rest by presence only, so lines may be added
// further down without breaking this test, while a line inserted near the top shifts the indexes
// and fails it.
TEST(GenericHelp, HoldsTheTargetFormsTopicsAndExamplesAsWritten) {
    std::ostringstream out;
    CLIHelp::ShowGenericHelpInfo(out);
    const std::vector<std::string> lines = linesOf(out.str());
    const char* expected[] = {
        "",
        "      <target> <command> [parameter=value]",
        "",
        "   <target> is of format:",
        "      [controller all|slot=#|wwn=#|chassisname=\"AAA\"|",
        "                  serialnumber=#|chassisserialnumber=#|ctrlpath=#:# ]",
        "      [array all|<id>]",
        "      [physicaldrive all|allunassigned|[#:]#:#|[#:]#:#-[#:]#:#]",
        "      [logicaldrive all|#]",
        "      Note 1: The #:#:# syntax is only needed for systems that",
    };
    // The ten rows cover lines[6] to lines[15], directly after the sentence that the test above
    // finds at lines[5].
    for (std::size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) EXPECT_EQ(lines[6 + i], expected[i]);
    // Compares whole lines, so a missing indent or trailing blank counts as a difference. The
    // position of the line does not matter.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // Several of these lines end in blanks, as the one for help expand does with three. An editor
    // that strips blanks inside the literals would make the test fail.
    for (const char* line : {"      Note 2: The chassisserialnumber is known in KDX as the",
                             "      Note 3: ctrlpath=#:# maps to \"smart enclosure hooked up to ",
                             "              host bus adapter slot:host bus adapter port\"",
                             "   Example targets:",
                             "      controller slot=5",
                             "      controller chassisname=\"Lab C\"",
                             "      controller wwn=502AB5D3000BAC11",
                             "      controller slot=7 array A",
                             "      controller slot=5 logicaldrive 5",
                             "      controller slot=5 physicaldrive 1:5",
                             "      controller slot=5 physicaldrive 1E:2:3",
                             "For detailed command information type any of the following: ",
                             "   help add",
                             "   help create",
                             "   help delete",
                             "   help modify",
                             "   help remove",
                             "   help shorthand",
                             "   help show",
                             "   help target",
                             "   help rescan",
                             "Help also accepts commonly used CLI parameters and KDX keywords. Adding",
                             "additional keywords will further filter the help output. Examples: ",
                             "   help ssp        (shows all ssp help including show and modify commands)",
                             "   help ssp modify (restricts ssp help to only modify commands)",
                             "   help migrate",
                             "   help expand   ",
                             "   help extend   "}) {
        EXPECT_TRUE(has(line)) << "[" << line << "]";
    }
}

// Trailing blanks do not count as a keyword, and helpme, with no blank in it, has no text after
// the first word to search for.
TEST(HelpRequest, BareHelpGivesTheGenericText) {
    for (const char* line : {"help", "smarthelp", "help   ", "helpme"}) {
        EXPECT_EQ(CLIHelp::requestFor(line).m_kind, CHelpRequest::HELP_GENERIC) << line;
    }
}

// A topic replaces the typed word with a query of its own and adds a lead text. For show the query
// holds further words and a blank at each end; for modify it is the bare word. The blanks are part
// of the expected text.
TEST(HelpRequest, OneCommandWordGivesItsTopic) {
    const CHelpRequest show = CLIHelp::requestFor("help show");
    EXPECT_EQ(show.m_kind, CHelpRequest::HELP_TOPIC);
    EXPECT_EQ(show.m_query, " show display print ");
    EXPECT_EQ(show.m_lead, "The show command outputs information about a device or a list of devices.\n");
    const CHelpRequest modify = CLIHelp::requestFor("help modify");
    EXPECT_EQ(modify.m_query, "modify");
    EXPECT_EQ(modify.m_lead,
              "The modify command changes the existing configuration. Where allowed, the '?' keyword queries the "
              "current capabilities. Only one query can be issued at a time.\n");
    const CHelpRequest rescan = CLIHelp::requestFor("help rescan");
    EXPECT_EQ(rescan.m_query, " controller controllers \"array controller\" ctrl rescan system refresh");
    // The lead of this topic is a single blank, not the empty text that a search request has.
    EXPECT_EQ(rescan.m_lead, " ");
    // The topics are found behind smarthelp just as behind help.
    EXPECT_EQ(CLIHelp::requestFor("smarthelp target").m_query, "set implicit target");
}

// A further keyword turns even a topic word into a search: help show gives the topic, help show
// detail searches for show detail. The words are counted over the whole line with help included,
// and a quoted phrase is one word, so help "array controller" counts 2 and keeps its quotes in the
// query.
TEST(HelpRequest, AnythingElseSearchesWithTheTextAfterTheFirstBlank) {
    struct Case {
        const char* line;
        const char* query;
        unsigned words;
    };
    const Case cases[] = {
        {"help show detail", "show detail", 3},
        {"help modify forced", "modify forced", 3},
        {"help foo", "foo", 2},
        {"help \"array controller\"", "\"array controller\"", 2},
    };
    // Each failure of the first check prints its line, since the table row cannot be told from the
    // source position.
    for (const Case& c : cases) {
        const CHelpRequest request = CLIHelp::requestFor(c.line);
        EXPECT_EQ(request.m_kind, CHelpRequest::HELP_SEARCH) << c.line;
        EXPECT_EQ(request.m_query, c.query);
        EXPECT_EQ(request.m_lead, "");
        EXPECT_EQ(request.m_words, c.words);
    }
}

// With help counted as in m_words, 2 means a single keyword, for which advice on what keywords
// have in common would make no sense. From two keywords, a count of 3, the longer text explains
// that the results must match them together.
TEST(HelpRequest, NoMatchTextsDependOnTheNumberOfWords) {
    EXPECT_EQ(CLIHelp::noMatchText(2),
              "   No help content matches the search criteria. Please check spelling or try a\n"
              "   different keyword.\n");
    EXPECT_EQ(CLIHelp::noMatchText(3),
              "   No help content matches the search criteria. Results are based on\n"
              "   commonality sets and it appears there is no commonality between\n"
              "   the specified keywords. Please check spelling, try different\n"
              "   keywords, or use fewer keywords in order to broaden your search.\n");
}

}  // namespace
