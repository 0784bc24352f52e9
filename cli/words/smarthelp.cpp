/*
 * Answers a help query by loading the whole topic table and then erasing the topics that lack a
 * word of the query; the section builders format what is left. Query and topics go through the
 * same createTokenSet, so both sides lose the same letters and still compare equal. The filter
 * runs once, in the constructor, so a topic added afterwards is listed unmatched and leaves
 * hasResponse as it was.
 */
#include "cli/words/smarthelp.h"

#include <algorithm>
#include <cctype>

#include "cli/base/cliformatter.h"
#include "cli/words/cliwordsnames.h"

namespace {

const unsigned kWidth = 79;

std::string lowered(std::string word) {
    // Without the cast to unsigned char, a negative char would be outside the range tolower
    // accepts.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

CSmartHelp::CSmartHelp(const std::string& query, std::string preamble)
    : m_query(query), m_hasResponse(false), m_preamble(std::move(preamble)) {
// Each row of the included table expands to one addTopic call, which is what puts the topics in
// table order.
#define KDX_HELP_TOPIC(KEYWORDS, DESCRIPTION, EXAMPLES, TARGET, COMMAND, SYNTAX) \
    addTopic(KEYWORDS, DESCRIPTION, EXAMPLES, TARGET, COMMAND, SYNTAX);
#include "cli/words/smarthelp_topics.def"
#undef KDX_HELP_TOPIC

    // An empty query gives an empty set, which every topic includes, so all topics stay.
    const std::set<std::string> wanted = createTokenSet(m_query);
    for (auto topic = m_topics.begin(); topic != m_topics.end();) {
        const std::set<std::string> offered = createTokenSet(topic->keywords + " " + topic->commandWord);
        if (std::includes(offered.begin(), offered.end(), wanted.begin(), wanted.end()))
            ++topic;
        else
            topic = m_topics.erase(topic);
    }
    m_hasResponse = !m_topics.empty();
}

void CSmartHelp::addTopic(const std::string& keywords, const std::string& description, const std::string& examples,
                          const std::string& targetText, const std::string& commandWord, const std::string& syntax) {
    m_topics.push_back({keywords, description, examples, targetText, commandWord, syntax});
}

// For example, show disks becomes how and dik. A quote does not end a word by itself: the phrase
// joins whatever letters touch it, up to the next blank outside quotes.
std::set<std::string> CSmartHelp::createTokenSet(const std::string& text) const {
    std::set<std::string> words;
    std::string word;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // The phrase up to the closing quote, blanks and every letter kept.
            for (++i; i < text.size() && text[i] != '"'; ++i) word += text[i];
        } else if (c == ' ') {
            if (i + 1 < text.size() && text[i + 1] == ' ') continue;
            words.insert(lowered(word));
            word.clear();
        } else if (c != 's') {
            word += c;
        }
    }
    // The last word has no blank after it to store it; a trailing blank leaves nothing here to
    // add.
    if (!word.empty()) words.insert(lowered(word));
    return words;
}

std::string CSmartHelp::getDescriptionSection() const {
    const CFormatter formatter;
    std::string section = m_preamble.empty() ? std::string("The following documentation pertains to your search:\n")
                                             : formatter.format(m_preamble, "", kWidth);
    // A preamble of one blank asks for no heading and no break ahead of the first topic.
    bool breakDue = m_preamble != " ";
    for (const CHelpTopic& topic : m_topics) {
        if (breakDue) section += "\n";
        breakDue = true;
        // A topic about the target itself has no command to put in front, so its syntax is used
        // unformatted.
        const std::string syntax = topic.commandWord == CliWord::target
                                       ? topic.syntax
                                       : formatter.format(topic.syntax, "<target> " + topic.commandWord + " ", kWidth);
        if (!syntax.empty()) section += syntax + "\n";
        const std::string target = topic.targetText.empty() ? std::string() : " The target " + topic.targetText;
        section += formatter.format(topic.description + target + "\n", "   ", kWidth);
    }
    return section;
}

std::string CSmartHelp::getExampleSection() const {
    const CFormatter formatter;
    std::string section = "Examples:\n";
    for (const CHelpTopic& topic : m_topics) section += formatter.format(topic.examples, "   ", kWidth) + "\n";
    return section;
}
