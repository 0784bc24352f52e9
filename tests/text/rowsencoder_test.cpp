/*
 * Checks the step that turns UTF-8 rows files into byte strings of a target character set. Two
 * sample files are included as already encoded rows, which covers the build step, and the
 * remaining tests call encodeRows() directly on short sources. Success is judged by exact output,
 * refusal by the exact error text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/tables/rowtable.h"
#include "text/tools/rowsencoder.h"

using Common::TextTables::TextRow;
using TextRows::encodeRows;

namespace {

// The two sample rows files, compiled through the same build step as the language tables.
constexpr TextRow kLatin1Rows[] = {
#include "encoded/latin1_sample.def"
};

constexpr TextRow kShiftJisRows[] = {
#include "encoded/sjis_sample.def"
};

}  // namespace

TEST(RowsEncoding, AccentedLettersBecomeSingleLatin1Bytes) {
    ASSERT_EQ(std::size(kLatin1Rows), 1u);
    // This compares addresses, not characters, so the row has to hold the shared key constant
    // itself.
    EXPECT_EQ(kLatin1Rows[0].key, ATTR_NAME_BOX_NAME);
    EXPECT_STREQ(kLatin1Rows[0].text, "Nom du ch\xE2ssis \xE9lev\xE9");
}

TEST(RowsEncoding, JapaneseBecomesShiftJisWithItsBackslashSecondByteKept) {
    ASSERT_EQ(std::size(kShiftJisRows), 1u);
    EXPECT_EQ(kShiftJisRows[0].key, STR_SHOW);
    EXPECT_EQ(std::strlen(kShiftJisRows[0].text), 4u);
    // The second byte, 0x5C, is a backslash in ASCII; unescaped in a literal it would combine with
    // what follows it.
    EXPECT_STREQ(kShiftJisRows[0].text, "\x95\x5C\x8E\xA6");
}

TEST(RowsEncoding, AsciiPassesUnchangedAndEachNonAsciiByteIsAThreeDigitOctalEscape) {
    // The literal is split after \xA9 because a hex escape would otherwise take in the digit 1.
    const TextRows::EncodeResult result = encodeRows(
        "// note\nKDX_TEXT(K, \"a \\\"q\\\" \xC3\xA9"
        "1\\n\")\n",
        "ISO-8859-1");
    ASSERT_TRUE(result.ok) << result.error;
    // An octal escape ends after three digits, so \3511 is byte 0xE9 followed by "1".
    EXPECT_EQ(result.output, "// note\nKDX_TEXT(K, \"a \\\"q\\\" \\3511\\n\")\n");
}

TEST(RowsEncoding, FilesThatWouldLoseOrMisplaceACharacterAreRefusedWithTheirLine) {
    struct Case {
        const char* source;
        const char* charset;
        const char* error;
    };
    // An unknown character set is reported without a line number, the other refusals with one.
    const Case cases[] = {
        {"KDX_TEXT(A, \"ok\")\nKDX_TEXT(B, \"\xE2\x82\xAC\")\n", "ISO-8859-1",
         "line 2: \"\xE2\x82\xAC\" has no form in ISO-8859-1"},
        {"KDX_TEXT(A, \"\xE9t\xE9\")\n", "ISO-8859-1", "line 1: bytes that are not UTF-8"},
        {"// \xC3\xA9\n", "ISO-8859-1", "line 1: non-ASCII text outside a string literal"},
        {"KDX_TEXT(A, \"open\n\")\n", "ISO-8859-1", "line 1: string literal not closed"},
        {"KDX_TEXT(A, \"\xC3\xA9\")", "NO-SUCH-SET", "unknown character set NO-SUCH-SET"},
        {"KDX_TEXT(A, \"\xC3\xA9\")", "SHIFT_JIS", "line 1: \"\xC3\xA9\" has no form in SHIFT_JIS"},
    };
    for (const Case& c : cases) {
        const TextRows::EncodeResult result = encodeRows(c.source, c.charset);
        EXPECT_FALSE(result.ok) << c.source;
        EXPECT_EQ(result.error, c.error) << c.source;
    }
}
