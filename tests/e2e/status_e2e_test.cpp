// The status form of show run by the real program on the simulator's topologies, compared whole:
// every state the readers report on the variety topology (rebuilding, expanding, failed and
// erasing logical drives and drives, a predictive failure, batteries charging and failed, a
// controller without cache, one refused by the firmware check) and the redundant pair of a box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace {

class ShowStatus : public kdxtest::SimTopologyTest {};

const std::string kRefusedSlot4 = kdxtest::varietySlot4Refusal();

TEST_F(ShowStatus, EveryControllerOfTheVarietyTopologyShowsItsCacheAndBatteryState) {
    // In name order: the two boxes first, then the host controllers. Slot 1 has one of its two
    // batteries still charging, slot 2 a failed one, and slot 3 no cache board at all, so neither
    // a cache nor a battery line.
    expectRun("variety.json", {"ctrl", "all", "show", "status"},
              kRefusedSlot4 +
                  "\n"
                  "KDX Holvane SAS LFF Enclosure in sas shelf\n"
                  "   Controller Status: OK\n"
                  "   Cache Status: OK\n"
                  "   Battery Status: OK\n"
                  "\n"
                  "KDX Parvish CL Storage in scsi shelf\n"
                  "   Controller Status: OK\n"
                  "   Cache Status: OK\n"
                  "   Battery Status: OK\n"
                  "\n"
                  "KDX Ulvane 1 in Slot 3\n"
                  "   Controller Status: OK\n"
                  "\n"
                  "KDX Weskil 60 in Slot 1 (1,2,3,4,5)\n"
                  "   Controller Status: OK\n"
                  "   Cache Status: OK\n"
                  "   Battery Status: Recharging\n"
                  "\n"
                  "Kaldren in Slot 2\n"
                  "   Controller Status: OK\n"
                  "   Cache Status: OK\n"
                  "   Battery Status: Failed (Replace Batteries)\n"
                  "\n"
                  "\n");
}

TEST_F(ShowStatus, LogicalDrivesShowRebuildAndExpandProgressAndAnErase) {
    // Numbers count from 1. Array A lost a drive to a spare that is half-way through its rebuild;
    // logical drive 11 is half-way through growing onto a third drive. Sizes in 1024s: 400,000,000
    // blocks are 190.7 GB; logical drive 6 takes the rest of its four drives (3 x 385,871,964
    // blocks, 552.0 GB); the RAID 60 has 4 of its 8 600 GB drives for data (2.2 TB), the RAID 50
    // 4 of its 6 300 GB drives (1.1 TB).
    expectRun("variety.json", {"ctrl", "slot=1", "ld", "all", "show", "status"},
              "\n"
              "   logicaldrive 1 (190.7 GB, RAID 6 (PKW)): Recovering, 50.0% complete\n"
              "   logicaldrive 6 (552.0 GB, RAID 5): Recovering, 50.0% complete\n"
              "   logicaldrive 10 (2.2 TB, RAID 60): OK\n"
              "   logicaldrive 11 (286.1 GB, RAID 0): Transforming, 50.0% complete\n"
              "   logicaldrive 12 (95.4 GB, RAID 1): OK\n"
              "   logicaldrive 13 (47.7 GB, RAID 1): Erase In Progress\n"
              "   logicaldrive 14 (1.1 TB, RAID 50): OK\n"
              "\n");
}

TEST_F(ShowStatus, AnArrayWithAFailedDriveIsFailed) {
    expectRun("variety.json", {"ctrl", "slot=1", "array", "all", "show", "status"},
              "\n"
              "   array A: Failed\n"
              "   array B: OK\n"
              "   array C: OK\n"
              "   array D: OK\n"
              "   array E: OK\n"
              "   array F: OK\n"
              "\n");
}

// Slot 3's array B: every drive answers and works, but its logical drive still names the
// replaced one failed.
TEST_F(ShowStatus, AnArrayWhoseLogicalDriveNamesAWorkingDriveFailedIsFailed) {
    expectRun("variety.json", {"ctrl", "slot=3", "array", "B", "show", "status"}, "\n   array B: Failed\n\n");
}

TEST_F(ShowStatus, DrivesInArrayOrderWithTheirSpareAndUnassignedDrivesLast) {
    // Marketed sizes: 299.9, 600.1 and 1000.2 GB. Each array's data drives, then its spare; the
    // unassigned drives after every array.
    const auto drive = [](const std::string& address, const std::string& size, const std::string& tail) {
        const std::string port = address.substr(0, 2);
        const std::string box = address.substr(3, 1);
        const std::string bay = address.substr(5);
        return "   physicaldrive " + address + " (port " + port + ":box " + box + ":bay " + bay + ", " + size + " GB" +
               tail + "\n";
    };
    std::string expected = "\n";
    expected += drive("1I:1:1", "299.9", "): OK");
    expected += drive("1I:1:2", "299.9", "): Failed");
    expected += drive("1I:1:3", "299.9", "): OK");
    expected += drive("1I:1:4", "299.9", "): OK");
    expected += drive("1I:1:5", "299.9", ", active spare): Rebuilding");
    for (int bay = 1; bay <= 11; ++bay) expected += drive("1E:2:" + std::to_string(bay), "600.1", "): OK");
    expected += drive("1I:1:6", "299.9", "): OK");
    expected += drive("1I:1:7", "299.9", "): Predictive Failure");
    expected += drive("2I:3:1", "299.9", "): OK");
    expected += drive("2I:3:2", "299.9", "): OK");
    for (int bay = 1; bay <= 6; ++bay) expected += drive("2E:4:" + std::to_string(bay), "299.9", "): OK");
    expected += drive("1E:2:12", "1000.2", "): OK");
    expected += drive("2E:4:7", "299.9", "): Erase In Progress");
    // The drive whose firmware lacks the support the controller needs.
    expected += drive("2E:4:8", "299.9", "): Not Supported");
    expected += "\n";
    expectRun("variety.json", {"ctrl", "slot=1", "pd", "all", "show", "status"}, expected);
}

TEST_F(ShowStatus, ScsiDrivesCountTheirBusFromOne) {
    // The simulator seats drive 1:1:N on the first bus at id N-1; 143,374,000 blocks are 73.4 GB.
    expectRun("variety.json", {"ctrl", "slot=2", "pd", "all", "show", "status"},
              "\n"
              "   physicaldrive 1:0 (port 1:id 0, 73.4 GB): OK\n"
              "   physicaldrive 1:1 (port 1:id 1, 73.4 GB): OK\n"
              "   physicaldrive 1:2 (port 1:id 2, 73.4 GB): OK\n"
              "   physicaldrive 1:3 (port 1:id 3, 73.4 GB): OK\n"
              "\n");
}

TEST_F(ShowStatus, ATapeDriveHasNoStatusAndTheRunFails) {
    expectRun("variety.json", {"ctrl", "slot=2", "tapedrive", "all", "show", "status"},
              "\n\nError: Cannot show status for this device.\n\n\n", 1);
}

TEST_F(ShowStatus, TheRedundantPairOfABoxIsOneTargetNamedByItsBox) {
    expectRun("storage-system.json", {"ctrl", "all", "show", "status"},
              "\n"
              "KDX Voskar 50 Storage in lab array\n"
              "   Controller Status: OK\n"
              "   Cache Status: OK\n"
              "   Battery Status: OK\n"
              "\n"
              "\n");
}

TEST_F(ShowStatus, EveryOtherTopologyShowsItsControllersHealthy) {
    struct Case {
        const char* topology;
        std::vector<std::string> controllers;
    };
    // A box is named by its model and box name, a host controller by its model and slot; the
    // failed standby controller of the two-path box is not a target of its own.
    const Case cases[] = {
        {"default.json", {"KDX Weskil 60 in Slot 3"}},
        {"two-paths.json", {"KDX Voskar 50 Storage in two path array"}},
        {"large.json", {"KDX Dunmeric 12 in Slot 1"}},
        {"discovery.json", {"KDX Voskar 50 Storage in fixture box", "KDX Weskil 60 in Slot 3"}},
    };
    for (const Case& c : cases) {
        std::string expected = "\n";
        for (const std::string& name : c.controllers)
            expected += name + "\n   Controller Status: OK\n   Cache Status: OK\n   Battery Status: OK\n\n";
        SCOPED_TRACE(c.topology);
        expectRun(c.topology, {"ctrl", "all", "show", "status"}, expected + "\n");
    }
}

TEST_F(ShowStatus, AParameterAfterStatusIsReportedAndNothingIsShown) {
    const kdxtest::CliRun result = run("default.json", {"ctrl", "all", "show", "status", "detail"});
    EXPECT_EQ(result.out.find("Controller Status"), std::string::npos) << result.out;
    EXPECT_EQ(result.status, 1);
}

}  // namespace
