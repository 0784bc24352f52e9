/*
 * Turns a help line into a request value and supplies the fixed texts around it; the topic search
 * itself is left to the caller. A line is split only to count its words and to recognise a single
 * command word, which is answered from a table of prepared queries. Longer or unknown questions
 * carry the raw text after the first blank. The word count travels in the request, so that a
 * search without a match can later choose its wording from it.
 */
#include "cli/words/clihelp.h"

#include <vector>

#include "cli/words/clihelpers.h"
#include "cli/words/cliwordsnames.h"

namespace {

// One prepared answer: the word that must equal the second word of the line exactly, the query
// sent in its place, and the lead text handed on in the request.
struct HelpTopic {
    const char* word;
    const char* query;
    const char* lead;
};

// The queries are passed to the topic search exactly as written, blanks included.
constexpr HelpTopic kHelpTopics[] = {
    {CliWord::create,
     " logical drive logicaldrive logicaldrives ld volume disk max boot create array size type drives raid "
     "stripesize sectors arrayaccelerator drivetype",
     " "},
    {CliWord::show, " show display print ",
     "The show command outputs information about a device or a list of devices.\n"},
    {CliWord::modify, "modify",
     "The modify command changes the existing configuration. Where allowed, the '?' keyword queries the current "
     "capabilities. Only one query can be issued at a time.\n"},
    {CliWord::deleteWord,
     " controller controllers \"array controller\" ctrl  logical drive logicaldrive logicaldrives ld volume disk "
     "kill delete remove array take off disconnect clear configuration",
     " "},
    {CliWord::rescan, " controller controllers \"array controller\" ctrl rescan system refresh", " "},
    {CliWord::add, "add", " "},
    {CliWord::target, "set implicit target", " "},
    {CliWord::shorthand, "shorthand short hand abbreviations shortcut abbreviation", " "},
    {CliWord::remove, "remove", " "},
};

// The entries hold no line ends, because the printing loop adds one to each. The list of help
// commands below is plain text and not built from kHelpTopics, so a topic added to that table has
// to be added here too if users are to see it.
constexpr const char* kGenericHelpLines[] = {
    "",
    "CLI Syntax",
    "   A typical KDX CLI command line consists of three parts: a target device, ",
    "   a command, and a parameter with values if necessary. Using angle brackets",
    "   to denote a required variable and plain brackets to denote an optional",
    "   variable, the structure of a typical KDX CLI command line is as follows:",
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
    "              specify port:box:bay. The other physical drives can be",
    "              specified as box:bay or port:id.",
    "      Note 2: The chassisserialnumber is known in KDX as the",
    "              RAID Array Serial Number and the chassisname is known",
    "              as the RAID Array ID.",
    "      Note 3: ctrlpath=#:# maps to \"smart enclosure hooked up to ",
    "              host bus adapter slot:host bus adapter port\"",
    "",
    "   Example targets:",
    "      controller slot=5",
    "      controller chassisname=\"Lab C\"",
    "      controller serialnumber=KDXC00001A",
    "      controller chassisserialnumber=KX04CH0042",
    "      controller wwn=502AB5D3000BAC11",
    "      controller slot=7 array A",
    "      controller slot=5 logicaldrive 5",
    "      controller slot=5 physicaldrive 1:5",
    "      controller slot=5 physicaldrive 1E:2:3",
    "",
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
    "",
    "Help also accepts commonly used CLI parameters and KDX keywords. Adding",
    "additional keywords will further filter the help output. Examples: ",
    "   help ssp        (shows all ssp help including show and modify commands)",
    "   help ssp modify (restricts ssp help to only modify commands)",
    "   help migrate",
    "   help expand   ",
    "   help extend   ",
    "   help <keyword> <keyword> ... <keyword>",
    "",
};

}  // namespace

void CLIHelp::ShowGenericHelpInfo(std::ostream& out) {
    for (const char* line : kGenericHelpLines) out << line << "\n";
    // Flushing once after the loop hands over the whole text without a flush for each line.
    out.flush();
}

// The first word is counted but not checked, so the caller must already know that this is a help
// line. The initializers follow the field order of CHelpRequest: kind, query, lead, words.
CHelpRequest CLIHelp::requestFor(const std::string& commandLine) {
    // Splitting with quotes dropped makes a quoted phrase count as one word: help "array
    // controller" has two words, not three.
    const std::vector<std::string> words = CLI_HELPERS::cli_split(commandLine, false, ' ');
    const unsigned count = static_cast<unsigned>(words.size());
    if (count < 2) return {CHelpRequest::HELP_GENERIC, "", "", count};
    // The table is for a lone command word. "help show" takes the prepared query, while "help show
    // ssp" has three words and searches for "show ssp". A second word that is not in the table
    // falls through to the search as well.
    if (count == 2) {
        for (const HelpTopic& topic : kHelpTopics) {
            if (words[1] == topic.word) return {CHelpRequest::HELP_TOPIC, topic.query, topic.lead, count};
        }
    }
    const std::string::size_type blank = commandLine.find(' ');
    // The query is cut from the original line and not from the split words, so quotes and repeated
    // blanks reach the search as typed.
    const std::string query = blank == std::string::npos ? std::string() : commandLine.substr(blank + 1);
    // An empty query becomes the generic request, so a HELP_SEARCH request has text to search for.
    if (query.empty()) return {CHelpRequest::HELP_GENERIC, "", "", count};
    return {CHelpRequest::HELP_SEARCH, query, "", count};
}

std::string CLIHelp::noMatchText(unsigned words) {
    // The count includes the help word, so "help foo" gets the short text and "help foo bar" the
    // long one, whose advice on fewer keywords makes sense only for several.
    if (words > 2) {
        return "   No help content matches the search criteria. Results are based on\n"
               "   commonality sets and it appears there is no commonality between\n"
               "   the specified keywords. Please check spelling, try different\n"
               "   keywords, or use fewer keywords in order to broaden your search.\n";
    }
    return "   No help content matches the search criteria. Please check spelling or try a\n"
           "   different keyword.\n";
}
