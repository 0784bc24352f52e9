// What the host side of the library shows of a controller's devices: logical drives in use with
// their disk extents, and tape drives whose boot-recovery mode shows the same in every inquiry.
#include "tests/sim/sim_fixture.h"

#include "commands/structures/enclosure_bus_inquiry_structures.h"

#include <cstddef>

namespace {

// Short for offsetof, so the positions below follow the declared layout of the structure instead
// of hand-counted bytes.
#define AT(S, m) offsetof(S, m)
using Special = _PASS_THROUGH_SPECIAL_INQUIRY;

constexpr uint8_t kPassThroughSpecialInquiry = 0x92;
constexpr size_t kPeripheral = AT(Special, standardInquiryResponse);
// The mark sits 44 bytes into the embedded inquiry data, so its position in the wider record moves
// with standardInquiryResponse.
constexpr size_t kBootRecoveryMark = AT(Special, standardInquiryResponse) + 44;

class SimHostObjects : public SimFixture {
protected:
    // Tests here start from the variety topology; one that needs other devices loads its own file
    // over it, as the last test does, and must then fetch its handles anew.
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("variety");
    }

    // EXPECT is used because gtest's ASSERT macros need a function returning void. A failed read
    // therefore marks the test as failed and still returns a number.
    uint8_t logicalDriveNumber(IMHANDLE ld) {
        _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
        EXPECT_EQ(read(ld, InfoMgr::kInfoLogicalDriveAddress, address), 0u);
        return address.bLogicalDriveNumber;
    }

    // Looks a drive up by the number it reports, not by its position in the list, because the
    // numbers have gaps: number 11 is the fifth handle.
    IMHANDLE logicalDrive(IMHANDLE controller, uint8_t number) {
        for (IMHANDLE ld : children(controller, InfoMgr::kEnumLogicalDrives))
            if (logicalDriveNumber(ld) == number) return ld;
        // With no match the failure is recorded and the caller goes on with a null handle.
        ADD_FAILURE() << "no logical drive " << int{number};
        return nullptr;
    }

    _INFOMGR_DISK_EXTENT_INFO extent(IMHANDLE handle, uint32_t nameFlag) {
        _INFOMGR_DISK_EXTENT_INFO info{};
        // The structure carries the request as well as the answer, so the flag has to be set
        // before the call; after it the same field shows the flag that came back.
        info.dwNameFlag = nameFlag;
        uint32_t size = sizeof(info);
        EXPECT_EQ(m_lib.info(handle, InfoMgr::kInfoDiskExtent, 0, &info, &size), 0u);
        return info;
    }

    // Peripheral type and boot-recovery mark of a tape, by SCSI INQUIRY and by the controller's
    // special inquiry.
    struct TapeView {
        uint8_t inquiryType, specialType;
        bool marked;
    };
    // The tape is addressed in two ways, by its own handle for the INQUIRY and by its index on the
    // controller for the special one. The caller must pass a handle and an index of the same
    // device, since nothing here compares them.
    TapeView viewOf(IMHANDLE controller, IMHANDLE tape, uint32_t index) {
        // The allocation length in the command, 96, equals the size of the buffer passed with it;
        // change both together.
        ScsiAnswer inquiry = scsi(tape, InfoMgr::kControlScsi, {0x12, 0, 0, 0, 96, 0}, InfoMgr::kDirectionFromDevice,
                                  std::vector<uint8_t>(96));
        EXPECT_EQ(inquiry.scsiStatus, 0);
        BmicAnswer special = deviceBmic(controller, kPassThroughSpecialInquiry, index, sizeof(Special));
        EXPECT_EQ(special.record.bScsiStatus, 0);
        // The low five bits of the first inquiry byte are the peripheral type; the mask drops the
        // qualifier in the upper three. The mark is taken from the special inquiry alone.
        return {static_cast<uint8_t>(inquiry.data[0] & 0x1F), static_cast<uint8_t>(special.data[kPeripheral] & 0x1F),
                textAt(special.data, kBootRecoveryMark, 3) == "DR-"};
    }
};

TEST_F(SimHostObjects, ALogicalDriveInUseListsItsExtentsWithTheirMountPoints) {
    IMHANDLE controller = controllerWithSerial("KDXC10001");
    IMHANDLE hostfs = logicalDrive(controller, 11);
    _INFOMGR_LOGICAL_DRIVE_HOST_ACCESS access{};
    ASSERT_EQ(read(hostfs, InfoMgr::kInfoLogicalDriveHostAccess, access), 0u);
    EXPECT_EQ(access.bFlags & 1, 1) << "the host uses it";
    // The same structure is read again for a drive that is not in use, which shows that bit 0
    // differs between drives and is not simply set everywhere.
    ASSERT_EQ(read(logicalDrive(controller, 12), InfoMgr::kInfoLogicalDriveHostAccess, access), 0u);
    EXPECT_EQ(access.bFlags & 1, 0);

    auto extents = children(hostfs, InfoMgr::kEnumDiskExtents);
    // Stops the test here if the count is wrong, because the loop below indexes both extents.
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_EQ(children(hostfs, InfoMgr::kEnumDiskExtents), extents) << "handles stay the same within a run";
    struct Case {
        uint64_t start, length;
        const char* mount;
    };
    // Offsets are given in blocks of 512 bytes. The first extent starts at 2048 * 512 = 1048576
    // bytes, and the second starts at block 2048 + 100000000 = 100002048, right where the first
    // ends.
    const Case cases[] = {{2048ull * 512, 100000000ull * 512, "/srv"},
                          {100002048ull * 512, 50000000ull * 512, "/var/log"}};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].mount);
        _INFOMGR_DISK_EXTENT_INFO named = extent(extents[i], InfoMgr::kExtentNameWanted);
        EXPECT_EQ(named.dwExtentNumber, i);
        EXPECT_EQ(uint64_t{named.qwStartBytes}, cases[i].start);  // copied: the field is packed
        EXPECT_EQ(uint64_t{named.qwLengthBytes}, cases[i].length);
        EXPECT_EQ(named.dwNameFlag, InfoMgr::kExtentNameWanted);
        EXPECT_STREQ(named.sName, cases[i].mount);
        // The same handle asked without the flag must give an empty name, so the mount point is
        // returned on request and not as a matter of course.
        _INFOMGR_DISK_EXTENT_INFO plain = extent(extents[i], 0);
        EXPECT_EQ(plain.dwNameFlag, 0u);
        EXPECT_STREQ(plain.sName, "");
    }
    EXPECT_TRUE(children(logicalDrive(controller, 12), InfoMgr::kEnumDiskExtents).empty());
}

TEST_F(SimHostObjects, LogicalDrivesEnumerateWithTheirNumberGaps) {
    std::vector<int> numbers;
    // Numbers are collected as int because gtest prints uint8_t values as characters, which would
    // make a failure hard to read.
    for (IMHANDLE ld : children(controllerWithSerial("KDXC10001"), InfoMgr::kEnumLogicalDrives))
        numbers.push_back(logicalDriveNumber(ld));
    // Comparing whole vectors checks the order and the gaps as well as the members.
    EXPECT_EQ(numbers, (std::vector<int>{0, 5, 9, 10, 11, 12, 13}));
}

TEST_F(SimHostObjects, ATapesBootRecoveryModeShowsInBothInquiries) {
    IMHANDLE sas = controllerWithSerial("KDXC10001");
    IMHANDLE parallel = controllerWithSerial("KDXC10002");
    auto sasTapes = children(sas, InfoMgr::kEnumTapeDrives);
    auto parallelTapes = children(parallel, InfoMgr::kEnumTapeDrives);
    ASSERT_EQ(sasTapes.size(), 1u);
    ASSERT_EQ(parallelTapes.size(), 1u);
    _INFOMGR_DEVICE_INDEX index{};
    ASSERT_EQ(read(parallelTapes[0], InfoMgr::kInfoDeviceIndex, index), 0u);
    // Checked first because the special inquiries below address this tape by the same number, 128
    // + 4 = 132.
    EXPECT_EQ(index.dwDeviceIndex, 128u + 4);

    struct Case {
        const char* what;
        IMHANDLE controller, tape;
        uint32_t index;
        uint8_t type;
    };
    // Type 1 is a sequential-access device and type 5 a CD/DVD device, so a tape in the mode
    // presents itself as the latter. The mark is expected in both rows: it tells that a tape has
    // the mode, not that the mode is on.
    const Case cases[] = {{"a tape with the mode off", sas, sasTapes[0], 29, 1},
                          {"a tape the topology starts in the mode", parallel, parallelTapes[0], 128 + 4, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TapeView view = viewOf(c.controller, c.tape, c.index);
        EXPECT_EQ(view.inquiryType, c.type);
        EXPECT_EQ(view.specialType, c.type);
        EXPECT_TRUE(view.marked) << "both tapes have the mode";
    }
    // Switching the mode off with MODE SELECT changes both answers.
    const std::vector<uint8_t> off{0, 0, 0, 0, 0x3E, 0x02, 0, 0};
    // MODE SELECT(6) with the page format bit set and a parameter list of 8 bytes: a 4-byte
    // header, then page 0x3E with its length of 2 and two zero bytes.
    ASSERT_EQ(scsi(parallelTapes[0], InfoMgr::kControlScsi, {0x15, 0x10, 0, 0, 8, 0}, InfoMgr::kDirectionToDevice, off)
                  .scsiStatus,
              0);
    // Both inquiries are sent again, since each has to drop from type 5 to type 1.
    TapeView after = viewOf(parallel, parallelTapes[0], 128 + 4);
    EXPECT_EQ(after.inquiryType, 1);
    EXPECT_EQ(after.specialType, 1);
}

TEST_F(SimHostObjects, ATapeWithoutTheModeHasNoMarkAndNoPage) {
    const std::string path = m_dir + "/tape.json";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the load command reads it.
    std::ofstream(path) << R"({"controllers": [{"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC9002",
        "tape_drives": [{"model": "QV      TAPE LTO3", "serial": "TP9001", "boot_recovery": false}]}]})";
    ASSERT_EQ(runCli("load " + path), 0);
    IMHANDLE controller = firstLocalController();
    auto tapes = children(controller, InfoMgr::kEnumTapeDrives);
    ASSERT_EQ(tapes.size(), 1u);
    TapeView view = viewOf(controller, tapes[0], 0);
    EXPECT_EQ(view.inquiryType, 1);
    EXPECT_EQ(view.specialType, 1);
    EXPECT_FALSE(view.marked);
    // MODE SENSE(10) for page 0x3E, the page the previous test writes to switch the mode, with an
    // allocation length of 64.
    ScsiAnswer page = scsi(tapes[0], InfoMgr::kControlScsi, {0x5A, 0, 0x3E, 0, 0, 0, 0, 0, 64, 0},
                           InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(64));
    // Status 2 is CHECK CONDITION, and additional sense code 0x24 means an invalid field in the
    // command: the page is refused, not returned empty.
    EXPECT_EQ(page.scsiStatus, 2);
    EXPECT_EQ(page.asc(), 0x24);
}

}  // namespace
