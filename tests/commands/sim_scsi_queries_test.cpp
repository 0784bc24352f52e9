// Standard SCSI queries and transfers against the simulated library: what each device kind tells
// about itself, its mode pages and the blocks of its drives, with the CDBs its request log shows.
#include "commands/modesense10.h"
#include "commands/scsipause.h"
#include "commands/standardscsicommands.h"
#include "commands/volumeidentification.h"
#include "commands/vpdpage83.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "io/physicaldriveiterator.h"
#include "io/tapedriveiterator.h"
#include "tests/commands/raw_scsi_command.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the library's SCSI command objects against a simulated machine and checks both the decoded
// answers and the CDBs kept in the request log. SetUp loads this topology and gathers device
// handles from the iterators; a test wraps a handle in a ConcreteSCSIDevice, applies a command
// object to it and then asks sends for what was logged under that handle. Expected serial numbers,
// revisions, block counts and drive positions in the tests repeat values from this text, so a
// change here must be carried into them.
const char* kOneArray = R"({
  "name": "one array",
  "controllers": [{
    "slot": 2, "model_code": "0x4A2B1A7C", "firmware": "3.10", "serial": "KDXC000099",
    "max_logical": 32, "max_physical": 128,
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 2000000, "model": "QV      KX0300SAS15", "serial": "A1", "firmware": "KX04"},
      {"location": "1I:1:2", "blocks": 2000000, "model": "QV      KX0300SAS15", "serial": "A2", "firmware": "KX04"},
      {"location": "1I:1:3", "blocks": 3000000, "model": "QV      KX0600SAS10", "serial": "A3", "firmware": "KX05"}
    ],
    "arrays": [{"drives": ["1I:1:1", "1I:1:2"],
                "logical_drives": [{"raid": "1", "blocks": 409600}, {"raid": "1", "blocks": 204800}]}],
    "tape_drives": [{"model": "QV      TAPE LTO3", "serial": "TP0042"}]
  }]
})";

// The explicit length keeps padding blanks and zero bytes, which matters because inquiry fields
// have a fixed width and no terminator. A product of 11 characters read with length 16 therefore
// compares with its five trailing blanks.
std::string text(const void* bytes, size_t length) { return std::string(static_cast<const char*>(bytes), length); }

// Copies the handles out so that they can be indexed after the iterators local to SetUp are gone.
// The iterator's order is kept, and the tests rely on it: index 2 of the physical drives must be
// the one with 3000000 blocks.
std::vector<IMHANDLE> handles(IMHandleIterator& iterator) {
    std::vector<IMHANDLE> found;
    for (auto it = iterator.begin(); it != iterator.end(); ++it) found.push_back(*it);
    return found;
}

class SimScsiQueries : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyText(kOneArray);
        LocalArrayControllerIterator controllers;
        // A fatal failure here ends SetUp before begin() of an empty range is dereferenced, and
        // the test body is then not run.
        ASSERT_EQ(controllers.count(), 1u);
        m_controller = *controllers.begin();
        LogicalDriveIterator logical(m_controller);
        PhysicalDriveIterator physical(m_controller);
        TapeDriveIterator tapes(m_controller);
        m_logical = handles(logical);
        m_physical = handles(physical);
        m_tapes = handles(tapes);
        // The tests index these vectors without checking again, so the sizes must be settled here.
        ASSERT_EQ(m_logical.size(), 2u);
        ASSERT_EQ(m_physical.size(), 3u);
        ASSERT_EQ(m_tapes.size(), 1u);
    }
    // The log keeps a handle as a number, hence the cast and the decimal text in the condition.
    // Refused commands are returned as well as successful ones, so counts in the tests must
    // include both.
    std::vector<LoggedRequest> sends(IMHANDLE handle) {
        return requestLog("call = 'scsi' AND handle = " + std::to_string(reinterpret_cast<uintptr_t>(handle)));
    }

    IMHANDLE m_controller = nullptr;
    std::vector<IMHANDLE> m_logical, m_physical, m_tapes;
};

TEST_F(SimScsiQueries, EachDeviceKindIdentifiesItselfInItsStandardInquiryAndSerialNumberPage) {
    struct Case {
        IMHANDLE handle;
        int type;
        const char *vendor, *product, *revision, *serial;
    };
    // The model string splits after eight characters: "QV      KX0600SAS10" gives the vendor "QV
    // " and a product padded to 16. The volume repeats its controller's firmware, 3.10, as its
    // revision. A null serial marks the case where only the length of the serial number is
    // checked.
    const Case cases[] = {
        {m_controller, 0x0C, "QV      ", "ARRAY CONTROLLER", "3.10", "KDXC000099"},
        {m_physical[2], 0x00, "QV      ", "KX0600SAS10     ", "KX05", "A3"},
        {m_tapes[0], 0x01, "QV      ", "TAPE LTO3       ", "1.00", "TP0042"},
        {m_logical[0], 0x00, "QV      ", "LOGICAL VOLUME  ", "3.10", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        ConcreteSCSIDevice device(c.handle);
        _StandardInquiry inquiry = {};
        ReportStandardInquiry standard(inquiry);
        ASSERT_TRUE(standard(device));
        // The low five bits hold the device type; the mask drops the qualifier in the upper three.
        EXPECT_EQ(inquiry.bPeripheral & 0x1F, c.type);
        EXPECT_EQ(text(inquiry.sVendorId, 8), c.vendor);
        EXPECT_EQ(text(inquiry.sProductId, 16), c.product);
        EXPECT_EQ(text(inquiry.sProductRevision, 4), c.revision);

        _VPD_PAGE_80 page = {};
        VPDPage80 serial(page);
        ASSERT_TRUE(serial(device));
        EXPECT_EQ(page.bPageCode, 0x80);
        if (c.serial) {
            // The page's own length bounds the text, so "A3" is compared as two characters without
            // whatever follows it in the buffer.
            EXPECT_EQ(text(page.sSerialNumber, page.bPageLength), c.serial);
        } else {
            EXPECT_EQ(page.bPageLength, 32) << "a volume's serial number is its name in hexadecimal";
        }

        // Both commands went to one handle, so the log must hold them in the order sent. The first
        // asks for 5Fh = 95 bytes of standard data; the second sets the page bit, names page 80h
        // and asks for FFh = 255 bytes, the length logged with it.
        auto log = sends(c.handle);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].cdb, "120000005F00");
        EXPECT_EQ(log[1].cdb, "12018000FF00");
        EXPECT_EQ(log[1].length, 255u);
    }
}

TEST_F(SimScsiQueries, AVolumeIsNamedByItsControllerAndNumber) {
    std::vector<std::vector<uint8_t>> names;
    for (size_t number = 0; number < m_logical.size(); ++number) {
        SCOPED_TRACE(number);
        ConcreteSCSIDevice volume(m_logical[number]);
        _VolumeIdentifier identifier = {};
        VolumeIdentification identify(identifier);
        ASSERT_TRUE(identify(volume));
        // The upper half of the first byte is the name's format; 6 is the 16-byte form.
        EXPECT_EQ(identifier.pbNaaIdentifier[0] >> 4, 6);
        EXPECT_EQ(text(&identifier.pbNaaIdentifier[4], 10), "KDXC000099") << "the controller's serial number";
        // The number follows the ten serial characters in bytes 4 to 13, high byte first: volume 1
        // has 0 and 1 here, giving 0 * 256 + 1.
        EXPECT_EQ(identifier.pbNaaIdentifier[14] * 256 + identifier.pbNaaIdentifier[15], int(number));
        EXPECT_EQ(std::vector<uint8_t>(identifier.pbVendorIdentifier, identifier.pbVendorIdentifier + 4),
                  (std::vector<uint8_t>{0, 0, 0, static_cast<uint8_t>(number)}));
        names.emplace_back(identifier.pbNaaIdentifier, identifier.pbNaaIdentifier + 16);
        auto log = sends(m_logical[number]);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].cdb, "120183009D00");
    }
    // Both names carry the same controller serial number, so the volume number has to make the
    // difference.
    EXPECT_NE(names[0], names[1]);
}

TEST_F(SimScsiQueries, TheDeviceIdentificationPageListsANameAndAVendorIdentification) {
    struct Case {
        IMHANDLE handle;
        unsigned nameLength;
        int naaFormat;
        std::string vendorIdentification;
    };
    // The vendor identification joins model and serial number with no padding between them, unlike
    // the product field of the standard inquiry. The controller's has only the vendor and the
    // serial number. Its name takes 16 bytes in format 6, while drives and tapes have 8 bytes in
    // format 5.
    const Case cases[] = {{m_controller, 16, 6, "QV      KDXC000099"},
                          {m_physical[0], 8, 5, "QV      KX0300SAS15A1"},
                          {m_tapes[0], 8, 5, "QV      TAPE LTO3TP0042"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vendorIdentification);
        ConcreteSCSIDevice device(c.handle);
        VPDPage83 page;
        ASSERT_TRUE(page(device));
        std::vector<VPDPage83::_IdentifierData> found;
        for (auto it = page.begin(); it != page.end(); ++it) found.push_back(*it);
        ASSERT_EQ(found.size(), 2u);
        // Type 3 with code set 1 is a binary name; type 1 with code set 2, expected second, is
        // readable text. The order of the two is part of what is checked.
        EXPECT_EQ(found[0].bIdentifierType, 3);
        EXPECT_EQ(found[0].bCodeSet, 1);
        ASSERT_EQ(found[0].bIdentifierLength, c.nameLength);
        EXPECT_EQ(static_cast<uint8_t>(found[0].bIdentifier.c_str()[0]) >> 4, c.naaFormat);
        EXPECT_EQ(found[1].bIdentifierType, 1);
        EXPECT_EQ(found[1].bCodeSet, 2);
        EXPECT_EQ(text(found[1].bIdentifier.c_str(), found[1].bIdentifier.size()), c.vendorIdentification);
    }
    // These two drives share model, size and firmware, so equal names would mean that the name
    // ignores the individual drive.
    ConcreteSCSIDevice first(m_physical[0]), second(m_physical[1]);
    VPDPage83 a, b;
    ASSERT_TRUE(a(first));
    ASSERT_TRUE(b(second));
    EXPECT_NE(text(a.begin()->bIdentifier.c_str(), 8), text(b.begin()->bIdentifier.c_str(), 8)) << "one name per drive";
}

TEST_F(SimScsiQueries, ModeSenseGivesTheBlockDescriptorAndTheDevicesPages) {
    struct Case {
        IMHANDLE handle;
        uint32_t blocks;
        std::vector<int> pages;
    };
    // The block count also serves as the trace label, and each handle is used once because the log
    // is expected to hold a single command for it.
    const Case cases[] = {{m_physical[2], 3000000, {0x08, 0x0A}}, {m_logical[1], 204800, {0x08, 0x0A}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocks);
        ConcreteSCSIDevice device(c.handle);
        ModeSense10 sense;
        ASSERT_TRUE(sense(device));
        const Common::string header = sense.header();
        ASSERT_EQ(header.size(), 16u) << "8-byte header and one block descriptor";
        const auto* bytes = reinterpret_cast<const uint8_t*>(header.c_str());
        // The block count is stored high byte first: 3000000 is 002DC6C0h. The first byte is
        // widened before the shift by 24, which could overflow a signed int. Byte 12 is skipped
        // because the block length takes just the three bytes after it, 00 02 00 for 512.
        EXPECT_EQ(uint32_t(bytes[8]) << 24 | bytes[9] << 16 | bytes[10] << 8 | bytes[11], c.blocks);
        EXPECT_EQ(bytes[13] << 16 | bytes[14] << 8 | bytes[15], 512);
        std::vector<int> codes;
        for (auto it = sense.begin(); it != sense.end(); ++it) {
            codes.push_back(it->first);
            // A page's length byte does not count the page code or itself, hence the two added.
            EXPECT_EQ(static_cast<uint8_t>(it->second.c_str()[1]) + 2u, it->second.size());
        }
        EXPECT_EQ(codes, c.pages);
        auto log = sends(c.handle);
        ASSERT_EQ(log.size(), 1u);
        // Page code 3Fh asks for all pages, and bytes 7 and 8 give an allocation length of FC00h.
        EXPECT_EQ(log[0].cdb, "5A003F00000000FC0000");
    }
}

// The tape boot-recovery list: no block descriptor, page 3Eh with the switch in its first byte.
std::vector<uint8_t> bootRecoveryList(uint8_t on) { return {0, 0, 0, 0, 0x3E, 0x02, on, 0}; }

TEST_F(SimScsiQueries, ATapeDrivesBootRecoveryModeTurnsItIntoACdRomAndBack) {
    ConcreteSCSIDevice tape(m_tapes[0]);
    // Each call uses a new command and a cleared buffer, so an earlier answer cannot pass for the
    // current type. The lambda returns a value, which rules out the ASSERT macros inside it.
    auto peripheralType = [&tape]() {
        _StandardInquiry inquiry = {};
        ReportStandardInquiry standard(inquiry);
        EXPECT_TRUE(standard(tape));
        return inquiry.bPeripheral & 0x1F;
    };
    // Byte 2 is the first after the page code and length. If the page is absent, -1 matches
    // neither switch position, so the caller's comparison fails too.
    auto switchByte = [&tape]() {
        ModeSense10 sense;
        EXPECT_TRUE(sense(tape));
        for (auto it = sense.begin(); it != sense.end(); ++it)
            if (it->first == 0x3E) return static_cast<int>(static_cast<uint8_t>(it->second.c_str()[2]));
        ADD_FAILURE() << "no boot-recovery page";
        return -1;
    };
    EXPECT_EQ(peripheralType(), 1);
    // On must come before off: the second pass shows a real return only because the first has
    // changed the type from 1 to 5.
    for (uint8_t on : {1, 0}) {
        SCOPED_TRACE(int(on));
        const std::vector<uint8_t> list = bootRecoveryList(on);
        ModeSelect6 select(list.data(), static_cast<unsigned char>(list.size()));
        ASSERT_TRUE(select(tape));
        EXPECT_EQ(switchByte(), on);
        EXPECT_EQ(peripheralType(), on ? 5 : 1);
    }
    // The log stores the operation code as a decimal number; 21 is 15h, MODE SELECT(6).
    auto selects = requestLog("call = 'scsi' AND opcode = 21");
    ASSERT_EQ(selects.size(), 2u);
    EXPECT_EQ(selects[0].cdb, "150000000800");
    EXPECT_EQ(selects[0].direction, 2u);
    EXPECT_EQ(selects[0].length, 8u);
}

TEST_F(SimScsiQueries, ModeSelectRefusesWhatTheDeviceCannotChangeAndKeepsThePage) {
    ConcreteSCSIDevice tape(m_tapes[0]);
    struct Case {
        const char* what;
        std::vector<uint8_t> list;
        int asc;
    };
    // In the first list 03h sets a second bit beside the switch. In the third, a page length of 6
    // needs 4 + 2 + 6 = 12 bytes but 8 are sent, a length error (1Ah). The fourth is complete at 7
    // bytes, yet its page length is 1 where the drive expects 2, so the field itself is refused
    // (26h).
    const Case cases[] = {
        {"a bit outside the switch", {0, 0, 0, 0, 0x3E, 0x02, 0x03, 0}, 0x26},
        {"a page the drive lacks", {0, 0, 0, 0, 0x08, 0x02, 0x01, 0}, 0x26},
        {"a page longer than the list", {0, 0, 0, 0, 0x3E, 0x06, 0x01, 0}, 0x1A},
        {"a page of the wrong length", {0, 0, 0, 0, 0x3E, 0x01, 0x01}, 0x26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeSelect6 select(c.list.data(), static_cast<unsigned char>(c.list.size()));
        EXPECT_FALSE(select(tape));
        EXPECT_EQ(select.bSenseKey(), 5);
        EXPECT_EQ(select.bASC(), c.asc);
    }
    _StandardInquiry inquiry = {};
    ReportStandardInquiry standard(inquiry);
    // Three of the refused lists had the switch bit set, so a list applied before its check would
    // show here as type 5.
    ASSERT_TRUE(standard(tape));
    EXPECT_EQ(inquiry.bPeripheral & 0x1F, 1) << "no refused list switched the mode on";
}

// Reading stops at the first zero byte, so the block must hold text shorter than its 512 bytes.
std::string blockText(const _READ_WRITE_512_BUFFER& block) {
    return std::string(reinterpret_cast<const char*>(block.pbData));
}

TEST_F(SimScsiQueries, TheDrivesOfAnArrayHoldOneConfigurationInTheirLastBlocks) {
    // The configuration starts 16 blocks before the end, at block 1999984 of a 2000000-block
    // drive.
    const uint32_t area = 2000000 - 16;
    std::vector<std::string> records;
    for (size_t drive = 0; drive < 2; ++drive) {
        ConcreteSCSIDevice device(m_physical[drive]);
        _READ_WRITE_512_BUFFER block = {};
        SCSIRead10 read(area, block);
        read.NoCache(true);
        read.PassThrough(true);
        ASSERT_TRUE(read(device));
        records.push_back(blockText(block));
    }
    // The two blanks after "spares" are an empty list: this array has none.
    EXPECT_EQ(records[0], "controller KDXC000099 array 0 drives 0,1 spares  logical drives 0,1\n");
    EXPECT_EQ(records[1], records[0]);

    ConcreteSCSIDevice unassigned(m_physical[2]);
    _READ_WRITE_512_BUFFER block = {};
    // The filler makes sure that the zeros compared below came from the read and not from the
    // buffer's initial state.
    std::memset(block.pbData, 0xEE, sizeof(block.pbData));
    SCSIRead10 read(3000000 - 16, block);
    ASSERT_TRUE(read(unassigned));
    EXPECT_EQ(std::vector<uint8_t>(block.pbData, block.pbData + 512), std::vector<uint8_t>(512, 0))
        << "a drive of no array holds no configuration";
    // Blocks count from 0, so 2999999 is the last and 3000000 the first address out of range.
    SCSIRead10 past(3000000, block);
    EXPECT_FALSE(past(unassigned));
    EXPECT_EQ(past.bSenseKey(), 5);
    EXPECT_EQ(past.bASC(), 0x21);

    // The refused read is logged too. Its address is 002DC6C0h, 16 above the 002DC6B0h of the
    // first.
    auto log = sends(m_physical[2]);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].cdb, "2800002DC6B000000100");
    EXPECT_EQ(log[1].cdb, "2800002DC6C000000100");
    EXPECT_EQ(log[0].length, 512u);
}

TEST_F(SimScsiQueries, AVolumeReadsThroughScsiTheBlocksItsControllerWrote) {
    // The limits 32 and 128 repeat max_logical and max_physical of the topology.
    ConcreteBMICDevice controller(m_controller, false, 32, 128);
    std::vector<uint8_t> written(512);
    // The values wrap at 256 (index 85 gives 0) and differ between neighbours, so shifted data
    // would not compare equal.
    for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i * 3 + 1);
    uint8_t sense[32] = {};
    BMICDevice::BMICRequest write;
    write.transferType = BMICDevice::BMICRequest::WRITE;
    write.command = 0x30;
    // Volume 1 has 204800 blocks, so this is its last one; the unit below is the volume's number
    // on the controller.
    write.detail = 204799;
    write.unit = 1;
    write.buffer = written.data();
    write.bufferLength = 512;
    write.sense = sense;
    write.senseLength = sizeof(sense);
    ASSERT_TRUE(controller.sendBMICCommand(write));
    ASSERT_EQ(write.scsiStatus, 0);

    ConcreteSCSIDevice volume(m_logical[1]);
    _READ_WRITE_512_BUFFER last = {};
    SCSIRead10 read(204799, last);
    ASSERT_TRUE(read(volume));
    EXPECT_EQ(std::vector<uint8_t>(last.pbData, last.pbData + 512), written);
    _READ_WRITE_512_BUFFER before = {};
    std::memset(before.pbData, 0xEE, sizeof(before.pbData));
    SCSIRead10 untouched(204798, before);
    ASSERT_TRUE(untouched(volume));
    EXPECT_EQ(std::vector<uint8_t>(before.pbData, before.pbData + 512), std::vector<uint8_t>(512, 0));
    // Volume 0 has 409600 blocks, so the same address is valid there and the read must succeed;
    // the content alone tells the volumes apart.
    _READ_WRITE_512_BUFFER other = {};
    SCSIRead10 otherVolume(204799, other);
    ConcreteSCSIDevice firstVolume(m_logical[0]);
    ASSERT_TRUE(otherVolume(firstVolume));
    EXPECT_EQ(std::vector<uint8_t>(other.pbData, other.pbData + 512), std::vector<uint8_t>(512, 0))
        << "the block belongs to volume 1 only";
    // The write went to the controller's handle, so the first entry here is the read of block
    // 204799, 31FFFh.
    EXPECT_EQ(sends(m_logical[1])[0].cdb, "280000031FFF00000100");
}

}  // namespace
