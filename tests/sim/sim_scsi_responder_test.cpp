// The simulated library's SCSI side at the level of its records: the pass-through record's bus
// address, the enclosure pass-through carrier, and parameter lists taken at the CDB's length.
#include "tests/sim/sim_fixture.h"

#include <fstream>

namespace {

// Works on a small topology of its own with one target for each kind of request: a local
// controller whose cage has an enclosure processor, for the pass-through, and a storage system
// behind a fibre adapter, for the enclosure carrier.
class SimScsiResponder : public SimFixture {
protected:
    // The order matters: the base class comes first, the topology is written and named in the
    // environment, and only then is the library initialised and asked for handles. The temporary
    // stream closes at the end of its statement, so the text is complete on disk by then.
    void SetUp() override {
        SimFixture::SetUp();
        const std::string path = m_dir + "/topology.json";
        std::ofstream(path) << R"({"name": "responder",
      "controllers": [{"slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC9001",
        "physical_drives": [{"location": "1I:1:1", "blocks": 1000000, "model": "QV      KX0300SAS15"}],
        "enclosures": [{"box": 1, "kind": "cage", "port": "1I", "bays": 8, "serial": "CAGE1", "sep": true}]}],
      "hbas": [{"slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00",
        "port_wwn": "502AB5D900AABB01", "storage_systems": [{"product_id": "QV SERVENTA 1000",
        "controllers": [{"serial": "KDXC00501", "sas": false, "model_code": "0x4A2B3001"}],
        "enclosures": [{"box": 1, "kind": "storage", "bays": 14, "serial": "KDXE00500", "sep": true}]}]}]})";
        setenv("KDXSIM_TOPOLOGY", path.c_str(), 1);
        ASSERT_EQ(m_lib.init(), 0u);
        m_controller = firstLocalController();
        auto hbas = children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices);
        ASSERT_EQ(hbas.size(), 1u);
        auto remote = children(hbas[0], InfoMgr::kEnumRemoteDevices);
        ASSERT_EQ(remote.size(), 1u);
        m_storageSystem = remote[0];
    }

    IMHANDLE m_controller = nullptr;
    IMHANDLE m_storageSystem = nullptr;
};

constexpr uint32_t kFromDevice = InfoMgr::kDirectionFromDevice;
constexpr uint32_t kToDevice = InfoMgr::kDirectionToDevice;

TEST_F(SimScsiResponder, APassThroughReachesOnlyTheEnclosureProcessorsAddress) {
    // A six-byte INQUIRY. Byte 4 asks for 36 bytes, the size of the buffers given with it.
    const std::vector<uint8_t> inquiry{0x12, 0, 0, 0, 36, 0};
    // As the physical LUN report gives it: box 1, device number 128 in bytes 6 and 7.
    const uint8_t processor[8] = {0, 1, 0, 0, 0, 0, 0x80, 0x01};
    ScsiAnswer found =
        scsi(m_controller, InfoMgr::kControlPassThrough, inquiry, kFromDevice, std::vector<uint8_t>(36), processor);
    ASSERT_EQ(found.status, 0u);
    ASSERT_EQ(found.scsiStatus, 0);
    // 0x0D in the first byte is the SCSI device type for enclosure services; the product name
    // starts at byte 16.
    EXPECT_EQ(found.data[0], 0x0D);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&found.data[16]), 7), "KDX SEP");

    struct Case {
        const char* what;
        uint8_t address[8];
    };
    // Three of these change the processor's address in a few bytes at most, so a lookup that
    // ignored the box, the device number or the bytes between them would find something here.
    const Case misses[] = {{"a disk", {0, 1, 1, 0, 0, 0, 0, 0x01}},
                           {"a device number nothing has", {0, 7, 0, 0, 0, 0, 0x87, 0x01}},
                           {"a stray bit in the address", {0, 1, 0, 0x01, 0, 0, 0x80, 0x01}},
                           {"the box alone", {0, 1, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : misses) {
        SCOPED_TRACE(c.what);
        ScsiAnswer none =
            scsi(m_controller, InfoMgr::kControlPassThrough, inquiry, kFromDevice, std::vector<uint8_t>(36), c.address);
        // The call succeeds even though nobody is at the address. The miss is told by the sense
        // data: key 5, illegal request, with 0x25, logical unit not supported.
        ASSERT_EQ(none.status, 0u);
        EXPECT_EQ(none.scsiStatus, 2);
        EXPECT_EQ(none.senseKey(), 5);
        EXPECT_EQ(none.asc(), 0x25);
    }
    // One hit and four misses make five rows, so requests to an empty address are logged too. The
    // CDB is kept as hex digits, in which the length 36 reads 24.
    EXPECT_EQ(query("SELECT count(*) || ' ' || min(cdb) FROM request_log WHERE call = 'passthru'"),
              (std::vector<std::string>{"5 120000002400"}));
}

TEST_F(SimScsiResponder, TheEnclosureCarrierTakesOnlyCdbsItCanHold) {
    // Wraps an inner CDB in the sixteen-byte carrier: three bytes of its own, then the inner
    // command from byte 3, padded with zeros. At most 13 bytes fit, and the copy relies on the
    // caller to keep to that.
    auto carrier = [](std::vector<uint8_t> inner, uint8_t byte2 = 0) {
        std::vector<uint8_t> cdb(16, 0);
        cdb[0] = 0xC5;
        cdb[1] = 0x1F;
        cdb[2] = byte2;
        std::copy(inner.begin(), inner.end(), cdb.begin() + 3);
        return cdb;
    };
    ScsiAnswer page = scsi(m_storageSystem, InfoMgr::kControlScsi, carrier({0x08, 0, 0, 0x93, 32, 0}), kFromDevice,
                           std::vector<uint8_t>(32));
    ASSERT_EQ(page.scsiStatus, 0);
    // The serial number follows the page's two header bytes and is read up to its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&page.data[2])), "KDXE00500");

    struct Case {
        const char* what;
        std::vector<uint8_t> cdb;
    };
    // Opcode 0x88 belongs to the sixteen-byte SCSI commands, three more than the carrier has room
    // for, so it is refused by its opcode although only 13 bytes are passed. The last case is a
    // good command cut to ten bytes.
    const Case refused[] = {{"a sixteen-byte inner CDB", carrier({0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
                            {"a stray carrier byte", carrier({0x08, 0, 0, 0x93, 32, 0}, 1)},
                            {"a carrier shorter than sixteen bytes", {0xC5, 0x1F, 0, 0x08, 0, 0, 0x93, 32, 0, 0}}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        ScsiAnswer answer = scsi(m_storageSystem, InfoMgr::kControlScsi, c.cdb, kFromDevice, std::vector<uint8_t>(32));
        EXPECT_EQ(answer.scsiStatus, 2);
        EXPECT_EQ(answer.senseKey(), 5);
        EXPECT_EQ(answer.asc(), 0x24);
    }
}

TEST_F(SimScsiResponder, AParameterListIsAsLongAsItsCdbSaysWhateverTheBufferHolds) {
    // The page is 32 bytes: two of header, whose second byte counts the 30 that follow. The other
    // half of the buffer is there to show that it is not taken.
    std::vector<uint8_t> buffer(64, 'A');
    buffer[0] = 0x93;
    buffer[1] = 30;
    std::vector<uint8_t> write(16, 0);
    const uint8_t inner[] = {0x0A, 0xE0, 0, 0x93, 32, 0};
    write[0] = 0xC5;
    write[1] = 0x1F;
    std::memcpy(&write[3], inner, sizeof(inner));
    ScsiAnswer written = scsi(m_storageSystem, InfoMgr::kControlScsi, write, kToDevice, buffer);
    ASSERT_EQ(written.scsiStatus, 0);
    // Only the page's 32 bytes are taken, and its serial number is the one the enclosure now
    // reports everywhere.
    EXPECT_EQ(query("SELECT length(chassis_page) || ' ' || n.serial FROM enclosure_state e"
                    " JOIN enclosures n ON n.id = e.enclosure_id WHERE n.kind = 'storage'"),
              (std::vector<std::string>{"32 " + std::string(24, 'A')}));

    // The CDB still announces 32 bytes but only 16 are sent. This is refused with 0x1A, parameter
    // list length error, where a longer buffer was accepted.
    buffer.resize(16);
    ScsiAnswer shortList = scsi(m_storageSystem, InfoMgr::kControlScsi, write, kToDevice, buffer);
    EXPECT_EQ(shortList.scsiStatus, 2);
    EXPECT_EQ(shortList.asc(), 0x1A);
}

}  // namespace
