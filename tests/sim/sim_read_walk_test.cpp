// A read-only walk of every shipped topology: every controller, every logical drive and device
// behind it, every read the readers send, by BMIC and by SCSI. A controller refuses only what it
// has no answer for.
#include "tests/sim/sim_fixture.h"

#include <set>

namespace sim_read_walk_test {

// Sends a long series of read commands to the controllers of several topologies and expects an
// answer to each, apart from a few that a local controller must refuse. The test loads a topology,
// works out from a controller's position in the list whether it is remote or on fibre, and passes
// that to walkController. There the identify record comes first, because its capacity and counts
// bound the later loops, and the LUN report supplies the device numbers and addresses for the last
// steps. The helpers share one request counter, which the test checks at the end against a
// minimum.
constexpr uint8_t kIdentifyController = 0x11;
constexpr uint8_t kIdentifyPhysicalDrive = 0x15;
constexpr uint8_t kSenseBusParameters = 0x65;
constexpr uint8_t kSenseSubsystem = 0x66;
constexpr uint8_t kSepDeviceType = 6;

class SimReadWalk : public SimFixture {
protected:
    // The expectations are not fatal, so one refused read does not end the walk and a single run
    // lists every refusal with its sense code.
    void expectAnswered(const BmicAnswer& a, const std::string& what) {
        ++m_requests;
        EXPECT_EQ(a.status, 0u) << what;
        EXPECT_EQ(a.record.bScsiStatus, 0) << what << ": asc " << int{a.asc()};
    }

    void expectAnswered(const ScsiAnswer& a, const std::string& what) {
        ++m_requests;
        EXPECT_EQ(a.status, 0u) << what;
        EXPECT_EQ(a.scsiStatus, 0) << what << ": key " << int{a.senseKey()} << " asc " << int{a.asc()};
    }

    // Passing an address is what turns the read into a pass-through to the device behind h. The
    // length sizes the buffer only; the allocation length inside the command is the caller's to
    // keep equal.
    ScsiAnswer scsiRead(IMHANDLE h, std::vector<uint8_t> cdb, uint32_t length, const uint8_t* address = nullptr) {
        return scsi(h, address ? InfoMgr::kControlPassThrough : InfoMgr::kControlScsi, std::move(cdb),
                    InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(length), address);
    }

    // What the readers ask of any device by SCSI: its inquiry with the pages they read, and
    // (for all but adapters) every mode page.
    void walkScsiDevice(IMHANDLE h, const std::string& what, bool modePages = true) {
        expectAnswered(scsiRead(h, {0x12, 0, 0, 0, 96, 0}, 96), what + " inquiry");
        for (uint8_t page : {0x00, 0x80, 0x83})
            expectAnswered(scsiRead(h, {0x12, 0x01, page, 0, 255, 0}, 255), what + " page " + std::to_string(page));
        // Page 0x3F asks for all mode pages at once, and bytes 7 and 8 hold the length 0x1000, the
        // 4096 bytes of the buffer.
        if (modePages) expectAnswered(scsiRead(h, {0x5A, 0, 0x3F, 0, 0, 0, 0, 0x10, 0, 0}, 4096), what + " mode pages");
    }

    // A storage system's host modes, host attributes and access list, with the program's default
    // key or else the empty one, as discovery asks.
    void walkAccessControl(IMHANDLE c, const std::string& serial) {
        for (uint8_t action : {0x00, 0x18, 0x19}) {
            // Declared outside the key loop so that the last answer survives it. A refusal of the
            // first key is not a failure; only if the second is refused as well does the check
            // below fail, and each action counts as one request however many keys it took.
            ScsiAnswer a;
            for (const std::string key : {"KDXSSPKY", ""}) {
                std::vector<uint8_t> cdb(16, 0);
                cdb[0] = 0x86;
                cdb[1] = action;
                std::copy(key.begin(), key.end(), cdb.begin() + 2);
                // Bytes 10 to 13 are the allocation length, high byte first, so this sets 0x1000.
                cdb[12] = 0x10;
                a = scsiRead(c, cdb, 0x1000);
                if (a.scsiStatus == 0) break;
            }
            expectAnswered(a, serial + " access control in " + std::to_string(action));
        }
    }

    // Sense code 0x20 means an unknown command. A controller that knew the opcode but disliked a
    // field would give 0x24 and fail here.
    void expectRefusedOpcode(const BmicAnswer& a, const std::string& what) {
        ++m_requests;
        EXPECT_EQ(a.record.bScsiStatus, 2) << what;
        EXPECT_EQ(a.asc(), 0x20) << what;
    }

    void walkController(IMHANDLE c, const std::string& serial, bool remote, bool fibre) {
        BmicAnswer identify = bmic(c, kIdentifyController, 0, 0, 512);
        expectAnswered(identify, serial + " identify");
        // Decides how devices are numbered and how box locations are addressed further down.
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
        // With room for 32 logical drives and two configured, this sends 32 status reads and 2 * 5
        // others: an unused number must still answer its status but is asked nothing more.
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
        // A set, because the same number may be named at more than one location.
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
        // A refused location is not a failure here; the caller decides from the result whether it
        // had to exist.
        const auto location = [&](uint32_t detail) {
            BmicAnswer bus = bmic(c, kSenseBusParameters, detail, 0, 1024);
            if (bus.record.bScsiStatus != 0) return false;
            ++locations;
            // Device numbers; the commands address them past the parallel offset.
            const uint32_t bias = sas ? 0 : 128;
            // Two lists of 16-bit device numbers: byte 324 counts the one starting at 341, byte
            // 267 the one starting at 373. On a parallel controller a listed 5 becomes 133.
            for (uint8_t i = 0; i < bus.data[324]; ++i) others.insert(field<uint16_t>(bus.data, 341 + 2 * i) + bias);
            for (uint8_t i = 0; i < bus.data[267]; ++i) others.insert(field<uint16_t>(bus.data, 373 + 2 * i) + bias);
            return true;
        };
        if (sas) {
            // Box indexes run without gaps on a SAS controller, so each one must answer. A
            // parallel location is target * 256 + bus, for example 258 for target 1 on bus 2, and
            // may be empty, so there only the number found is checked.
            for (uint32_t box = 0; box < enclosures; ++box)
                EXPECT_TRUE(location(box)) << serial << " box index " << box;
        } else {
            for (uint32_t target = 0; target < 2; ++target)
                for (uint32_t bus = 0; bus < chips; ++bus) location(target * 256 + bus);
            EXPECT_GE(locations, enclosures) << serial;
        }
        // The library's device indexes already include the parallel offset, so they are used as
        // they are.
        for (uint32_t index : disks) {
            const std::string what = serial + " drive " + std::to_string(index);
            expectAnswered(deviceBmic(c, kIdentifyPhysicalDrive, index, 2048, remote), what + " identify");
            for (uint8_t opcode : {0x92, 0xA0, 0xA4, 0xA6})
                expectAnswered(deviceBmic(c, opcode, index, 2048), what + " opcode " + std::to_string(opcode));
        }
        // The LUN report names every device, controller-level processors among them.
        ScsiAnswer luns = scsi(c, InfoMgr::kControlScsi, {0xC3, 0x02, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0},
                               InfoMgr::kDirectionFromDevice, std::vector<uint8_t>(0x4000));
        // Counted by hand, because this answer does not go through expectAnswered.
        ++m_requests;
        EXPECT_EQ(luns.scsiStatus, 0) << serial << " LUN report";
        // Two bytes are enough, as the request allows at most 0x4000 bytes, room for 682 entries
        // of 24.
        const uint32_t length = uint32_t{luns.data[2]} << 8 | luns.data[3];
        std::set<uint32_t> reported;
        for (uint32_t at = 8; at < 8 + length; at += 24) {
            const uint32_t number = (uint32_t{luns.data[at + 7] & 0x3Fu} - 1) * 256 + luns.data[at + 6];
            // The report numbers devices without the parallel offset, so it is added to make them
            // comparable with the disks and others gathered above.
            reported.insert(sas ? number : number + 128);
        }
        for (uint32_t index : disks) EXPECT_TRUE(reported.count(index)) << serial << " drive " << index;
        for (uint32_t index : others) EXPECT_TRUE(reported.count(index)) << serial << " device " << index;
        // Not an equality: the report may also name controller-level processors, which no box
        // location lists.
        EXPECT_GE(reported.size(), disks.size() + others.size());
        for (uint32_t index : reported)
            expectAnswered(deviceBmic(c, kIdentifyPhysicalDrive, index, 2048, remote),
                           serial + " device " + std::to_string(index));

        // By SCSI: the controller, its logical drives, disks and tapes, its serial output, the
        // enclosure processors at the addresses the LUN report gives them, and a storage system's
        // hosts and the chassis pages of its enclosures.
        walkScsiDevice(c, serial);
        expectAnswered(scsiRead(c, {0x3C, 0x05, 0, 0, 0, 0, 0, 0x10, 0, 0}, 0x1000), serial + " serial output");
        for (uint32_t kind : {InfoMgr::kEnumLogicalDrives, InfoMgr::kEnumPhysicalDrives, InfoMgr::kEnumTapeDrives})
            for (IMHANDLE device : children(c, kind))
                walkScsiDevice(device, serial + " device of kind " + std::to_string(kind));
        for (uint32_t at = 8; at < 8 + length; at += 24) {
            if (luns.data[at + 16] != kSepDeviceType) continue;
            // Points into the report's buffer, so luns must stay unchanged while the address is in
            // use.
            const uint8_t* address = &luns.data[at];
            const std::string what = serial + " processor " + std::to_string(address[6]);
            expectAnswered(scsiRead(c, {0x12, 0, 0, 0, 96, 0}, 96, address), what + " inquiry");
            expectAnswered(scsiRead(c, {0x26, 0, 0, 0, 0, 0, 0x11, 0, 4, 0}, 4, address), what + " configuration mode");
        }
        if (remote) {
            walkAccessControl(c, serial);
            for (uint32_t bus = 0; bus < chips; ++bus) {
                BmicAnswer place = bmic(c, kSenseBusParameters, bus, 0, 1024);
                // Skips a bus that has no location, or whose record has zero in byte 36.
                if (place.record.bScsiStatus != 0 || place.data[36] == 0) continue;
                std::vector<uint8_t> carrier(16, 0);
                const uint8_t inner[] = {0x08, 0, 0, 0x93, 32, 0};
                carrier[0] = 0xC5;
                // The high half of the byte is the bus counted from 1 and the low half comes from
                // the location record: bus 0 with a value of 2 gives 0x12. The six bytes of the
                // inner command follow from byte 3, and its fifth byte asks for the 32 bytes of
                // the buffer.
                carrier[1] = static_cast<uint8_t>((bus + 1) * 16 | place.data[213]);
                std::copy(std::begin(inner), std::end(inner), carrier.begin() + 3);
                if (fibre)
                    expectAnswered(scsiRead(c, carrier, 32), serial + " chassis page of bus " + std::to_string(bus));
            }
        }
    }

    size_t m_requests = 0;
};

TEST_F(SimReadWalk, EveryShippedTopologyAnswersEveryReadOfEveryController) {
    for (const char* topology : {"default", "large", "variety", "storage-system", "two-paths"}) {
        SCOPED_TRACE(topology);
        loadTopology(topology);
        const std::vector<IMHANDLE> locals =
            children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices);
        size_t behindLocals = 0;
        // Counts the controllers reached through local ones, which marks where the fibre ones
        // begin.
        for (IMHANDLE l : locals) behindLocals += children(l, InfoMgr::kEnumRemoteDevices).size();
        const std::vector<IMHANDLE> controllers = everyController();
        ASSERT_FALSE(controllers.empty());
        for (size_t i = 0; i < controllers.size(); ++i) {
            const std::string serial = serialOf(controllers[i]);
            ASSERT_FALSE(serial.empty());
            // Relies on everyController listing the locals first, then those behind them, then the
            // rest. With two locals and one controller behind them, 0 and 1 are local, 2 is
            // remote, and 3 onwards are remote and on fibre.
            walkController(controllers[i], serial, i >= locals.size(), i >= locals.size() + behindLocals);
        }
        for (IMHANDLE hba : children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices))
            walkScsiDevice(hba, "fibre adapter", false);
        // The walk changed nothing: nothing but reads reached the state.
        EXPECT_EQ(query("SELECT count(*) FROM request_log WHERE direction != 1"), (std::vector<std::string>{"0"}));
    }
    // The loops take their bounds from the answers, so wrongly small counts would let the walk
    // pass with little asked. This total over the five topologies catches that.
    EXPECT_GT(m_requests, 2000u);
}

}  // namespace sim_read_walk_test
