// Keyword-search help: the tokeniser and the search over the topic table as tables of cases, and
// whole sections for a few answers.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/words/smarthelp.h"

namespace {

typedef std::set<std::string> Words;

// The first syntax line of every topic of a description section, in order.
std::vector<std::string> syntaxLines(const CSmartHelp& help) {
    std::vector<std::string> lines;
    std::istringstream section(help.getDescriptionSection());
    for (std::string line; std::getline(section, line);) {
        if (line.compare(0, 9, "<target> ") == 0 || line == "clear target" || line == "show target" ||
            line == "set target <target>")
            lines.push_back(line);
    }
    return lines;
}

TEST(SmartHelpTokens, WordsAreSplitQuotedLoweredAndLoseTheirLowerCaseS) {
    const CSmartHelp help("", "");
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"drives drive", {"drive"}},
        {"ssp status", {"p", "tatu"}},
        // The case is lowered after the s is dropped, so a capital S stays.
        {"SSP Status", {"ssp", "statu"}},
        {" show", {"", "how"}},
        // Of a run of blanks only the last separates, so no empty word comes of it.
        {"a  b   c", {"a", "b", "c"}},
        {"a ", {"a"}},
        {"\"array controllers\" ctrl", {"array controllers", "ctrl"}},
        {"\"Open quote", {"open quote"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(help.createTokenSet(c.text), c.words) << c.text;
}

TEST(SmartHelpSearch, TopicsHoldingEveryWordOfTheQueryInTableOrder) {
    struct Case {
        const char* query;
        std::vector<std::string> syntax;
    };
    const std::string hostMode = "<target> modify [adapterid|connectionname=#] [hostmode=\"ABC\"|?]";
    const std::string connectionName = "<target> modify [adapterid=#] [connectionname=\"ABC\"]";
    const std::string sspState = "<target> modify [ssp=on|off] [forced]";
    const std::string mask = "<target> modify [mask|unmask=#,#,...|all] [forced]";
    const std::string status = "<target> show [status]";
    const Case cases[] = {
        {"ssp", {hostMode, connectionName, "<target> show [ssp]", sspState, mask}},
        {"ssp modify", {hostMode, connectionName, sspState, mask}},
        {"show status", {status}},
        {"status", {status}},
        // The command-word queries of the shell.
        {" show display print ", {"<target> show [config] [detail]", status, "<target> show [ssp]"}},
        {"remove",
         {"<target> delete [forced]", "<target> remove [drives=[#:]#:#,[#:]#:#,[#:]#:#-[#:]#:#]",
          "<target> remove [spares=[#:]#:#,[#:]#:#,[#:]#:#-[#:]#:#],...|all]"}},
        {"set implicit target", {"clear target", "show target", "set target <target>"}},
        {"SSP", {}},
        // A syntax longer than a line goes on below; the first line ends at its last whole word.
        {"migrate raid", {"<target> modify [raid=0|1+0|1|4|5|6|?]"}},
    };
    for (const Case& c : cases) {
        const CSmartHelp help(c.query, "");
        EXPECT_EQ(syntaxLines(help), c.syntax) << c.query;
        EXPECT_EQ(help.hasResponse(), !c.syntax.empty()) << c.query;
    }
}

TEST(SmartHelpSearch, LargerAnswersCountTheirTopics) {
    struct Case {
        const char* query;
        std::size_t topics;
    };
    const Case cases[] = {
        // Every topic of the modify command.
        {"modify", 31},
        // The phrase in quotes is one word, held by the topics that quote it.
        {"\"array controller\"", 20},
        // The leading blank is the empty word, held only by keywords that begin with a blank: it
        // leaves out the three topics of arrays whose keywords name drives without one.
        {"drive", 22},
        {" drive", 19},
        // An empty query keeps every topic (the shorthand topic has no syntax line).
        {"", 45},
    };
    for (const Case& c : cases) EXPECT_EQ(syntaxLines(CSmartHelp(c.query, "")).size(), c.topics) << c.query;
}

TEST(SmartHelpSearch, SingularAndPluralFindTheSame) {
    const CSmartHelp drive("drive", "");
    const CSmartHelp drives("drives", "");
    EXPECT_TRUE(drive.hasResponse());
    EXPECT_EQ(drive.getDescriptionSection(), drives.getDescriptionSection());
    EXPECT_EQ(drive.getExampleSection(), drives.getExampleSection());
}

TEST(SmartHelpSections, OneTopicUnderTheSearchHeading) {
    const CSmartHelp help("status", "");
    // The description and its target sentence wrap at 79 columns behind three blanks; the line
    // that breaks where a word begins keeps its blank.
    EXPECT_EQ(help.getDescriptionSection(),
              "The following documentation pertains to your search:\n"
              "\n"
              "<target> show [status]\n"
              "   Displays the status information for the specified device(s). The target can \n"
              "   be any valid device.\n"
              "   ");
    EXPECT_EQ(help.getExampleSection(), "Examples:\n   ctrl all show status\n");
}

TEST(SmartHelpSections, APreambleOfOneBlankLeavesNoHeadingAndNoBreakBeforeTheFirstTopic) {
    const CSmartHelp help("shorthand short hand abbreviations shortcut abbreviation", " ");
    // A topic of the target command has its syntax as stored, here none.
    EXPECT_EQ(help.getDescriptionSection(),
              "   Shorthand symbols can be used wherever regular target and command keywords\n"
              "   are used in order to save keystrokes.\n"
              "   ");
    const std::string examples = help.getExampleSection();
    EXPECT_EQ(examples.substr(0, 62), "Examples:\n   aa = arrayaccelerator\n   ai = adapterid\n   all = ");
    const std::string end = "\n   ss = stripesize\n   ppto = postprompttimeout\n";
    ASSERT_GT(examples.size(), end.size());
    EXPECT_EQ(examples.substr(examples.size() - end.size()), end);
}

TEST(SmartHelpSections, APreambleReplacesTheHeadingAndNothingFoundLeavesBareSections) {
    const CSmartHelp help("no such word", "Lead text.\n");
    EXPECT_FALSE(help.hasResponse());
    EXPECT_EQ(help.getDescriptionSection(), "Lead text.\n");
    EXPECT_EQ(help.getExampleSection(), "Examples:\n");
}

}  // namespace
