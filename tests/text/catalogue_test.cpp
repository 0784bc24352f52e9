/*
 * Checks the process-wide text catalogue: how its table fills, how keys and placeholders turn into
 * text, and what a language switch keeps. The table is shared state, so these tests use a fixture
 * that sets English and empties it first; a lookup on the empty table then writes the English
 * rows. Several tests depend on whether a lookup or an added string comes first. The format and
 * string helpers at the end take all their input as arguments and use plain tests.
 */
#include <string>
#include <vector>

#include "tests/text/catalogue_fixture.h"
#include "text/keys.h"
#include "text/texttable.h"

using Common::GUITranslator;
using Common::string;

namespace {

// Pads the call to the ten parameters LoadParmStr takes; those from the fifth on are empty.
string fill(const char* key, const string& p0 = "", const string& p1 = "", const string& p2 = "",
            const string& p3 = "") {
    return GUITranslator::LoadParmStr(key, p0, p1, p2, p3, "", "", "", "", "", "");
}

// Builds the copy from pointer and size, so a NUL inside the text does not cut the comparison
// short.
std::string bytes(const string& text) { return std::string(text.c_str(), text.size()); }

}  // namespace

TEST_F(CatalogueTest, FirstLookupWritesEveryEnglishRowAndNoMore) {
    EXPECT_EQ(GUITranslator::entryCount(), 0u);
    GUITranslator::LoadStr(STR_UNKNOWN_CTRL);
    EXPECT_EQ(GUITranslator::entryCount(), Common::TextTables::english().count);
}

// An unknown key comes back as itself, and the match is case-sensitive: "attr_name_bay" finds no
// row while ATTR_NAME_BAY gives "Bay". A key can also have an empty text, which is returned as it
// is and not replaced by the key.
TEST_F(CatalogueTest, LookupReturnsTheTextTheKeyItselfOrAnEmptyText) {
    EXPECT_EQ(bytes(GUITranslator::LoadStr(STR_UNKNOWN_CTRL)), "Unknown Controller");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDXC00001")), "KDXC00001");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_NAME_ATTRIBUTE_NAME)), "");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("")), "");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("attr_name_bay")), "attr_name_bay");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE)),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
    EXPECT_EQ(bytes(GUITranslator::getDisplayName(ATTR_NAME_BAY, "")), "Bay");
}

TEST_F(CatalogueTest, ClearEmptiesTheTableAndTheNextLookupWritesEnglishAgain) {
    GUITranslator::AddString("KDX_TEST_KEY", "added");
    GUITranslator::Clear();
    EXPECT_EQ(GUITranslator::entryCount(), 0u);
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "KDX_TEST_KEY");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_NAME_BAY)), "Bay");
}

// The first lookup matters: it fills the table with English, which an added string on an empty
// table would prevent. InitializeTable then overwrites rows in place, so "changed" turns back into
// "Bay" while the count, with the added key in it, stays the same.
TEST_F(CatalogueTest, EnglishRowsRestoreTheirTextsAndKeepAddedKeys) {
    GUITranslator::LoadStr(ATTR_NAME_BAY);
    GUITranslator::AddString(ATTR_NAME_BAY, "changed");
    GUITranslator::AddString("KDX_TEST_KEY", "added");
    const unsigned int before = GUITranslator::entryCount();
    GUITranslator::InitializeTable();
    EXPECT_EQ(GUITranslator::entryCount(), before);
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_NAME_BAY)), "Bay");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "added");
}

// One added row is enough to make the table count as filled, so the lookup no longer writes
// English and returns the key.
TEST_F(CatalogueTest, AddedStringOnAnEmptyTableKeepsEnglishOut) {
    GUITranslator::AddString("KDX_TEST_KEY", "added");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_NAME_BAY)), "ATTR_NAME_BAY");
}

struct FillCase {
    const char* pattern;
    std::vector<const char*> parameters;
    const char* expected;
};

// A placeholder is "<" directly followed by a digit, up to the next ">"; the rest of its name is
// ignored. "<12two digits>" therefore takes parameter 1, "B", and "<0outer <1inner> tail> end"
// ends at the first ">", which gives "Z tail> end". Without a digit or a closing ">" the text
// stays as written.
TEST_F(CatalogueTest, PlaceholdersAreFilledByTheirFirstDigitAndNeverRescanned) {
    const FillCase cases[] = {
        {"<0ctrlName> in Slot <1SlotNumber>", {"KDX Mirlot 1", "3"}, "KDX Mirlot 1 in Slot 3"},
        {"a<BR>b <x> < 0>", {"P"}, "a<BR>b <x> < 0>"},
        {"open <1 never closed", {"P", "Q"}, "open <1 never closed"},
        {"<12two digits>", {"A", "B", "C"}, "B"},
        {"<0a><1b>", {"", "X"}, "X"},
        {"[<0p>]", {"<1inner>", "Y"}, "[<1inner>]"},
        {"<0outer <1inner> tail> end", {"Z", "W"}, "Z tail> end"},
        {"ends with <", {}, "ends with <"},
        {"<9last>", {"", "", "", "", "", "", "", "", "", "nine"}, "nine"},
    };
    for (const FillCase& c : cases) {
        // Parameters a case leaves out stay empty strings. A case can list ten at most, the size
        // of this array.
        string p[10];
        for (std::size_t i = 0; i < c.parameters.size(); ++i) p[i] = c.parameters[i];
        const string result =
            GUITranslator::LoadParmStr(c.pattern, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9]);
        EXPECT_EQ(bytes(result), c.expected) << c.pattern;
    }
}

// LoadParmStr looks its first argument up before filling it, so a key works as well as a literal
// pattern. A parameter without a placeholder is dropped, as "unused" is here.
TEST_F(CatalogueTest, CatalogueKeysUseTheirTextAsPattern) {
    EXPECT_EQ(bytes(fill(STR_CONTROLLER_NAME_SLOT, "X", "3")), "X in Slot 3");
    EXPECT_EQ(bytes(fill(STR_OPERATION_FAILURE, "lost", "KDX Mirlot 1", "Delete", "7")),
              "Operation Error\n\nThe operation did not complete successfully.\nlost\n\nDevice: KDX Mirlot 1\n"
              "Operation: Delete\nError Code: 7");
    EXPECT_EQ(bytes(fill(STR_LABEL_SPARE, "unused")), "Spare<BR>Drive");
}

// Only a change of code rebuilds the table, and added keys are lost with it. The code "pt" is
// stored and reported although the texts stay English.
TEST_F(CatalogueTest, LanguageSwitchRebuildsFromEnglishAndStoresAnyCode) {
    GUITranslator::LoadStr(ATTR_NAME_BAY);
    GUITranslator::AddString("KDX_TEST_KEY", "added");
    GUITranslator::SetLanguage("en");  // the current code: nothing happens
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "added");

    GUITranslator::SetLanguage("pt");
    EXPECT_EQ(bytes(GUITranslator::currentLanguage()), "pt");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "KDX_TEST_KEY");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_NAME_BAY)), "Bay");
    EXPECT_EQ(GUITranslator::entryCount(), Common::TextTables::english().count);
}

// The count is right straight after SetLanguage, with no lookup between, so the switch itself
// fills the table. It equals the English count because a translated table replaces texts and
// brings no keys of its own.
TEST_F(CatalogueTest, EveryLanguageKeepsEnglishForKeysItsTableLacks) {
    const unsigned int english = static_cast<unsigned int>(Common::TextTables::english().count);
    for (const char* code : {"fr", "de", "es", "it", "ja"}) {
        GUITranslator::SetLanguage(code);
        EXPECT_EQ(GUITranslator::entryCount(), english) << code;
        EXPECT_EQ(bytes(GUITranslator::LoadStr(STR_CONTROLLER_NAME_SLOT)), "<0ctrlName> in Slot <1SlotNumber>") << code;
    }
}

TEST_F(CatalogueTest, SwitchToAnotherLanguageEmptiesTheTableFirst) {
    GUITranslator::SetLanguage("fr");
    GUITranslator::AddString("KDX_TEST_KEY", "added");
    GUITranslator::SetLanguage("fr");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "added");
    GUITranslator::SetLanguage("de");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "KDX_TEST_KEY");
}

// Line breaks are written as <BR/>, but both <BR> and <BR/> are read back. The include format
// drops the carriage return and writes the line feed as a backslash and an n.
TEST(CatalogueFormats, MarkupAndLineBreaksConvertBothWays) {
    EXPECT_EQ(bytes(GUITranslator::htmlFormat("a\nb\n")), "a<BR/>b<BR/>");
    EXPECT_EQ(bytes(GUITranslator::textFormat("a<BR>b<BR/>c&nbsp;d")), "a\nb\nc d");
    const string plain("line one\nline two\n\nend");
    EXPECT_EQ(bytes(GUITranslator::textFormat(GUITranslator::htmlFormat(plain))), bytes(plain));
    EXPECT_EQ(bytes(GUITranslator::fileIncludeFormat("say \"hi\"\r\nnext")), "say \\\"hi\\\"\\nnext");
}

// Searching the inserted text again would never end when "a" becomes "aa". An empty search text
// matches nothing.
TEST(CatalogueStrings, ReplaceAllNeverSearchesInsertedText) {
    string text("a-a-a");
    ReplaceAll(text, "a", "aa");
    EXPECT_EQ(bytes(text), "aa-aa-aa");
    std::string standard("x.y.z");
    ReplaceAll(standard, ".", "..");
    EXPECT_EQ(standard, "x..y..z");
    string unchanged("abc");
    ReplaceAll(unchanged, "", "Z");
    EXPECT_EQ(bytes(unchanged), "abc");
}

// The number of pieces is one more than the number of separators, so empty text gives one empty
// piece. An empty separator leaves the text whole.
TEST(CatalogueStrings, SplitKeepsEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {{"a,b,,c", {"a", "b", "", "c"}}, {"a,", {"a", ""}}, {"", {""}}, {"abc", {"abc"}}};
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const string& piece : split(c.text, ",")) got.push_back(bytes(piece));
        EXPECT_EQ(got, c.pieces) << c.text;
    }
    EXPECT_EQ(split("a,b", "").size(), 1u);
}

// The flag gives the direction, true for forward. The only letter is at index 3: forward from 0
// and backward from 5 both stop there. With nothing but blanks left, forward ends at the size of
// the text and backward at 0. TrimWhiteSpace takes an inclusive end, so one remaining letter gives
// begin and end both 3.
TEST(CatalogueStrings, SkippersStopAtTheEndsOfTheText) {
    const string text(" \t x  ");
    unsigned int pos = 0;
    SkipWhiteSpace(text, pos, true);
    EXPECT_EQ(pos, 3u);
    pos = 5;
    SkipWhiteSpace(text, pos, false);
    EXPECT_EQ(pos, 3u);
    pos = 2;
    SkipWhiteSpace(text, pos, false);
    EXPECT_EQ(pos, 0u);
    unsigned int begin = 0, end = 5;
    TrimWhiteSpace(text, begin, end);
    EXPECT_EQ(begin, 3u);
    EXPECT_EQ(end, 3u);
    const string all("   ");
    pos = 0;
    SkipWhiteSpace(all, pos, true);
    EXPECT_EQ(pos, 3u);

    const string zeros("000123");
    pos = 0;
    // The last argument limits how many characters are skipped: two of the three zeros here, then
    // the third in the next call, which stops at the "1" before its limit of 10.
    SkipChar(zeros, pos, '0', true, 2);
    EXPECT_EQ(pos, 2u);
    SkipChar(zeros, pos, '0', true, 10);
    EXPECT_EQ(pos, 3u);
    pos = 2;
    SkipChar(zeros, pos, '0', false, 10);
    EXPECT_EQ(pos, 0u);
}
