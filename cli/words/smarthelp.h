// Keyword-search help: the help topics whose keywords hold every word of a query, and the two
// sections (syntax with descriptions, then examples) that answer it.
#pragma once

#include <list>
#include <set>
#include <string>

class CSmartHelp {
public:
    struct CHelpTopic {
        // Words separated by blanks; a phrase in double quotes is one word.
        std::string keywords;
        std::string description;
        // One command line per line.
        std::string examples;
        // Completes the sentence " The target "; may be empty.
        std::string targetText;
        // The command word documented, or "<command>" for any command.
        std::string commandWord;
        // The parameter syntax, one line per line; may be empty.
        std::string syntax;
    };

    // Keeps the topics, in table order, that hold every word of the query. A preamble replaces
    // the heading of the description section.
    CSmartHelp(const std::string& query, std::string preamble);

    void addTopic(const std::string& keywords, const std::string& description, const std::string& examples,
                  const std::string& targetText, const std::string& commandWord, const std::string& syntax);
    // The words of the text: blanks separate them (only the last of a run counts, so a leading
    // blank gives the empty word), quotes join them, every lower-case s is dropped and the words
    // are lower-cased.
    std::set<std::string> createTokenSet(const std::string& text) const;

    bool hasResponse() const { return m_hasResponse; }
    std::string getDescriptionSection() const;
    std::string getExampleSection() const;

private:
    std::list<CHelpTopic> m_topics;
    const std::string m_query;
    bool m_hasResponse;
    const std::string m_preamble;
};
