// Enclosure processor commands against the simulated library: the processor reached by its bus
// address through its controller and, behind a storage system, through the enclosure pass-through.
#include "commands/autorevnumber.h"
#include "commands/chassisserialnumber.h"
#include "commands/flashsepfirmware.h"
#include "commands/reportphysicallunstype2.h"
#include "commands/scsipause.h"
#include "commands/sepconfigurationmode.h"
#include "commands/standardscsicommands.h"
#include "commands/switchconfiguration.h"
#include "io/concretek9passthroughdevice.h"
#include "io/concretepassthrudevice.h"
#include "io/concretescsidevice.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "tests/commands/raw_scsi_command.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace sim_scsi_enclosures_test {

// Box 1 of the controller has a processor and box 2 has none, which gives the tests an address
// that nothing answers. The storage system's enclosure is reached by the other route and has its
// own serial number and auto revision. The tests expect these values back.
const char* kEnclosures = R"({
  "name": "enclosures",
  "controllers": [{
    "slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC9001", "firmware": "3.10",
    "physical_drives": [{"location": "1I:1:1", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "A1"}],
    "enclosures": [
      {"box": 1, "kind": "cage", "port": "1I", "bays": 8, "serial": "CAGE1", "sep": true,
       "configuration_mode": 3, "firmware": "0.42"},
      {"box": 2, "kind": "cage", "port": "2I", "bays": 8, "serial": "CAGE2", "sep": false}]
  }],
  "hbas": [{
    "slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01",
    "storage_systems": [{
      "product_id": "QV SERVENTA 1000", "chassis_serial": "SS1",
      "controllers": [{"serial": "KDXC00501", "firmware": "2.10", "sas": false, "model_code": "0x4A2B3001"}],
      "physical_drives": [{"location": "1:1:1", "blocks": 1000000, "model": "QV      KX0072SCSI10", "serial": "B1"}],
      "enclosures": [{"box": 1, "kind": "storage", "port": "1", "bays": 14, "serial": "KDXE00500", "sep": true,
                      "auto_revision": 5}]
    }]
  }]
})";

// The storage system's enclosure: bus 0, so 1 in the high nibble, and the processor's target ID 15.
const uint8_t kEnclosureTarget = 0x1F;

// Shared by the whole program because recordPause is a free function with no fixture to write to.
// SetUp empties it, so each test sees its own pauses.
std::vector<unsigned int> g_pauses;
// Notes the length and returns at once, so commands that wait for a restart take no real time here
// and their waits can be checked.
void recordPause(unsigned int milliseconds) { g_pauses.push_back(milliseconds); }

class SimScsiEnclosures : public SimulatedStateFixture {
protected:
    void SetUp() override {
        g_pauses.clear();
        // The pause function is set for the whole program, so the earlier one is kept for TearDown
        // to put back. Otherwise later tests would go on recording pauses instead of making them.
        m_previousPause = ScsiPause::set(recordPause);
        useTopologyText(kEnclosures);
        LocalArrayControllerIterator controllers;
        ASSERT_EQ(controllers.count(), 1u);
        m_controller = *controllers.begin();
        FibreHBAIterator adapters;
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_EQ(remotes.count(), 1u);
        m_storageSystem = *remotes.begin();
    }
    void TearDown() override {
        ScsiPause::set(m_previousPause);
        SimulatedStateFixture::TearDown();
    }

    // The processor as the physical LUN report places it.
    ConcretePassThruDevice processor() {
        // The report goes through the controller as a SCSI device and is logged as 'scsi'. Tests
        // that count 'passthru' requests therefore do not see it.
        ConcreteSCSIDevice controller(m_controller);
        ReportPhysicalLunsType2 report;
        EXPECT_TRUE(report(controller));
        ConcretePassThruDevice::_DEVICE_ADDRESS address;
        address.controller = m_controller;
        for (auto it = report.begin(); it != report.end(); ++it)
            if (it->bDeviceType == 6) std::memcpy(address.busAddress, it->bLunAddress, 8);
        return ConcretePassThruDevice(address);
    }
    // The CDBs of one kind of call, 'scsi' or 'passthru', in the order the log returns them.
    // Refused commands are among them.
    std::vector<std::string> cdbs(const char* call) {
        std::vector<std::string> found;
        for (const LoggedRequest& r : requestLog(std::string("call = '") + call + "'")) found.push_back(r.cdb);
        return found;
    }

    IMHANDLE m_controller = nullptr;
    IMHANDLE m_storageSystem = nullptr;
    ScsiPause::Pause m_previousPause = nullptr;
};

// Sends one request per call, which the request counts below depend on. A failed read is recorded
// as a failure and the buffer is returned all the same.
_SEP_CONFIGURATION_MODE_BUFFER readMode(SCSIDevice& device) {
    _SEP_CONFIGURATION_MODE_BUFFER mode = {};
    ReadSEPConfigurationMode read(mode);
    EXPECT_TRUE(read(device));
    return mode;
}

TEST_F(SimScsiEnclosures, AModeWriteChangesTheStoredModeAndLeavesTheOneInForce) {
    ConcretePassThruDevice sep = processor();
    _SEP_CONFIGURATION_MODE_BUFFER before = readMode(sep);
    EXPECT_EQ(before.bStoredMode, 3);
    // Both modes begin at the topology's 3, so the later difference between them can come only
    // from the write.
    EXPECT_EQ(before.bCurrentMode, 3);
    WriteSEPConfigurationMode write(6);
    ASSERT_TRUE(write(sep));
    _SEP_CONFIGURATION_MODE_BUFFER after = readMode(sep);
    EXPECT_EQ(after.bStoredMode, 6);
    EXPECT_EQ(after.bCurrentMode, 3) << "the new mode comes with the next restart";
    // 6 is accepted and 8 is refused. The read that follows shows that the refusal left the stored
    // 6 alone.
    WriteSEPConfigurationMode beyond(8);
    EXPECT_FALSE(beyond(sep));
    EXPECT_EQ(beyond.bSenseKey(), 5);
    EXPECT_EQ(beyond.bASC(), 0x24);
    EXPECT_EQ(readMode(sep).bStoredMode, 6);

    auto sent = requestLog("call = 'passthru'");
    // Three reads and two writes, the refused one included.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].cdb, "26000000000011000400");
    // The new mode is the third byte of the CDB, 06, so the command has no data and its logged
    // length is 0 although its direction is 2.
    EXPECT_EQ(sent[1].cdb, "27000600000010000000");
    EXPECT_EQ(sent[1].direction, 2u);
    EXPECT_EQ(sent[1].length, 0u);
    // The handle logged is that of the controller: the processor has none of its own and is told
    // apart by its bus address.
    EXPECT_EQ(sent[1].handle, reinterpret_cast<uintptr_t>(m_controller));
}

TEST_F(SimScsiEnclosures, AnAddressWithoutAProcessorAnswersNoDevice) {
    ConcretePassThruDevice::_DEVICE_ADDRESS address;
    address.controller = m_controller;
    address.busAddress[1] = 2;  // box 2 has no processor
    ConcretePassThruDevice nothing(address);
    _SEP_CONFIGURATION_MODE_BUFFER mode = {};
    ReadSEPConfigurationMode read(mode);
    EXPECT_FALSE(read(nothing));
    EXPECT_EQ(read.bSenseKey(), 5);
    EXPECT_EQ(read.bASC(), 0x25);

    // 0x2F has the right target ID, 15, but 2 in the high nibble, which means bus 1. The enclosure
    // is on bus 0, at 0x1F.
    ConcreteK9PassThroughDevice wrongTarget(m_storageSystem, 0x2F);
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    ReadChassisSerialNumber serial(page);
    EXPECT_FALSE(serial(wrongTarget));
    EXPECT_EQ(serial.bASC(), 0x25);
}

// The serial number starts after the first two bytes of the page and is read up to a zero byte, so
// the page must have one behind the text.
std::string serialOf(const _CHASSIS_SERIAL_NUMBER_PAGE& page) {
    return std::string(reinterpret_cast<const char*>(page.bPage + 2));
}

TEST_F(SimScsiEnclosures, TheChassisSerialNumberIsWrittenAndTheEnclosureRestarts) {
    ConcreteK9PassThroughDevice enclosure(m_storageSystem, kEnclosureTarget);
    _CHASSIS_SERIAL_NUMBER_PAGE page = {};
    ReadChassisSerialNumber read(page);
    ASSERT_TRUE(read(enclosure));
    EXPECT_EQ(serialOf(page), "KDXE00500");
    EXPECT_EQ(page.bPage[0], 0x93);

    // Working on a copy of the page that was read sends its other bytes back as they came, and the
    // comparison of 32 bytes below covers them as well.
    _CHASSIS_SERIAL_NUMBER_PAGE changed = page;
    // The whole field of 24 bytes is cleared before 12 are copied, which also leaves the zero byte
    // that serialOf stops at.
    std::memset(changed.bPage + 2, 0, 24);
    std::memcpy(changed.bPage + 2, "NEWSERIAL123", 12);
    WriteChassisSerialNumber write(changed);
    ASSERT_TRUE(write(enclosure));
    _CHASSIS_SERIAL_NUMBER_PAGE again = {};
    ReadChassisSerialNumber reread(again);
    ASSERT_TRUE(reread(enclosure));
    EXPECT_EQ(serialOf(again), "NEWSERIAL123");
    EXPECT_EQ(std::memcmp(again.bPage, changed.bPage, 32), 0);

    // Read, write, two test unit ready commands, read. In the page commands 93 is the page and 20
    // its length, 32 bytes.
    EXPECT_EQ(cdbs("scsi"),
              (std::vector<std::string>{"C51F0008000093200000000000000000", "C51F000AE00093200000000000000000",
                                        "C51F0000000000000000000000000000", "C51F0000000000000000000000000000",
                                        "C51F0008000093200000000000000000"}))
        << "one test unit ready answered 'becoming ready', the next one ready";
    // The pauses belong to the wait for the restart, 1500 ms in total. The two reads add none.
    EXPECT_EQ(g_pauses, (std::vector<unsigned int>{500, 500, 500}));
}

TEST_F(SimScsiEnclosures, TheAutoRevisionNumberIsReadFourBytesAtATime) {
    ConcreteK9PassThroughDevice enclosure(m_storageSystem, kEnclosureTarget);
    _AUTO_REV_NUMBER number = {};
    ReadAutoRevNumber read(number);
    ASSERT_TRUE(read(enclosure));
    EXPECT_EQ(number.bNumber, 5);
    auto sent = requestLog("call = 'scsi'");
    // 64 pairs, each a page sent and then a page of 8 bytes read back. The CDBs are the same in
    // every pair, so the order within a pair is what can be checked, and the trace gives the
    // position of a mismatch.
    ASSERT_EQ(sent.size(), 128u);
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].cdb, i % 2 ? "C51F0008000090080000000000000000" : "C51F000AE00090080000000000000000");
        EXPECT_EQ(sent[i].direction, i % 2 ? 1u : 2u);
    }
}

TEST_F(SimScsiEnclosures, TheSwitchPageIsKeptInDeviceOrderAndReadBackInHostOrder) {
    ConcretePassThruDevice sep = processor();
    SWITCH_CONFIGURATION_PAGE page = {};
    page.bHeader[0] = 0x01;
    page.wFirstField = 0x1234;
    page.wSecondField = 0xBEEF;
    // The last byte of the page, set so that a page cut short would be noticed.
    page.bRest[333] = 0x77;
    WriteSwitchConfiguration write(page);
    ASSERT_TRUE(write(sep));
    // The stored page comes back as hexadecimal text, two characters to a byte. Bytes 2 and 3 hold
    // the first field and bytes 16 and 17, at character 32, the second, both with the high byte
    // first.
    const std::string kept = simState("SELECT switch_page FROM enclosure_state")[0];
    EXPECT_EQ(kept.substr(0, 8), "01001234");
    EXPECT_EQ(kept.substr(32, 4), "BEEF");
    EXPECT_EQ(kept.substr(kept.size() - 2), "77");

    SWITCH_CONFIGURATION_PAGE back = {};
    ReadSwitchConfiguration read(back);
    ASSERT_TRUE(read(sep));
    EXPECT_EQ(back.wFirstField, 0x1234);
    EXPECT_EQ(back.wSecondField, 0xBEEF);
    // This holds only if the write left the caller's page in host order, so a swap for sending
    // must not remain in it.
    EXPECT_EQ(std::memcmp(&back, &page, sizeof(page)), 0);

    auto sent = cdbs("passthru");
    ASSERT_EQ(sent.size(), 4u);
    // The length in the CDB is 000160, or 352 bytes, the whole page. The read asks for the same.
    EXPECT_EQ(sent[0], "3B010100000000016000");
    EXPECT_EQ(sent[1], "000000000000") << "the switch restarted";
    EXPECT_EQ(sent[2], "000000000000");
    EXPECT_EQ(sent[3], "3C010100000000016000");
    // One pause of 2000 ms lies between the two test unit ready commands and the write's success.
    EXPECT_EQ(g_pauses, (std::vector<unsigned int>{2000}));
}

// One recorded download. The same type holds the expected values and those read from the table.
struct Chunk {
    int mode;
    int offset;
    size_t length;
};

TEST_F(SimScsiEnclosures, AFirmwareImageIsRecordedChunkByChunkAndTheRevisionStays) {
    struct Case {
        FlashSEPFirmware::EnFlashType type;
        size_t length;
        std::vector<Chunk> chunks;
    };
    // 8193 bytes is one more than two full chunks and must give a third chunk of 1 byte, while
    // 8192 must not leave an empty one. Mode 7 sends offset 0 each time and mode 14 the position
    // in the image.
    const Case cases[] = {
        {FlashSEPFirmware::SAVE_WHOLE, 10, {{5, 0, 10}}},
        {FlashSEPFirmware::SAVE_IN_CHUNKS, 8193, {{7, 0, 4096}, {7, 0, 4096}, {7, 0, 1}}},
        {FlashSEPFirmware::DEFER_IN_CHUNKS_AT_OFFSETS, 8192, {{14, 0, 4096}, {14, 4096, 4096}}},
    };
    ConcretePassThruDevice sep = processor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Removes the downloads of the previous case, so the queries below find those of this one.
        execute("DELETE FROM firmware_downloads");
        std::vector<uint8_t> image(c.length);
        // The cast keeps the low 8 bits. Adding the type makes the images of the cases differ, so
        // rows of another case would not match.
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + c.type);
        FlashSEPFirmware flash(c.type, image.data(), static_cast<unsigned int>(image.size()));
        ASSERT_TRUE(flash(sep));
        std::vector<Chunk> recorded;
        for (const std::string& row : simState(
                 "SELECT mode || ' ' || buffer_offset || ' ' || length(data) FROM firmware_downloads ORDER BY seq")) {
            Chunk chunk{};
            // The three columns were joined into one text by the query and are taken apart again
            // here, in the same order.
            std::sscanf(row.c_str(), "%d %d %zu", &chunk.mode, &chunk.offset, &chunk.length);
            recorded.push_back(chunk);
        }
        // Must stop the test on a difference, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(recorded.size(), c.chunks.size());
        for (size_t i = 0; i < recorded.size(); ++i) {
            EXPECT_EQ(recorded[i].mode, c.chunks[i].mode) << i;
            EXPECT_EQ(recorded[i].offset, c.chunks[i].offset) << i;
            EXPECT_EQ(recorded[i].length, c.chunks[i].length) << i;
        }
        std::string whole;
        // The data arrives as upper-case hexadecimal text, so the image is written the same way
        // for the comparison.
        for (const std::string& data : simState("SELECT data FROM firmware_downloads ORDER BY seq")) whole += data;
        std::string expected;
        char digits[3];
        for (uint8_t b : image) {
            std::snprintf(digits, sizeof(digits), "%02X", b);
            expected += digits;
        }
        EXPECT_EQ(whole, expected) << "the chunks together are the image";
    }
    _StandardInquiry inquiry = {};
    ReportStandardInquiry standard(inquiry);
    ASSERT_TRUE(standard(sep));
    EXPECT_EQ(inquiry.bPeripheral, 0x0D);
    // The revision is taken as exactly 4 characters, without relying on a terminator.
    EXPECT_EQ(std::string(inquiry.sProductRevision, 4), "0.42") << "the processor still runs its own firmware";
}

TEST_F(SimScsiEnclosures, ActivationNeedsADeferredDownload) {
    ConcretePassThruDevice sep = processor();
    // Activation carries no image, hence the null pointer and the length 0.
    FlashSEPFirmware early(FlashSEPFirmware::ACTIVATE_DEFERRED, nullptr, 0);
    EXPECT_FALSE(early(sep));
    EXPECT_EQ(early.bSenseKey(), 5);
    EXPECT_EQ(early.bASC(), 0x2C);

    // 52 characters, of which the leading line end takes 2. The other 50 are sent, which is the 32
    // in the CDB of the download.
    std::string records = "\r\nS00600004844521B\r\nS1070000AABBCCDD71\r\nS9030000FC\r\n";
    FlashSEPFirmware deferred(FlashSEPFirmware::DEFER_RECORDS, reinterpret_cast<unsigned char*>(&records[0]),
                              static_cast<unsigned int>(records.size()));
    ASSERT_TRUE(deferred(sep));
    FlashSEPFirmware activate(FlashSEPFirmware::ACTIVATE_DEFERRED, nullptr, 0);
    EXPECT_TRUE(activate(sep));
    // The first activation used the deferred image up, so another one would need a new download.
    FlashSEPFirmware twice(FlashSEPFirmware::ACTIVATE_DEFERRED, nullptr, 0);
    EXPECT_FALSE(twice(sep)) << "the deferred image was activated already";
    // Two rows against four requests: the refused activations are in the request log but leave no
    // download behind. The accepted one is recorded with no data, as "15:0".
    EXPECT_EQ(simState("SELECT mode || ':' || length(data) FROM firmware_downloads ORDER BY seq"),
              (std::vector<std::string>{"14:" + std::to_string(records.size() - 2), "15:0"}));
    EXPECT_EQ(cdbs("passthru"), (std::vector<std::string>{"3B0F0000000000000000", "3B0E0000000000003200",
                                                          "3B0F0000000000000000", "3B0F0000000000000000"}))
        << "the records go out after the leading line end";
}

}  // namespace sim_scsi_enclosures_test
