// Faults aimed at one controller, logical drive, detail, device or service action (by BMIC, by
// SCSI to the device itself or by pass-through), and replies cut short, filled with garbage
// or carrying bytes another writer left, set up with `kdxsim fault`; and faults of the library's
// own calls: a listing of a controller's devices that fails or ends at an index, and a drive's
// device index that fails or comes back short.
#include "tests/sim/sim_fixture.h"

#include <functional>

namespace {

// Sets faults through the command line and then sends requests through the loaded library, which
// meets those faults because both work on the same state database. SetUp finds three controllers
// by serial number while no fault is set, and the helpers turn a device number, service action or
// listing index into one request. The number after a fault's code says how many matching requests
// it spoils, after which the true answer returns. Most cases therefore depend on the exact order
// and number of requests, and an added request can use up a fault early.
class SimFaultSelectors : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        useTopology("variety");
        m_first = controllerWithSerial("KDXC10001");
        m_parallel = controllerWithSerial("KDXC10002");
        m_sasBox = controllerWithSerial("KDXC10101");
    }

    // Whether a request was refused: by the library, or by the controller with a status.
    static bool refused(const BmicAnswer& a) { return a.status != 0 || a.record.bScsiStatus != 0; }
    static bool refused(const ScsiAnswer& a) { return a.status != 0 || a.scsiStatus != 0; }

    ScsiAnswer processorInquiry(uint16_t number) {
        // The number goes into byte 6, and byte 1 is 1 for number 128 and 2 for the others. Number
        // 130 gives 0, 2, 0, 0, 0, 0, 130, 1.
        const uint8_t address[8] = {
            0, static_cast<uint8_t>(number == 128 ? 1 : 2), 0, 0, 0, 0, static_cast<uint8_t>(number), 0x01};
        return scsi(m_first, InfoMgr::kControlPassThrough, {0x12, 0, 0, 0, 36, 0}, InfoMgr::kDirectionFromDevice,
                    std::vector<uint8_t>(36), address);
    }

    ScsiAnswer accessControlIn(uint8_t serviceAction) {
        std::vector<uint8_t> cdb(16, 0);
        cdb[0] = 0x86;
        cdb[1] = serviceAction;
        // The allocation length, equal to the 255 bytes of the buffer below.
        cdb[13] = 0xFF;
        return scsi(m_sasBox, InfoMgr::kControlScsi, cdb, InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(255));
    }

    // An inquiry to a device's or logical drive's own handle, found by the number it reports.
    ScsiAnswer inquiryOf(uint32_t kind, uint32_t number) {
        // The position in the listing is not taken for the number: each child is asked for its
        // own. That question goes through the info call, so it does not use up a fault set on the
        // SCSI inquiry.
        for (IMHANDLE h : children(m_first, kind)) {
            uint32_t reported = 0;
            if (kind == InfoMgr::kEnumLogicalDrives) {
                _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
                EXPECT_EQ(read(h, InfoMgr::kInfoLogicalDriveAddress, address), 0u);
                reported = address.bLogicalDriveNumber;
            } else {
                _INFOMGR_DEVICE_INDEX index{};
                EXPECT_EQ(read(h, InfoMgr::kInfoDeviceIndex, index), 0u);
                reported = index.dwDeviceIndex;
            }
            if (reported == number)
                return scsi(h, InfoMgr::kControlScsi, {0x12, 0, 0, 0, 36, 0}, InfoMgr::kDirectionFromDevice,
                            std::vector<uint8_t>(36));
        }
        // The empty answer returned after this has status 0 and counts as not refused, so the
        // failure recorded here is what tells a missing device from a good reply.
        ADD_FAILURE() << "nothing numbered " << number;
        return {};
    }

    // Asks for one index and returns the bare status. The children helper would report a failing
    // status as a test failure, and here that status is the expected result.
    IMSTATUS listed(IMHANDLE controller, uint32_t index) {
        IMHANDLE child = nullptr;
        return m_lib.enumerate(controller, InfoMgr::kEnumPhysicalDrives, index, &child, 0, 0);
    }

    struct IndexRead {
        IMSTATUS status = 0;
        uint32_t size = 0;
        uint32_t index = 0;
    };
    // The device index of the controller's listed drive, with the length the library answered.
    IndexRead indexOf(IMHANDLE drive) {
        // Starts at zero, so an index of 0 after the call can show that nothing was written.
        // Unlike the fixture's read, this does not insist on a full-length answer, since a short
        // one is what the caller looks for.
        _INFOMGR_DEVICE_INDEX index{};
        IndexRead read;
        read.size = sizeof(index);
        read.status = m_lib.info(drive, InfoMgr::kInfoDeviceIndex, 0, &index, &read.size);
        read.index = index.dwDeviceIndex;
        return read;
    }

    IMHANDLE m_first = nullptr, m_parallel = nullptr, m_sasBox = nullptr;
};

TEST_F(SimFaultSelectors, AFaultHitsOnlyTheRequestsItIsAimedAt) {
    // The requests are held as functions so that they are sent inside the loop, after the fault
    // has been set, and not while the table is built.
    struct Case {
        const char* fault;
        std::function<bool()> miss, hit;
    };
    // Within a row, miss and hit differ in the selector under test. For BMIC on KDXC10002, drive=2
    // is met by index 128 + 2 = 130, while on KDXC10001 drive=8 is met by index 8 itself.
    const Case cases[] = {
        {"bmic 0x11 1 scsi=2 key=4 asc=0x44 controller=KDXC10002",
         [&] { return refused(bmic(m_first, 0x11, 0, 0, 512)); },
         [&] { return refused(bmic(m_parallel, 0x11, 0, 0, 512)); }},
        {"bmic 0x12 1 scsi=2 key=4 asc=0x44 unit=5", [&] { return refused(bmic(m_first, 0x12, 0, 0, 1536)); },
         [&] { return refused(bmic(m_first, 0x12, 0, 5, 1536)); }},
        {"bmic 0x65 1 scsi=2 key=4 asc=0x44 detail=1", [&] { return refused(bmic(m_first, 0x65, 0, 0, 1024)); },
         [&] { return refused(bmic(m_first, 0x65, 1, 0, 1024)); }},
        {"bmic 0x15 1 scsi=2 key=4 asc=0x44 drive=8", [&] { return refused(deviceBmic(m_first, 0x15, 7, 2048)); },
         [&] { return refused(deviceBmic(m_first, 0x15, 8, 2048)); }},
        {"bmic 0xA0 1 scsi=2 key=4 asc=0x44 drive=2 controller=KDXC10002",
         [&] { return refused(deviceBmic(m_parallel, 0xA0, 128 + 1, 256)); },
         [&] { return refused(deviceBmic(m_parallel, 0xA0, 128 + 2, 256)); }},
        {"scsi 0x86 1 scsi=2 key=5 asc=0x20 action=0x18", [&] { return refused(accessControlIn(0x00)); },
         [&] { return refused(accessControlIn(0x18)); }},
        {"scsi 0x12 1 scsi=2 key=4 asc=0x44 drive=130", [&] { return refused(processorInquiry(128)); },
         [&] { return refused(processorInquiry(130)); }},
        {"scsi 0x12 1 scsi=2 key=4 asc=0x44 drive=3",
         [&] { return refused(inquiryOf(InfoMgr::kEnumPhysicalDrives, 2)); },
         [&] { return refused(inquiryOf(InfoMgr::kEnumPhysicalDrives, 3)); }},
        {"scsi 0x12 1 scsi=2 key=4 asc=0x44 unit=5 controller=KDXC10001",
         [&] { return refused(inquiryOf(InfoMgr::kEnumLogicalDrives, 0)); },
         [&] { return refused(inquiryOf(InfoMgr::kEnumLogicalDrives, 5)); }},
        {"bmic 0x64 1 status=0x8000000D controller=KDXC10101", [&] { return refused(bmic(m_first, 0x64, 0, 0, 512)); },
         [&] { return refused(bmic(m_sasBox, 0x64, 0, 0, 512)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(runCli(std::string("fault ") + c.fault), 0);
        // The order matters. A fault that matched too widely would be spent on the miss, and the
        // first hit would then succeed; the second hit shows that a count of 1 covers one request.
        EXPECT_FALSE(c.miss()) << "a request the fault does not name";
        EXPECT_TRUE(c.hit()) << "the request the fault names";
        EXPECT_FALSE(c.hit()) << "the fault was used up";
    }
}

TEST_F(SimFaultSelectors, AReplyCanBeCutShortOrFilledWithGarbage) {
    const BmicAnswer truth = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(truth));
    // If byte 152 were zero in the true answer, zeros after byte 100 would not prove that anything
    // had been cut.
    ASSERT_NE(truth.data[152], 0) << "the maximum logical drives lie past the cut";

    ASSERT_EQ(runCli("fault bmic 0x11 1 reply=short length=100 controller=KDXC10001"), 0);
    BmicAnswer cut = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(cut));
    EXPECT_TRUE(std::equal(cut.data.begin(), cut.data.begin() + 100, truth.data.begin()));
    // The request helper fills its buffer with zeros before the call, so bytes that the short
    // reply leaves out read as 0.
    EXPECT_TRUE(std::all_of(cut.data.begin() + 100, cut.data.end(), [](uint8_t b) { return b == 0; }));

    ASSERT_EQ(runCli("fault bmic 0x11 2 reply=garbage"), 0);
    BmicAnswer garbage = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(garbage));
    size_t same = 0;
    for (size_t i = 0; i < 512; ++i) same += garbage.data[i] == truth.data[i];
    // A garbage byte may equal the true one by chance, so the check allows fewer than 64 matches
    // in 512 instead of none.
    EXPECT_LT(same, 64u);
    // This is the second and last use of the fault, whose count is 2; the request after it gets
    // the true answer again.
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).data, garbage.data) << "the same garbage every time";
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).data, truth.data);

    ASSERT_EQ(runCli("fault scsi 0xC3 1 reply=short length=8"), 0);
    // Bytes 6 to 9 hold the allocation length, high byte first: 0x00001000 is 4096, the size of
    // the buffer.
    ScsiAnswer luns = scsi(m_first, InfoMgr::kControlScsi, {0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0},
                           InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(4096));
    ASSERT_FALSE(refused(luns));
    // Byte 3 is the low byte of the list length, which stands high byte first in the 8-byte
    // header. The cut at 8 keeps the header and drops the entries, so a reader that trusts the
    // length would walk over zeros.
    EXPECT_NE(luns.data[3], 0) << "the header still claims the entries";
    EXPECT_TRUE(std::all_of(luns.data.begin() + 8, luns.data.end(), [](uint8_t b) { return b == 0; }));
}

// Faults given in one call are used in their order, and a call with one that does not parse adds
// none of them.
TEST_F(SimFaultSelectors, FaultsGivenTogetherAreUsedInTheirOrderOrNotAtAll) {
    const BmicAnswer truth = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(truth));
    // The first fault is well formed and the second lacks its count. Had the first been kept, the
    // request below would return garbage instead of the true bytes.
    EXPECT_NE(runCli("fault bmic 0x11 1 reply=garbage then bmic 0x11"), 0);
    EXPECT_NE(runCli("fault bmic 0x11 1 reply=garbage then"), 0);
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).data, truth.data);

    // All three match the same request, so the four requests that follow meet the short reply,
    // command status 4, the garbage and then the truth, in that order.
    ASSERT_EQ(runCli("fault bmic 0x11 1 reply=short length=100 then bmic 0x11 1 command=4 then bmic 0x11 1 "
                     "reply=garbage"),
              0);
    const BmicAnswer cut = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(cut));
    EXPECT_TRUE(std::equal(cut.data.begin(), cut.data.begin() + 100, truth.data.begin()));
    EXPECT_TRUE(std::all_of(cut.data.begin() + 100, cut.data.end(), [](uint8_t b) { return b == 0; }));
    // The helper named refused looks at the library status and the SCSI status but not at the
    // command status, so this field is compared directly.
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).record.wCommandStatus, 4);
    const BmicAnswer garbage = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(garbage));
    EXPECT_NE(garbage.data, truth.data);
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).data, truth.data);
}

// The answer another writer would have left: the bytes given in place of the true ones, none past
// the answer's end, the state itself untouched.
TEST_F(SimFaultSelectors, AReplyCanCarryBytesAnotherWriterLeft) {
    const BmicAnswer truth = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(truth));
    ASSERT_EQ(runCli("fault bmic 0x11 1 reply=patch offset=2 bytes=A5c3 controller=KDXC10001"), 0);
    // Both faults match the next request although only the first names a controller. Their age
    // decides which is used, not how narrowly they are aimed.
    ASSERT_EQ(runCli("fault bmic 0x11 1 reply=patch offset=510 bytes=0102FF"), 0);
    std::vector<uint8_t> expected = truth.data;
    expected[2] = 0xA5;
    expected[3] = 0xC3;
    const BmicAnswer patched = bmic(m_first, 0x11, 0, 0, 512);
    ASSERT_FALSE(refused(patched));
    EXPECT_EQ(patched.data, expected) << "the oldest fault first";
    const BmicAnswer atTheEnd = bmic(m_first, 0x11, 0, 0, 512);
    expected = truth.data;
    expected[510] = 0x01;
    // Offset 510 leaves room for two of the three bytes: 01 and 02 land at 510 and 511, and FF
    // falls past the end of the 512.
    expected[511] = 0x02;
    EXPECT_EQ(atTheEnd.data, expected);
    EXPECT_EQ(bmic(m_first, 0x11, 0, 0, 512).data, truth.data) << "both faults were used up";
}

TEST_F(SimFaultSelectors, TheCommandLineRefusesFaultsItCannotAim) {
    // The library's own calls answer a status or a changed record, nothing else.
    const char* refusedFaults[] = {"bmic 0x11 1 reply=long",
                                   "bmic 0x11 1 unit=five",
                                   "tape 0x11 1",
                                   "bmic 0x11 1 controller",
                                   "bmic 0x11 1 reply=patch offset=0 bytes=ABC",
                                   "bmic 0x11 1 reply=patch offset=0 bytes=0G",
                                   "enum 0x8005 1 reply=garbage",
                                   "enum 0x8005 1 command=4",
                                   "info 11 1 command=4"};
    for (const char* fault : refusedFaults) EXPECT_NE(runCli(std::string("fault ") + fault), 0) << fault;
    // Counts the stored rows, because a non-zero exit alone would not show that the refused faults
    // left nothing behind.
    EXPECT_EQ(query("SELECT count(*) FROM faults"), (std::vector<std::string>{"0"}));
}

TEST_F(SimFaultSelectors, AListingFailsOrEndsAtTheIndexOfTheControllerItNames) {
    // With more than three drives, indexes 1 and 2 truly exist, so an error or an end of listing
    // there can come only from the fault.
    ASSERT_GT(children(m_first, InfoMgr::kEnumPhysicalDrives).size(), 3u);
    ASSERT_GT(children(m_parallel, InfoMgr::kEnumPhysicalDrives).size(), 3u);

    ASSERT_EQ(runCli("fault enum 0x8005 1 controller=KDXC10001 index=2 status=0x80000005"), 0);
    EXPECT_EQ(listed(m_parallel, 2), 0u) << "another controller";
    EXPECT_EQ(listed(m_first, 1), 0u) << "another index";
    EXPECT_EQ(listed(m_first, 2), 0x80000005u);
    EXPECT_EQ(listed(m_first, 2), 0u) << "the fault was used up";

    // No status is given here: for a listing, a short reply means that it ends at this index. The
    // error above is a failure instead, so a caller sees the two differently.
    ASSERT_EQ(runCli("fault enum 0x8005 1 index=1 reply=short"), 0);
    EXPECT_EQ(listed(m_first, 0), 0u);
    EXPECT_EQ(listed(m_first, 1), InfoMgr::kStatusNoMoreObjects) << "the listing ends there";
    EXPECT_EQ(listed(m_first, 1), 0u);
}

TEST_F(SimFaultSelectors, ADrivesIndexFailsOrComesBackShort) {
    const std::vector<IMHANDLE> drives = children(m_first, InfoMgr::kEnumPhysicalDrives);
    ASSERT_GT(drives.size(), 3u);
    const IndexRead other = indexOf(drives[2]);
    const IndexRead truth = indexOf(drives[3]);
    ASSERT_EQ(truth.status, 0u);
    ASSERT_EQ(truth.size, 4u);
    // The emptied record below is recognised by its index of 0, so the true index must be
    // something else.
    ASSERT_NE(truth.index, 0u);
    // A drive of a controller with SAS features is named by its index.
    const std::string drive = " drive=" + std::to_string(truth.index);

    ASSERT_EQ(runCli("fault info 11 1 controller=KDXC10001 status=0x80000001" + drive), 0);
    // Read before the drive the fault names, so that a fault matching any drive would be spent
    // here and the next check would fail.
    EXPECT_EQ(indexOf(drives[2]).index, other.index) << "another drive";
    EXPECT_EQ(indexOf(drives[3]).status, 0x80000001u);

    ASSERT_EQ(runCli("fault info 11 1 reply=short length=0" + drive), 0);
    const IndexRead cut = indexOf(drives[3]);
    // The call still reports success; only the returned length tells that no record came back.
    EXPECT_EQ(cut.status, 0u);
    EXPECT_EQ(cut.size, 0u);
    EXPECT_EQ(cut.index, 0u) << "nothing of the record";

    const IndexRead again = indexOf(drives[3]);
    EXPECT_EQ(again.size, truth.size) << "both faults were used up";
    EXPECT_EQ(again.index, truth.index);
}

}  // namespace
