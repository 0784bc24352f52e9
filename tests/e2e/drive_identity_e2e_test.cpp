// One drive whose identity the controller reports with a byte no drive name holds (outside
// printable ASCII) through the real program: that drive's read fails alone. The controller and its
// other devices are read and shown as usual, the drive shows as the failed read leaves it (failed,
// with no place or size), and a write that needs every drive read refuses and writes nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/config_write_fixture.h"

namespace {

using kdxtest::arrayBlock;
using kdxtest::configListing;
using kdxtest::driveLine;
using kdxtest::standardDrive;
using kdxtest::unassignedBlock;

// A model or serial of the config topology and what the copy says instead, in JSON escapes.
struct Identity {
    const char* name;
    std::string original;
    std::string replaced;
};

std::string serialOf(const std::string& serial) { return "\"serial\": \"" + serial + "\""; }

// The model of 1I:1:6, told from the others by the serial that follows it.
std::string modelOf6(const std::string& model) {
    return "\"model\": \"" + model + "\",\n          " + serialOf("KXS30006");
}

const Identity kUnreadable6[] = {
    {"SerialOutsideAscii", serialOf("KXS30006"), serialOf("KXS\\u00e9006")},
    {"SerialWithAControlByte", serialOf("KXS30006"), serialOf("KXS\\u0001006")},
    {"ModelWithDelete", modelOf6("QV      KX0300SAS15"), modelOf6("QV      KX0300SAS1\\u007f")},
};

class OneUnreadableDrive : public kdxtest::SimTopologyTest {
protected:
    // Points the runs at a copy of the config topology in which one identity reads otherwise.
    void useCopy(const Identity& identity) {
        std::ifstream in(std::string(KDX_SOURCE_DIR) + "/sim/topologies/config.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string topology = text.str();
        const std::string::size_type at = topology.find(identity.original);
        ASSERT_NE(at, std::string::npos) << identity.name;
        topology.replace(at, identity.original.size(), identity.replaced);
        m_setup.topology = m_directory + "/" + identity.name + ".json";
        m_setup.stateFile = m_directory + "/" + identity.name + ".db";
        std::ofstream(m_setup.topology) << topology;
    }
    kdxtest::CliRun runOnCopy(const std::vector<std::string>& arguments) { return kdxtest::runCli(m_setup, arguments); }
};

std::vector<std::string> standardDrives(const std::vector<std::string>& ids, const std::string& spare = "") {
    std::vector<std::string> lines;
    for (const std::string& id : ids) lines.push_back(standardDrive(id));
    if (!spare.empty()) lines.push_back(standardDrive(spare, ", spare"));
    return lines;
}

// A drive whose identify failed has no place, interface or size: its line keeps the size's
// question marks and the status, listed after the named drives of its group.
const std::string kUnnamedFailedDrive = ", ??? GB, Failed)\n";

TEST_F(OneUnreadableDrive, TheControllerIsShownAsUsualAndTheDriveAsFailed) {
    const std::string arrays =
        arrayBlock("A", "372922", {"1 (97.3 GB, RAID 1, OK)"}, standardDrives({"1I:1:1", "1I:1:2"})) +
        arrayBlock("B", "409969", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"},
                   standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3")) +
        unassignedBlock({standardDrive("1I:1:7"), standardDrive("1I:1:8"), standardDrive("1I:1:9"),
                         standardDrive("1I:1:10"), standardDrive("1I:1:11"), standardDrive("1I:1:12"),
                         driveLine("2I:2:1", "146 GB"), driveLine("2I:2:2", "600.1 GB"),
                         driveLine("2I:2:4", "299.9 GB", "Failed"), kUnnamedFailedDrive});
    for (const Identity& identity : kUnreadable6) {
        useCopy(identity);
        const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "show", "config"});
        EXPECT_EQ(shown.out, configListing({arrays})) << identity.name;
        EXPECT_EQ(shown.status, 0) << identity.name;
    }
}

// The drives are named by port, box and bay although the first drive below the controller, whose
// place would tell how drives are named, has none.
TEST_F(OneUnreadableDrive, TheOtherDrivesKeepTheirNamesWhenTheFirstDriveIsTheOneUnread) {
    useCopy({"FirstDrive", serialOf("KXS30001"), serialOf("KXS\\u00e9001")});
    const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "pd", "1I:1:7", "show"});
    EXPECT_EQ(shown.out,
              "\nKDX Weskil 60 in Slot 4\n"
              "\n   unassigned\n\n"
              "      physicaldrive 1I:1:7\n"
              "         Port: 1I\n"
              "         Box: 1\n"
              "         Bay: 7\n"
              "         Status: OK\n"
              "         Drive Type: Unassigned Drive\n"
              "         Interface Type: SAS\n"
              "         Size: 299.9 GB\n"
              "         Rotational Speed: 15000\n"
              "         Firmware Revision: KX04\n"
              "         Serial Number: KXS30007\n"
              "         Model: QV      KX0300SAS15\n"
              "         PHY Count: 1\n"
              "         PHY Transfer Rate: 3.0GBPS\n"
              "\n");
    EXPECT_EQ(shown.status, 0);
}

// Which drives exist decides what the automatic configuration builds: with one drive unread it
// refuses, and nothing is written.
TEST_F(OneUnreadableDrive, AutomaticConfigurationRefusesAndWritesNothing) {
    useCopy(kUnreadable6[0]);
    const kdxtest::CliRun configured = runOnCopy({"ctrl", "slot=4", "autoconfig", "autoraid=5", "autospares=off"});
    EXPECT_EQ(configured.out, kdxtest::operationFailed());
    EXPECT_EQ(configured.status, 1);
    EXPECT_TRUE(writes().empty());
}

}  // namespace
