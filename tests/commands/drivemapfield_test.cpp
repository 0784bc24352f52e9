/*
 * Tests drive maps that are tied by template arguments to offsets inside a reply structure. The
 * controller's drive count picks the form: a fixed member up to the limit, or an extended map at
 * the place named by the offset field. A map reads its form when it is constructed with a reply,
 * is changed in memory, and goes back through WriteTo, which also clears the fixed forms it has
 * outgrown. Many tests compare a snapshot of the whole reply, so a byte changed by mistake is
 * found too. The rest cover offsets that lead outside the permitted range and maps built without a
 * reply.
 */
#include "commands/drivemapfieldtemplates.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "commands/structures/controller_structures.h"
#include "tests/commands/controller_reply_buffer.h"
#include "tests/commands/unit_count_device.h"

namespace {

typedef Common::copy_ptr<_LOGICAL_DRIVE_CONFIG> ConfigBuffer;
// The numbers are pairs of offset and width: the 32-drive map at 46 in 4 bytes, the big map at 98
// in 16, and the offset field at 250 in 2. The assertions below tie the offsets to the structure,
// so a changed layout stops the build.
typedef PhysicalDriveDriveMapTemplate3<ConfigBuffer, 46, 4, 98, 16, 250, 2> DataDrives;
static_assert(offsetof(_LOGICAL_DRIVE_CONFIG, dwDriveAssignmentMap) == 46, "32-drive map");
static_assert(offsetof(_LOGICAL_DRIVE_CONFIG, pbBigDriveAssignmentMap) == 98, "big map");
static_assert(offsetof(_LOGICAL_DRIVE_CONFIG, wOffsetToExtendedDriveAssignmentMap) == 250, "offset field");

typedef Common::copy_ptr<_CACHE_CONFIG_STATUS> CacheBuffer;
typedef LogicalDriveDriveMapTemplate2<CacheBuffer, 0, 4, 9, 2> CacheDisabled;
static_assert(offsetof(_CACHE_CONFIG_STATUS, wOffsetToExtendedCacheDisabledMap) == 9, "offset field");

typedef Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS> RedundantBuffer;
typedef LogicalDriveDriveMapTemplate2<RedundantBuffer, 124, 4, 136, 2> CurrentOwnership;
static_assert(offsetof(_REDUNDANT_CONTROLLER_PARAMETERS, dwCurrentLunOwnership) == 124, "32-drive map");

typedef Common::copy_ptr<_IDENTIFY_CONTROLLER> IdentifyBuffer;
// This template has no fixed form, just the offset field, so up to the limit there is nothing for
// it to read.
typedef PhysicalDriveDriveMapTemplate1<IdentifyBuffer, 238, 2> ZonedIn;
static_assert(offsetof(_IDENTIFY_CONTROLLER, wOffsetToZonedInDriveMap) == 238, "offset field");

typedef Common::copy_ptr<_LOGICAL_DRIVE_STATUS> StatusBuffer;
// Here the offset field at 1024 comes before the big map at 1028, though the arguments still name
// the map first.
typedef PhysicalDriveDriveMapTemplate2<StatusBuffer, 1028, 16, 1024, 2> RedundantPathFailures;
static_assert(offsetof(_LOGICAL_DRIVE_STATUS, pbBigRedundantPathFailureMap) == 1028, "big map");
static_assert(offsetof(_LOGICAL_DRIVE_STATUS, wOffsetToExtendedRedundantPathFailureMap) == 1024, "offset field");

// No bounds are checked: the caller must keep from + count within the bytes.
std::vector<unsigned char> Range(const std::vector<unsigned char>& bytes, size_t from, size_t count) {
    return std::vector<unsigned char>(bytes.begin() + from, bytes.begin() + from + count);
}

// The filler 0x5A has bit 3 set, so drive 3 would show up if the 32-drive form were read. With
// that form ignored, drives 0, 1 and 127 make the count 3.
TEST(DriveMapField, BigFormUpTo128Drives) {
    const UnitCountDevice controller(32, 128);
    ConfigBuffer config;
    Fill(config, 0x5A);
    std::memset(BytesOf(config) + 98, 0, 16);
    BytesOf(config)[98] = 0x03;   // drives 0 and 1
    BytesOf(config)[113] = 0x80;  // drive 127
    DataDrives data(controller, config);
    EXPECT_EQ(128u, data.size());
    EXPECT_TRUE(data.test(0));
    EXPECT_TRUE(data.test(127));
    EXPECT_FALSE(data.test(3));  // set in the 32-drive form, which is not read
    EXPECT_EQ(3u, data.count());

    data.reset().set(5, true);
    // The snapshot is taken just before the write, so whatever differs afterwards was done by
    // WriteTo. It may clear bytes 46 to 49 and rewrite bytes 98 to 113, and nothing else.
    const std::vector<unsigned char> before = Snapshot(config);
    ASSERT_TRUE(data.WriteTo(config));
    std::vector<unsigned char> expected = before;
    for (size_t i = 46; i < 50; ++i) expected[i] = 0;
    for (size_t i = 98; i < 114; ++i) expected[i] = 0;
    expected[98] = 0x20;
    EXPECT_EQ(expected, Snapshot(config));
}

// 256 drives take 32 bytes, so the extended map covers bytes 512 to 543. Drive 200 is bit 0 of its
// byte 25.
TEST(DriveMapField, ExtendedFormWhereTheOffsetFieldPoints) {
    const UnitCountDevice controller(64, 256);
    ConfigBuffer config = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(1024);
    Fill(config, 0x11);
    PutOffsetField(config, 250, 2, 512);
    for (size_t i = 512; i < 544; ++i) BytesOf(config)[i] = 0;
    BytesOf(config)[512 + 25] = 0x01;  // drive 200
    DataDrives data(controller, config);
    EXPECT_EQ(256u, data.size());
    EXPECT_EQ(1u, data.count());
    EXPECT_TRUE(data.test(200));

    data.set(255, true);
    const std::vector<unsigned char> before = Snapshot(config);
    ASSERT_TRUE(data.WriteTo(config));
    std::vector<unsigned char> expected = before;
    for (size_t i = 46; i < 50; ++i) expected[i] = 0;
    for (size_t i = 98; i < 114; ++i) expected[i] = 0;
    // Drive 255 is the top bit of the map's last byte, 31. Both older forms are cleared by the
    // write although neither was read, while drive 200 is already in the snapshot and stays.
    expected[512 + 31] = 0x80;
    EXPECT_EQ(expected, Snapshot(config));
}

TEST(DriveMapField, ExactlyThe128DriveLimitKeepsTheBigForm) {
    ConfigBuffer config = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(1024);
    PutOffsetField(config, 250, 2, 600);
    BytesOf(config)[98] = 0x01;
    BytesOf(config)[600 + 16] = 0x01;  // drive 128 of the extended map
    // The device is a temporary that is gone after this statement, so the map must take what it
    // needs from it during construction.
    const DataDrives atLimit(UnitCountDevice(0, 128), config);
    EXPECT_EQ(128u, atLimit.size());
    EXPECT_TRUE(atLimit.test(0));
    const DataDrives above(UnitCountDevice(0, 129), config);
    // 129 drives round up to 17 bytes, or 136 bits. Drive 128 is bit 0 of byte 16, and drive 0 is
    // clear because the extended map is read here and not the big one, where it is set.
    EXPECT_EQ(136u, above.size());
    EXPECT_EQ(17u, above.sizeInBytes());
    EXPECT_TRUE(above.test(128));
    EXPECT_FALSE(above.test(0));
}

// The name becomes the suffix of the generated test, so it must be unique and made of characters
// that an identifier allows.
struct MisplacedCase {
    const char* name;
    unsigned int offsetField;
};

class MisplacedExtendedMap : public ::testing::TestWithParam<MisplacedCase> {};

// An extended map must lie past the structure's fixed part and inside the reply.
TEST_P(MisplacedExtendedMap, ReadsClearAndIsNotWritten) {
    const UnitCountDevice controller(64, 256);
    ConfigBuffer config = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(1024);
    Fill(config, 0xFF);
    PutOffsetField(config, 250, 2, GetParam().offsetField);
    DataDrives data(controller, config);
    // A map that cannot be reached still gets the length that the controller calls for; it is just
    // clear. The constructor does not report the failure, so ReadFrom is asked for it.
    EXPECT_EQ(256u, data.size());
    EXPECT_EQ(0u, data.count());
    EXPECT_FALSE(data.ReadFrom(config));

    // Changing the map in memory still works; what must fail is the write, and it must fail before
    // any older form is cleared.
    data.set(3, true);
    const std::vector<unsigned char> before = Snapshot(config);
    EXPECT_FALSE(data.WriteTo(config));
    EXPECT_EQ(before, Snapshot(config));
}

// With a reply of 1024 bytes and a map of 32, the offsets allowed are 512 to 992. 511 is still
// inside the structure, and a map at 1000 would end at 1032.
INSTANTIATE_TEST_SUITE_P(Offsets, MisplacedExtendedMap,
                         ::testing::Values(MisplacedCase{"Zero", 0}, MisplacedCase{"OnTheSignature", 2},
                                           MisplacedCase{"LastFixedByte", 511}, MisplacedCase{"PastTheEnd", 1000},
                                           MisplacedCase{"FarPastTheEnd", 0xFFFF}),
                         [](const ::testing::TestParamInfo<MisplacedCase>& info) { return info.param.name; });

TEST(DriveMapField, ExtendedMapEndingAtTheReplysEndIsInside) {
    const UnitCountDevice controller(64, 256);
    ConfigBuffer config = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(1024);
    // 992 + 32 = 1024, so the map's last byte, 1023, is also the reply's last byte. One more would
    // be too far.
    PutOffsetField(config, 250, 2, 992);
    BytesOf(config)[1023] = 0x80;
    DataDrives data(controller, config);
    EXPECT_TRUE(data.test(255));
    data.set(0, true);
    ASSERT_TRUE(data.WriteTo(config));
    EXPECT_EQ(0x01, BytesOf(config)[992]);
}

TEST(DriveMapField, ExtendedMapInAReplyNoLongerThanTheStructureIsRefused) {
    const UnitCountDevice controller(64, 256);
    ConfigBuffer config;
    // 480 + 32 = 512 would end exactly with the structure, so the map lies inside the buffer and
    // is refused for overlapping the fixed part.
    PutOffsetField(config, 250, 2, 480);
    BytesOf(config)[480] = 0xFF;
    DataDrives data(controller, config);
    EXPECT_EQ(0u, data.count());
    EXPECT_FALSE(data.WriteTo(config));
}

TEST(DriveMapField, LogicalMapIsALittleEndianWordUpTo32Drives) {
    CacheBuffer cache;
    BytesOf(cache)[0] = 0x01;
    BytesOf(cache)[3] = 0x80;
    CacheDisabled disabled(UnitCountDevice(32, 128), cache);
    EXPECT_EQ(32u, disabled.size());
    EXPECT_TRUE(disabled.test(0));
    EXPECT_TRUE(disabled.test(31));
    EXPECT_EQ(2u, disabled.count());
}

// 64 drives take bytes 520 to 527. In 0x77 bit 6 is set and bit 7 is clear, which is why drive 62
// reads as set and drive 63 does not.
TEST(DriveMapField, LogicalMapAbove32DrivesClearsTheWordOnWrite) {
    CacheBuffer cache = ReplyBuffer<_CACHE_CONFIG_STATUS>(600);
    Fill(cache, 0x77);
    PutOffsetField(cache, 9, 2, 520);
    CacheDisabled disabled(UnitCountDevice(64, 128), cache);
    EXPECT_EQ(64u, disabled.size());
    EXPECT_TRUE(disabled.test(62));  // 0x77 in the last byte
    EXPECT_FALSE(disabled.test(63));

    disabled.reset().set(40, true);
    ASSERT_TRUE(disabled.WriteTo(cache));
    const std::vector<unsigned char> after = Snapshot(cache);
    EXPECT_EQ(std::vector<unsigned char>(4, 0), Range(after, 0, 4));
    // Drive 40 is bit 0 of the map's byte 5. The bytes just behind the old word and the extended
    // map, 4 and 528, must keep the filler.
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0, 0, 0x01, 0, 0}), Range(after, 520, 8));
    EXPECT_EQ(0x77, after[4]);
    EXPECT_EQ(0x77, after[528]);
}

// With 128 drives the map has no bits at all, even though the reply is full of 0xFF. With 150 it
// has 19 bytes, and 0x04 in byte 18 is drive 18 * 8 + 2 = 146.
TEST(DriveMapField, ExtendedOnlyMapIsEmptyUpTo128Drives) {
    IdentifyBuffer identify;
    Fill(identify, 0xFF);
    const ZonedIn zoned(UnitCountDevice(32, 128), identify);
    EXPECT_EQ(0u, zoned.size());
    EXPECT_EQ(0u, zoned.count());
    EXPECT_FALSE(zoned.test(0));

    IdentifyBuffer large = ReplyBuffer<_IDENTIFY_CONTROLLER>(700);
    PutOffsetField(large, 238, 2, 600);
    BytesOf(large)[600 + 18] = 0x04;  // drive 146
    const ZonedIn zonedLarge(UnitCountDevice(32, 150), large);
    EXPECT_EQ(152u, zonedLarge.size());
    EXPECT_EQ(1u, zonedLarge.count());
    EXPECT_TRUE(zonedLarge.test(146));
}

// Without a controller the map takes the form of the 32-drive word, and so can still be written to
// a reply: drive 1 becomes 0x02 in the first byte at 124.
TEST(DriveMapField, OwnershipWithoutADeviceIsTheClear32DriveWord) {
    CurrentOwnership owned;
    EXPECT_EQ(32u, owned.size());
    EXPECT_EQ(0u, owned.count());
    owned.set(1, true);
    RedundantBuffer parameters;
    ASSERT_TRUE(owned.WriteTo(parameters));
    EXPECT_EQ(0x02, BytesOf(parameters)[124]);

    CurrentOwnership copy(owned);
    CurrentOwnership assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == owned);
    EXPECT_TRUE(assigned.test(1));
}

// The three counts cover a map raised to the minimum length, one exactly at the limit and one in
// the extended form. The last drive is set in each to catch a map that is cut short.
TEST(DriveMapField, FromAControllersMapCarriesItsDrives) {
    for (uint16_t physical : {uint16_t(20), uint16_t(128), uint16_t(300)}) {
        const UnitCountDevice controller(32, physical);
        PhysicalDriveMap drives(controller);
        drives.set(7, true).set(physical - 1, true);
        DataDrives data(controller, drives);
        EXPECT_TRUE(data == drives) << physical;

        ConfigBuffer config = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(1024);
        // Just the pass with 300 drives follows this offset: its 38 bytes run from 700 to 737. The
        // other two use the big map.
        PutOffsetField(config, 250, 2, 700);
        ASSERT_TRUE(data.WriteTo(config));
        const DataDrives back(controller, config);
        EXPECT_TRUE(back == drives) << physical;
    }
}

// A map shorter than the controller's form is widened, never read past its end.
TEST(DriveMapField, FromAShorterMapIsWidenedToTheForm) {
    const UnitCountDevice controller(32, 128);
    // 20 drives round up to three bytes, while the controller's form has 16, so copying by the
    // form's length would read 13 bytes too many.
    PhysicalDriveMap few(20u);
    few.set(19, true);
    DataDrives data(controller, few);
    EXPECT_EQ(128u, data.size());
    EXPECT_EQ(1u, data.count());
    EXPECT_TRUE(data.test(19));
}

// Both maps are read from the same reply, so the drive count alone decides between them: drive 127
// is set in the big form and drive 0 in the extended one. 512 drives take 64 bytes from 1600.
TEST(DriveMapField, BigAndExtendedFormsWithoutA32DriveMap) {
    StatusBuffer status = ReplyBuffer<_LOGICAL_DRIVE_STATUS>(2048);
    BytesOf(status)[1028 + 15] = 0x80;
    PutOffsetField(status, 1024, 2, 1600);
    BytesOf(status)[1600] = 0x01;
    const RedundantPathFailures fixed(UnitCountDevice(32, 128), status);
    EXPECT_EQ(16u, fixed.sizeInBytes());
    EXPECT_TRUE(fixed.test(127));
    const RedundantPathFailures extended(UnitCountDevice(32, 512), status);
    EXPECT_EQ(64u, extended.sizeInBytes());
    EXPECT_TRUE(extended.test(0));
    EXPECT_FALSE(extended.test(127));
}

}  // namespace

// A reply cut short inside the structure holds the map but not every older
// form the write would clear, so the write is refused and nothing changes.
TEST(DriveMapField, WriteIntoABufferShorterThanTheStructureIsRefused) {
    // The big map ends at byte 113 and so lies inside the 120 bytes, yet the write has to be
    // refused: a map that fits is not enough when the structure is cut short.
    const UnitCountDevice controller(32, 128);
    ConfigBuffer shortReply = ReplyBuffer<_LOGICAL_DRIVE_CONFIG>(120);
    Fill(shortReply, 0x5A);
    DataDrives data(controller, shortReply);
    data.reset().set(5, true);
    const std::vector<unsigned char> before = Snapshot(shortReply);
    EXPECT_FALSE(data.WriteTo(shortReply));
    EXPECT_EQ(before, Snapshot(shortReply));
}
