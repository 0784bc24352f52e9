// Lists of strings that travel in one attribute text, joined by the compound delimiter.
#pragma once

#include <string>
#include <vector>

#include "common/ctllist.h"
#include "common/ctlstring.h"
#include "common/defaultallocator.h"

// Joins the items of a compound attribute text.
extern const char* const COMPOUND_ATTRIBUTE_VALUE_DELIMITER;

namespace Common {

// Strings that travel in one attribute text joined by the compound delimiter.
// Every delimiter separates two items, so leading, doubled and trailing
// delimiters give empty items.
class CompoundList {
public:
    typedef list<string, DefaultAllocator>::const_iterator const_iterator;

    explicit CompoundList(bool allowDuplicates);
    CompoundList(const string& text, bool allowDuplicates);
    CompoundList(const CompoundList& other);
    ~CompoundList();

    void GenerateCompoundListFor(const string& text);
    // Appends unless duplicates are refused and the text is already held.
    void Add(const string& text);
    void Clear();
    void Merge(const CompoundList& other);
    void Merge(const string& text);
    // Removes every item equal to an item of the other list.
    void Remove(const CompoundList& other);
    void Remove(const string& text);

    bool contains(const string& text) const;
    unsigned int size() const;
    const_iterator begin() const;
    const_iterator end() const;
    // An empty delimiter stands for the compound delimiter.
    string toString(string delimiter) const;
    // Same size and every item contained in the other; order does not count.
    bool operator==(const CompoundList& other) const;

private:
    list<string, DefaultAllocator> m_items;
    bool m_allowDuplicates;
};

// The pieces of the text between occurrences of the delimiter. An empty
// delimiter gives the whole text as one piece.
std::vector<std::string> split(const std::string& text, std::string delimiter);

// True when the classifier accepts every character; the empty text gives true.
bool isCharacterType(int (*classifier)(int), const string& text);
bool isCharacterType(int (*classifier)(int), const std::string& text);

bool isASCII(int character);

}  // namespace Common
