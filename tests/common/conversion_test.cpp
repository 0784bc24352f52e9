/*
 * Pins the exact results of the Conversion functions, which turn numbers, texts, containers, byte
 * arrays, dates and addresses into text and parse text back into numbers and bytes. Tests compare
 * single calls or table rows with literal results, and some feed one function's output to its
 * inverse, as with toString and toNumber. Small types with conversion operators probe how toString
 * picks a text form. Many expectations fix edge behaviour that callers could depend on: wrapping,
 * early stops and bounded writes. Tests share no state.
 */
#include "common/conversion.h"

#include "common/ctllist.h"
#include "common/ctlmap.h"
#include "common/ctlsharedptr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

using Common::string;

namespace {

// A field reader that yields a 16-bit number.
struct WordReader {
    unsigned short value;
    operator unsigned short() const { return value; }
};

// A value whose text form is its conversion to a string.
struct TextValue {
    const char* text;
    operator Common::string() const { return Common::string(text); }
};

// A value that converts to anything; its text is what it gives as a string.
struct AnyValue {
    // Since this converts to whatever is asked for, toString has to choose the string itself.
    // Choosing a number would yield U(), which is 0, instead of "as text".
    template <class U>
    operator U() const {
        // The branch must be resolved at compile time, because returning a string would not
        // compile when U is a number.
        if constexpr (std::is_same<U, Common::string>::value)
            return Common::string("as text");
        else
            return U();
    }
};

}  // namespace

TEST(Conversion, SmallIntegersAreWrittenAsUnsigned32Bit) {
    EXPECT_STREQ("7", Conversion::toString(static_cast<unsigned char>(7)).c_str());
    EXPECT_STREQ("65535", Conversion::toString(static_cast<unsigned short>(65535)).c_str());
    // Negative values wrap modulo 2^32: 4294967296 - 2 is 4294967294.
    EXPECT_STREQ("4294967294", Conversion::toString(-2).c_str());
    EXPECT_STREQ("4294967295", Conversion::toString(-1).c_str());
    EXPECT_STREQ("2147483648", Conversion::toString(INT_MIN).c_str());
    EXPECT_STREQ("0", Conversion::toString(0u).c_str());
    EXPECT_STREQ("4294967295", Conversion::toString(4294967295u).c_str());
    EXPECT_STREQ("4294967295", Conversion::toString(-1L).c_str());
    // Only the low 32 bits are written: 0x100000005 is 2^32 + 5, which leaves 5.
    EXPECT_STREQ("5", Conversion::toString(0x100000005L).c_str());
    EXPECT_STREQ("1234", Conversion::toString(reinterpret_cast<void*>(1234)).c_str());
    // 513 is 0x0201, so a lost or swapped byte would change the text.
    EXPECT_STREQ("513", Conversion::toString(WordReader{513}).c_str());
}

TEST(Conversion, NegativeIntTextReadsBackAsTheInt) {
    // -1 is written as 4294967295, and reading that into an int wraps back to -1.
    for (int value : {-1, -2, INT_MIN, INT_MAX, 0, 42}) {
        EXPECT_EQ(value, Conversion::toNumber<int>(Conversion::toString(value))) << value;
    }
}

TEST(Conversion, SixtyFourBitUnsignedIsFullDecimal) {
    EXPECT_STREQ("0", Conversion::toString(0ULL).c_str());
    EXPECT_STREQ("18446744073709551615", Conversion::toString(ULLONG_MAX).c_str());
    EXPECT_STREQ("10000000000", Conversion::toString(10000000000ULL).c_str());
    // On some platforms uint64_t is unsigned long rather than unsigned long long. It must still
    // keep its full width; cut to 32 bits, this value would print as 0.
    const std::uint64_t wide = 0x100000000ull;
    EXPECT_STREQ("4294967296", Conversion::toString(wide).c_str());
}

TEST(Conversion, FloatingPointIsFixedWithSixDecimals) {
    EXPECT_STREQ("2.500000", Conversion::toString(2.5).c_str());
    EXPECT_STREQ("-0.250000", Conversion::toString(-0.25).c_str());
    EXPECT_STREQ("0.500000", Conversion::toString(0.5f).c_str());
    // Fixed notation needs 21 digits, a point and 6 decimals here, 28 characters in all, so the
    // formatting room must allow for large magnitudes.
    EXPECT_STREQ("100000000000000000000.000000", Conversion::toString(1e20).c_str());
}

TEST(Conversion, TextsKeepTheirCharacters) {
    const string s("abc");
    // Compares addresses, not characters: converting a Common::string has to give back the same
    // storage.
    EXPECT_EQ(s.c_str(), Conversion::toString(s).c_str());
    char buffer[] = "xy";
    EXPECT_STREQ("xy", Conversion::toString(buffer).c_str());
    EXPECT_STREQ("lit", Conversion::toString("lit").c_str());
    // The explicit length keeps the NUL and the b behind it, so a conversion through a plain C
    // string would fail the check.
    const std::string standard("a\0b", 3);
    EXPECT_TRUE(Conversion::toString(standard) == string("a\0b", 3));
    EXPECT_STREQ("held", Conversion::toString(TextValue{"held"}).c_str());
    EXPECT_STREQ("as text", Conversion::toString(AnyValue()).c_str());
}

TEST(Conversion, SharedPointerIsItsAddressInTwoHexHalves) {
    EXPECT_STREQ("0:0", Conversion::toString(Common::shared_ptr<int>()).c_str());
    const Common::shared_ptr<int> held(new int(1));
    const string text = Conversion::toString(held);
    const unsigned int colon = text.find(':');
    ASSERT_NE(string::npos, colon);
    const unsigned long long low = std::strtoull(text.substr(0, colon).c_str(), nullptr, 16);
    const unsigned long long high = std::strtoull(text.substr(colon + 1).c_str(), nullptr, 16);
    // The low 32 bits come first and the high ones after the colon, so the address 0x500000010
    // would read 10:5. The halves are swapped back here.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(held.get()), (high << 32) | low);
    EXPECT_EQ(string::npos, text.find('X'));
}

TEST(Conversion, ListsJoinTheirElementTexts) {
    Common::list<int> numbers;
    EXPECT_STREQ("", Conversion::toString(numbers).c_str());
    numbers.push_back(1);
    // A single element gets no separator; separators go between elements.
    EXPECT_STREQ("1", Conversion::toString(numbers, ", ").c_str());
    numbers.push_back(-1);
    numbers.push_back(3);
    EXPECT_STREQ("1 4294967295 3", Conversion::toString(numbers).c_str());
    EXPECT_STREQ("1, 4294967295, 3", Conversion::toString(numbers, ", ").c_str());

    Common::list<TextValue> values;
    values.push_back(TextValue{"a"});
    // An empty element still keeps its place between two separators, hence the two spaces in the
    // result.
    values.push_back(TextValue{""});
    values.push_back(TextValue{"c"});
    EXPECT_STREQ("a  c", Conversion::toString(values).c_str());
}

TEST(Conversion, PairsAndMapsJoinTheirMembers) {
    const Common::pair<string, int> entry(string("key"), -1);
    EXPECT_STREQ("key=4294967295", Conversion::toString(entry).c_str());
    Common::map<unsigned short, unsigned short> numbers;
    EXPECT_STREQ("", Conversion::toString(numbers).c_str());
    // Inserted as 3 then 1, but printed in ascending key order.
    numbers[3] = 4;
    numbers[1] = 2;
    EXPECT_STREQ("1=2 3=4", Conversion::toString(numbers).c_str());
}

struct UnsignedCase {
    const char* text;
    unsigned int expected;
};

TEST(Conversion, ToNumberReadsDecimalAfterSpaceAndSign) {
    // Leading white space is skipped, one sign is taken, and digits are read up to the first other
    // character. Without a digit right after the sign the result is 0, as for "+-1" and "- 1".
    // Values wrap in 32 bits: "-1" gives 4294967295 and "4294967296" gives 0.
    const UnsignedCase cases[] = {
        {"  +42abc", 42}, {"abc", 0}, {"", 0},      {"-1", 4294967295u},         {"\t\n\v\f\r 7", 7}, {"4294967296", 0},
        {"+-1", 0},       {"- 1", 0}, {"0012", 12}, {"4294967295", 4294967295u}, {"12 34", 12},       {"-0", 0},
    };
    for (const UnsignedCase& c : cases) {
        EXPECT_EQ(c.expected, Conversion::toNumber<unsigned int>(string(c.text))) << "'" << c.text << "'";
        // Starts at 99 so that an output left unwritten is noticed, which 0 would hide in several
        // rows.
        unsigned int out = 99;
        Conversion::toNumber(out, string(c.text));
        EXPECT_EQ(c.expected, out) << "'" << c.text << "'";
    }
}

TEST(Conversion, ToNumberWrapsInTheTargetWidth) {
    // Overflow wraps in the target type instead of saturating: 300 - 256 is 44, and 65537 - 65536
    // is 1.
    EXPECT_EQ(44, Conversion::toNumber<unsigned char>("300"));
    EXPECT_EQ(1, Conversion::toNumber<unsigned short>("65537"));
    EXPECT_EQ(65535, Conversion::toNumber<unsigned short>("-1"));
    EXPECT_EQ(INT_MIN, Conversion::toNumber<int>("2147483648"));
    EXPECT_EQ(INT_MIN, Conversion::toNumber<int>("-2147483648"));
    EXPECT_EQ(-2, Conversion::toNumber<int>("4294967294"));
    // 10^20 leaves 1661992960 modulo 2^32, so one less than 10^20 leaves 1661992959.
    EXPECT_EQ(1661992959, Conversion::toNumber<int>("99999999999999999999"));
    EXPECT_EQ(ULLONG_MAX, Conversion::toNumber<unsigned long long>("18446744073709551615"));
    EXPECT_EQ(0ULL, Conversion::toNumber<unsigned long long>("18446744073709551616"));
    EXPECT_EQ(ULLONG_MAX, Conversion::toNumber<unsigned long long>("-1"));
}

TEST(Conversion, ToNumberStopsAtAnEmbeddedNul) {
    // The string really holds three characters, but reading ends at the NUL and the 2 is ignored.
    // The split literal keeps "\02" from becoming one octal escape.
    EXPECT_EQ(1u, Conversion::toNumber<unsigned int>(string("1\0"
                                                            "2",
                                                            3)));
}

TEST(Conversion, ToNumberOfFloatingPoint) {
    EXPECT_DOUBLE_EQ(1.5, Conversion::toNumber<double>("1.5"));
    EXPECT_FLOAT_EQ(-0.25f, Conversion::toNumber<float>(" -0.25x"));
    EXPECT_DOUBLE_EQ(0.0, Conversion::toNumber<double>("abc"));
    double out = 7;
    Conversion::toNumber(out, string("2e3"));
    EXPECT_DOUBLE_EQ(2000.0, out);
}

TEST(Conversion, HexStringToInt) {
    EXPECT_EQ(31, Conversion::hexStringToInt("1f"));
    EXPECT_EQ(31, Conversion::hexStringToInt("1F"));
    EXPECT_EQ(255, Conversion::hexStringToInt("FF"));
    EXPECT_EQ(0, Conversion::hexStringToInt("00"));
    // Two digits are read and the rest is ignored: a0 is 160.
    EXPECT_EQ(160, Conversion::hexStringToInt("a0ff"));
    // Unvalidated letters fold into 8 bits: G is 16, Z is 35.
    EXPECT_EQ(0, Conversion::hexStringToInt("G0"));
    // 35 * 16 + 35 is 595, and dropping multiples of 256 leaves 83.
    EXPECT_EQ(83, Conversion::hexStringToInt("zz"));
}

TEST(Conversion, StringToArrayKeepsZeroBytes) {
    const string bytes = Conversion::stringToArray("00ff10");
    // The size is checked first, and the bytes are then compared by length, because a C string
    // comparison would stop at the leading zero byte.
    ASSERT_EQ(3u, bytes.size());
    EXPECT_EQ(0, std::memcmp("\x00\xff\x10", bytes.c_str(), 3));
    EXPECT_EQ(0u, Conversion::stringToArray("").size());
    // An odd last digit pairs with the terminating NUL.
    const string odd = Conversion::stringToArray("abc");
    ASSERT_EQ(2u, odd.size());
    EXPECT_EQ(0xAB, static_cast<unsigned char>(odd[0]));
    // The digit c contributes 12 * 16 = 192, and the NUL counts as 0 - '0', which is -48. The sum
    // is 144, or 0x90.
    EXPECT_EQ(0x90, static_cast<unsigned char>(odd[1]));
}

TEST(Conversion, StringToArrayWritesNoMoreThanRoomAndPairs) {
    // The 0xEE fill reveals writes past the allowed room. The text has three full pairs and a
    // stray digit, but room for 2 ends the writing after 0B.
    unsigned char small[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    Conversion::stringToArray<unsigned char>("0A0B0C0", small, 2);
    EXPECT_EQ(10, small[0]);
    EXPECT_EQ(11, small[1]);
    EXPECT_EQ(0xEE, small[2]);

    unsigned char large[8];
    std::memset(large, 0xEE, sizeof(large));
    // With ample room the three pairs set the limit. The stray digit writes nothing here, unlike
    // in the form that returns a string.
    Conversion::stringToArray<unsigned char>("0A0B0C0", large, 8);
    EXPECT_EQ(10, large[0]);
    EXPECT_EQ(11, large[1]);
    EXPECT_EQ(12, large[2]);
    EXPECT_EQ(0xEE, large[3]);
}

struct XtoiCase {
    const char* text;
    int status;
    unsigned int out;
};

TEST(Conversion, Xtoi) {
    // Status 1 marks an empty text, 2 more than eight digits, and 4 a character that is not a hex
    // digit. The first two leave the output alone. Status 4 leaves the value of the digits to the
    // right of the bad character, as reading from the end would: "12g4" gives 4.
    const XtoiCase cases[] = {
        {"1A", 0, 26},        {"1a", 0, 26},  {"FFFFFFFF", 0, 4294967295u},
        {"123456789", 2, 99}, {"", 1, 99},    {"x1", 4, 1},
        {"0x1", 4, 1},        {"12g4", 4, 4}, {"0", 0, 0},
    };
    for (const XtoiCase& c : cases) {
        unsigned int out = 99;
        EXPECT_EQ(c.status, Conversion::xtoi(c.text, out)) << "'" << c.text << "'";
        EXPECT_EQ(c.out, out) << "'" << c.text << "'";
    }
}

TEST(Conversion, HexToStringIsMostSignificantByteFirst) {
    EXPECT_STREQ("0A", Conversion::hexToString(static_cast<unsigned char>(10)).c_str());
    // A negative char must print as its single byte FF, without the sign spreading into more
    // digits.
    EXPECT_STREQ("FF", Conversion::hexToString(static_cast<char>(-1)).c_str());
    EXPECT_STREQ("1234ABCD", Conversion::hexToString(0x1234ABCDu).c_str());
}

TEST(Conversion, ArrayToString) {
    const unsigned char bytes[] = {1, 2, 171};
    EXPECT_STREQ("01:02:AB", Conversion::arrayToString(bytes, 3, ":").c_str());
    EXPECT_STREQ("01", Conversion::arrayToString(bytes, 1, ":").c_str());
    EXPECT_STREQ("", Conversion::arrayToString(bytes, 0, ":").c_str());
    // A negative count is treated like 0 and reads no bytes.
    EXPECT_STREQ("", Conversion::arrayToString(bytes, -1, ":").c_str());
    const char chars[] = {-1, 16};
    EXPECT_STREQ("FF10", Conversion::arrayToString(chars, 2, "").c_str());
}

TEST(Conversion, Dates) {
    // The year is stored high byte first: 7 * 256 + 213 is 2005.
    const unsigned char january[] = {7, 213, 1, 9};
    EXPECT_STREQ("2005-01-09", Conversion::dateToString(january).c_str());
    // The same date layout packed in a number: 0x07D5 is 2005, 0x0C is 12 and 0x1F is 31.
    EXPECT_STREQ("2005-12-31", Conversion::dateToString(0x07D50C1Fu).c_str());
    const unsigned char early[] = {0, 5, 10, 0};
    // The year is printed without padding, while the day is padded to two digits.
    EXPECT_STREQ("5-10-00", Conversion::dateToString(early).c_str());
    EXPECT_STREQ("0:0:0", Conversion::timeToString(january).c_str());
}

TEST(Conversion, Addresses) {
    // The lowest byte is the first part of the address: 0x7F is 127.
    EXPECT_STREQ("127.0.0.1", Conversion::toIpV4String(0x0100007Fu).c_str());
    const unsigned char ip[] = {192, 168, 0, 255};
    EXPECT_STREQ("192.168.0.255", Conversion::toIpV4String(ip).c_str());
    const unsigned char mac[] = {0, 17, 34, 51, 68, 255};
    EXPECT_STREQ("00:11:22:33:44:FF", Conversion::MacToString(mac).c_str());
}

struct IpCase {
    const char* text;
    bool valid;
};

TEST(Conversion, IpToNumber) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    EXPECT_TRUE(Conversion::ipToNumber(bytes, "10.1.2.3"));
    EXPECT_EQ(10, bytes[0]);
    EXPECT_EQ(1, bytes[1]);
    EXPECT_EQ(2, bytes[2]);
    EXPECT_EQ(3, bytes[3]);

    const IpCase cases[] = {
        {"10.0.0.256", false}, {"10.1.2", false},  {"-1.0.0.0", false},
        {"", false},           {"a.b.c.d", false}, {"99999999999.1.1.1", false},
        {"1.2.3.4xyz", true},  {"0.0.0.0", true},  {"255.255.255.255", true},
        {"1..2.3", false},
    };
    for (const IpCase& c : cases) {
        unsigned char out[4];
        EXPECT_EQ(c.valid, Conversion::ipToNumber(out, c.text)) << "'" << c.text << "'";
    }
}

TEST(Conversion, ClampPercentageMovesToNearestFive) {
    // Rounds to the nearest multiple of 5, so 2 goes to 0 and 3 to 5. Results are not capped at
    // 100: 253 becomes 255, which is the largest byte and itself a multiple of 5.
    const unsigned char from[] = {0, 1, 2, 3, 4, 5, 24, 100, 101, 253, 254, 255};
    const unsigned char to[] = {0, 0, 0, 5, 5, 5, 25, 100, 100, 255, 255, 255};
    for (unsigned int i = 0; i < sizeof(from); ++i)
        EXPECT_EQ(to[i], Conversion::clampPercentage(from[i])) << int(from[i]);
}

TEST(Conversion, LeastCommonMultiple) {
    EXPECT_EQ(12u, Conversion::leastCommonMultiple(4, 6));
    EXPECT_EQ(12u, Conversion::leastCommonMultiple(6, 4));
    EXPECT_EQ(7u, Conversion::leastCommonMultiple(7, 7));
    EXPECT_EQ(9u, Conversion::leastCommonMultiple(1, 9));
    // Neighbouring numbers share no factor, so the answer is the product 65535 * 65536 =
    // 4294901760, just within 32 bits. The next pair, 65536 * 65537 = 4295032832, no longer fits.
    EXPECT_EQ(4294901760u, Conversion::leastCommonMultiple(65535, 65536));
    // No answer fits: 0 rather than a wrapped figure.
    EXPECT_EQ(0u, Conversion::leastCommonMultiple(65536, 65537));
    EXPECT_EQ(0u, Conversion::leastCommonMultiple(0, 5));
}

TEST(Conversion, StringToIndex) {
    const char* entries[] = {"a", "b", "c"};
    EXPECT_EQ(1, Conversion::stringToIndex(entries, entries + 3, "b"));
    EXPECT_EQ(0, Conversion::stringToIndex(entries, entries + 3, "a"));
    // A missing text yields the number of entries, one past the last valid index.
    EXPECT_EQ(3, Conversion::stringToIndex(entries, entries + 3, "z"));
    // With an empty range that number is 0, so callers must compare the result with the range's
    // length before using it as an index.
    EXPECT_EQ(0, Conversion::stringToIndex(entries, entries, "a"));
}

TEST(Conversion, AddElementAppendsAHexElement) {
    // New elements go after the text already present, so the buffer must hold a terminated string
    // before the first call.
    char buffer[128] = "<Pool>";
    Conversion::AddElement<int>(buffer, "Index", 10);
    EXPECT_STREQ("<Pool><Index>0xa</Index>", buffer);
    Conversion::AddElement<unsigned short>(buffer, "Size", 65535);
    EXPECT_STREQ("<Pool><Index>0xa</Index><Size>0xffff</Size>", buffer);
    char address[64] = "";
    // The pointer is printed as a number and is not a readable address, so it must not be
    // followed.
    Conversion::AddElement(address, "At", reinterpret_cast<unsigned char*>(0xBEEF));
    EXPECT_STREQ("<At>0xbeef</At>", address);
}

TEST(Conversion, BoundedAddElementStaysWithinTheBuffer) {
    char buffer[16];
    // The fill marks the bytes beyond the limit. The calls below are told 12 although the array
    // has 16, so an overrun lands in memory the test can inspect.
    std::memset(buffer, 'Z', sizeof(buffer));
    std::strcpy(buffer, "ab");
    // The text "ab", the tag "<Index>" and "0x" take 2 + 7 + 2 = 11 characters. With the
    // terminator that makes 12, so the element is cut there.
    Conversion::AddElement<int>(buffer, "Index", 10, 12);
    EXPECT_STREQ("ab<Index>0x", buffer);
    EXPECT_EQ('Z', buffer[12]);
    // The buffer is already full, so a further call must leave the text unchanged.
    Conversion::AddElement<int>(buffer, "Index", 10, 12);
    EXPECT_STREQ("ab<Index>0x", buffer);
}
