// The add command's drive counts and its all and allunassigned forms on a controller whose safe
// full stripe is 1 MB ("expand-limits" topology): array A a RAID 5 logical drive with 128 KB
// stripes on 1I:1:1-1I:1:3, array B a RAID 0 logical drive on 1I:1:4-1I:1:5; unassigned the SAS
// drives 1I:1:6-1I:1:10 of the same size, the larger 1I:1:11, the smaller 1I:1:12 and the SATA
// drive 2I:2:1 of the same size.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace add_drives_e2e_test {

using Groups = std::map<std::string, std::vector<std::string>>;

// The drives of each group of "pd all show" ("array A", "unassigned"), in listing order.
Groups groupsOf(const std::string& listing) {
    Groups groups;
    std::string heading;
    std::istringstream lines(listing);
    const std::string drive = "      physicaldrive ";
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 3, "   ") == 0 && line.size() > 3 && line[3] != ' ') heading = line.substr(3);
        if (line.compare(0, drive.size(), drive) == 0)
            groups[heading].push_back(line.substr(drive.size(), line.find(' ', drive.size()) - drive.size()));
    }
    return groups;
}

std::vector<std::string> bays(int first, int last) {
    std::vector<std::string> drives;
    for (int bay = first; bay <= last; ++bay) drives.push_back("1I:1:" + std::to_string(bay));
    return drives;
}

std::vector<std::string> join(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Groups kSeeded = {
    {"array A", bays(1, 3)}, {"array B", bays(4, 5)}, {"unassigned", join(bays(6, 12), {"2I:2:1"})}};

// The capability caps array A's count: with 128 KB (256-block) stripes and a safe full stripe of
// 2,048 blocks, 3 + 6 fitting drives are 2,304 blocks, so the count comes down to 8 drives in all:
// 5 may be added.
const std::string kMaximum = kdxtest::error(
    "The maximum allowed number of physical drives for this array is 5 due to\n"
    "       a controller hardware limitation.");

class AddDrives : public kdxtest::SimTopologyTest {
protected:
    kdxtest::CliRun limitsRun(const std::vector<std::string>& arguments) {
        useTestTopology("expand-limits.json");
        return kdxtest::runCli(m_setup, arguments);
    }
    kdxtest::CliRun add(const std::string& array, const std::string& drives) {
        return limitsRun({"ctrl", "slot=4", "array", array, "add", "drives=" + drives});
    }
    Groups groups() { return groupsOf(limitsRun({"ctrl", "slot=4", "pd", "all", "show"}).out); }
    // A new state of the topology, as loaded.
    void fresh() {
        TearDown();
        SetUp();
    }
};

// More drives than the maximum are refused, whichever way they are named, and nothing is sent.
TEST_F(AddDrives, MoreDrivesThanTheMaximumAreRefusedWithTheMaximum) {
    for (const char* drives : {"all", "allunassigned", "1I:1:6-1I:1:11"}) {
        SCOPED_TRACE(drives);
        fresh();
        const kdxtest::CliRun refused = add("a", drives);
        EXPECT_EQ(refused.out, kMaximum);
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(groups(), kSeeded);
    }
}

TEST_F(AddDrives, ACountEqualToTheMaximumIsAdded) {
    const kdxtest::CliRun added = add("a", "1I:1:6-1I:1:10");
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.status, 0);
    EXPECT_FALSE(writes().empty());
    Groups after = kSeeded;
    after["array A"] = join(bays(1, 3), bays(6, 10));
    after["unassigned"] = join(bays(11, 12), {"2I:2:1"});
    EXPECT_EQ(groups(), after);
}

// Array B's RAID 0 logical drive has no parity, so no stripe caps its count: all and
// allunassigned take the same drives, every unassigned one of the array's interface not smaller
// than its smallest data drive. The smaller 1I:1:12 and the SATA 2I:2:1 stay unassigned.
TEST_F(AddDrives, AllAndAllUnassignedTakeTheDrivesOfTheArraysInterfaceAndSize) {
    for (const char* drives : {"all", "allunassigned"}) {
        SCOPED_TRACE(drives);
        fresh();
        const kdxtest::CliRun added = add("b", drives);
        EXPECT_EQ(added.out, "");
        EXPECT_EQ(added.status, 0);
        Groups after = kSeeded;
        after["array B"] = bays(4, 11);
        after["unassigned"] = {"1I:1:12", "2I:2:1"};
        EXPECT_EQ(groups(), after);
    }
}

}  // namespace add_drives_e2e_test
