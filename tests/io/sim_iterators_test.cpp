// The handle iterators over simulated topologies.
#include "commands/bmiccommand.h"
#include "io/cache_control_entries.h"
#include "io/fibrehbaiterator.h"
#include "io/infomgr_binding.h"
#include "io/localarraycontrolleriterator.h"
#include "io/logicaldriveiterator.h"
#include "io/physicaldriveiterator.h"
#include "io/remotearraycontrolleriterator.h"
#include "io/tapedriveiterator.h"
#include "tests/support/simulated_state_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Covers what the iterators filter and sort: slots out of order (1, 4, 2), a board that is to be
// left out, a controller with "sas" false and its own drives and tapes, and a fibre adapter with
// three controllers behind it, one of them under a generic product name.
const char* const kMixedTopology = R"({
  "name": "mixed",
  "controllers": [
    {"slot": 1, "model_code": "0x11110001", "serial": "FOREIGN1", "access_id": "NOPE"},
    {"slot": 4, "model_code": "0x4A2B1A7D", "serial": "PARALLEL1", "access_id": "LAB-ACCESS-4", "sas": false,
     "physical_drives": [{"location": "1:0:1", "blocks": 1000000}, {"location": "1:0:2", "blocks": 1000000}],
     "arrays": [{"drives": ["1:0:1", "1:0:2"],
                 "logical_drives": [{"raid": "1", "number": 0, "access_name": "/dev/sda", "in_use": true}]}],
     "tape_drives": [{"model": "TAPE-A", "serial": "T1"}, {"model": "TAPE-B", "serial": "T2"}]},
    {"slot": 2, "model_code": "0x4A2B1A7C", "serial": "SAS2", "access_id": "LAB-ACCESS-2"}
  ],
  "hbas": [
    {"slot": 6, "model_code": "0x4A2B2001", "node_wwn": "502AB5D900AABB00", "port_wwn": "502AB5D900AABB01",
     "storage_systems": [
       {"product_id": "ARRAY CONTROLLER", "chassis_serial": "GENERIC", "controllers": [{"serial": "G1"}]},
       {"product_id": "QV SERVENTA 1000", "chassis_serial": "SS1", "controllers": [{"serial": "R1"}, {"serial": "R2"}]}
     ]}
  ]
})";

// One controller and nothing else, so that every controller-parameters read in the log belongs to
// it.
const char* const kOneController = R"({
  "name": "one",
  "controllers": [{"slot": 3, "model_code": "0x4A2B1A7C", "serial": "P1", "access_id": "LAB-ACCESS-3"}]
})";

// Adds nothing to the fixture; it gives the listing tests a suite of their own, apart from the one
// that replaces the retry pause.
class SimIterators : public SimulatedStateFixture {};

// The probe's resends, with the pauses between them recorded instead of slept.
class SimControllerProbe : public SimulatedStateFixture {
protected:
    void SetUp() override {
        // The list is static and outlives each test, so it starts out emptied here.
        pauses().clear();
        // The old function is kept so that TearDown can put it back. Without the replacement, the
        // longest case below would wait 61 times 2000 ms, about two minutes.
        m_previousPause = BmicCommand::setRetryPause(recordPause);
    }
    void TearDown() override {
        BmicCommand::setRetryPause(m_previousPause);
        _INFOMGR_CACHE_POLICY off{1, 1, 1, 1};
        InfoMgrCachePolicy(&off);
        SimulatedStateFixture::TearDown();
    }
    // recordPause is static and has no fixture object to write to, so the list it fills is static
    // as well.
    static std::vector<unsigned>& pauses() {
        static std::vector<unsigned> recorded;
        return recorded;
    }
    static void recordPause(unsigned milliseconds) { pauses().push_back(milliseconds); }

    // The library's state database exists once the library has been called.
    void startLibrary(const char* topology) {
        // The init call makes the library create its database; failProbes() needs the faults table
        // to be there.
        useTopologyText(topology);
        ASSERT_EQ(InfoMgrInitStatus(), 0u);
    }
    // The next `count` controller-parameter reads answer a check condition with this sense.
    void failProbes(int count, int senseKey, int asc) {
        // Opcode 100 is 0x64, the probe, and SCSI status 2 is the check condition. The count goes
        // into the remaining column, so the probe after the last fault succeeds.
        execute(
            "INSERT INTO faults(kind, opcode, remaining, library_status, scsi_status, command_status, sense_key,"
            " asc, ascq) VALUES('bmic', 100, " +
            std::to_string(count) + ", 0, 2, 0, " + std::to_string(senseKey) + ", " + std::to_string(asc) + ", 0)");
    }
    size_t probesSent() { return requestLog("call = 'bmic' AND opcode = 100").size(); }

private:
    BmicCommand::RetryPause m_previousPause = nullptr;
};

// Sense key and asc decide together: key 2 is retried with asc 0x04 but drops the controller with
// 0x3A. A retried probe is sent at most 61 times. With 60 faults the last send succeeds after 60
// pauses; with 61 every send fails, a pause follows the last one too, and the controller is not
// listed.
TEST_F(SimControllerProbe, TransientConditionsAreWaitedOutAndOthersDropTheController) {
    struct Case {
        const char* what;
        int senseKey, asc, faults;
        size_t sends, pauses;
        bool listed;
    } cases[] = {
        {"unit attention once", 6, 0x29, 1, 2, 1, true},
        {"becoming ready twice", 2, 0x04, 2, 3, 2, true},
        {"illegal request, not ready", 5, 0x04, 1, 2, 1, true},
        {"illegal request", 5, 0x24, 1, 1, 0, false},
        {"not ready, medium absent", 2, 0x3A, 1, 1, 0, false},
        {"unit attention until the last send", 6, 0x29, 60, 61, 60, true},
        {"unit attention on every send", 6, 0x29, 61, 61, 61, false},
    };
    startLibrary(kOneController);
    for (const Case& c : cases) {
        // Faults and log rows of the previous case would otherwise add to this one's counts.
        execute("DELETE FROM faults; DELETE FROM request_log");
        pauses().clear();
        failProbes(c.faults, c.senseKey, c.asc);
        // A new iterator for each case, so the controller is probed anew.
        LocalArrayControllerIterator controllers;
        EXPECT_EQ(controllers.count(), c.listed ? 1u : 0u) << c.what;
        EXPECT_EQ(probesSent(), c.sends) << c.what;
        // Parentheses build c.pauses copies of 2000; braces would make a list of two numbers.
        EXPECT_EQ(pauses(), std::vector<unsigned>(c.pauses, 2000u)) << c.what;
        // An empty listing has no first element to dereference, so the identifier is read only
        // where a controller is both expected and found.
        if (c.listed && controllers.count()) {
            EXPECT_EQ(controllers.getAccessID(*controllers.begin()), Common::string("LAB-ACCESS-3")) << c.what;
        }
    }
}

TEST_F(SimControllerProbe, AUnitAttentionOnceStillListsTheControllerWithTheCacheOn) {
    // The cache as the program sets it up before discovery.
    _INFOMGR_CACHE_POLICY off{1, 1, 1, 1}, on{2, 1, 2, 2};
    // The policy is set before the library is first called, so the probe runs with the cache on;
    // TearDown turns it off again.
    ASSERT_EQ(InfoMgrCachePolicy(&off), 0u);
    ASSERT_EQ(InfoMgrCachePolicy(&on), 0u);
    startLibrary(kOneController);
    failProbes(1, 6, 0x29);
    LocalArrayControllerIterator controllers;
    EXPECT_EQ(controllers.count(), 1u);
    // Two sends show that the resend went to the library: had the failed answer been cached, the
    // log would hold one row.
    EXPECT_EQ(probesSent(), 2u) << "the failed answer is not replayed to the resend";
    EXPECT_EQ(pauses(), std::vector<unsigned>{2000u});
}

TEST_F(SimIterators, DefaultTopologyListsItsControllerAndDrivesInOrder) {
    useTopologyFile(shippedTopology("default.json"));
    LocalArrayControllerIterator controllers;
    ASSERT_EQ(controllers.count(), 1u);
    IMHANDLE controller = *controllers.begin();
    EXPECT_EQ(controllers.getHostDeviceInfo(controller).dwBoardId, 0x4A2B1A7Cu);
    EXPECT_EQ(controllers.getHostDeviceInfo(controller).wSlot, 3);

    // Read before the drive iterators are built, so the single probe belongs to the listing of
    // controllers.
    std::vector<LoggedRequest> probes = requestLog("call = 'bmic'");
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].opcode, 0x64);
    EXPECT_EQ(probes[0].direction, 1u);
    EXPECT_EQ(probes[0].length, 512u);
    EXPECT_EQ(probes[0].handle, reinterpret_cast<uintptr_t>(controller));

    LogicalDriveIterator logical(controller);
    std::vector<uint16_t> numbers;
    for (IMHANDLE drive : logical) numbers.push_back(logical.getLogicalDriveNumber(drive));
    EXPECT_EQ(numbers, (std::vector<uint16_t>{0, 1, 2}));

    PhysicalDriveIterator physical(controller);
    std::vector<uint32_t> indexes;
    for (IMHANDLE drive : physical) indexes.push_back(physical.getDeviceIndex(drive));
    ASSERT_EQ(indexes.size(), 12u);
    // The twelve drives have to carry the indexes 0 to 11 in the order the iterator gives them.
    for (uint32_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], i);
    // The topology has neither tapes nor fibre adapters, and the iterators then come out empty
    // rather than failing.
    EXPECT_EQ(TapeDriveIterator(controller).count(), 0u);
    EXPECT_EQ(FibreHBAIterator().count(), 0u);
}

TEST_F(SimIterators, LocalControllersAreFilteredByBoardAndCarryTheirAccessIdentifiers) {
    useTopologyText(kMixedTopology);
    LocalArrayControllerIterator controllers;
    std::vector<uint16_t> slots;
    std::vector<std::string> accessIds;
    for (IMHANDLE c : controllers) {
        slots.push_back(controllers.getHostDeviceInfo(c).wSlot);
        accessIds.push_back(controllers.getAccessID(c).c_str());
    }
    // The topology lists slot 4 before slot 2, so this also checks that the listing is ordered by
    // slot.
    EXPECT_EQ(slots, (std::vector<uint16_t>{2, 4}));
    EXPECT_EQ(accessIds, (std::vector<std::string>{"LAB-ACCESS-2", "LAB-ACCESS-4"}));
    EXPECT_EQ(requestLog("call = 'bmic'").size(), 2u) << "the foreign board is never probed";
}

TEST_F(SimIterators, DrivesOfAParallelController) {
    useTopologyText(kMixedTopology);
    LocalArrayControllerIterator controllers;
    IMHANDLE parallel = nullptr;
    for (IMHANDLE c : controllers)
        if (controllers.getHostDeviceInfo(c).wSlot == 4) parallel = c;
    ASSERT_NE(parallel, nullptr);

    LogicalDriveIterator logical(parallel);
    ASSERT_EQ(logical.count(), 1u);
    IMHANDLE drive = *logical.begin();
    EXPECT_TRUE(logical.isLogicalDriveInUse(drive));
    EXPECT_EQ(logical.getDriveAccessName(drive), Common::string("/dev/sda"));

    PhysicalDriveIterator physical(parallel);
    std::vector<uint32_t> indexes;
    for (IMHANDLE d : physical) indexes.push_back(physical.getDeviceIndex(d));
    // Drives 1:0:1 and 1:0:2 of this controller are numbered from 128, whereas those of the
    // default topology start at 0.
    EXPECT_EQ(indexes, (std::vector<uint32_t>{128, 129}));

    TapeDriveIterator tapes(parallel);
    EXPECT_EQ(tapes.count(), 2u);
    std::vector<IMHANDLE> tapeHandles;
    for (IMHANDLE t : tapes) tapeHandles.push_back(t);
    // The device index is what tells the two tape drives apart, so it must differ.
    EXPECT_NE(tapes.getDeviceIndex(tapeHandles[0]), tapes.getDeviceIndex(tapeHandles[1]));
}

TEST_F(SimIterators, FibreAdaptersAndTheRemoteControllersBehindThem) {
    useTopologyText(kMixedTopology);
    FibreHBAIterator adapters;
    ASSERT_EQ(adapters.count(), 1u);
    IMHANDLE adapter = *adapters.begin();
    // The last byte of the port name is 01 and that of the node name is 00, so this notices if the
    // two are swapped.
    EXPECT_EQ(adapters.getFibreDeviceInfo(adapter).bPortWwn[7], 0x01);
    EXPECT_EQ(adapters.getHostDeviceInfo(adapter).wSlot, 6);

    RemoteArrayControllerIterator remotes(adapter);
    // The topology has G1, R1 and R2 behind the adapter; G1 goes because of its system's product
    // name, which leaves two.
    ASSERT_EQ(remotes.count(), 2u) << "the controller calling itself ARRAY CONTROLLER is left out";
    for (IMHANDLE remote : remotes) {
        _INFOMGR_REMOTE_DEVICE_INFO info = remotes.getRemoteDeviceInfo(remote);
        EXPECT_EQ(info.wDeviceType, 12);
        // The name fills all 16 characters, so the length is passed instead of relying on a
        // terminator.
        EXPECT_EQ(std::string(info.sProductId, 16), "QV SERVENTA 1000");
    }
}

}  // namespace
