// A read-only walk of every shipped topology: every controller, every logical drive and device
// behind it, every read the readers send. A controller refuses only what it has no answer for.
#include "tests/sim/sim_fixture.h"

#include <set>

namespace {

constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kSenseBusParameters = 0x65;
constexpr uint8_t kSenseSubsystem = 0x66;

class SimReadWalk : public SimFixture {
protected:
    void expectAnswered(const BmicAnswer& a, const std::string& what) {
        ++m_requests;
        EXPECT_EQ(a.status, 0u) << what;
        EXPECT_EQ(a.record.bScsiStatus, 0) << what << ": asc " << int{a.asc()};
    }

    void expectRefusedOpcode(const BmicAnswer& a, const std::string& what) {
        ++m_requests;
        EXPECT_EQ(a.record.bScsiStatus, 2) << what;
        EXPECT_EQ(a.asc(), 0x20) << what;
    }

    void walkController(IMHANDLE c, const std::string& serial, bool remote) {
        BmicAnswer identify = bmic(c, kIdentifyController, 0, 0, 512);
        expectAnswered(identify, serial + " identify");
        const bool sas = identify.data[145] & 0x20;
        const uint16_t maxLogical = field<uint16_t>(identify.data, 152);
        const uint8_t enclosures = identify.data[160];
        const uint8_t chips = identify.data[44];
        for (uint8_t opcode : {0x11, 0x59, 0x64, 0x66, 0x70, 0x72, 0x82, 0xE5})
            expectAnswered(bmic(c, opcode, 0, 0, 8192), serial + " opcode " + std::to_string(opcode));
        expectAnswered(bmic(c, 0xC1, 0, 0, 8192), serial + " own cache");
        expectAnswered(bmic(c, 0xC1, 1, 0, 8192), serial + " partner cache");
        for (uint8_t opcode : {0x67, 0xD7}) {
            const BmicAnswer a = bmic(c, opcode, 0, 0, 2048);
            remote ? expectAnswered(a, serial + " storage-system read") : expectRefusedOpcode(a, serial + " local");
        }
        for (uint32_t list : {0u, 0x01000000u}) {
            const BmicAnswer a = bmic(c, 0xD8, list, 0, 2048);
            remote ? expectAnswered(a, serial + " logged-in devices") : expectRefusedOpcode(a, serial + " local");
        }

        // Logical drives: the readers' commands for every configured one, the status for every number.
        std::set<unsigned> configured;
        for (IMHANDLE ld : children(c, InfoMgr::kEnumLogicalDrives)) {
            _INFOMGR_LOGICAL_DRIVE_ADDRESS address{};
            EXPECT_EQ(read(ld, InfoMgr::kInfoLogicalDriveAddress, address), 0u);
            configured.insert(address.bLogicalDriveNumber);
        }
        for (unsigned unit = 0; unit < maxLogical; ++unit) {
            const std::string what = serial + " logical drive " + std::to_string(unit);
            expectAnswered(bmic(c, 0x12, 0, static_cast<uint16_t>(unit), 8192), what + " status");
            if (!configured.count(unit)) continue;
            for (uint8_t opcode : {0x10, 0x50, 0x55, 0x5D})
                expectAnswered(bmic(c, opcode, 0, static_cast<uint16_t>(unit), 8192),
                               what + " opcode " + std::to_string(opcode));
            expectAnswered(bmic(c, 0xAD, 0, static_cast<uint16_t>(unit), 24368), what + " profile");
        }

        // Devices: the disks and tapes the library lists, and the processors the boxes name.
        std::vector<uint32_t> disks;
        std::set<uint32_t> others;
        for (IMHANDLE d : children(c, InfoMgr::kEnumPhysicalDrives)) {
            _INFOMGR_DEVICE_INDEX index{};
            EXPECT_EQ(read(d, InfoMgr::kInfoDeviceIndex, index), 0u);
            disks.push_back(index.dwDeviceIndex);
        }
        for (IMHANDLE t : children(c, InfoMgr::kEnumTapeDrives)) {
            _INFOMGR_DEVICE_INDEX index{};
            EXPECT_EQ(read(t, InfoMgr::kInfoDeviceIndex, index), 0u);
            others.insert(index.dwDeviceIndex);
        }
        unsigned locations = 0;
        const auto location = [&](uint32_t detail) {
            BmicAnswer bus = bmic(c, kSenseBusParameters, detail, 0, 1024);
            if (bus.record.bScsiStatus != 0) return false;
            ++locations;
            // Device numbers; the commands address them past the parallel offset.
            const uint32_t bias = sas ? 0 : 128;
            for (uint8_t i = 0; i < bus.data[324]; ++i) others.insert(field<uint16_t>(bus.data, 341 + 2 * i) + bias);
            for (uint8_t i = 0; i < bus.data[267]; ++i) others.insert(field<uint16_t>(bus.data, 373 + 2 * i) + bias);
            return true;
        };
        if (sas) {
            for (uint32_t box = 0; box < enclosures; ++box)
                EXPECT_TRUE(location(box)) << serial << " box index " << box;
        } else {
            for (uint32_t target = 0; target < 2; ++target)
                for (uint32_t bus = 0; bus < chips; ++bus) location(target * 256 + bus);
            EXPECT_GE(locations, enclosures) << serial;
        }
        for (uint32_t index : disks) {
            const std::string what = serial + " drive " + std::to_string(index);
            expectAnswered(deviceBmic(c, kIdentifyPhysicalDrive, index, 2048, remote), what + " identify");
            for (uint8_t opcode : {0x92, 0xA0, 0xA4, 0xA6})
                expectAnswered(deviceBmic(c, opcode, index, 2048), what + " opcode " + std::to_string(opcode));
        }
        // The LUN report names every device, controller-level processors among them.
        ScsiAnswer luns = scsi(c, InfoMgr::kControlScsi, {0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0},
                               InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(0x4000));
        ++m_requests;
        EXPECT_EQ(luns.scsiStatus, 0) << serial << " LUN report";
        const uint32_t length = uint32_t{luns.data[2]} << 8 | luns.data[3];
        std::set<uint32_t> reported;
        for (uint32_t at = 8; at < 8 + length; at += 24) {
            const uint32_t number = (uint32_t{luns.data[at + 7] & 0x3Fu} - 1) * 256 + luns.data[at + 6];
            reported.insert(sas ? number : number + 128);
        }
        for (uint32_t index : disks) EXPECT_TRUE(reported.count(index)) << serial << " drive " << index;
        for (uint32_t index : others) EXPECT_TRUE(reported.count(index)) << serial << " device " << index;
        EXPECT_GE(reported.size(), disks.size() + others.size());
        for (uint32_t index : reported)
            expectAnswered(deviceBmic(c, kIdentifyPhysicalDrive, index, 2048, remote),
                           serial + " device " + std::to_string(index));
    }

    size_t m_requests = 0;
};

TEST_F(SimReadWalk, EveryShippedTopologyAnswersEveryReadOfEveryController) {
    for (const char* topology : {"default", "large", "variety", "storage-system", "two-paths"}) {
        SCOPED_TRACE(topology);
        loadTopology(topology);
        const size_t local = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices).size();
        const std::vector<IMHANDLE> controllers = everyController();
        ASSERT_FALSE(controllers.empty());
        for (size_t i = 0; i < controllers.size(); ++i) {
            const std::string serial = serialOf(controllers[i]);
            ASSERT_FALSE(serial.empty());
            walkController(controllers[i], serial, i >= local);
        }
        // The walk changed nothing: nothing but reads reached the state.
        EXPECT_EQ(query("SELECT count(*) FROM request_log WHERE direction != 1"), (std::vector<std::string>{"0"}));
    }
    EXPECT_GT(m_requests, 2000u);
}

}  // namespace
