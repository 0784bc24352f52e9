// The two controllers of a storage system as a pair: the active-active submode and LUN ownership
// written through either controller are what both report next, a malformed record changes
// nothing, and a controller that switches its partner off carries on alone.
#include "tests/sim/sim_write_fixture.h"

#include "commands/structures/controller_parameter_structures.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace {

// Turns a member name into its byte offset, so a record can stay a plain byte vector that field
// and textAt read and put changes, even where it runs on past the fixed structure.
#define AT(S, m) offsetof(S, m)

using R = _REDUNDANT_CONTROLLER_PARAMETERS;

constexpr uint8_t kSetRedundantParameters = 0x81;
constexpr uint8_t kSenseRedundantParameters = 0x82;
constexpr uint8_t kDisableOtherController = 0x89;
constexpr uint8_t kSenseSubsystem = 0x66;
// Or-ed into bSlotControlFlags before a changed record is sent. The bit is not kept: after such a
// write the byte reads back as the slot number alone, 0 or 1.
constexpr uint8_t kNewSettings = 0x80;

// Each test reads a record through one controller, edits its bytes, writes it back and reads
// again, often through the partner. Starting from a sensed record keeps the fields a test does not
// touch valid, so one edit can be judged alone.
class SimRedundantPair : public SimWriteFixture {
protected:
    // The record as long as it says it is.
    std::vector<uint8_t> redundancy(const std::string& serial) {
        // 4096 bytes leave room for maps that lie behind the fixed part. The record's own total
        // length then cuts off the unused tail, so that two records can be compared whole and a
        // written one ends where it says.
        std::vector<uint8_t> bytes = sensed(serial, kSenseRedundantParameters, 4096);
        bytes.resize(field<uint32_t>(bytes, AT(R, dwTotalStructureLength)));
        return bytes;
    }
    // Callers name T because it decides how many bytes are overwritten: with a plain 0 it would be
    // int, and four bytes would go over a two-byte field and its neighbour. The offset plus
    // sizeof(T) must lie within the vector.
    template <class T>
    static void put(std::vector<uint8_t>& bytes, size_t offset, T value) {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
    }
    // The serial numbers of the storage-system controllers the library finds.
    std::vector<std::string> remoteSerials() {
        // Storage systems can hang below an array controller in the host or below a fibre adapter,
        // so both classes are walked. Nothing removes duplicates: a controller enumerated below
        // two hosts is listed twice, which does not matter to finds.
        std::vector<std::string> serials;
        const auto local = children(root(InfoMgr::kClassLocalArrayControllers), InfoMgr::kEnumHostDevices);
        for (IMHANDLE host : local)
            for (IMHANDLE remote : children(host, InfoMgr::kEnumRemoteDevices)) serials.push_back(serialOf(remote));
        for (IMHANDLE hba : children(root(InfoMgr::kClassFibreHostBusAdapters), InfoMgr::kEnumHostDevices))
            for (IMHANDLE remote : children(hba, InfoMgr::kEnumRemoteDevices)) serials.push_back(serialOf(remote));
        return serials;
    }
    bool finds(const std::string& serial) {
        const auto serials = remoteSerials();
        return std::find(serials.begin(), serials.end(), serial) != serials.end();
    }
};

TEST_F(SimRedundantPair, SubmodeAndOwnershipWrittenThroughOneControllerAreWhatBothReport) {
    useTopology("variety");
    std::vector<uint8_t> record = redundancy("KDXC10101");
    ASSERT_EQ(field<uint16_t>(record, AT(R, wMoreSlotControlFlags)) & 1, 1) << "the shelf starts explicit";
    // Bit n stands for logical drive n, and a set bit puts it on slot 1: 0x2 is drive 1 on slot 1
    // and drive 0 on slot 0. The write below swaps the two, so a map left unchanged cannot pass.
    ASSERT_EQ(field<uint32_t>(record, AT(R, dwCurrentLunOwnership)), 0x2u);
    record[AT(R, bSlotControlFlags)] |= kNewSettings;
    put<uint16_t>(record, AT(R, wMoreSlotControlFlags), 0);
    put<uint32_t>(record, AT(R, dwCurrentLunOwnership), 0x1);   // logical drive 0 to slot 1, 1 to slot 0
    put<uint32_t>(record, AT(R, dwPreferedLunOwnership), 0x3);  // both preferred on slot 1
    ASSERT_EQ(writeInChild("KDXC10101", kSetRedundantParameters, 0, 0, record), 0);

    // The write went through the first controller only; reading both shows that the pair shares
    // one set of settings.
    for (const char* serial : {"KDXC10101", "KDXC10102"}) {
        SCOPED_TRACE(serial);
        const std::vector<uint8_t> now = redundancy(serial);
        EXPECT_EQ(field<uint16_t>(now, AT(R, wMoreSlotControlFlags)), 0) << "implicit";
        EXPECT_EQ(field<uint32_t>(now, AT(R, dwCurrentLunOwnership)), 0x1u);
        EXPECT_EQ(field<uint32_t>(now, AT(R, dwPreferedLunOwnership)), 0x3u);
        // What the controller says of itself is not the writer's to change.
        EXPECT_EQ(now[AT(R, bCurrentControllerMode)], 0x08);
        // The record written was read from slot 0. The partner still answering 1 shows that this
        // byte is not copied across with the shared settings.
        EXPECT_EQ(now[AT(R, bSlotControlFlags)], serial == std::string("KDXC10101") ? 0 : 1);
        EXPECT_EQ(textAt(now, AT(R, sCurrentControllerIdentifier), 32), serial);
    }
    // And back to explicit through the other controller.
    record = redundancy("KDXC10102");
    record[AT(R, bSlotControlFlags)] |= kNewSettings;
    put<uint16_t>(record, AT(R, wMoreSlotControlFlags), 1);
    ASSERT_EQ(writeInChild("KDXC10102", kSetRedundantParameters, 0, 0, record), 0);
    EXPECT_EQ(field<uint16_t>(redundancy("KDXC10101"), AT(R, wMoreSlotControlFlags)), 1);
}

// Above 32 logical drives the maps lie past the fixed record, where its offsets say.
TEST_F(SimRedundantPair, AControllerOfMoreThan32LogicalDrivesTakesTheExtendedMaps) {
    nlohmann::json topology = topologyJson("variety");
    // Both controllers of the pair get the higher limit. At 64 logical drives a 32-bit map no
    // longer has a bit for each, which brings in the extended maps.
    for (auto& controller : topology["controllers"][0]["storage_systems"][0]["controllers"])
        controller["max_logical"] = 64;
    const std::string path = m_dir + "/wide-shelf.json";
    std::ofstream(path) << topology.dump();
    ASSERT_EQ(runCli("load " + path), 0);
    std::vector<uint8_t> record = redundancy("KDXC10101");
    // A record longer than the structure is the sign that maps follow it. Their offsets count from
    // the start of the record, so neither may be below sizeof(R).
    ASSERT_GT(record.size(), sizeof(R));
    const uint16_t current = field<uint16_t>(record, AT(R, wOffsetToExtendedCurrentLunOwnership));
    const uint16_t preferred = field<uint16_t>(record, AT(R, wOffsetToExtendedPreferedLunOwnership));
    ASSERT_GE(current, sizeof(R));
    ASSERT_GE(preferred, sizeof(R));
    // The same starting ownership as the 32-bit map's 0x2: drive 1 on slot 1, drive 0 on slot 0.
    EXPECT_TRUE(bitSet(record, current, 1));
    EXPECT_FALSE(bitSet(record, current, 0));
    // The first byte of a map holds logical drives 0 to 7, lowest bit first, so 0x01 moves drive 0
    // to slot 1 and drive 1 to slot 0.
    record[current] = 0x01;
    record[preferred] = 0x01;
    ASSERT_EQ(writeInChild("KDXC10102", kSetRedundantParameters, 0, 0, record), 0);
    const std::vector<uint8_t> now = redundancy("KDXC10102");
    // The offset is taken from the new reply, not from the record written, as each record says for
    // itself where its maps lie.
    EXPECT_TRUE(bitSet(now, field<uint16_t>(now, AT(R, wOffsetToExtendedCurrentLunOwnership)), 0));
    EXPECT_FALSE(bitSet(now, field<uint16_t>(now, AT(R, wOffsetToExtendedCurrentLunOwnership)), 1));
    EXPECT_TRUE(bitSet(now, field<uint16_t>(now, AT(R, wOffsetToExtendedPreferedLunOwnership)), 0));

    // A map offset that leaves the record is refused.
    record = now;
    // An offset equal to the size points at the first byte after the record, the smallest value
    // that leaves no byte of the map inside.
    put<uint16_t>(record, AT(R, wOffsetToExtendedCurrentLunOwnership), static_cast<uint16_t>(record.size()));
    EXPECT_EQ(writeInChild("KDXC10102", kSetRedundantParameters, 0, 0, record), kRefused);
    // Comparing whole records covers the fixed fields and both extended maps at once.
    EXPECT_EQ(redundancy("KDXC10102"), now);
}

TEST_F(SimRedundantPair, AMalformedRecordIsRefusedAndChangesNothing) {
    // One way to spoil a good write. The edit runs last, on a record otherwise ready to send, and
    // asc is the additional sense code expected: 0x24 for a bad field in the command, 0x26 for one
    // in the data, 0x20 for a command the controller does not take.
    struct Case {
        const char* what;
        const char* topology;
        const char* serial;
        uint32_t detail;
        std::function<void(std::vector<uint8_t>&)> edit;
        uint8_t asc;
    };
    // The pair in variety has logical drives 0 and 1. Ownership 0x6 sets bits 1 and 2, so bit 2
    // alone is at fault; preference 0x80000000 sets bit 31.
    const Case cases[] = {
        {"a detail the command does not have", "variety", "KDXC10101", 1, [](std::vector<uint8_t>&) {}, 0x24},
        {"shorter than the record", "variety", "KDXC10101", 0, [](std::vector<uint8_t>& r) { r.resize(256); }, 0x24},
        {"a total length past the data", "variety", "KDXC10101", 0,
         [](std::vector<uint8_t>& r) { put<uint32_t>(r, AT(R, dwTotalStructureLength), 4096); }, 0x26},
        {"ownership of a logical drive the pair lacks", "variety", "KDXC10101", 0,
         [](std::vector<uint8_t>& r) { put<uint32_t>(r, AT(R, dwCurrentLunOwnership), 0x6); }, 0x26},
        {"preference for a logical drive the pair lacks", "variety", "KDXC10102", 0,
         [](std::vector<uint8_t>& r) { put<uint32_t>(r, AT(R, dwPreferedLunOwnership), 0x80000000); }, 0x26},
        {"a submode outside active-active", "storage-system", "KDXC00501", 0,
         [](std::vector<uint8_t>& r) { put<uint16_t>(r, AT(R, wMoreSlotControlFlags), 1); }, 0x26},
        {"ownership outside active-active", "storage-system", "KDXC00501", 0,
         [](std::vector<uint8_t>& r) { put<uint32_t>(r, AT(R, dwCurrentLunOwnership), 1); }, 0x26},
        {"a controller in the host", "variety", "KDXC10001", 0, [](std::vector<uint8_t>&) {}, 0x20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded anew for each case, so that what one case did to the state cannot decide the
        // next.
        loadTopology(c.topology);
        const std::vector<uint8_t> before = sensed(c.serial, kSenseRedundantParameters, sizeof(R));
        std::vector<uint8_t> record = before;
        record[AT(R, bSlotControlFlags)] |= kNewSettings;
        // The pair in variety starts with this bit at 1. Asking for 0 makes the record a real
        // change, so a write that was taken would show in the comparison at the end, even where
        // the edit does nothing.
        put<uint16_t>(record, AT(R, wMoreSlotControlFlags), 0);
        c.edit(record);
        const BmicAnswer a = bmicWrite(controllerWithSerial(c.serial), kSetRedundantParameters, c.detail, 0, record);
        // The library call itself succeeds; the refusal is in the request record, as SCSI status 2
        // (check condition) with its sense data.
        EXPECT_EQ(a.status, 0u);
        EXPECT_EQ(a.record.bScsiStatus, 2);
        EXPECT_EQ(a.asc(), c.asc);
        EXPECT_EQ(sensed(c.serial, kSenseRedundantParameters, sizeof(R)), before);
    }
}

TEST_F(SimRedundantPair, ADisabledPartnerIsNoLongerFoundAndTheOtherWorksAlone) {
    useTopology("storage-system");
    ASSERT_TRUE(finds("KDXC00502"));
    // The command carries no data, hence the empty buffer and the direction none.
    ASSERT_EQ(writeInChild("KDXC00501", kDisableOtherController, 0, 0, {}, InfoMgr::kDirectionNone), 0);
    EXPECT_FALSE(finds("KDXC00502"));
    EXPECT_TRUE(finds("KDXC00501"));
    const std::vector<uint8_t> alone = redundancy("KDXC00501");
    EXPECT_EQ(alone[AT(R, bControllerStatus)], 0x04) << "active";
    EXPECT_EQ(alone[AT(R, bRedundantFailureReason)], 1) << "the other controller is not there";
    EXPECT_EQ(textAt(alone, AT(R, sLinkedControllerIdentifier), 32), "");
    // The partner's serial number stands in two records, this one and the redundancy record above,
    // and must be gone from both.
    EXPECT_EQ(textAt(sensed("KDXC00501", kSenseSubsystem, 1536),
                     AT(_SUBSYSTEM_PARAMETERS, sLinkedControllerSerialNumber), 32),
              "")
        << "no linked controller serial number";
    // There is no partner left to disable.
    const BmicAnswer again =
        bmic(controllerWithSerial("KDXC00501"), kDisableOtherController, 0, 0, 0, InfoMgr::kDirectionNone);
    EXPECT_EQ(again.record.bScsiStatus, 2);
    // 0x24, not 0x20: this controller knows the command but has nothing left to switch off.
    // Controllers that had no partner to begin with answer 0x20, as
    // DisablingIsRefusedWhereThereIsNoPartner expects.
    EXPECT_EQ(again.asc(), 0x24);
}

// In an active-active pair the controller left works on every logical drive; which controller
// each is preferred on stays as it was.
TEST_F(SimRedundantPair, TheControllerLeftOfAnActiveActivePairOwnsEveryLogicalDrive) {
    useTopology("variety");
    ASSERT_EQ(writeInChild("KDXC10102", kDisableOtherController, 0, 0, {}, InfoMgr::kDirectionNone), 0);
    const std::vector<uint8_t> alone = redundancy("KDXC10102");
    // The map started as 0x2. With slot 1 left, drive 0 moves over as well, which sets bit 0 and
    // gives 0x3.
    EXPECT_EQ(field<uint32_t>(alone, AT(R, dwCurrentLunOwnership)), 0x3u) << "slot 1 has both logical drives";
    EXPECT_EQ(field<uint32_t>(alone, AT(R, dwPreferedLunOwnership)), 0x2u);
    EXPECT_FALSE(finds("KDXC10101"));
}

TEST_F(SimRedundantPair, DisablingIsRefusedWhereThereIsNoPartner) {
    useTopology("variety");
    for (const char* serial : {"KDXC10001", "KDXC10201"}) {  // in the host; alone in its box
        SCOPED_TRACE(serial);
        const BmicAnswer a =
            bmic(controllerWithSerial(serial), kDisableOtherController, 0, 0, 0, InfoMgr::kDirectionNone);
        EXPECT_EQ(a.record.bScsiStatus, 2);
        EXPECT_EQ(a.asc(), 0x20);
    }
    // A refused command must not have removed anyone, neither the controller asked nor the pair
    // beside it.
    EXPECT_TRUE(finds("KDXC10201"));
    EXPECT_TRUE(finds("KDXC10101"));
    EXPECT_TRUE(finds("KDXC10102"));
}

}  // namespace
