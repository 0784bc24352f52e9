/*
 * Splits a compound text into items, edits the item list and joins it back into text. Parsing and
 * merging both go through Add, so the duplicate rule of the receiving list is applied in one
 * place. Merging or removing a text first parses it into a temporary list and then uses the list
 * version. The free functions at the end split ordinary strings and test characters, and do not
 * touch the lists.
 */
#include "common/compoundlist.h"

#include "common/ctlalgorithm.h"

const char* const COMPOUND_ATTRIBUTE_VALUE_DELIMITER = "*-*";

namespace Common {

namespace {

// Must equal the length of the delimiter text above, because parsing steps over each delimiter by
// this count.
const unsigned int delimiterLength = 3;

bool endsWithDelimiter(const string& text) {
    // The size is tested first, because the unsigned subtraction would wrap for a text shorter
    // than the delimiter.
    return text.size() >= delimiterLength &&
           text.substr(text.size() - delimiterLength, delimiterLength) == COMPOUND_ATTRIBUTE_VALUE_DELIMITER;
}

// Classifiers take the byte as unsigned char: negative values other than EOF
// are outside their domain.
int characterCode(char c) { return static_cast<unsigned char>(c); }

}  // namespace

CompoundList::CompoundList(bool allowDuplicates) : m_allowDuplicates(allowDuplicates) {}

CompoundList::CompoundList(const string& text, bool allowDuplicates) : m_allowDuplicates(allowDuplicates) {
    // Parsing calls Add, which reads m_allowDuplicates, so the flag has to be set before this
    // point.
    GenerateCompoundListFor(text);
}

CompoundList::CompoundList(const CompoundList& other)
    : m_items(other.m_items), m_allowDuplicates(other.m_allowDuplicates) {}

CompoundList::~CompoundList() {}

// Items end at each delimiter; a text that does not end with one gets one
// appended, so a text ending in part of it loses that part ("a*-" gives "a").
void CompoundList::GenerateCompoundListFor(const string& text) {
    // An empty text adds nothing, while a lone "*-*" adds two empty items if duplicates are
    // allowed and one if they are not. Items already held stay, as nothing is cleared here.
    if (text.empty()) return;
    string copy = text;
    const bool endedWithDelimiter = endsWithDelimiter(text);
    // With the closing delimiter in place the loop needs no special case for the last item:
    // "a*-*b" becomes "a*-*b*-*" and gives "a" and "b".
    if (!endedWithDelimiter) copy += COMPOUND_ATTRIBUTE_VALUE_DELIMITER;
    unsigned int pos = 0;
    for (unsigned int found = copy.find(COMPOUND_ATTRIBUTE_VALUE_DELIMITER, pos); found != string::npos;
         found = copy.find(COMPOUND_ATTRIBUTE_VALUE_DELIMITER, pos)) {
        Add(copy.substr(pos, found - pos));
        pos = found + delimiterLength;
    }
    // The loop stops at the final delimiter, so the empty item behind it is added here: "a*-*"
    // gives "a" and an empty item.
    if (endedWithDelimiter) Add(string());
}

void CompoundList::Add(const string& text) {
    if (m_allowDuplicates || !contains(text)) m_items.push_back(text);
}

void CompoundList::Clear() { m_items.clear(); }

void CompoundList::Merge(const CompoundList& other) {
    // A copy, so that merging a list into itself ends.
    const list<string, DefaultAllocator> items = other.m_items;
    for (const_iterator it = items.begin(); it != items.end(); ++it) Add(*it);
}

// The temporary list keeps duplicates, so that only the receiving list's own flag decides whether
// repeats are taken in.
void CompoundList::Merge(const string& text) { Merge(CompoundList(text, true)); }

void CompoundList::Remove(const CompoundList& other) {
    // A copy, so that removing a list from itself does not walk freed nodes.
    const list<string, DefaultAllocator> items = other.m_items;
    for (const_iterator it = items.begin(); it != items.end(); ++it) {
        if (contains(*it)) m_items.remove(*it);
    }
}

// Repeats are dropped while parsing because one removal already takes out every equal item.
void CompoundList::Remove(const string& text) { Remove(CompoundList(text, false)); }

bool CompoundList::contains(const string& text) const {
    return Common::find(m_items.begin(), m_items.end(), text) != m_items.end();
}

unsigned int CompoundList::size() const { return m_items.size(); }

CompoundList::const_iterator CompoundList::begin() const { return m_items.begin(); }

CompoundList::const_iterator CompoundList::end() const { return m_items.end(); }

string CompoundList::toString(string delimiter) const {
    // The parameter is a copy, so replacing it does not affect the caller. Only text joined with
    // the compound delimiter can be parsed back by GenerateCompoundListFor.
    if (delimiter.empty()) delimiter = COMPOUND_ATTRIBUTE_VALUE_DELIMITER;
    string result;
    for (const_iterator it = m_items.begin(); it != m_items.end(); ++it) {
        if (it != m_items.begin()) result += delimiter;
        result += *it;
    }
    return result;
}

bool CompoundList::operator==(const CompoundList& other) const {
    if (size() != other.size()) return false;
    for (const_iterator it = m_items.begin(); it != m_items.end(); ++it) {
        if (!other.contains(*it)) return false;
    }
    return true;
}

std::vector<std::string> split(const std::string& text, std::string delimiter) {
    std::vector<std::string> pieces;
    // An empty delimiter is found at every position without moving pos forward, so the loop below
    // would never end.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type found = text.find(delimiter, pos);
        if (found == std::string::npos) {
            // The rest after the last delimiter is a piece even when empty: "a,,b," split at ","
            // gives "a", "", "b" and "", and an empty text gives one empty piece.
            pieces.push_back(text.substr(pos));
            return pieces;
        }
        pieces.push_back(text.substr(pos, found - pos));
        pos = found + delimiter.size();
    }
}

bool isCharacterType(int (*classifier)(int), const string& text) {
    for (unsigned int i = 0; i < text.size(); ++i) {
        if (classifier(characterCode(text[i])) <= 0) return false;
    }
    return true;
}

bool isCharacterType(int (*classifier)(int), const std::string& text) {
    for (char c : text) {
        if (classifier(characterCode(c)) == 0) return false;
    }
    return true;
}

bool isASCII(int character) { return character >= 0 && character <= 127; }

}  // namespace Common
