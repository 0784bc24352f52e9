/*
 * Checks how type proxies turn the raw bytes of a member into text and write text back into them.
 * Number proxies show whole elements from the last to the first, and their Write reads tokens in
 * that same order, so text from Read can be fed back unchanged. String proxies copy characters,
 * while the null proxy shows nothing and writes zeros. Sizes are passed in bytes, and the expected
 * values assume a little-endian host. The proxies are constructed directly here, so no
 * registration has to come first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "commands/typeproxy.h"

namespace {

std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// The output starts with old text, so a proxy that appended to it, or returned early without
// clearing it, would fail.
std::string readWith(const TypeProxy& proxy, const std::vector<unsigned char>& bytes) {
    Common::string out("stale");
    proxy.Read(bytes.data(), static_cast<unsigned int>(bytes.size()), out);
    return text(out);
}

template <class T>
std::vector<unsigned char> bytesOf(std::initializer_list<T> values) {
    std::vector<unsigned char> bytes(values.size() * sizeof(T));
    std::size_t index = 0;
    // Values are copied in the host's own byte order, which is also how a number proxy sees them
    // inside a member.
    for (T value : values) std::memcpy(&bytes[sizeof(T) * index++], &value, sizeof(T));
    return bytes;
}

TEST(NumberTypeProxyRead, ElementsLastFirstWithTwoDigitsPerByte) {
    EXPECT_EQ("0x03 0x02 0x01", readWith(NumberArrayTypeProxy<unsigned char, true>("BYTE []"), {1, 2, 3}));
    EXPECT_EQ("0xA0B0 0x0102", readWith(NumberArrayTypeProxy<unsigned short, true>("WORD []"),
                                        bytesOf<std::uint16_t>({0x0102, 0xA0B0})));
    EXPECT_EQ("0x00000005", readWith(NumberTypeProxy<unsigned int, true>("DWORD"), bytesOf<std::uint32_t>({5})));
    EXPECT_EQ("0x0000000000000001 0x0123456789ABCDEF",
              readWith(NumberArrayTypeProxy<unsigned long long, true>("QWORD []"),
                       bytesOf<std::uint64_t>({0x0123456789ABCDEFull, 1})));
    // The sign is not shown: -2 appears as its two's complement bit pattern.
    EXPECT_EQ("0xFFFFFFFE", readWith(NumberTypeProxy<int, true>("int"), bytesOf<std::int32_t>({-2})));
}

TEST(NumberTypeProxyRead, OnlyWholeElementsAreShown) {
    const NumberArrayTypeProxy<unsigned short, true> words("WORD []");
    EXPECT_EQ("", readWith(words, {}));
    EXPECT_EQ("", readWith(words, {0x12}));
    // Five bytes hold two words; the odd byte 0x05 is left out rather than shown as half an
    // element.
    EXPECT_EQ("0x0403 0x0201", readWith(words, {0x01, 0x02, 0x03, 0x04, 0x05}));
    EXPECT_EQ("", readWith(NumberTypeProxy<unsigned long long, true>("QWORD"), {1, 2, 3, 4, 5, 6, 7}));
}

TEST(NumberTypeProxyRead, HexFallbackShowsBytes) {
    const HexTypeProxy hex;
    EXPECT_EQ("[unknown]", text(hex.name()));
    // The same two bytes give "0x12 0x34" as single bytes and "0x1234" as one word, so the order
    // of digits agrees and only the grouping differs.
    EXPECT_EQ("0x12 0x34", readWith(hex, {0x34, 0x12}));
    EXPECT_EQ("0x1234", readWith(NumberTypeProxy<unsigned short, true>("WORD"), {0x34, 0x12}));
}

TEST(NumberTypeProxyWrite, TokensFillElementsFromTheLast) {
    const NumberArrayTypeProxy<unsigned short, true> words("WORD []");
    std::uint16_t member[2] = {0xEEEE, 0xEEEE};
    // The first token fills member[1] and the second member[0]; reading the array back gives the
    // same text.
    words.Write(member, sizeof(member), "0x0002 0x0001");
    EXPECT_EQ(1, member[0]);
    EXPECT_EQ(2, member[1]);
    Common::string back;
    words.Read(member, sizeof(member), back);
    EXPECT_EQ("0x0002 0x0001", text(back));
}

TEST(NumberTypeProxyWrite, BlanksPrefixesAndOddDigitCounts) {
    const NumberArrayTypeProxy<unsigned char, true> bytes("BYTE []");
    unsigned char member[3] = {0xEE, 0xEE, 0xEE};
    // The prefix may be in either case or missing, blanks may repeat, and a single digit is enough
    // for a byte. The first token, 3, goes to the last element.
    bytes.Write(member, sizeof(member), "  0X3   ab 0x1");
    EXPECT_EQ(0x01, member[0]);
    EXPECT_EQ(0xAB, member[1]);
    EXPECT_EQ(0x03, member[2]);

    std::uint32_t dword = 0;
    // Seven digits are one short of a full DWORD and count as if a zero stood in front.
    NumberTypeProxy<unsigned int, true>("DWORD").Write(&dword, sizeof(dword), "0x1234567");
    EXPECT_EQ(0x01234567u, dword);
}

TEST(NumberTypeProxyWrite, MissingTokensLeaveElementsUntouched) {
    unsigned char member[3] = {0xEE, 0xEE, 0xEE};
    // Filling starts at the last element, so a single token sets member[2] and the two before it
    // keep their old values.
    NumberArrayTypeProxy<unsigned char, true>("BYTE []").Write(member, sizeof(member), "0x07");
    EXPECT_EQ(0xEE, member[0]);
    EXPECT_EQ(0xEE, member[1]);
    EXPECT_EQ(0x07, member[2]);
}

TEST(FreeFormatters, OneValueAndSizeInBytes) {
    EXPECT_EQ("0x0005", text(toNumberTypeProxy<unsigned short>(5)));
    EXPECT_EQ("0xFFFFFFFF", text(toNumberTypeProxy<int>(-1)));
    EXPECT_EQ("0xAB", text(toNumberTypeProxy<unsigned char>(0xAB)));
    EXPECT_EQ("0x80000000", text(toNumberTypeProxy<unsigned int>(0x80000000u)));
    const std::uint16_t words[3] = {1, 2, 3};
    // The size counts bytes: six bytes are three words.
    EXPECT_EQ("0x0003 0x0002 0x0001", text(toNumberTypeProxyWithSize(words, sizeof(words))));
    // Three bytes make one whole word and a remainder, so only words[0] is shown.
    EXPECT_EQ("0x0001", text(toNumberTypeProxyWithSize(words, 3)));
    const std::uint64_t qword = 0x1122334455667788ull;
    EXPECT_EQ("0x1122334455667788", text(toNumberTypeProxyWithSize(&qword, 8)));
}

TEST(StringTypeProxy, ReadKeepsEveryByte) {
    const char member[8] = {'O', 'K', 0, 0, 0, 0, 0, 0};
    const Common::string read = toStringTypeProxy(member, sizeof(member));
    ASSERT_EQ(8u, read.size());
    // The six zeros behind "OK" remain part of the value, which is why it is compared by length
    // and not as a C string.
    EXPECT_EQ(std::string(member, 8), text(read));
    Common::string viaProxy;
    StringTypeProxy("char []").Read(member, 2, viaProxy);
    EXPECT_EQ("OK", text(viaProxy));
}

TEST(StringTypeProxy, WriteCutsOrPadsWithZeros) {
    const StringTypeProxy chars("char []");
    char buffer[6] = {'x', 'x', 'x', 'x', '#', '#'};
    // The size limits the copy to four characters and leaves no room for a terminator; the two #
    // marks show that nothing is written behind the member.
    chars.Write(buffer, 4, "ABCDEFGH");
    EXPECT_EQ(std::string("ABCD##", 6), std::string(buffer, 6));
    chars.Write(buffer, 4, "AB");
    // A shorter text clears the rest of the member, so C and D from the previous write do not
    // remain.
    EXPECT_EQ(std::string("AB\0\0##", 6), std::string(buffer, 6));
}

TEST(NullTypeProxy, ShowsNothingAndWritesZeros) {
    const NullTypeProxy reserved("RESERVED");
    EXPECT_EQ("", readWith(reserved, {1, 2, 3}));
    unsigned char member[4] = {1, 2, 3, 4};
    // The text is ignored: even with valid tokens, the member ends up as zeros.
    reserved.Write(member, sizeof(member), "0x01 0x02");
    EXPECT_EQ(0, member[0] | member[1] | member[2] | member[3]);
}

}  // namespace
