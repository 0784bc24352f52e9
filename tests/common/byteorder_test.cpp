/*
 * Tests byte reversal, conversion between host values and a fixed byte order, and conversion to
 * and from byte arrays. The expectations assume a little-endian host, where conversions to and
 * from little-endian change nothing and the big-endian ones reverse the bytes. In buffers filled
 * with 0xEE beforehand, a remaining 0xEE shows that the byte was not written.
 */
#include "common/byteorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Copies the value's bytes as they lie in memory; bytes needs room for sizeof(T) of them.
template <class T>
void bytesOf(T value, unsigned char* bytes) {
    std::memcpy(bytes, &value, sizeof(T));
}
}  // namespace

TEST(ByteOrder, HostIsLittleEndian) {
    EXPECT_TRUE(isHostLittleEndian());  // the build targets x86
}

TEST(ByteOrder, Reversal) {
    EXPECT_EQ(0x3412, ChangeWordOrder(0x1234));
    EXPECT_EQ(0x44332211u, ChangeDWordOrder(0x11223344u));
    EXPECT_EQ(0x0807060504030201ull, ChangeQWordOrder(0x0102030405060708ull));
    EXPECT_EQ(0x00000000000000FFull, ChangeQWordOrder(0xFF00000000000000ull));
    EXPECT_EQ(0x80u, ChangeDWordOrder(0x80000000u));
}

TEST(ByteOrder, ChangeOrderDispatchesByWidth) {
    EXPECT_EQ(0xAB, ChangeOrder<unsigned char>(0xAB));
    EXPECT_EQ(0x3412, ChangeOrder<unsigned short>(0x1234));
    EXPECT_EQ(0x44332211u, ChangeOrder<unsigned int>(0x11223344u));
    EXPECT_EQ(static_cast<int>(0xFFFFFF7Fu), ChangeOrder<int>(0x7FFFFFFF));
    // A reversal that shifted the signed value to the right could smear the sign bit and give
    // 0xFFFFFF80 instead.
    EXPECT_EQ(0x80, ChangeOrder<int>(static_cast<int>(0x80000000u)));
    EXPECT_EQ(0x0807060504030201ull, ChangeOrder<unsigned long long>(0x0102030405060708ull));
}

TEST(ByteOrder, ValueConversionsOnThisHost) {
    EXPECT_EQ(0x11223344u, ConvertValueToLittleEndian<unsigned int>(0x11223344u));
    EXPECT_EQ(0x1234, ConvertLittleEndianToValue<unsigned short>(0x1234));
    EXPECT_EQ(0x0102030405060708ull, ConvertValueToLittleEndian<unsigned long long>(0x0102030405060708ull));
    EXPECT_EQ(0xFF00, ConvertValueToBigEndian<unsigned short>(0x00FF));
    EXPECT_EQ(0x44332211u, ConvertBigEndianToValue<unsigned int>(0x11223344u));

    // Big-endian means most significant byte first in memory.
    unsigned char bytes[4];
    bytesOf(ConvertValueToBigEndian<unsigned int>(0x0A0B0C0Du), bytes);
    EXPECT_EQ(0x0A, bytes[0]);
    EXPECT_EQ(0x0D, bytes[3]);
    bytesOf(ConvertValueToLittleEndian<unsigned int>(0x0A0B0C0Du), bytes);
    EXPECT_EQ(0x0D, bytes[0]);
    EXPECT_EQ(0x0A, bytes[3]);
}

TEST(ByteOrder, BigEndianByteArraysMoveTheWidthOfTheType) {
    // The type decides how much moves, not the length: four bytes are written even for length 0 or
    // 2, and no fifth for length 9. The buffer needs room for sizeof(T) bytes whatever the length
    // says.
    for (int length : {0, 2, 4, 9}) {
        unsigned char bytes[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        ConvertValueToBigEndianByteArray<unsigned int>(bytes, length, 0x0A0B0C0Du);
        EXPECT_EQ(10, bytes[0]) << length;
        EXPECT_EQ(11, bytes[1]) << length;
        EXPECT_EQ(12, bytes[2]) << length;
        EXPECT_EQ(13, bytes[3]) << length;
        EXPECT_EQ(0xEE, bytes[4]) << length;

        unsigned int value = 0;
        ConvertBigEndianByteArrayToValue<unsigned int>(bytes, length, value);
        EXPECT_EQ(0x0A0B0C0Du, value) << length;
    }
    unsigned char word[3] = {0xEE, 0xEE, 0xEE};
    ConvertValueToBigEndianByteArray<unsigned short>(word, 0, 0x1234);
    EXPECT_EQ(0x12, word[0]);
    EXPECT_EQ(0x34, word[1]);
    EXPECT_EQ(0xEE, word[2]);
}

TEST(ByteOrder, BigEndianByteArrayAtAnOddAddress) {
    unsigned char bytes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    unsigned int value = 0;
    // bytes + 1 and bytes + 3 lie two apart, so at least one of them is not a multiple of four,
    // wherever the array starts.
    ConvertBigEndianByteArrayToValue<unsigned int>(bytes + 1, 4, value);
    EXPECT_EQ(0x01020304u, value);
    ConvertValueToBigEndianByteArray<unsigned int>(bytes + 3, 4, 0xA1B2C3D4u);
    EXPECT_EQ(0xA1, bytes[3]);
    EXPECT_EQ(0xD4, bytes[6]);
}

struct LowBytesCase {
    int length;
    int value;
    unsigned char expected[5];
};

TEST(ByteOrder, LittleEndianByteArrayWritesTheLowBytesMostSignificantFirst) {
    // Here the length does count, and the lowest byte is written last: 352 is 0x160, so three
    // bytes are 0, 1, 96. An int has four bytes, so length 5 puts a 0 in front of 1, 2, 3, 4.
    const LowBytesCase cases[] = {
        {0, 0x1234, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}}, {1, 0x1234, {0x34, 0xEE, 0xEE, 0xEE, 0xEE}},
        {2, 0x1234, {18, 52, 0xEE, 0xEE, 0xEE}},     {3, 352, {0, 1, 96, 0xEE, 0xEE}},
        {4, -2, {0xFF, 0xFF, 0xFF, 0xFE, 0xEE}},     {5, 0x01020304, {0, 1, 2, 3, 4}},
    };
    for (const LowBytesCase& c : cases) {
        unsigned char bytes[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        ConvertValueToLittleEndianByteArray(bytes, c.length, c.value);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(c.expected[i], bytes[i]) << "length " << c.length << " byte " << i;
    }
}
