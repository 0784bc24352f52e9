// The help command's texts and questions: the generic help text, which question a help line
// asks of the help topics, and the answers when no topic matches.
#pragma once

#include <ostream>
#include <string>

struct CHelpRequest {
    enum EnKind {
        // A bare help line: the generic help text.
        HELP_GENERIC,
        // Help for one command word, with that command's query and lead text.
        HELP_TOPIC,
        // A keyword search with the text after the help word.
        HELP_SEARCH,
    };
    EnKind m_kind;
    std::string m_query;
    std::string m_lead;
    // The number of words of the line, the help word included.
    unsigned m_words;
};

class CLIHelp {
public:
    static void ShowGenericHelpInfo(std::ostream& out);
    // The question that a line beginning with "help" or "smarthelp" asks.
    static CHelpRequest requestFor(const std::string& commandLine);
    // What a search that matched nothing prints (the caller adds one newline); a line of more than
    // two words gets the long form.
    static std::string noMatchText(unsigned words);
};
