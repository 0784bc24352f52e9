// The Japanese table: its quoted rows as Shift-JIS bytes, its repertoire, escapes, blanks, mark-up and
// placeholders, and how SetLanguage("ja") lays it over the English rows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/text/added_rows.h"
#include "tests/text/catalogue_fixture.h"
#include "text/keys.h"
#include "text/texttable.h"

using Common::GUITranslator;
using Common::TextTables::TextRow;

namespace translation_ja_test {

// Checks a translated text table in two stages. The table tests copy the raw rows into sorted maps
// and hold the Japanese map against the English one, using small byte scanners that step over
// two-byte characters, read backslash pairs and pull out placeholders and tags. The catalogue
// tests then switch GUITranslator to a language and expect its lookups to give the same bytes,
// with the maps as reference. GUITranslator keeps its language between static calls, so these
// tests set it before they look a text up. A deliberate change to the table can need the counts
// and key lists here changed with it.
typedef std::map<std::string, std::string> Rows;

// The last row wins when a key repeats, and the map sorts by key, so duplicates and the table's
// row order are both lost here. The test that checks those two things walks the raw table instead.
Rows rowsOf(const Common::TextTables::TextTable& table) {
    Rows rows;
    for (const TextRow& row : table) rows[row.key] = row.text;
    return rows;
}

// The static local is built on the first call and the reference stays valid afterwards, so tests
// can call this in loops without copying the table again. The qualified call inside matters: a
// plain japanese() would name this function itself.
const Rows& japanese() {
    static const Rows rows = rowsOf(Common::TextTables::japanese());
    return rows;
}

// Many checks read english().at(key) with a key taken from the Japanese map, and at() throws when
// the key is absent. They rest on the Japanese keys being a subset of the English ones, which the
// first table test checks.
const Rows& english() {
    static const Rows rows = rowsOf(Common::TextTables::english());
    return rows;
}

// Building from pointer and size keeps the exact byte count and gives gtest a std::string that it
// can compare and print.
std::string bytes(const Common::string& text) { return std::string(text.c_str(), text.size()); }

// Compares at most the prefix's length from position 0, so a text shorter than the prefix gives a
// non-zero result and false instead of an exception.
bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// This is wider than Shift-JIS, where 0xA1 to 0xDF are single half-width katakana and not lead
// bytes. The scanners can use the simple limit because repertoireFault refuses those bytes as
// leads. The unsigned parameter matters: as a signed char, 0x83 would be -125 and fall below the
// limit.
bool isTwoByteLead(unsigned char b) { return b >= 0x81; }

// The first byte of the text that lies outside the table's repertoire, described; empty when all
// bytes are admitted. Two-byte characters are JIS X 0208: the five marks, the long-vowel mark,
// hiragana, katakana and first-level kanji.
std::string repertoireFault(const std::string& text) {
    // Control characters, quotes, apostrophes and semicolons are absent from this list, so a real
    // line feed is reported as "byte 10". The backslash is present because the table stores breaks
    // as a backslash and a letter.
    static const std::string ascii =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ?![]()/%&-.+_,:=<>\\";
    // The marks are an exact list and not a range, so the full-width blank 0x8140 is refused and
    // words have to be parted by the ASCII blank.
    static const std::set<unsigned> marks = {0x8141, 0x8142, 0x8146, 0x815B, 0x8169, 0x816A};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (!isTwoByteLead(b)) {
            if (ascii.find(static_cast<char>(b)) == std::string::npos) return "byte " + std::to_string(b);
            continue;
        }
        // A lead byte at the very end has no partner. Returning here keeps the read of text[i + 1]
        // below on a real character of the text.
        if (i + 1 == text.size()) return "lead byte at the end";
        const unsigned char t = static_cast<unsigned char>(text[i + 1]);
        // The pair is joined high byte first, so the ranges below can be written as plain
        // Shift-JIS codes. The bytes 0x83 0x41 give 131 * 256 + 65 = 33601, that is 0x8341, which
        // lies in the katakana range 0x8340 to 0x8396.
        const unsigned code = b * 256u + t;
        const bool lead = b == 0x81 || b == 0x82 || b == 0x83 || (b >= 0x88 && b <= 0x98);
        // The code ranges alone would let through pairs whose second byte is no valid trail, such
        // as 0x837F among the katakana or 0x8920 among the kanji. This test closes those gaps.
        const bool trail = t >= 0x40 && t <= 0xFC && t != 0x7F;
        const bool admitted = marks.count(code) || (code >= 0x829F && code <= 0x82F1) ||
                              (code >= 0x8340 && code <= 0x8396) || (code >= 0x889F && code <= 0x9872);
        if (!lead || !trail || !admitted) return "character " + std::to_string(code);
        // Together with the loop's own step this passes over both bytes. Without it the trail byte
        // would be judged as a character of its own.
        ++i;
    }
    return std::string();
}

// One high byte is enough, with no need to step over pairs: in a well-formed row a byte from 0x81
// up is either a lead or the trail that follows one.
bool holdsTwoByteCharacter(const std::string& text) {
    for (char c : text)
        if (isTwoByteLead(static_cast<unsigned char>(c))) return true;
    return false;
}

// The letters after each backslash that starts a character ("n" for "\n"); two backslashes give one "\".
std::string escapeLetters(const std::string& text) {
    std::string letters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A second byte may equal 0x5C, the backslash. The quoted text for
        // ATTR_VALUE_STATUS_REBUILDING has the pair 0x8D 0x5C followed by 0x92; without this skip
        // the scan would take 0x5C for an escape and add 0x92 to the letters.
        if (isTwoByteLead(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            // Taking the letter also moves past it, so the second of two backslashes cannot open a
            // new pair: backslash, backslash, n gives one backslash and then a plain n. A lone
            // backslash at the end of the text adds nothing.
            letters += text[++i];
        }
    }
    return letters;
}

// The control characters of an English text in order, as the letters of their escapes.
std::string controlLetters(const std::string& text) {
    // The result is made to be compared with escapeLetters of the Japanese row, so a line feed
    // followed by a tab gives "nt". Other characters add nothing, a literal backslash among them,
    // which is why the test puts in an extra letter for the file-path row.
    std::string letters;
    for (char c : text) {
        if (c == '\n') letters += 'n';
        if (c == '\r') letters += 'r';
        if (c == '\t') letters += 't';
    }
    return letters;
}

// The cast matters where char is signed: there the byte 0x83 is negative and would count as less
// than 0x20, so ordinary Japanese text would pass for control characters.
bool holdsControlByte(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20) return true;
    return false;
}

// Meant for tokens made by markup, which shortens a placeholder to three characters such as "<0>".
// The shortest tag, "<BR>", has four, so the length and the digit tell the two kinds apart.
bool isPlaceholder(const std::string& token) { return token.size() == 3 && token[1] >= '0' && token[1] <= '9'; }

// Placeholders ("<0>", by digit) and groups of side-by-side tags ("<BR><BR>") in order; the
// bracketed server and host names of the web addresses are neither.
std::vector<std::string> markup(const std::string& text) {
    // Names match in full upper or full lower case. The token keeps the spelling of the text, so
    // "<br>" and "<BR>" compare as different.
    static const std::set<std::string> tags = {"BR", "UL", "LI", "br", "ul", "li"};
    std::vector<std::string> tokens;
    // The position just after the last tag seen. It starts at npos, which no index in the loop
    // equals, so the first tag opens a new group.
    std::size_t groupEnd = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Stepping by whole characters keeps i on character starts. The raw search for '>' below
        // needs no such care, since 0x3E lies under 0x40, the lowest trail byte.
        if (isTwoByteLead(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        if (text[i] != '<') continue;
        const std::size_t close = text.find('>', i);
        // With no '>' left, nothing from here on could be a finished token, so the scan can stop.
        // Past this line text[i + 1] lies at or before the closing bracket.
        if (close == std::string::npos) break;
        if (text[i + 1] >= '0' && text[i + 1] <= '9') {
            // Keeps the digit and drops the word after it, so "<1deviceid>" becomes "<1>" and two
            // texts compare equal even if they name the placeholder differently.
            tokens.push_back(std::string("<") + text[i + 1] + ">");
            i = close;
            continue;
        }
        std::string name = text.substr(i + 1, close - i - 1);
        // Taking off one leading and one trailing slash lets "</UL>" and "<BR/>" match the plain
        // names in the set.
        if (!name.empty() && name.front() == '/') name.erase(0, 1);
        if (!name.empty() && name.back() == '/') name.pop_back();
        // An unknown bracket is not jumped over: i still stands on its '<', so the scan goes on
        // with the next character and can find a placeholder or tag further inside.
        if (!tags.count(name)) continue;
        const std::string tag = text.substr(i, close - i + 1);
        // For "<BR><BR>" the first tag ends at index 3 and sets groupEnd to 4; the second starts
        // at 4 and is joined to the same token. One character between the tags, even a blank,
        // gives two tokens.
        if (groupEnd == i && !tokens.empty() && !isPlaceholder(tokens.back()))
            tokens.back() += tag;
        else
            tokens.push_back(tag);
        groupEnd = close + 1;
        i = close;
    }
    return tokens;
}

// The digits come back in text order with repeats kept, so callers can check order, duplicates and
// gaps. They are the characters '0' to '9', not numbers.
std::vector<char> placeholderDigits(const std::string& text) {
    std::vector<char> digits;
    for (const std::string& token : markup(text))
        if (isPlaceholder(token)) digits.push_back(token[1]);
    return digits;
}

// This is the order of the blocks in the table, and the index is shared with the expected and
// counted arrays of the tests. Adding or moving a family means changing the loop limit in
// familyIndex and those arrays as well. No prefix is the start of another, so the first match is
// the sole one.
const char* const kFamilies[] = {"ASSOCIATION_", "ATTR_NAME_", "ATTR_VALUE_", "GUI_", "HELP_", "OPERATION_", "STR_"};

// Gives -1 for a key outside the seven families. The first table test relies on this to stop at a
// key that belongs nowhere.
int familyIndex(const std::string& key) {
    for (int i = 0; i < 7; ++i)
        if (startsWith(key, kFamilies[i])) return i;
    return -1;
}

// Picks out the rows that must hold either the unchanged English name or a text that begins with
// "KDX", a rule applied in the test that compares rows with English.
bool isModelRow(const std::string& key) {
    return startsWith(key, "ATTR_VALUE_CONTROLLER_NAME_") || startsWith(key, "ATTR_VALUE_STORAGE_SYSTEM_NAME_");
}

// The rows that the table's description gives word for word, as the table's bytes.
struct QuotedRow {
    const char* key;
    // Shift-JIS bytes ended by a zero byte. A placeholder is written in full, so the word after
    // its digit is part of what is compared.
    const char* text;
};

// A hex escape swallows the hex digits that follow it, so a literal must be split where the next
// character is 0-9, a-f or A-F. Elsewhere split points are free, since adjacent literals are
// joined. "\\n" here means two bytes, a backslash and an n, while "\x5C" is the second half of a
// character.
const QuotedRow kQuotedRows[] = {
    {ASSOCIATION_DATA_DRIVE, "\x83\x66\x81\x5B\x83\x5E \x83\x68\x83\x89\x83\x43\x83\x75"},
    {ASSOCIATION_SPARE_DRIVE, "\x83\x58\x83\x79\x83\x41 \x83\x68\x83\x89\x83\x43\x83\x75"},
    {ASSOCIATION_UNASSIGNED_PHYSICAL_DRIVE, "\x96\xA2\x8A\x84\x82\xE8\x93\x96\x82\xC4\x83\x68\x83\x89\x83\x43\x83\x75"},
    {ATTR_NAME_HBA_PORT, "HBA\x83\x7C\x81\x5B\x83\x67"},
    {ATTR_NAME_IS_PKW_SUPPORTED, "PKW\x83\x54\x83\x7C\x81\x5B\x83\x67"},
    {ATTR_NAME_RAID, "\x83\x74\x83\x48\x81\x5B\x83\x8B\x83\x67 \x83\x67\x83\x8C\x83\x89\x83\x93\x83\x58"},
    {ATTR_NAME_STATUS, "\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58"},
    {ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED, "\x97\x4C\x8C\xF8"},
    {ATTR_VALUE_CACHE_HAS_BBWC_TRUE, "\x90\x5E"},
    {ATTR_VALUE_CACHE_RATIO_25_75, "25% \x93\xC7\x82\xDD\x8F\x6F\x82\xB5/75% \x8F\x91\x82\xAB\x8D\x9E\x82\xDD"},
    {ATTR_VALUE_CACHE_STATE_DISABLED_EXPAND_IN_PROGRESS,
     "\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x96\xB3\x8C\xF8\x81\x42\x8A\x67\x92\xA3\x8F\x88\x97\x9D\x92\x86\x82\xC5"
     "\x82\xB7\x81\x42"},
    {ATTR_VALUE_CACHE_STATE_DISABLED_RUN_RXD,
     "\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x96\xB3\x8C\xF8\x81\x41\x8F\xDA\x82\xB5\x82\xAD\x82\xCDRXD\x82\xF0\x8E"
     "\xC0\x8D\x73\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
    {ATTR_VALUE_DRIVE_TYPE_SPARE, "\x83\x58\x83\x79\x83\x41"},
    {ATTR_VALUE_DRIVE_TYPE_UNASSIGNED, "\x96\xA2\x8A\x84\x82\xE8\x93\x96\x82\xC4"},
    {ATTR_VALUE_RAID_1, "RAID 1+0"},
    {ATTR_VALUE_RAID_6, "RAID 6\x81\x69PKW\x81\x6A"},
    {ATTR_VALUE_REBUILD_PRIORITY_MEDIUM, "\x92\x86"},
    {ATTR_VALUE_STAMPED_NO, "\x82\xC8\x82\xB5"},
    {ATTR_VALUE_STAMPED_YES, "\x82\xA0\x82\xE8"},
    {ATTR_VALUE_STATUS_DEGRADED, "\x97\xF2\x89\xBB"},
    {ATTR_VALUE_STATUS_FAILED, "\x8F\xE1\x8A\x51"},
    {ATTR_VALUE_STATUS_FAILURE, "\x8F\xE1\x8A\x51"},
    {ATTR_VALUE_STATUS_INTERIM_RECOVERY, "\x8E\x62\x92\xE8\x83\x8A\x83\x4A\x83\x6F\x83\x8A \x83\x82\x81\x5B\x83\x68"},
    {ATTR_VALUE_STATUS_NOT_OK, "OK\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1"},
    {ATTR_VALUE_STATUS_OK, "OK"},
    {ATTR_VALUE_STATUS_PASSED, "\x90\xAC\x8C\xF7"},
    {ATTR_VALUE_STATUS_PREDICTIVE_FAILURE, "\x8F\xE1\x8A\x51\x97\x5C\x91\xAA"},
    {ATTR_VALUE_STATUS_REBUILDING, "\x8D\xC4\x8D\x5C\x92\x7A\x92\x86"},
    {ATTR_VALUE_STATUS_SUCCESS, "\x90\xAC\x8C\xF7"},
    {ATTR_VALUE_TRANSFER_RATE_10_MB_PER_SEC, "10 MB/\x95\x62"},
    {ATTR_VALUE_TYPE_ARRAY, "\x83\x41\x83\x8C\x83\x43"},
    {ATTR_VALUE_TYPE_ARRAY_CONTROLLER, "\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89"},
    {ATTR_VALUE_TYPE_LOGICAL_DRIVE, "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75"},
    {ATTR_VALUE_TYPE_PHYSICAL_DRIVE, "\x95\xA8\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75"},
    {ATTR_VALUE_TYPE_STORAGE_ENCLOSURE,
     "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 \x83\x47\x83\x93\x83\x4E\x83\x8D\x81\x5B\x83\x57\x83\x83"},
    {ATTR_VALUE_TYPE_STORAGE_SYSTEM, "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 \x83\x56\x83\x58\x83\x65\x83\x80"},
    {GUI_OPERATION_KDX_HELP, "KDX\x82\xCC\x8A\x54\x97\x76"},
    {HELP_KDX_HELP, "KDX\x82\xCC\x83\x77\x83\x8B\x83\x76"},
    {HELP_RAID_CMP_STRIPING,
     "\x83\x58\x83\x67\x83\x89\x83\x43\x83\x73\x83\x93\x83\x4F\x81\x69\x83\x74\x83\x48\x81\x5B\x83\x8B\x83\x67 "
     "\x83\x67\x83\x8C\x83\x89\x83\x93\x83\x58\x82\xC8\x82\xB5\x81\x6A"},
    {OPERATION_FAILURE,
     "\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93 "
     "\x83\x47\x83\x89\x81\x5B\\n\\n\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93\x82\xCD\x90\xB3\x8F\xED"
     "\x82\xC9\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\\n<0errorDesc>"
     "\\n\\n\x83\x66\x83\x6F\x83\x43\x83\x58\x81\x46<1deviceid>"
     "\\n\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93\x81\x46<2operationid>\\n\x83\x47\x83\x89\x81\x5B "
     "\x83\x52\x81\x5B\x83\x68\x81\x46<3errorcode>"},
    {OPERATION_WRITE_CREATE_LOGICAL_DRIVE, "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75\x82\xCC\x8D\xEC\x90\xAC"},
    {OPERATION_WRITE_DELETE_ARRAY, "\x8D\xED\x8F\x9C"},
    {OPERATION_WRITE_DELETE_LOGICAL_DRIVE, "\x8D\xED\x8F\x9C"},
    {OPERATION_WRITE_EXPAND_ARRAY, "\x83\x41\x83\x8C\x83\x43\x82\xCC\x8A\x67\x92\xA3"},
    {OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE,
     "RAID/\x83\x58\x83\x67\x83\x89\x83\x43\x83\x76\x83\x54\x83\x43\x83\x59\x82\xCC\x88\xDA\x8D\x73"},
    {STR_KDX, "KDX"},
    {STR_KDXXE_TITLE, "Kadex"},
    {STR_KDX_HELP, "KDX\x82\xCC\x83\x77\x83\x8B\x83\x76"},
    {STR_KDX_NOT_ADMIN,
     "Kadex\x82\xF0\x8E\xC0\x8D\x73\x82\xB7\x82\xE9\x82\xC9\x82\xCD\x81\x41\x8A\xC7\x97\x9D\x8E\xD2\x82\xC5\x83\x8D\x83"
     "\x4F\x83\x43\x83\x93\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
    {STR_ARRAY_NAME, "<0type> \x83\x41\x83\x8C\x83\x43 <1id>"},
    {STR_ARRAY_NAME_WITH_SPARE, "<0type> \x83\x41\x83\x8C\x83\x43 <1id> \x83\x58\x83\x79\x83\x41\x95\x74\x82\xAB"},
    {STR_ARRAY_SHORT_NAME, "\x83\x41\x83\x8C\x83\x43 <0id>"},
    {STR_BOX_BAY, "\x83\x7B\x83\x62\x83\x4E\x83\x58 <0box> \x81\x46\x83\x78\x83\x43 <1bay>"},
    {STR_CONTROLLERS, "\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89"},
    {STR_CONTROLLER_NAME_LOCATION, "<0controller> <1location>"},
    {STR_DIAG_GENERATING_REPORT, "\x90\x66\x92\x66\x83\x8C\x83\x7C\x81\x5B\x83\x67\x82\xCC\x8D\xEC\x90\xAC\x92\x86..."},
    {STR_DRIVE_CAGE_NAME, "\x83\x68\x83\x89\x83\x43\x83\x75 \x83\x50\x81\x5B\x83\x57\x81\x69<0location>\x81\x6A"},
    {STR_ENDL, "\\n"},
    {STR_EXIT_KDX, "KDX\x82\xCC\x8F\x49\x97\xB9"},
    {STR_INVALID_FILE_PATH,
     "[<0fieldname>]"
     "\x83\x74\x83\x42\x81\x5B\x83\x8B\x83\x68\x82\xC9\x8E\x67\x97\x70\x89\xC2\x94\x5C\x82\xC8\x95\xB6\x8E\x9A\x82\xCD"
     "\x81\x41\\na-z A-Z 0-9 - _ : . \\\\ /\x82\xC5\x82\xB7\x81\x42"},
    {STR_INVALID_NUMERIC,
     "[<0fieldname>]"
     "\x83\x74\x83\x42\x81\x5B\x83\x8B\x83\x68\x82\xC9\x93\xFC\x97\xCD\x82\xB7\x82\xE9\x92\x6C\x82\xCD\x81\x41<1min>"
     "\x82\xC6<2max>"
     "\x82\xCC\x8A\xD4\x82\xCC\x90\x94\x92\x6C\x82\xC5\x82\xC8\x82\xAF\x82\xEA\x82\xCE\x82\xC8\x82\xE8\x82\xDC\x82\xB9"
     "\x82\xF1\x81\x42"},
    {STR_INVALID_SIZE,
     "\x83\x54\x83\x43\x83\x59\x82\xCD\x81\x41<0min>\x82\xC6<1max>"
     "\x82\xCC\x8A\xD4\x82\xC5\x82\xC8\x82\xAF\x82\xEA\x82\xCE\x82\xC8\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
    {STR_INVALID_TEXT,
     "[<0fieldname>]"
     "\x83\x74\x83\x42\x81\x5B\x83\x8B\x83\x68\x82\xC9\x8E\x67\x97\x70\x89\xC2\x94\x5C\x82\xC8\x95\xB6\x8E\x9A\x82\xCD"
     "\x81\x41\\na-z A-Z 0-9 - _ : .\x82\xC5\x82\xB7\x81\x42"},
    {STR_INVALID_TEXT_LENGTH,
     "[<1fieldname>]\x83\x74\x83\x42\x81\x5B\x83\x8B\x83\x68\x82\xC9\x82\xCD\x8D\xC5\x92\xE1<0num>"
     "\x95\xB6\x8E\x9A\x93\xFC\x97\xCD\x82\xB7\x82\xE9\x95\x4B\x97\x76\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81"
     "\x42"},
    {STR_LABEL_SPARE, "\x83\x58\x83\x79\x83\x41<BR>\x83\x68\x83\x89\x83\x43\x83\x75"},
    {STR_LDRIVE_NAME, "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>\x81\x6A"},
    {STR_LDRIVE_SELECT_RAID_TYPE,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id> - RAID\x83\x5E\x83\x43\x83\x76\x82\xCC\x91\x49\x91\xF0"},
    {STR_LDRIVE_SHORT_NAME, "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>"},
    {STR_LDRIVE_STATUS_DRIVE_IMPROPERLY_CONNECTED,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41 "
     "<2raid>"
     "\x81\x41\x95\xA8\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75\x82\xCD\x90\xB3\x82\xB5\x82\xAD\x90\xDA\x91\xB1\x82\xB3"
     "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x6A"},
    {STR_LDRIVE_STATUS_EXPAND,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8A\x67\x92\xA3\x92\x86 <3status>\x81\x6A"},
    {STR_LDRIVE_STATUS_FAILED,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8F\xE1\x8A\x51\x81\x6A"},
    {STR_LDRIVE_STATUS_HARDWARE_IS_OVERHEATING,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x83\x6E\x81\x5B\x83\x68\x83\x45\x83\x46\x83\x41 "
     "\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x71\x81\x5B\x83\x67\x81\x6A"},
    {STR_LDRIVE_STATUS_INTERIM_RECOVERY,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8E\x62\x92\xE8\x95\x9C\x8B\x8C\x81\x6A"},
    {STR_LDRIVE_STATUS_NOT_AVAILABLE,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x97\x98\x97\x70\x95\x73\x89\xC2\x81\x6A"},
    {STR_LDRIVE_STATUS_NOT_CONFIGURED,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x96\xA2\x90\xDD\x92\xE8\x81\x6A"},
    {STR_LDRIVE_STATUS_QUEUED_FOR_EXPANSION,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8A\x67\x92\xA3\x91\xD2\x8B\x40\x92\x86\x81\x6A"},
    {STR_LDRIVE_STATUS_QUEUED_FOR_REBUILD,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8D\xC4\x8D\x5C\x92\x7A\x91\xD2\x8B\x40\x92\x86\x81\x6A"},
    {STR_LDRIVE_STATUS_READY_FOR_RECOVERY,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x95\x9C\x8B\x8C\x8F\x80\x94\xF5\x8A\xAE\x97\xB9\x81\x6A"},
    {STR_LDRIVE_STATUS_REBUILD,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x8D\xC4\x8D\x5C\x92\x7A\x92\x86 <3status>\x81\x6A"},
    {STR_LDRIVE_STATUS_WRONG_DRIVE_REPLACED,
     "\x98\x5F\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75<0id>\x81\x69<1size>\x81\x41<2raid>"
     "\x81\x41\x95\x73\x97\xC7\x95\xA8\x97\x9D\x83\x68\x83\x89\x83\x43\x83\x75\x82\xC9\x8C\xF0\x8A\xB7\x81\x6A"},
    {STR_LOCAL_APP_EXIT,
     "Kadex\x82\xF0\x8F\x49\x97\xB9\x82\xB5\x82\xBD\x82\xE7\x81\x41\x82\xB1\x82\xCC\x83\x45\x83\x42\x83\x93\x83\x68\x83"
     "\x45\x82\xF0\x95\xC2\x82\xB6\x82\xE9\x82\xB1\x82\xC6\x82\xAA\x82\xC5\x82\xAB\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_BAD_REDUNDANCY_PATH,
     "<0ctrl>\x82\xCD\x81\x41\x83\x8A\x83\x5F\x83\x93\x83\x5F\x83\x93\x83\x56 "
     "\x83\x70\x83\x58\x82\xC9\x8F\xE1\x8A\x51\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_CACHE_DISABLED,
     "<0deviceid>"
     "\x82\xCC\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x82\xCD\x96\xB3\x8C\xF8\x82\xC9\x82\xB3\x82\xEA\x82\xDC\x82\xB5"
     "\x82\xBD\x81\x42 "
     "\x8A\x67\x92\xA3\x81\x41\x8A\x67\x91\xE5\x81\x41\x82\xA8\x82\xE6\x82\xD1\x88\xDA\x8D\x73\x82\xC8\x82\xC7\x82\xCC"
     "\x83\x41\x83\x8C\x83\x43 "
     "\x83\x41\x83\x4E\x83\x5A\x83\x89\x83\x8C\x81\x5B\x83\x5E\x82\xCC\x91\x80\x8D\xEC\x82\xCD\x96\xB3\x8C\xF8\x82\xC9"
     "\x82\xC8\x82\xE8\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_CACHE_NOT_CONFIGURED,
     "<0deviceid>"
     "\x82\xCC\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x82\xAA\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC"
     "\x82\xB9\x82\xF1\x81\x42"},
    {STR_MSG_CACHE_PROBLEM,
     "<0deviceid>"
     "\x82\xCD\x81\x41\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x82\xC9\x96\xE2\x91\xE8\x82\xAA\x82\xA0\x82\xE8\x82\xDC"
     "\x82\xB7\x81\x42 "
     "\x8F\xDA\x82\xB5\x82\xAD\x82\xCD\x81\x41\x83\x4C\x83\x83\x83\x62\x83\x56\x83\x85\x82\xCC\x83\x58\x83\x65\x81\x5B"
     "\x83\x5E\x83\x58\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
    {STR_MSG_CONTROLLER_REDUNDANCY_PROBLEM,
     "<0deviceid>"
     "\x82\xCD\x81\x41\x83\x8A\x83\x5F\x83\x93\x83\x5F\x83\x93\x83\x56\x82\xC9\x96\xE2\x91\xE8\x82\xAA\x82\xA0\x82\xE8"
     "\x82\xDC\x82\xB7\x81\x42 "
     "\x8F\xDA\x82\xB5\x82\xAD\x82\xCD\x81\x41\x83\x8A\x83\x5F\x83\x93\x83\x5F\x83\x93\x83\x56\x82\xCC\x83\x58\x83\x65"
     "\x81\x5B\x83\x5E\x83\x58\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81\x42"},
    {STR_MSG_DEVICE_DISABLED, "<0deviceid>\x82\xCD\x81\x41\x8C\xBB\x8D\xDD\x96\xB3\x8C\xF8\x82\xC5\x82\xB7\x81\x42"},
    {STR_MSG_DEVICE_FAILED,
     "<0deviceid>\x82\xC9\x82\xCD\x8F\xE1\x8A\x51\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_DEVICE_NOT_CONFIGURED,
     "<0deviceid>\x82\xCD\x90\xDD\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
    {STR_MSG_DEVICE_OK,
     "<0deviceid>"
     "\x82\xCD\x81\x41\x90\xB3\x8F\xED\x82\xC9\x93\xAE\x8D\xEC\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_FAN_DEGRADED,
     "<0device>\x82\xCD\x81\x41\x83\x74\x83\x40\x83\x93 "
     "\x83\x82\x83\x57\x83\x85\x81\x5B\x83\x8B\x82\xC9\x8F\xE1\x8A\x51\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42 "
     "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 "
     "\x83\x47\x83\x93\x83\x4E\x83\x8D\x81\x5B\x83\x57\x83\x83\x82\xF0\x90\xB3\x8F\xED\x82\xC9\x97\xE2\x8B\x70\x82\xB3"
     "\x82\xB9\x82\xE9\x82\xBD\x82\xDF\x82\xC9\x8C\xF0\x8A\xB7\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
     "\x42"},
    {STR_MSG_FAN_FAILURE,
     "<0device>\x82\xCC\x97\xBC\x95\xFB\x82\xCC\x83\x74\x83\x40\x83\x93 "
     "\x83\x82\x83\x57\x83\x85\x81\x5B\x83\x8B\x82\xC9\x8F\xE1\x8A\x51\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42 "
     "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 "
     "\x83\x47\x83\x93\x83\x4E\x83\x8D\x81\x5B\x83\x57\x83\x83\x82\xF0\x90\xB3\x8F\xED\x82\xC9\x97\xE2\x8B\x70\x82\xB3"
     "\x82\xB9\x82\xE9\x82\xBD\x82\xDF\x82\xC9\x8C\xF0\x8A\xB7\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
     "\x42"},
    {STR_MSG_HARDWARE_HAS_OVERHEATED,
     "<0device>"
     "\x82\xCD\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x71\x81\x5B\x83\x67\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42"},
    {STR_MSG_HARDWARE_IS_OVERHEATING,
     "<0device>\x82\xCD\x83\x49\x81\x5B\x83\x6F\x81\x5B\x83\x71\x81\x5B\x83\x67\x82\xC5\x82\xB7\x81\x42"},
    {STR_MSG_LDRIVE_READY_FOR_RECOVERY,
     "<0deviceid>\x82\xCD\x81\x41\x8D\xC4\x8D\x5C\x92\x7A\x82\xCC\x91\xD2\x8B\x40\x92\x86\x82\xC5\x82\xB7\x81\x42"},
    {STR_MSG_NOT_AVAILABLE,
     "<0device>\x82\xCD\x81\x41\x82\xDC\x82\xBE\x97\x98\x97\x70\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
    {STR_MSG_NO_CTRLS_DETECTED,
     "KDX\x82\xCD\x81\x41\x83\x56\x83\x58\x83\x65\x83\x80\x82\xC9\x83\x54\x83\x7C\x81\x5B\x83\x67\x82\xB3\x82\xEA\x82"
     "\xE9\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89\x82\xF0\x8C\x9F\x8F\x6F\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82"
     "\xC5\x82\xB5\x82\xBD\x81\x42"},
    {STR_MSG_PREDICITIVE_FAILURE,
     "<0deviceid>"
     "\x82\xCD\x81\x41\x8B\xDF\x82\xA2\x82\xA4\x82\xBF\x82\xC9\x8F\xE1\x8A\x51\x82\xAA\x94\xAD\x90\xB6\x82\xB7\x82\xE9"
     "\x89\xC2\x94\x5C\x90\xAB\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7\x81\x42"},
    {STR_MSG_QUEUED_FOR_EXPANSION,
     "<0deviceid>\x82\xCD\x81\x41\x8A\x67\x92\xA3\x82\xCC\x91\xD2\x8B\x40\x92\x86\x82\xC5\x82\xB7\x81\x42"},
    {STR_MSG_REDUNDANCY_SECONDARY_STANDBY,
     "<0deviceid>\x82\xCD\x81\x41\x83\x8A\x83\x5F\x83\x93\x83\x5F\x83\x93\x83\x67 "
     "\x83\x58\x83\x5E\x83\x93\x83\x6F\x83\x43 "
     "\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89\x82\xC6\x82\xB5\x82\xC4\x90\xB3\x8F\xED\x82\xC9\x93\xAE\x8D\xEC"
     "\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42"},
    {STR_NO, "\x82\xA2\x82\xA2\x82\xA6"},
    {STR_NOTE, "\x92\x8D\x81\x46"},
    {STR_NOTE_SURFACE_SCAN_DELAY, "\x97\x4C\x8C\xF8\x94\xCD\x88\xCD\x81\x46 <0min> - <1max>\x95\x62"},
    {STR_OPERATION_FAILURE,
     "\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93 "
     "\x83\x47\x83\x89\x81\x5B\\n\\n\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93\x82\xCD\x90\xB3\x8F\xED"
     "\x82\xC9\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\\n<0errorDesc>"
     "\\n\\n\x83\x66\x83\x6F\x83\x43\x83\x58\x81\x46<1deviceid>"
     "\\n\x83\x49\x83\x79\x83\x8C\x81\x5B\x83\x56\x83\x87\x83\x93\x81\x46<2operationid>\\n\x83\x47\x83\x89\x81\x5B "
     "\x83\x52\x81\x5B\x83\x68\x81\x46<3errorcode>"},
    {STR_OP_HINT_WRITE_CLEAR_CONFIGURATION,
     "\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89\x90\xDD\x92\xE8\x82\xCC\x83\x8A\x83\x5A\x83\x62\x83\x67"},
    {STR_PDRIVE_NAME, "<2phydrivelocation>\x82\xCC<0size> <1type>\x83\x68\x83\x89\x83\x43\x83\x75 "},
    {STR_PDRIVE_NAME_ACTIVE_SPARE,
     "<2phydrivelocation>\x82\xCC<0size> <1type>\x83\x68\x83\x89\x83\x43\x83\x75 "
     "\x81\x69\x83\x41\x83\x4E\x83\x65\x83\x42\x83\x75 \x83\x58\x83\x79\x83\x41\x81\x6A"},
    {STR_PDRIVE_NAME_SPARE,
     "<2phydrivelocation>\x82\xCC<0size> <1type>\x83\x68\x83\x89\x83\x43\x83\x75 "
     "\x81\x69\x83\x58\x83\x79\x83\x41\x81\x6A"},
    {STR_PDRIVE_NAME_UNASSIGNED,
     "<2phydrivelocation>\x82\xCC<0size> "
     "<1type>\x96\xA2\x8A\x84\x82\xE8\x93\x96\x82\xC4\x83\x68\x83\x89\x83\x43\x83\x75 "},
    {STR_PORT_BOX_BAY,
     "\x83\x7C\x81\x5B\x83\x67<0port>\x81\x46\x83\x7B\x83\x62\x83\x4E\x83\x58<1box>\x81\x46\x83\x78\x83\x43<2bay>"},
    {STR_PORT_ID, "\x83\x7C\x81\x5B\x83\x67<0port>\x81\x46SCSI ID <1id>"},
    {STR_RESYNC_ARRAY_LABEL,
     "<0array>"
     "\x82\xC5\x83\x7E\x83\x89\x81\x5B\x89\xBB\x82\xB7\x82\xE9\x83\x41\x83\x8C\x83\x43\x82\xF0\x91\x49\x91\xF0\x82\xB5"
     "\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2"},
    {STR_RUN_LOCAL,
     "&\x83\x8D\x81\x5B\x83\x4A\x83\x8B \x83\x41\x83\x76\x83\x8A\x83\x50\x81\x5B\x83\x56\x83\x87\x83\x93 "
     "\x83\x82\x81\x5B\x83\x68"},
    {STR_RUN_REMOTE, "&\x83\x8A\x83\x82\x81\x5B\x83\x67 \x83\x54\x81\x5B\x83\x72\x83\x58 \x83\x82\x81\x5B\x83\x68"},
    {STR_SAVING, "\x90\xDD\x92\xE8\x82\xCC\x95\xDB\x91\xB6\x92\x86..."},
    {STR_SHOW, "\x95\x5C\x8E\xA6"},
    {STR_SLOT_LOCATION, "\x83\x58\x83\x8D\x83\x62\x83\x67<0location>"},
    {STR_STEP, "\x8E\xE8\x8F\x87<0number>\x81\x46"},
    {STR_STORAGE_ENCLOSURE,
     "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 \x83\x47\x83\x93\x83\x4E\x83\x8D\x81\x5B\x83\x57\x83\x83<0BoxNumber>"},
    {STR_STORAGE_SYSTEM_NAME,
     "\x83\x58\x83\x67\x83\x8C\x81\x5B\x83\x57 \x83\x56\x83\x58\x83\x65\x83\x80<0chassisname>"},
    {STR_SYSTEM_OPTIONS, "\x83\x56\x83\x58\x83\x65\x83\x80 \x83\x49\x83\x76\x83\x56\x83\x87\x83\x93"},
    {STR_TDRIVE_NAME, "<0location>\x82\xCC\x83\x65\x81\x5B\x83\x76 \x83\x66\x83\x6F\x83\x43\x83\x58"},
    {STR_UNKNOWN_CTRL, "\x95\x73\x96\xBE\x82\xC8\x83\x52\x83\x93\x83\x67\x83\x8D\x81\x5B\x83\x89"},
    {STR_UNUSED_SPACE_NAME, "\x96\xA2\x8E\x67\x97\x70\x97\xCC\x88\xE6<0size>"},
    {STR_VIEW, "\x95\x5C\x8E\xA6"},
    {STR_VIEW_MANAGE_SELECT, "\x95\x5C\x8E\xA6"},
    {STR_VIEW_STATUS_MESSAGES,
     "\x82\xB7\x82\xD7\x82\xC4\x82\xCC\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58 "
     "\x83\x41\x83\x89\x81\x5B\x83\x67\x82\xCC\x95\x5C\x8E\xA6"},
    {STR_WARNING_CLEAR_CONFIG, "\x90\xDD\x92\xE8\x82\xF0\x83\x4E\x83\x8A\x83\x41\x82\xB5\x82\xDC\x82\xB7\x82\xA9?"},
    {STR_YES, "\x82\xCD\x82\xA2"},
};

// Passes four parameters and fills the other six of LoadParmStr's ten with empty strings. A
// parameter's position is the digit of its placeholder, so p2 takes the place of the one that
// begins with "<2".
Common::string fill(const char* key, const Common::string& p0, const Common::string& p1 = "",
                    const Common::string& p2 = "", const Common::string& p3 = "") {
    return GUITranslator::LoadParmStr(key, p0, p1, p2, p3, "", "", "", "", "", "");
}

// Reads the raw table and not the map, since order and duplicates show up there alone. Row 0 is
// checked apart; a later row must bring a key not seen before, a key known to English, and a
// family index that does not fall.
TEST(JapaneseTable, HoldsTheCharacterSetRowFirstThenTheSharedKeysFamilyByFamily) {
    const Common::TextTables::TextTable table = Common::TextTables::japanese();
    // An ASSERT, because the checks that follow index into the table and assume this size. The
    // total is the character-set row plus the family counts below: 1 + 6 + 155 + 259 + 87 + 76 +
    // 67 + 418 = 1069.
    ASSERT_EQ(table.count, 1069u);
    EXPECT_STREQ(table.rows[0].key, LANG_CHARSET);
    EXPECT_STREQ(table.rows[0].text, "x-sjis");
    const int expected[7] = {6, 155, 259, 87, 76, 67, 418};
    int counted[7] = {};
    int family = 0;
    std::set<std::string> keys;
    for (std::size_t i = 1; i < table.count; ++i) {
        const std::string key = table.rows[i].key;
        EXPECT_TRUE(keys.insert(key).second) << key << " written twice";
        EXPECT_TRUE(english().count(key)) << key;
        const int f = familyIndex(key);
        // The index may stay or rise but not fall: an ATTR_VALUE_ row (2) after a GUI_ row (3)
        // stops the test. A key of no family gives -1, which is below the starting value 0, so the
        // test ends before -1 could index counted.
        ASSERT_GE(f, family) << key << " out of its family's block";
        family = f;
        ++counted[f];
    }
    // With 1068 distinct keys here, the size check after this loop expects 1068 + 1 + 292 = 1361
    // English keys plus the number that addedEnglishValueRows() returns. An English row added
    // without a Japanese one has to be reflected in one of those two numbers.
    for (int f = 0; f < 7; ++f) EXPECT_EQ(counted[f], expected[f]) << kFamilies[f];
    // The English keys that keep their English text under Japanese, the character-set row aside.
    EXPECT_EQ(english().size() - keys.size() - 1, 292u + addedEnglishValueRows());
}

// The overlay takes a row's text even when it is empty, so an empty Japanese row for a filled
// English one would blank that text on screen. The opposite case would show a text where English
// has none.
TEST(JapaneseTable, EmptyRowsAreExactlyTheSharedKeysWhoseEnglishTextIsEmpty) {
    // These add up to 163 empty rows. The counts catch a text that was emptied in both tables at
    // once, which the row-by-row comparison cannot see.
    const int expected[7] = {3, 38, 30, 41, 0, 35, 16};
    int counted[7] = {};
    for (const auto& row : japanese()) {
        // The character-set row lies outside the family counts; the first table test checks its
        // text.
        if (row.first == LANG_CHARSET) continue;
        EXPECT_EQ(row.second.empty(), english().at(row.first).empty()) << row.first;
        if (row.second.empty()) ++counted[familyIndex(row.first)];
    }
    for (int f = 0; f < 7; ++f) EXPECT_EQ(counted[f], expected[f]) << kFamilies[f];
}

TEST(JapaneseTable, EveryTextIsShiftJisOfTheAdmittedCharacters) {
    // Comparing the returned description with an empty string makes a failure print the offending
    // byte or code next to the key. The code is in decimal: a full-width blank would read
    // "character 33088", which is 0x8140.
    for (const auto& row : japanese()) EXPECT_EQ(repertoireFault(row.second), "") << row.first;
}

TEST(JapaneseTable, RowsEqualToEnglishAreTheListedNamesUnitsAndLevelsAndEveryOtherHoldsJapanese) {
    // The list works in both directions: a listed row that gets translated fails, and so does an
    // unlisted row that still equals English. Either change needs this set edited too.
    const std::set<std::string> equal = {
        ATTR_NAME_DEVICE_ID, ATTR_NAME_SCSI_ID, ATTR_NAME_WWN, ATTR_VALUE_BUS_TYPE_EISA, ATTR_VALUE_BUS_TYPE_IP,
        ATTR_VALUE_BUS_TYPE_ISA, ATTR_VALUE_BUS_TYPE_PCI, ATTR_VALUE_BUS_TYPE_SCSI, ATTR_VALUE_INTERFACE_SAS,
        ATTR_VALUE_INTERFACE_SATA, ATTR_VALUE_BUS_MODE_DUPLEX, ATTR_VALUE_BUS_MODE_SIMPLEX,
        ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_KB, STR_KB, ATTR_VALUE_CACHE_SIZE_SHIFT_FACTOR_MB, STR_MB, STR_GB, STR_TB,
        GUI_LINK_SSP_SETTINGS, ATTR_VALUE_RAID_0, ATTR_VALUE_RAID_4, ATTR_VALUE_RAID_5, ATTR_VALUE_STATUS_OK,
        ATTR_VALUE_BATTERY_STATUS_OK, ATTR_VALUE_CACHE_STATUS_OK, ATTR_VALUE_FAN_STATUS_OK,
        ATTR_VALUE_REDUNDANCY_STATUS_OK, ATTR_VALUE_TEMPERATURE_STATUS_OK, GUI_VALUE_STATUS_TYPE_OK, STR_OK,
        ATTR_VALUE_TYPE_MOD_ROOT, STR_MOD_ROOT_SHORT_NAME, STR_DIAGNOSTICS, STR_KDX, STR_KDXXE_TITLE,
        STR_CONTROLLER_NAME_LOCATION,
        // Model names that carry no word to translate.
        ATTR_VALUE_CONTROLLER_NAME_DESSOR, ATTR_VALUE_CONTROLLER_NAME_HALVERN, ATTR_VALUE_CONTROLLER_NAME_WESKIL,
        ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET, ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL,
        ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL, ATTR_VALUE_CONTROLLER_NAME_MIRLOT,
        ATTR_VALUE_CONTROLLER_NAME_MIRLOT_LITE, ATTR_VALUE_CONTROLLER_NAME_KALDREN};
    // These differ from English yet hold no two-byte character, so they are excused from the check
    // for Japanese bytes. STR_ENDL, for one, is a backslash and an n here but a line feed in
    // English.
    const std::set<std::string> latinOnly = {ATTR_VALUE_RAID_1, STR_ENDL, STR_KDXXE_COPYRIGHT};
    int models = 0, translatedModels = 0;
    for (const auto& row : japanese()) {
        if (row.first == LANG_CHARSET || row.second.empty()) continue;
        const bool same = row.second == english().at(row.first);
        EXPECT_EQ(same, equal.count(row.first) == 1) << row.first;
        if (!same && !latinOnly.count(row.first)) {
            EXPECT_TRUE(holdsTwoByteCharacter(row.second)) << row.first;
        }
        if (isModelRow(row.first)) {
            ++models;
            if (!same) {
                ++translatedModels;
                EXPECT_TRUE(startsWith(row.second, "KDX")) << row.first;
            }
        }
    }
    // The 32 are the 9 model names listed above as equal plus the 23 translated ones counted
    // below. Empty rows were passed over before this count.
    EXPECT_EQ(models, 32);
    EXPECT_EQ(translatedModels, 23);
    EXPECT_NE(japanese().at(STR_KDXXE_COPYRIGHT), english().at(STR_KDXXE_COPYRIGHT));
}

TEST(JapaneseTable, LineBreaksAndTabsAreBackslashPairsWhereEnglishHasControlCharacters) {
    // The rows that hold at least one escape. The comparison with found at the end notices a break
    // added to, or dropped from, both languages together, which the letter-by-letter check would
    // let pass.
    const std::set<std::string> escaped = {STR_KDX_ALREADY_RUNNING_EXE_MODE,
                                           STR_KDX_ALREADY_RUNNING_SERVICE_MODE,
                                           STR_CMD_ARGS,
                                           STR_EXE_MODE_STOP_SERVICE,
                                           STR_FUNCTION_DESCRIPTION,
                                           STR_SECURITY_TEXT,
                                           STR_ENDL,
                                           STR_CANCEL_WIZARDS,
                                           STR_CLOSE_WIZARDS,
                                           STR_DISCARD_WARNING,
                                           STR_RUN_WIZARDS,
                                           STR_NOTIFY_PROMPT_WARN,
                                           STR_SECURITY_QUESTION,
                                           STR_WARNING_DISABLE_STANDBY,
                                           STR_WARNING_EXTENT,
                                           STR_WARNING_MAX_PDRIVES,
                                           STR_WARNING_MAX_PDRIVES_MIGR,
                                           STR_WARNING_MIXED_CAP_CREATE,
                                           STR_WARNING_MIXED_CAP_EXPAND,
                                           OPERATION_FAILURE,
                                           STR_COMMAND_FAILURE,
                                           STR_INVALID_TEXT,
                                           STR_OPERATION_FAILURE,
                                           STR_INVALID_FILE_PATH};
    std::set<std::string> found;
    for (const auto& row : japanese()) {
        EXPECT_FALSE(holdsControlByte(row.second)) << row.first;
        std::string letters = escapeLetters(row.second);
        // The comparison covers kinds and order, not positions: an English text with two line
        // feeds and then a tab needs the letters "nnt" in Japanese, wherever the translation puts
        // them.
        std::string wanted = controlLetters(english().at(row.first));
        // The row has its line break before the backslash, so the extra letter goes in at index 1,
        // after the "n". At least one letter must be there already, as insert throws when the
        // position is past the end.
        if (row.first == STR_INVALID_FILE_PATH) wanted.insert(1, "\\");  // the backslash of "\ /"
        EXPECT_EQ(letters, wanted) << row.first;
        if (!letters.empty()) found.insert(row.first);
    }
    EXPECT_EQ(found, escaped);
    // The two hex bytes are a backslash and an n, so the row is two characters long and holds no
    // line feed.
    EXPECT_EQ(japanese().at(STR_ENDL), "\x5C\x6E");
}

TEST(JapaneseTable, NoTextBeginsOrEndsWithABlankButTheTwoDriveNamesThatEndWithTheTypeWord) {
    // In these two rows the blank is the last byte of the stored text. The active-spare and spare
    // variants have the same blank, but a bracketed note follows it, so they do not end with one.
    const std::set<std::string> trailing = {STR_PDRIVE_NAME, STR_PDRIVE_NAME_UNASSIGNED};
    for (const auto& row : japanese()) {
        // front() and back() need at least one character, so empty rows have to be passed over
        // first.
        if (row.second.empty()) continue;
        EXPECT_NE(row.second.front(), ' ') << row.first;
        // The check runs both ways: a blank at the end of another row fails, and so does a listed
        // row that lost its blank. A blank, 0x20, cannot be a trail byte, so looking at the last
        // byte is enough.
        EXPECT_EQ(row.second.back() == ' ', trailing.count(row.first) == 1) << row.first;
    }
}

TEST(JapaneseTable, PlaceholdersKeepTheEnglishDigitsAndOnlyTheListedRowsReorderThem) {
    // The translation names a drive's location before its size and type, hence 2, 0, 1, and the
    // field before the count, hence 1, 0. The digits still pick the same parameters, so callers
    // pass them in one order for both languages.
    const std::map<std::string, std::vector<char>> reordered = {
        {STR_INVALID_TEXT_LENGTH, {'1', '0'}},           {STR_PDRIVE_NAME, {'2', '0', '1'}},
        {STR_PDRIVE_NAME_ACTIVE_SPARE, {'2', '0', '1'}}, {STR_PDRIVE_NAME_SPARE, {'2', '0', '1'}},
        {STR_PDRIVE_NAME_UNASSIGNED, {'2', '0', '1'}},
    };
    int withPlaceholders = 0;
    for (const auto& row : japanese()) {
        const std::vector<char> digits = placeholderDigits(row.second);
        std::vector<char> wanted = placeholderDigits(english().at(row.first));
        const auto moved = reordered.find(row.first);
        // The given order replaces the English one and is not an alternative to it, so a listed
        // row that goes back to the English order fails.
        if (moved != reordered.end()) wanted = moved->second;
        EXPECT_EQ(digits, wanted) << row.first;
        std::set<char> distinct(digits.begin(), digits.end());
        // The set drops repeats, so equal sizes mean that no placeholder stands twice in the text.
        EXPECT_EQ(distinct.size(), digits.size()) << row.first;
        if (!digits.empty()) {
            ++withPlaceholders;
            // For 2, 0, 1 the highest digit is 2, and 2 + 1 equals the 3 digits found. A text with
            // just <0> and <2> would give 3 against 2 and fail. The branch is needed because an
            // empty set has no last element to read.
            EXPECT_EQ(*distinct.rbegin() - '0' + 1u, digits.size()) << row.first << " skips a digit";
        }
    }
    // Two empty lists compare equal in the loop, so placeholders lost from both tables would go
    // unnoticed there. This total brings such a loss to light.
    EXPECT_EQ(withPlaceholders, 103);
}

TEST(JapaneseTable, MarkupStandsAsInEnglishButTheLocalExitSentenceHasNone) {
    // These nine have tags but no placeholder, while rows with both are counted in
    // placeholderRows. Together that makes 9 + 24 = 33 Japanese rows with tags.
    const std::set<std::string> furtherRowsWithTags = {ATTR_VALUE_CONTROLLER_STATE_CONTROLLER_COMMUNICATION_ERROR,
                                                       HELP_OVERVIEW_ADD_LD,
                                                       HELP_OVERVIEW_CREATE_ARRAY,
                                                       STR_BROWSER_NOT_SUPPORTED,
                                                       STR_LABEL_SPARE,
                                                       STR_MSG_REDUNDANCY_FAIL_NOT_INSTALLED,
                                                       STR_MSG_WELCOME,
                                                       STR_POPUP_BLOCKER_MESSAGE,
                                                       STR_WELCOME_INIT_AUTO_WIZARD_DESC};
    std::set<std::string> further;
    int placeholderRows = 0;
    for (const auto& row : japanese()) {
        const std::vector<std::string> tokens = markup(row.second);
        // The English sentence has one tag group and the Japanese one has none, so this row is
        // settled here and leaves before the general comparison, which it would fail.
        if (row.first == STR_LOCAL_APP_EXIT) {
            EXPECT_TRUE(tokens.empty());
            EXPECT_EQ(markup(english().at(row.first)).size(), 1u);
            continue;
        }
        // These five put their placeholders in another order, so their token lists cannot equal
        // the English ones. The placeholder test checks their digits instead.
        if (row.first != STR_PDRIVE_NAME && row.first != STR_PDRIVE_NAME_ACTIVE_SPARE &&
            row.first != STR_PDRIVE_NAME_SPARE && row.first != STR_PDRIVE_NAME_UNASSIGNED &&
            row.first != STR_INVALID_TEXT_LENGTH) {
            EXPECT_EQ(tokens, markup(english().at(row.first))) << row.first;
        }
        const std::size_t placeholders = placeholderDigits(row.second).size();
        // markup returns placeholders and tag groups in one list, so equal counts mean that the
        // row has no tags. A row with "<0>" and "<BR><BR>" gives 2 against 1 and goes on to be
        // counted.
        if (tokens.size() == placeholders) continue;
        if (placeholders == 0)
            further.insert(row.first);
        else
            ++placeholderRows;
    }
    EXPECT_EQ(further, furtherRowsWithTags);
    EXPECT_EQ(markup(japanese().at(STR_MSG_CACHE_DISABLED_WRONG_BOARD)),
              (std::vector<std::string>{"<0>", "<BR><BR>", "<BR><BR>", "<UL><LI>", "<LI>", "</UL><BR><BR>"}));
    EXPECT_EQ(placeholderRows, 24);
}

TEST(JapaneseTable, LongMessagesCarryTheirPlaceholdersAndTagGroupsInTheGivenOrder) {
    // Of these 42 rows, 24 have tag groups beside their placeholder, the same number that the
    // mark-up test expects in placeholderRows; the other 18 hold a placeholder alone. A run such
    // as "</UL><BR><BR>" is one entry because nothing stands between its tags.
    const std::map<std::string, std::vector<std::string>> expected = {
        {ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED, {"<0>", "<BR><BR>"}},
        {STR_MSG_ARRAY_FAILED, {"<0>"}},
        {STR_MSG_BATTERY_FAILED, {"<0>"}},
        {STR_MSG_BATTERY_RECHARGING, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_CACHE_SIZE_MISMATCH, {"<0>", "<BR><BR>"}},
        {STR_MSG_CACHE_DISABLED_EXPAND_IN_PROGRESS, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_LOW_RESOURCES, {"<0>", "<BR><BR>"}},
        {STR_MSG_CACHE_DISABLED_READ_ERROR, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_REQUIRES_REBOOT, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_RUN_RXD, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_SNAPSHOT_IN_PROGRESS, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_VALID_DATA, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_WRITE_ERROR, {"<0>"}},
        {STR_MSG_CACHE_DISABLED_WRONG_BOARD, {"<0>", "<BR><BR>", "<BR><BR>", "<UL><LI>", "<LI>", "</UL><BR><BR>"}},
        {STR_MSG_CONTROLLER_COMMUNICATION_ERROR, {"<0>", "<BR><BR>", "<UL><LI>", "<LI>", "<LI>", "</UL>"}},
        {STR_MSG_CONTROLLER_NOT_PRESENT, {"<0>", "<BR><BR>", "<UL><LI>", "<LI>", "</UL>"}},
        {STR_MSG_DRIVE_IMPROPERLY_CONNECTED, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_INVALID_HBA_FOR_THIS_CONTROLLER, {"<0>"}},
        {STR_MSG_LDRIVE_EXPANDING, {"<0>", "<BR><BR>"}},
        {STR_MSG_LDRIVE_FAILED, {"<0>", "<BR><BR>"}},
        {STR_MSG_LDRIVE_INTERIM_RECOVERY, {"<BR><BR>", "<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_LDRIVE_RECOVERING, {"<0>", "<BR><BR>"}},
        {STR_MSG_NEED_UPDATED_CONFIGMOD_VERSION, {"<0>", "<BR><BR>"}},
        {STR_MSG_PARITY_INITIALIZATION_NOT_COMPLETE, {"<0>"}},
        {STR_MSG_PDRIVE_FAILED, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_POWER_SUPPLY_CRITICAL, {"<0>"}},
        {STR_MSG_POWER_SUPPLY_DEGRADED, {"<0>"}},
        {STR_MSG_REBUILDING, {"<0>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_CACHE_FAILURE, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_CACHE_SIZE_MISMATCH, {"<0>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_DRIVE_DISPARITY, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_EXPANSION_IN_PROGRESS, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_FIRMWARE_MISMATCH, {"<0>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_ICL_NOT_ESTABLISHED, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_INVALID_DRIVE_FOR_REDUNDANCY, {"<0>", "<BR>", "<1>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_MODEL_MISMATCH, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_REDUNDANCY_FAIL_UNKNOWN_REASON, {"<0>", "<BR><BR>", "<BR><BR>"}},
        {STR_MSG_STORAGE_ENCLOSURE_CRITICAL, {"<0>"}},
        {STR_MSG_STORAGE_ENCLOSURE_DEGRADED, {"<0>"}},
        {STR_MSG_TEMPERATURE_CRITICAL, {"<0>"}},
        {STR_MSG_TEMPERATURE_WARNING, {"<0>"}},
        {STR_MSG_WRONG_DRIVE_REPLACED, {"<0>", "<BR><BR>", "<BR><BR>"}},
    };
    // at() throws on a key that the Japanese table lacks, so a missing row fails the test and is
    // not taken for one without mark-up.
    for (const auto& row : expected) EXPECT_EQ(markup(japanese().at(row.first)), row.second) << row.first;
}

TEST(JapaneseTable, TheAccessKeyMarkerStandsOnlyAtTheStartOfTheTwoModeButtons) {
    for (const auto& row : japanese()) {
        // A plain byte search is enough: '&' is 0x26, below the lowest trail byte 0x40, so it
        // cannot be half of a two-byte character.
        const std::size_t marker = row.second.find('&');
        const bool button = row.first == STR_RUN_LOCAL || row.first == STR_RUN_REMOTE;
        EXPECT_EQ(marker, button ? 0u : std::string::npos) << row.first;
        if (button) {
            // find above reports the first marker alone, so a second search from index 1 is needed
            // to show that the button has no other.
            EXPECT_EQ(row.second.find('&', 1), std::string::npos) << row.first;
        }
    }
}

TEST_F(CatalogueTest, JapaneseLaysItsQuotedRowsOverEnglishByteForByte) {
    GUITranslator::SetLanguage("ja");
    // Compares the installed text with the literals of kQuotedRows and not with the table, so a
    // wrong byte in the table itself shows up here. The test below takes its expected texts from
    // the table and could not see it.
    for (const QuotedRow& row : kQuotedRows) EXPECT_EQ(bytes(GUITranslator::LoadStr(row.key)), row.text) << row.key;
}

TEST_F(CatalogueTest, JapaneseReplacesItsKeysAndEveryOtherKeyKeepsItsEnglishText) {
    GUITranslator::SetLanguage("ja");
    // Equal counts mean that the Japanese rows replaced English ones in place and brought in no
    // key of their own.
    EXPECT_EQ(GUITranslator::entryCount(), english().size());
    EXPECT_EQ(bytes(GUITranslator::LoadStr(LANG_CHARSET)), "x-sjis");
    for (const auto& row : english()) {
        const auto overlay = japanese().find(row.first);
        // A Japanese row wins by being present, even if its text is empty; the English text is
        // expected just where the key has no Japanese row.
        const std::string& wanted = overlay != japanese().end() ? overlay->second : row.second;
        EXPECT_EQ(bytes(GUITranslator::LoadStr(row.first.c_str())), wanted) << row.first;
    }
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_VALUE_RAID_10)), "RAID 1+0");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(STR_WARN_NOT_RECOMMENDED_REDUNDANT_CABLING)),
              english().at(STR_WARN_NOT_RECOMMENDED_REDUNDANT_CABLING));
    EXPECT_EQ(bytes(GUITranslator::LoadStr(ATTR_VALUE_TYPE_TAPE_DRIVE)), "");
    // Here the lookup hands back the code it was given, in contrast to the line above, where a key
    // with an empty text gives an empty string.
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDXC00001")), "KDXC00001");
}

TEST_F(CatalogueTest, JapaneseIsInstalledOnceAndLeavesNothingBehindWhenAnotherLanguageFollows) {
    GUITranslator::SetLanguage("ja");
    // The added key is a probe. Setting the same language a second time must not build the
    // catalogue afresh, or this entry would be lost.
    GUITranslator::AddString("KDX_TEST_KEY", "kept");
    GUITranslator::SetLanguage("ja");
    EXPECT_EQ(bytes(GUITranslator::LoadStr("KDX_TEST_KEY")), "kept");

    const Rows spanish = rowsOf(Common::TextTables::spanish());
    GUITranslator::SetLanguage("es");
    EXPECT_EQ(bytes(GUITranslator::LoadStr(LANG_CHARSET)), "iso-8859-1");
    // Walking the English keys, and not the Spanish ones, reaches the texts that Spanish does not
    // replace. There the expected text is the English one, so a Japanese text left behind would
    // fail.
    for (const auto& row : english()) {
        const auto overlay = spanish.find(row.first);
        const std::string& wanted = overlay != spanish.end() ? overlay->second : row.second;
        EXPECT_EQ(bytes(GUITranslator::LoadStr(row.first.c_str())), wanted) << row.first;
    }

    // Going from Japanese straight to English has no second overlay to cover the Japanese texts,
    // so the rows it changed must themselves go back to English.
    GUITranslator::SetLanguage("ja");
    GUITranslator::SetLanguage("en");
    for (const auto& row : english()) EXPECT_EQ(bytes(GUITranslator::LoadStr(row.first.c_str())), row.second);
}

TEST_F(CatalogueTest, CodesThatAreNotExactlyJaLeaveTheCatalogueEnglish) {
    // The codes cover a different case, a region suffix, a trailing blank and another word. They
    // run one after the other with no reset between, so the character set is read after each one
    // to tie a failure to its code.
    for (const char* code : {"JA", "ja_JP", "ja ", "jp"}) {
        GUITranslator::SetLanguage(code);
        EXPECT_EQ(bytes(GUITranslator::LoadStr(LANG_CHARSET)), "iso-8859-1") << code;
        // The English text ends with a blank, which the Japanese row for this key does not have,
        // so the expected string includes it.
        EXPECT_EQ(bytes(GUITranslator::LoadStr(STR_SHOW)), "Show ") << code;
    }
}

TEST_F(CatalogueTest, JapaneseTextsPassHtmlAndFileFormatsUnchangedAndTextFormatBreaksTheirTags) {
    GUITranslator::SetLanguage("ja");
    for (const auto& row : japanese()) {
        const Common::string text = GUITranslator::LoadStr(row.first.c_str());
        // The rows hold '<', '>' and '&' as working mark-up, so both formats have to hand them
        // through without turning them into entities. The two-byte characters must come through
        // byte for byte as well.
        EXPECT_EQ(bytes(GUITranslator::htmlFormat(text)), row.second) << row.first;
        EXPECT_EQ(bytes(GUITranslator::fileIncludeFormat(text)), row.second) << row.first;
    }
    // In text format the <BR> between the two words becomes a real line feed, while the bytes on
    // both sides stay as they were.
    EXPECT_EQ(bytes(GUITranslator::textFormat(GUITranslator::LoadStr(STR_LABEL_SPARE))),
              "\x83\x58\x83\x79\x83\x41\n\x83\x68\x83\x89\x83\x43\x83\x75");
}

TEST_F(CatalogueTest, JapanesePatternsTakeTheirParametersByDigitWhereverTheyStand) {
    GUITranslator::SetLanguage("ja");
    // Location, "no", size, a blank, type, "drive" and the trailing blank.
    EXPECT_EQ(bytes(fill(STR_PDRIVE_NAME, "72 GB", "SAS", "Port 1I: Box 1: Bay 2")),
              "Port 1I: Box 1: Bay 2\x82\xCC"
              "72 GB SAS\x83\x68\x83\x89\x83\x43\x83\x75 ");
    // The field name in brackets first, the count after it.
    const std::string length = bytes(fill(STR_INVALID_TEXT_LENGTH, "8", "KDX Name"));
    // The row begins with "[<1fieldname>]", so the second argument has to appear in brackets at
    // position 0, ahead of the first one.
    EXPECT_EQ(length.find("[KDX Name]"), 0u);
    // The count is parameter 0 and follows these bytes directly. The literal is split because 8 is
    // a hex digit and would otherwise be read as part of the escape \xE1.
    EXPECT_NE(length.find("\x8D\xC5\x92\xE1"
                          "8"),
              std::string::npos);
    // A one-parameter row shows value 0 only, whatever the other nine hold.
    EXPECT_EQ(
        bytes(GUITranslator::LoadParmStr(STR_MSG_DEVICE_OK, "KDXC00001", "b", "c", "d", "e", "f", "g", "h", "i", "j")),
        "KDXC00001\x82\xCD\x81\x41\x90\xB3\x8F\xED\x82\xC9\x93\xAE\x8D\xEC\x82\xB5\x82\xC4\x82\xA2\x82\xDC"
        "\x82\xB7\x81\x42");
    // The plain lookup keeps the placeholder and the tags of a status value.
    const std::string status = bytes(GUITranslator::LoadStr(ATTR_VALUE_STATUS_DRIVE_IMPROPERLY_CONNECTED));
    EXPECT_NE(status.find("<0ID>"), std::string::npos);
    EXPECT_NE(status.find("<BR><BR>"), std::string::npos);
    // The tags of a long row come out unchanged, the device name in place of its placeholder.
    const std::string absent = bytes(fill(STR_MSG_CONTROLLER_NOT_PRESENT, "KDX Weskil 60"));
    // The row opens with its placeholder, so the device name must stand at position 0.
    EXPECT_EQ(absent.find("KDX Weskil 60"), 0u);
    // The pattern's own token list starts with "<0>". Once the name is filled in that token is
    // gone, and the four tag groups are left in their order.
    EXPECT_EQ(markup(absent), (std::vector<std::string>{"<BR><BR>", "<UL><LI>", "<LI>", "</UL>"}));
}

TEST_F(CatalogueTest, JapaneseOperationErrorsStayOnOneLineWithTheirBreaksAsBackslashPairs) {
    GUITranslator::SetLanguage("ja");
    const std::string failure = bytes(fill(OPERATION_FAILURE, "lost", "KDXC00001", "Delete", "7"));
    // The two keys carry the same pattern, so the same four values must give the same message
    // under either one.
    EXPECT_EQ(failure, bytes(fill(STR_OPERATION_FAILURE, "lost", "KDXC00001", "Delete", "7")));
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    // Seven breaks: two after the heading, one after the sentence, two after the error text, and
    // one each after the device and the operation. The values filled in hold no backslash, so they
    // add no letters.
    EXPECT_EQ(escapeLetters(failure), "nnnnnnn");

    const std::string command = bytes(fill(STR_COMMAND_FAILURE, "KDXC00001", "Delete", "7"));
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t pair = command.find("\\n", start);
        // When no further pair is found, pair is npos and pair - start is still a very large
        // count, so substr gives the rest of the text as the last line. That is why the line is
        // stored before the loop is left.
        lines.push_back(command.substr(start, pair - start));
        if (pair == std::string::npos) break;
        // The separator is two bytes, a backslash and an n, so the next line starts two places on.
        // Two pairs side by side give an empty line, as expected at lines[2] and lines[7].
        start = pair + 2;
    }
    // An ASSERT, because the checks below read up to lines[11]. Twelve lines mean eleven backslash
    // pairs in the command text.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[7], "");
    for (int i : {4, 5, 6}) EXPECT_TRUE(startsWith(lines[i], "   - ")) << i;
    const char* const values[] = {"KDXC00001", "Delete", "7"};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = lines[9 + i];
        EXPECT_TRUE(startsWith(line, "   ")) << line;
        // Looks at the end of the line alone, so the wording of the label in front of the value is
        // left open, but nothing may follow the value.
        EXPECT_EQ(line.substr(line.size() - std::strlen(values[i])), values[i]);
    }
}

}  // namespace translation_ja_test
