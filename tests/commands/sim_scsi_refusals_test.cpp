// What the simulated devices refuse: malformed CDBs and parameter lists end in an illegal-request
// check condition with the sense code a device gives, and change nothing.
#include "commands/reportphysicallunstype2.h"
#include "io/concretepassthrudevice.h"
#include "io/concretescsidevice.h"
#include "io/fibrehbaiterator.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "io/physicaldriveiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "io/tapedriveiterator.h"
#include "tests/commands/raw_scsi_command.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sends hand-built CDBs to six kinds of simulated device and checks how they are refused, then how
// the product data pages are listed and cut short. SetUp opens the devices in the order of the
// Device enumeration, and device() turns an enumerator into a position in that list. The refusal
// test runs a table of requests on one set of devices and afterwards queries the simulator's state
// to show that nothing was stored.
const char* kDevices = R"({
  "name": "devices",
  "controllers": [{
    "slot": 1, "model_code": "0x4A2B1A7C", "serial": "KDXC9001", "firmware": "3.10",
    "physical_drives": [
      {"location": "1I:1:1", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "A1"},
      {"location": "1I:1:2", "blocks": 1000000, "model": "QV      KX0300SAS15", "serial": "A2"}],
    "arrays": [{"drives": ["1I:1:1", "1I:1:2"], "logical_drives": [{"raid": "1", "blocks": 100000}]}],
    "enclosures": [{"box": 1, "kind": "cage", "port": "1I", "bays": 8, "serial": "CAGE1", "sep": true}],
    "tape_drives": [{"model": "QV      TAPE LTO3", "serial": "TP1"}]
  }],
  "hbas": [{
    "slot": 2, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01",
    "storage_systems": [{
      "product_id": "QV SERVENTA 1000", "chassis_serial": "SS1",
      "controllers": [{"serial": "KDXC00501", "sas": false, "model_code": "0x4A2B3001"}],
      "initiators": [{"wwpn": "502AB5D1C9ABCDEF", "connection_name": "hostB", "host_mode": "Server"}]
    }]
  }]
})";

// The values are positions in m_devices, so their order must match the emplace_back calls in
// SetUp. An enumerator added in the middle needs its device added at the same place.
enum Device { Controller, Volume, Drive, Tape, Processor, StorageSystem };

class SimScsiRefusals : public SimulatedStateFixture {
protected:
    void SetUp() override {
        useTopologyText(kDevices);
        LocalArrayControllerIterator controllers;
        ASSERT_EQ(controllers.count(), 1u);
        IMHANDLE controller = *controllers.begin();
        LogicalDriveIterator volumes(controller);
        PhysicalDriveIterator drives(controller);
        TapeDriveIterator tapes(controller);
        FibreHBAIterator adapters;
        // The counts are checked before begin() is dereferenced; the storage system is found only
        // through the adapter.
        ASSERT_EQ(adapters.count(), 1u);
        RemoteArrayControllerIterator remotes(*adapters.begin());
        ASSERT_EQ(remotes.count(), 1u);
        m_devices.emplace_back(new ConcreteSCSIDevice(controller));
        m_devices.emplace_back(new ConcreteSCSIDevice(*volumes.begin()));
        m_devices.emplace_back(new ConcreteSCSIDevice(*drives.begin()));
        m_devices.emplace_back(new ConcreteSCSIDevice(*tapes.begin()));
        // The enclosure processor is addressed through the controller's handle and a bus address,
        // so it needs the pass-through device class where the others take a handle.
        ConcretePassThruDevice::_DEVICE_ADDRESS address;
        address.controller = controller;
        address.busAddress[1] = 1;
        address.busAddress[6] = 0x80;  // the processor's device number, 128, as the LUN report gives it
        address.busAddress[7] = 0x01;
        m_devices.emplace_back(new ConcretePassThruDevice(address));
        m_devices.emplace_back(new ConcreteSCSIDevice(*remotes.begin()));
    }
    // The fixture keeps ownership; the reference is valid until the test's fixture is destroyed.
    SCSIDevice& device(Device which) { return *m_devices[which]; }

    std::vector<std::unique_ptr<SCSIDevice>> m_devices;
};

// Builds a 16-byte CDB with the length in bytes 10 to 13, high byte first: 28 becomes 00 00 00 1C.
// Everything else, including the key bytes from 2 on, stays zero, so a case has to spoil only the
// byte it is about.
std::vector<uint8_t> accessControl(uint8_t opcode, uint8_t action, uint32_t length) {
    std::vector<uint8_t> cdb(16, 0);
    cdb[0] = opcode;
    cdb[1] = action;
    cdb[10] = static_cast<uint8_t>(length >> 24);
    cdb[11] = static_cast<uint8_t>(length >> 16);
    cdb[12] = static_cast<uint8_t>(length >> 8);
    cdb[13] = static_cast<uint8_t>(length);
    return cdb;
}

TEST_F(SimScsiRefusals, MalformedRequestsEndInAnIllegalRequestWithTheirSenseCode) {
    // A case either reads, with readLength above zero, or sends dataOut, or moves no data; none
    // does both.
    struct Case {
        const char* what;
        Device device;
        std::vector<uint8_t> cdb;
        uint32_t readLength;
        std::vector<uint8_t> dataOut;
        uint8_t asc;
    };
    // The case sends the full 28 bytes announced here, so the length is right and the nonzero byte
    // among the key bytes is what has to be refused.
    std::vector<uint8_t> badKeyBytes = accessControl(0x87, 0x00, 28);
    badKeyBytes[5] = 1;
    // The expected code depends on the device as well as on the CDB: operation 86h is unknown to a
    // host controller (20h), while the storage system knows it and refuses only the service action
    // (24h). Lists shorter than announced give 1Ah. The read past the volume's end uses address
    // 000186A0h = 100000, the first block beyond a volume of 100000, and gives 21h. In the
    // saved-values case FFh combines page code 3Fh with the two upper bits that select saved
    // values, giving 39h.
    const Case cases[] = {
        {"a page code without the page bit", Controller, {0x12, 0, 0x80, 0, 36, 0}, 36, {}, 0x24},
        {"the obsolete command-data bit", Controller, {0x12, 0x02, 0, 0, 36, 0}, 36, {}, 0x24},
        {"an inquiry of ten bytes", Volume, {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0}, 36, {}, 0x24},
        {"a test unit ready of ten bytes", Drive, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {}, 0x24},
        {"an unknown operation code", Controller, {0xE7, 0, 0, 0, 0, 0}, 0, {}, 0x20},
        {"a mode subpage", Volume, {0x5A, 0, 0x3F, 0x01, 0, 0, 0, 0xFC, 0, 0}, 64, {}, 0x24},
        {"saved mode values", Volume, {0x5A, 0, 0xFF, 0, 0, 0, 0, 0xFC, 0, 0}, 64, {}, 0x39},
        {"a mode page the volume lacks", Volume, {0x5A, 0, 0x1C, 0, 0, 0, 0, 0xFC, 0, 0}, 64, {}, 0x24},
        {"saving mode pages", Tape, {0x15, 0x01, 0, 0, 8, 0}, 0, {0, 0, 0, 0, 0x3E, 2, 1, 0}, 0x24},
        {"a mode list shorter than its CDB says", Tape, {0x15, 0, 0, 0, 8, 0}, 0, {0, 0, 0, 0}, 0x1A},
        {"a block read from a controller", Controller, {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 512, {}, 0x20},
        {"a block read past a volume's end", Volume, {0x28, 0, 0, 0x01, 0x86, 0xA0, 0, 0, 1, 0}, 512, {}, 0x21},
        {"a block read with a flag set", Drive, {0x28, 0x08, 0, 0, 0, 0, 0, 0, 1, 0}, 512, {}, 0x24},
        {"an access list from a host controller", Controller, accessControl(0x86, 0, 8), 8, {}, 0x20},
        {"an enclosure pass-through to a host controller",
         Controller,
         {0xC5, 0x1F, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         0,
         {},
         0x20},
        {"an unknown access-control service action", StorageSystem, accessControl(0x86, 0x05, 8), 8, {}, 0x24},
        {"a key in the CDB of a write", StorageSystem, badKeyBytes, 0, std::vector<uint8_t>(28, 0), 0x24},
        {"an access list shorter than its CDB says", StorageSystem, accessControl(0x87, 0x00, 28), 0,
         std::vector<uint8_t>(12, 0), 0x1A},
        {"a configuration-mode read of another page", Processor, {0x26, 0, 0, 0, 0, 0, 0x12, 0, 4, 0}, 4, {}, 0x24},
        {"a processor page it does not keep", Processor, {0x08, 0, 0, 0x91, 32, 0}, 32, {}, 0x24},
        {"an empty firmware download", Processor, {0x3B, 0x05, 0, 0, 0, 0, 0, 0, 0, 0}, 0, {}, 0x24},
        {"a mode sense to an enclosure processor", Processor, {0x5A, 0, 0x3F, 0, 0, 0, 0, 0, 64, 0}, 64, {}, 0x20},
    };
    // All cases share the devices opened in SetUp, and the checks do not stop the test, so one
    // wrong answer does not hide the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawScsiCommand command(c.cdb, c.readLength, c.dataOut);
        EXPECT_FALSE(command(device(c.device)));
        // Status 2 is a check condition and sense key 5 an illegal request; only the additional
        // code differs between cases.
        EXPECT_EQ(command.bScsiStatus(), 2);
        EXPECT_EQ(command.bSenseKey(), 5);
        EXPECT_EQ(command.bASC(), c.asc);
    }
    // Queried after the whole table, so a trace left by any case is seen here. The access-control
    // generation must still be 1, since an accepted change would be expected to move it. Values
    // come back as text, hence the quoted numbers.
    EXPECT_EQ(simState("SELECT count(*) FROM mode_pages"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(simState("SELECT count(*) FROM firmware_downloads"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(simState("SELECT generation FROM access_control"), (std::vector<std::string>{"1"}));
}

TEST_F(SimScsiRefusals, EveryDeviceListsTheVitalProductDataPagesItKeeps) {
    for (Device d : {Controller, Volume, Drive, Tape, Processor}) {
        SCOPED_TRACE(d);
        RawScsiCommand pages({0x12, 0x01, 0x00, 0, 64, 0}, 64);
        ASSERT_TRUE(pages(device(d)));
        // Byte 0 is left out because it carries the device type, which differs between these
        // devices. The rest is page code 00, length 0003 and the pages 00, 80 and 83; the final
        // zero is the byte just after the page.
        EXPECT_EQ(std::vector<uint8_t>(pages.data().begin() + 1, pages.data().begin() + 8),
                  (std::vector<uint8_t>{0x00, 0x00, 0x03, 0x00, 0x80, 0x83, 0x00}));
        RawScsiCommand fullRead({0x12, 0x01, 0x83, 0, 64, 0}, 64);
        ASSERT_TRUE(fullRead(device(d)));
        // This must be nonzero, or the last check of the short read would prove nothing.
        EXPECT_NE(fullRead.data()[7], 0) << "the first designator's length";
        // The buffer still has room for 64 bytes while the CDB allows 7, so the device must obey
        // the CDB and not the buffer size.
        RawScsiCommand shortRead({0x12, 0x01, 0x83, 0, 7, 0}, 64);
        ASSERT_TRUE(shortRead(device(d)));
        // These seven bytes include the page length, which has to keep the full page's value even
        // when the answer is cut.
        EXPECT_EQ(std::vector<uint8_t>(shortRead.data().begin(), shortRead.data().begin() + 7),
                  std::vector<uint8_t>(fullRead.data().begin(), fullRead.data().begin() + 7));
        EXPECT_EQ(shortRead.data()[7], 0) << "no more than the allocation length arrives";
    }
}

}  // namespace
