/*
 * Keeps one process-wide map from text keys to display texts and answers lookups from it. The
 * first lookup on an empty map writes the English rows; a change of language empties the map,
 * writes English again and lays one translated table over it, so a key without a translation keeps
 * its English text. The format functions edit a copy of their argument through ReplaceAll, and the
 * free functions at the end split text and move positions over runs of characters.
 */
#include "text/guitranslator.h"

#include <map>

#include "text/texttable.h"

namespace Common {

namespace {

struct KeyOrder {
    bool operator()(const string& a, const string& b) const { return a < b; }
};

typedef std::map<string, string, KeyOrder> StringTable;

// Function-local, so a lookup from another unit's static initialiser finds a built table.
StringTable& stringTable() {
    static StringTable table;
    return table;
}

string& currentLangCode() {
    static string code("en");
    return code;
}

// A key written twice keeps its last text, and an overlay replaces English texts key by key.
void writeRows(const TextTables::TextTable& rows) {
    StringTable& table = stringTable();
    for (const TextTables::TextRow& row : rows) {
        const string text(row.text);
        // emplace leaves an existing entry as it is and reports false, so a repeated key needs the
        // assignment through the returned iterator.
        const std::pair<StringTable::iterator, bool> placed = table.emplace(string(row.key), text);
        if (!placed.second) placed.first->second = text;
    }
}

}  // namespace

string GUITranslator::LoadStr(const string& key) {
    StringTable& table = stringTable();
    if (table.empty()) InitializeTable();
    StringTable::const_iterator found = table.find(key);
    return found != table.end() ? found->second : key;
}

// For "Slot <0> of <1>" with p0 "3" and p1 "8", the first "<" is at 5 and its ">" at 7, so three
// characters give way to "3" and the search goes on at 6. Only the first digit counts and the rest
// up to ">" is dropped: "<12>" takes p1.
string GUITranslator::LoadParmStr(const string& key, const string& p0, const string& p1, const string& p2,
                                  const string& p3, const string& p4, const string& p5, const string& p6,
                                  const string& p7, const string& p8, const string& p9) {
    const string* parameters[10] = {&p0, &p1, &p2, &p3, &p4, &p5, &p6, &p7, &p8, &p9};
    string text = LoadStr(key);
    unsigned int pos = text.find("<", 0);
    while (pos != string::npos) {
        const char digit = text[pos + 1];  // the terminating NUL when "<" ends the text
        const unsigned int close = (digit >= '0' && digit <= '9') ? text.find(">", pos) : string::npos;
        // A "<" with no digit after it, or no ">" anywhere behind it, is ordinary text and stays;
        // the search moves one on so that the loop ends.
        if (close == string::npos) {
            pos = text.find("<", pos + 1);
            continue;
        }
        const string& parameter = *parameters[digit - '0'];
        text.replace(pos, close - pos + 1, parameter);
        // The inserted text is never scanned.
        pos = text.find("<", pos + parameter.size());
    }
    return text;
}

string GUITranslator::getDisplayName(const string& name, const string&) { return LoadStr(name); }

void GUITranslator::AddString(const string& key, const string& text) { stringTable()[key] = text; }

void GUITranslator::Clear() { stringTable().clear(); }

void GUITranslator::SetLanguage(const string& code) {
    if (code == currentLangCode()) return;
    // Writing rows only adds or replaces, so without this the keys put in by AddString would
    // survive the rebuild.
    if (!stringTable().empty()) Clear();
    currentLangCode() = code;
    // English goes in first because the overlay overwrites it; in the other order English would
    // replace the translations. A code with no branch below leaves plain English, yet is still
    // stored as the current language.
    InitializeTable();
    if (code == "fr")
        InitializeTable_fr();
    else if (code == "de")
        InitializeTable_de();
    else if (code == "es")
        InitializeTable_es();
    else if (code == "it")
        InitializeTable_it();
    else if (code == "ja")
        InitializeTable_ja();
}

string GUITranslator::currentLanguage() { return currentLangCode(); }

unsigned int GUITranslator::entryCount() { return static_cast<unsigned int>(stringTable().size()); }

void GUITranslator::InitializeTable() { writeRows(TextTables::english()); }
void GUITranslator::InitializeTable_fr() { writeRows(TextTables::french()); }
void GUITranslator::InitializeTable_de() { writeRows(TextTables::german()); }
void GUITranslator::InitializeTable_es() { writeRows(TextTables::spanish()); }
void GUITranslator::InitializeTable_it() { writeRows(TextTables::italian()); }
void GUITranslator::InitializeTable_ja() { writeRows(TextTables::japanese()); }

string GUITranslator::htmlFormat(const string& text) {
    string result = text;
    ReplaceAll(result, "\n", "<BR/>");
    return result;
}

string GUITranslator::textFormat(const string& text) {
    string result = text;
    ReplaceAll(result, "<BR>", "\n");
    ReplaceAll(result, "<BR/>", "\n");
    ReplaceAll(result, "&nbsp;", " ");
    return result;
}

string GUITranslator::fileIncludeFormat(const string& text) {
    string result = text;
    // Carriage returns go first, so a "\r\n" pair ends up as a single written-out \n.
    ReplaceAll(result, "\r", "");
    ReplaceAll(result, "\n", "\\n");
    ReplaceAll(result, "\"", "\\\"");
    return result;
}

}  // namespace Common

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Moves pos while the character there passes test and fewer than max steps were taken; never
// past the end of the text, never below its first character.
template <class Test>
void skip(const Common::string& text, unsigned int& pos, bool forward, unsigned int max, Test test) {
    // A position at or past the end does not move, not even backwards, so a backward walk has to
    // start on a character.
    for (unsigned int steps = 0; steps < max && pos < text.size() && test(text[pos]); ++steps) {
        if (forward)
            ++pos;
        else if (pos == 0)
            break;
        else
            --pos;
    }
}

}  // namespace

// An empty what would match everywhere; it changes nothing.
void ReplaceAll(Common::string& text, const Common::string& what, const Common::string& with) {
    if (what.empty()) return;
    unsigned int pos = text.find(what, 0);
    while (pos != Common::string::npos) {
        text.replace(pos, what.size(), with);
        // Going on behind the inserted text keeps a replacement that contains the searched text
        // from being found again without end.
        pos = text.find(what, pos + with.size());
    }
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    std::string::size_type pos = text.find(what, 0);
    while (pos != std::string::npos) {
        text.replace(pos, what.size(), with);
        pos = text.find(what, pos + with.size());
    }
}

// An empty separator leaves the text in one piece.
std::list<Common::string> split(const Common::string& text, const Common::string& separator) {
    std::list<Common::string> pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    unsigned int start = 0;
    // "a;;b" split at ";" gives "a", an empty piece and "b". The rest after the last separator is
    // added too, so the list has at least one piece.
    for (;;) {
        const unsigned int found = text.find(separator, start);
        if (found == Common::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

void SkipWhiteSpace(const Common::string& text, unsigned int& pos, bool forward) {
    skip(text, pos, forward, Common::string::npos, isBlank);
}

// end is the index of the last character, not one past it. For " ab " the positions 0 and 3 become
// 1 and 2. Three blanks, from 0 and 2, give begin 3 and end 0: begin beyond end means nothing is
// left.
void TrimWhiteSpace(const Common::string& text, unsigned int& begin, unsigned int& end) {
    SkipWhiteSpace(text, begin, true);
    SkipWhiteSpace(text, end, false);
}

void SkipChar(const Common::string& text, unsigned int& pos, char c, bool forward, unsigned int max) {
    skip(text, pos, forward, max, [c](char at) { return at == c; });
}
