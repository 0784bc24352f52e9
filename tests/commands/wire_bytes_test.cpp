// The packed structs put each value at its documented byte offset, little-endian, with no padding.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "commands/structures/controller_structures.h"

namespace {

// Copies the object's memory as it stands, so any padding would show up as shifted offsets.
template <class Structure>
std::vector<unsigned char> bytesOf(const Structure& s) {
    std::vector<unsigned char> bytes(sizeof s);
    std::memcpy(bytes.data(), &s, sizeof s);
    return bytes;
}

// Clearing by memset sets every byte, so a non-zero byte found later can only come from the one
// assignment in the test.
template <class Structure>
Structure zeroed() {
    Structure s;
    std::memset(&s, 0, sizeof s);
    return s;
}

// Only the bytes at [offset, offset + expected.size()) may be non-zero, and they must equal expected.
void expectOnly(const std::vector<unsigned char>& bytes, std::size_t offset,
                const std::vector<unsigned char>& expected) {
    // The whole structure is walked, not just the expected range, so a value that is too wide or
    // lies elsewhere is reported with its byte number.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const bool inside = i >= offset && i < offset + expected.size();
        EXPECT_EQ(bytes[i], inside ? expected[i - offset] : 0) << "byte " << i;
    }
}

}  // namespace

TEST(WireBytes, DwordAtAnOddOffsetOfIdentifyController) {
    auto ic = zeroed<_IDENTIFY_CONTROLLER>();
    // Four different bytes reveal both position and order: the lowest, 0x11, must come first, at
    // offset 1. With natural alignment the member could not start at an odd offset.
    ic.dwConfigurationSignature = 0x44332211u;
    expectOnly(bytesOf(ic), 1, {0x11, 0x22, 0x33, 0x44});

    ic = zeroed<_IDENTIFY_CONTROLLER>();
    ic.dwMaximumBlocks = 0xA1B2C3D4u;
    expectOnly(bytesOf(ic), 45, {0xD4, 0xC3, 0xB2, 0xA1});
}

TEST(WireBytes, ExtendedLogicalUnitCountBehindTheCountByte) {
    auto ic = zeroed<_IDENTIFY_CONTROLLER>();
    ic.wExtendedLogicalUnitCount = 0x0140;
    expectOnly(bytesOf(ic), 154, {0x40, 0x01});
}

TEST(WireBytes, QwordAtAnEvenUnalignedOffsetOfPhysicalDriveStatus) {
    auto pd = zeroed<_PHYSICAL_DRIVE_STATUS>();
    pd.qwBIGTotalBlockCount = 0x0807060504030201ull;
    expectOnly(bytesOf(pd), 122, {1, 2, 3, 4, 5, 6, 7, 8});
}

TEST(WireBytes, WordArrayElementsFollowEachOther) {
    auto ld = zeroed<_LOGICAL_DRIVE_STATUS>();
    // Element 127 starts at 555 + 254 = 809, which holds only if the elements are two bytes wide
    // without gaps.
    ld.pwBigRemapCount[127] = 0xBEEF;
    expectOnly(bytesOf(ld), 555 + 2 * 127, {0xEF, 0xBE});
}

TEST(WireBytes, NestedTableInsideLogicalDriveConfig) {
    auto config = zeroed<_LOGICAL_DRIVE_CONFIG>();
    // The nested table starts at 30 and the value lies 12 bytes into it, so it is found at 42.
    config.logicalDriveParamTable.wLandingZone = 0x3412;
    expectOnly(bytesOf(config), 30 + 12, {0x12, 0x34});

    config = zeroed<_LOGICAL_DRIVE_CONFIG>();
    // This member lies behind the nested table, so its offset also depends on the table's exact
    // size.
    config.dwSpareAssignmentMap = 0x80000001u;
    expectOnly(bytesOf(config), 52, {0x01, 0x00, 0x00, 0x80});
}

TEST(WireBytes, TwentyOneByteAlarmRecordShiftsWhatFollows) {
    auto bus = zeroed<_SENSE_BUS_PARAMETERS>();
    // The record starts at 107, its counts 5 bytes later, and count 7 another 14 bytes on: bytes
    // 126 and 127, the last of its 21 bytes.
    bus.alarmData.wSpecificAlarmCounts[7] = 0x0102;
    expectOnly(bytesOf(bus), 107 + 5 + 14, {0x02, 0x01});

    bus = zeroed<_SENSE_BUS_PARAMETERS>();
    // 107 + 21 = 128. Rounding the record up to an even size would move this word and everything
    // behind it.
    bus.wConnectionFlags = 0xFFEE;
    expectOnly(bytesOf(bus), 128, {0xEE, 0xFF});
}

TEST(WireBytes, ErrorLogEntriesOfTheNvramLayouts) {
    auto nvram = zeroed<_KESTRIN_LOCAL_NVRAM>();
    // Entries are 12 bytes apart, so entry 15 starts at 138 + 180 = 318 and its word lies at 328.
    nvram.ErrorLog[15].wTrapAddressLow = 0x5AA5;
    expectOnly(bytesOf(nvram), 138 + 15 * 12 + 10, {0xA5, 0x5A});

    auto big = zeroed<_PENDREL_LOCAL_NVRAM>();
    big.wChecksum2 = 0xCDAB;
    expectOnly(bytesOf(big), 8190, {0xAB, 0xCD});
}

TEST(WireBytes, ThreeInquiryResponsesOfThePassThroughInquiry) {
    // The three responses start at 14, 280 and 546, each 266 bytes after the one before. Each
    // check sets a value inside one response, so a wrong size in an earlier part shows up in the
    // later ones.
    auto inquiry = zeroed<_PASS_THROUGH_SPECIAL_INQUIRY>();
    inquiry.standardInquiryResponse.sVendorID[0] = 'T';
    expectOnly(bytesOf(inquiry), 14 + 8, {'T'});

    inquiry = zeroed<_PASS_THROUGH_SPECIAL_INQUIRY>();
    inquiry.deviceInformationResponse.sSerialNumber[0] = 'S';
    expectOnly(bytesOf(inquiry), 280 + 4, {'S'});

    inquiry = zeroed<_PASS_THROUGH_SPECIAL_INQUIRY>();
    inquiry.tessalInquiryResponse.deviceInfo[7] = 0x7F;
    expectOnly(bytesOf(inquiry), 546 + 7, {0x7F});
}

TEST(WireBytes, TransferDescriptorIsFiveBytes) {
    // One byte is followed by two words at the odd offsets 1 and 3, each with its low byte first.
    auto transfer = zeroed<_TRANSFER_DATA>();
    transfer.address_high_direction = 0x81;
    transfer.address_low = 0x2233;
    transfer.transfer_count = 0x4455;
    expectOnly(bytesOf(transfer), 0, {0x81, 0x33, 0x22, 0x55, 0x44});
}

TEST(WireBytes, StructuresNeedNoAlignment) {
    // Buffers arrive at any address, and arrays of records must not be padded.
    EXPECT_EQ(alignof(_ALARM_STRUCTURE), 1u);
    // An alignment of 1 lets the compiler place the structure at any address, although it holds
    // DWORDs.
    EXPECT_EQ(alignof(_IDENTIFY_CONTROLLER), 1u);
    EXPECT_EQ(alignof(_VOLUME_PROFILE_DATA_TOTAL), 1u);
}
