/*
 * Checks CompoundList, an ordered list of strings that is parsed from and printed as delimited
 * text, with a flag deciding whether equal items may repeat. Tests build lists from text or
 * through Add, apply an operation, and compare the contents as plain vectors from itemsOf, which
 * keeps order and empty items visible. The free functions split, isCharacterType and isASCII are
 * covered at the end. No state passes between tests.
 */
#include "common/compoundlist.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using Common::CompoundList;
using Items = std::vector<std::string>;

namespace {

// Copies by pointer and length, so an item with an embedded NUL would not be cut short.
Items itemsOf(const CompoundList& list) {
    Items items;
    for (CompoundList::const_iterator it = list.begin(); it != list.end(); ++it)
        items.push_back(std::string((*it).c_str(), (*it).size()));
    return items;
}

// Adds items one at a time instead of parsing. This can build a duplicate-allowing list with a
// single empty item, which the parser does not yield: an empty text gives no items and a lone
// delimiter gives two.
CompoundList listOf(const Items& items, bool allowDuplicates) {
    CompoundList list(allowDuplicates);
    for (const std::string& item : items) list.Add(Common::string(item.c_str()));
    return list;
}

}  // namespace

TEST(CompoundList, DelimiterText) { EXPECT_STREQ("*-*", COMPOUND_ATTRIBUTE_VALUE_DELIMITER); }

struct ParseCase {
    const char* text;
    Items withDuplicates;
    Items withoutDuplicates;
};

TEST(CompoundList, Parsing) {
    // Adjacent, leading and trailing delimiters produce empty items, and the empty text produces
    // none. Without duplicates the first occurrence keeps its place: b, a, b and a trailing empty
    // item become b, a and the empty one. A cut-off delimiter at the end differs by length: "*-"
    // is dropped, while a single "*" stays in the item.
    const ParseCase cases[] = {
        {"a*-*b*-*c", {"a", "b", "c"}, {"a", "b", "c"}},
        {"", {}, {}},
        {"ab", {"ab"}, {"ab"}},
        {"a", {"a"}, {"a"}},
        {"a*-*", {"a", ""}, {"a", ""}},
        {"*-*a", {"", "a"}, {"", "a"}},
        {"a*-**-*b", {"a", "", "b"}, {"a", "", "b"}},
        {"*-*", {"", ""}, {""}},
        {"a*-*a", {"a", "a"}, {"a"}},
        {"a*-*", {"a", ""}, {"a", ""}},
        {"*-**-*", {"", "", ""}, {""}},
        {"a*-", {"a"}, {"a"}},
        {"a*", {"a*"}, {"a*"}},
        {"a-*b", {"a-*b"}, {"a-*b"}},
        {"b*-*a*-*b*-*", {"b", "a", "b", ""}, {"b", "a", ""}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(c.withDuplicates, itemsOf(CompoundList(c.text, true))) << "'" << c.text << "'";
        EXPECT_EQ(c.withoutDuplicates, itemsOf(CompoundList(c.text, false))) << "'" << c.text << "'";
    }
}

TEST(CompoundList, ParsingAddsAfterTheItemsAlreadyHeld) {
    CompoundList list("x", false);
    // The x in the middle is already held and is skipped, so y and z follow the original x.
    list.GenerateCompoundListFor("y*-*x*-*z");
    EXPECT_EQ((Items{"x", "y", "z"}), itemsOf(list));
    EXPECT_EQ(3u, list.size());
}

TEST(CompoundList, AddSkipsPresentTextOnlyWhenDuplicatesAreRefused) {
    CompoundList refusing(false);
    refusing.Add("a");
    refusing.Add("a");
    refusing.Add("");
    refusing.Add("");
    EXPECT_EQ((Items{"a", ""}), itemsOf(refusing));

    CompoundList allowing(true);
    allowing.Add("a");
    allowing.Add("a");
    EXPECT_EQ((Items{"a", "a"}), itemsOf(allowing));
}

TEST(CompoundList, ContainsComparesWholeItems) {
    const CompoundList list("abc*-*d", true);
    EXPECT_TRUE(list.contains("abc"));
    EXPECT_TRUE(list.contains("d"));
    EXPECT_FALSE(list.contains("ab"));
    // Neither item is empty, so the empty text is not found even though it is a prefix of both.
    EXPECT_FALSE(list.contains(""));
}

TEST(CompoundList, ClearKeepsTheDuplicatesFlag) {
    CompoundList list("a*-*b", false);
    list.Clear();
    EXPECT_EQ(0u, list.size());
    // Adding "a" twice and getting it once shows that the refusal outlives Clear.
    list.Add("a");
    list.Add("a");
    EXPECT_EQ((Items{"a"}), itemsOf(list));
}

TEST(CompoundList, CopyKeepsItemsAndFlag) {
    const CompoundList source("a*-*b", false);
    CompoundList copy(source);
    // The copy refuses a second "a", which shows that the flag was copied too.
    copy.Add("a");
    copy.Add("c");
    EXPECT_EQ((Items{"a", "b", "c"}), itemsOf(copy));
    EXPECT_EQ((Items{"a", "b"}), itemsOf(source));
}

TEST(CompoundList, MergeAddsEachItemUnderTheFlag) {
    CompoundList refusing("a*-*b", false);
    // The receiver's flag decides. The argument holds c twice, yet one c is added, and b is
    // already present.
    refusing.Merge(CompoundList("b*-*c*-*c", true));
    EXPECT_EQ((Items{"a", "b", "c"}), itemsOf(refusing));

    CompoundList allowing("a", true);
    allowing.Merge("a*-*b*-*b");
    EXPECT_EQ((Items{"a", "a", "b", "b"}), itemsOf(allowing));
}

TEST(CompoundList, MergeWithItself) {
    CompoundList allowing("a*-*b", true);
    // The list grows while it is also the source. The merge must stop after the original two
    // items, giving four.
    allowing.Merge(allowing);
    EXPECT_EQ((Items{"a", "b", "a", "b"}), itemsOf(allowing));
}

TEST(CompoundList, RemoveTakesEveryEqualItem) {
    CompoundList list("a*-*b*-*a", true);
    list.Remove("a");
    EXPECT_EQ((Items{"b"}), itemsOf(list));
    list.Remove("z");
    EXPECT_EQ((Items{"b"}), itemsOf(list));

    CompoundList several("a*-*b*-*c*-*b", true);
    // A delimited text names several items to remove. Both b items go, and the absent x is
    // ignored.
    several.Remove("b*-*c*-*x");
    EXPECT_EQ((Items{"a"}), itemsOf(several));

    CompoundList empties("a*-**-*b", true);
    // The lone delimiter parses to two empty items, which match the empty item between a and b.
    empties.Remove(CompoundList("*-*", true));
    EXPECT_EQ((Items{"a", "b"}), itemsOf(empties));
}

TEST(CompoundList, RemoveFromItselfEmptiesIt) {
    CompoundList list("a*-*b*-*a", true);
    // The argument shrinks along with the list, so removal must not lose track of items still to
    // be matched.
    list.Remove(list);
    EXPECT_EQ(0u, list.size());
}

TEST(CompoundList, ToString) {
    EXPECT_STREQ("a*-**-*b", listOf({"a", "", "b"}, true).toString("").c_str());
    EXPECT_STREQ("a, b", listOf({"a", "b"}, true).toString(", ").c_str());
    EXPECT_STREQ("a", listOf({"a"}, true).toString(",").c_str());
    EXPECT_STREQ("", CompoundList(true).toString("").c_str());
    EXPECT_STREQ("", listOf({""}, true).toString("").c_str());
}

TEST(CompoundList, PrintedTextParsesBack) {
    // Holds x, an empty item, y and z, so the round trip covers an empty item in the middle.
    const CompoundList list("x*-**-*y*-*z", true);
    EXPECT_EQ(itemsOf(list), itemsOf(CompoundList(list.toString(""), true)));
    // A lone empty item prints as the empty text, which holds no items.
    EXPECT_EQ(0u, CompoundList(listOf({""}, true).toString(""), true).size());
}

TEST(CompoundList, EqualityIgnoresOrder) {
    EXPECT_TRUE(listOf({"b", "a"}, true) == listOf({"a", "b"}, true));
    EXPECT_FALSE(listOf({"a"}, true) == listOf({"a", "a"}, true));
    EXPECT_FALSE(listOf({"a", "b"}, true) == listOf({"a", "a", "b"}, true));
    // Equal sizes and the same distinct items are enough. How often an item repeats is not
    // compared, so two a and one b equal one a and two b.
    EXPECT_TRUE(listOf({"a", "a", "b"}, true) == listOf({"a", "b", "b"}, true));
    EXPECT_FALSE(listOf({"a", "c"}, true) == listOf({"a", "b"}, true));
    EXPECT_TRUE(CompoundList(true) == CompoundList(false));
}

struct SplitCase {
    std::string text;
    std::string delimiter;
    Items pieces;
};

TEST(CompoundList, Split) {
    // Unlike the CompoundList parser, split turns an empty text into one empty piece. An empty
    // delimiter returns the text whole, and the last "-" of "a--b-" stays because it is only half
    // a delimiter.
    const SplitCase cases[] = {
        {"a,b,,c", ",", {"a", "b", "", "c"}},
        {",a,", ",", {"", "a", ""}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"1:2", ":", {"1", "2"}},
        {"a--b-", "--", {"a", "b-"}},
        {"abc", "", {"abc"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(c.pieces, Common::split(c.text, c.delimiter)) << "'" << c.text << "' at '" << c.delimiter << "'";
}

namespace {
// Returns a negative match, which tells a test for non-zero apart from a test for a positive
// answer.
int negativeForDigits(int c) { return std::isdigit(c) ? -1 : 0; }
}  // namespace

TEST(CompoundList, IsCharacterType) {
    EXPECT_TRUE(Common::isCharacterType(isdigit, Common::string("123")));
    EXPECT_FALSE(Common::isCharacterType(isdigit, Common::string("12a")));
    // An empty text has no character that could fail the predicate.
    EXPECT_TRUE(Common::isCharacterType(isdigit, Common::string("")));
    EXPECT_TRUE(Common::isCharacterType(isxdigit, Common::string("0aF")));
    EXPECT_FALSE(Common::isCharacterType(isalnum, Common::string("ab\xe9")));
    // The length of 3 brings the NUL into the check, and it is not a digit. The literal is split
    // because "\02" would be read as one octal escape.
    EXPECT_FALSE(Common::isCharacterType(isdigit, Common::string("1\0"
                                                                 "2",
                                                                 3)));

    EXPECT_TRUE(Common::isCharacterType(isdigit, std::string("123")));
    EXPECT_FALSE(Common::isCharacterType(isdigit, std::string("1 3")));
    EXPECT_TRUE(Common::isCharacterType(isdigit, std::string()));
    EXPECT_FALSE(Common::isCharacterType(isalnum, std::string("\xff")));

    // The library-string form accepts any non-zero answer, the other only a positive one.
    EXPECT_FALSE(Common::isCharacterType(negativeForDigits, Common::string("12")));
    // Here the std::string form accepts -1 as a match, while the Common::string form just above
    // rejects it.
    EXPECT_TRUE(Common::isCharacterType(negativeForDigits, std::string("12")));
}

TEST(CompoundList, IsASCII) {
    EXPECT_FALSE(Common::isASCII(-1));
    EXPECT_FALSE(Common::isASCII(128));
    EXPECT_TRUE(Common::isASCII(0));
    EXPECT_TRUE(Common::isASCII(127));
    EXPECT_TRUE(Common::isASCII('a'));
}
