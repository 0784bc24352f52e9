// One drive whose identity the controller reports with a byte no drive name holds (outside
// printable ASCII) through the real program: that drive's read fails alone. The controller and its
// other devices are read and shown as usual; the drive shows failed, placed as far as its cage
// tells (port and box), with the missing-value mark for its bay, interface and size; its array
// shows the interface and unused space its other drives give; and a write that needs every drive
// read refuses and writes nothing.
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
using kdxtest::standardDrives;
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
    void useCopy(const Identity& identity) { useCopyOf(identity.name, {identity}); }
    // The same with several identities (or other pieces of a drive's entry) replaced, in the
    // config topology or another of sim/topologies.
    void useCopyOf(const std::string& name, const std::vector<Identity>& identities,
                   const std::string& topologyFile = "config.json") {
        std::ifstream in(std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + topologyFile);
        std::stringstream text;
        text << in.rdbuf();
        std::string topology = text.str();
        for (const Identity& identity : identities) {
            const std::string::size_type at = topology.find(identity.original);
            ASSERT_NE(at, std::string::npos) << identity.name;
            topology.replace(at, identity.original.size(), identity.replaced);
        }
        m_setup.topology = m_directory + "/" + name + ".json";
        m_setup.stateFile = m_directory + "/" + name + ".db";
        std::ofstream(m_setup.topology) << topology;
    }
    kdxtest::CliRun runOnCopy(const std::vector<std::string>& arguments) { return kdxtest::runCli(m_setup, arguments); }
};

// A drive of box 1 behind port 1I whose identify failed: its cage gives its port and box, and its
// bay, interface and size are not known. It has no name, so it is listed after the named drives
// of its group.
const std::string kUnreadDriveOfBox1 = "      physicaldrive 1I:1:??? (port 1I:box 1:bay ???, ???, ??? GB, Failed)\n";

TEST_F(OneUnreadableDrive, TheControllerIsShownAsUsualAndTheDriveAsFailed) {
    const std::string arrays =
        arrayBlock("A", "372922", {"1 (97.3 GB, RAID 1, OK)"}, standardDrives({"1I:1:1", "1I:1:2"})) +
        arrayBlock("B", "409969", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"},
                   standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3")) +
        unassignedBlock({standardDrive("1I:1:7"), standardDrive("1I:1:8"), standardDrive("1I:1:9"),
                         standardDrive("1I:1:10"), standardDrive("1I:1:11"), standardDrive("1I:1:12"),
                         driveLine("2I:2:1", "146 GB"), driveLine("2I:2:2", "600.1 GB"),
                         driveLine("2I:2:4", "299.9 GB", "Failed"), kUnreadDriveOfBox1});
    for (const Identity& identity : kUnreadable6) {
        useCopy(identity);
        const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "show", "config"});
        EXPECT_EQ(shown.out, configListing({arrays})) << identity.name;
        EXPECT_EQ(shown.status, 0) << identity.name;
    }
}

// A member of array A unread (the first drive of the controller), then both: the array's interface
// and unused space come from its other drive (equal to the unread one when it was read), or are
// not known when none was read; "Unused Space: 0 MB" would be false. The status lines keep their
// shape with the same marks.
TEST_F(OneUnreadableDrive, AnArrayMemberShowsWhatItsCageAndTheArraysOtherDrivesTell) {
    const Identity first{"First", serialOf("KXS30001"), serialOf("KXS\\u00e9001")};
    const Identity second{"Second", serialOf("KXS30002"), serialOf("KXS\\u0001002")};
    const std::string arrayB = arrayBlock("B", "409969", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"},
                                          standardDrives({"1I:1:3", "1I:1:4", "1I:1:5"}, "2I:2:3"));
    const std::string unassigned = unassignedBlock(
        {standardDrive("1I:1:6"), standardDrive("1I:1:7"), standardDrive("1I:1:8"), standardDrive("1I:1:9"),
         standardDrive("1I:1:10"), standardDrive("1I:1:11"), standardDrive("1I:1:12"), driveLine("2I:2:1", "146 GB"),
         driveLine("2I:2:2", "600.1 GB"), driveLine("2I:2:4", "299.9 GB", "Failed")});
    const auto status = [](const std::string& id, const std::string& size, const std::string& shown) {
        const std::string::size_type box = id.find(':'), bay = id.rfind(':');
        return "   physicaldrive " + id + " (port " + id.substr(0, box) + ":box " + id.substr(box + 1, bay - box - 1) +
               ":bay " + id.substr(bay + 1) + ", " + size + "): " + shown + "\n";
    };
    std::string otherStatus;
    for (const char* id : {"1I:1:3", "1I:1:4", "1I:1:5"}) otherStatus += status(id, "299.9 GB", "OK");
    otherStatus += status("2I:2:3", "299.9 GB, spare", "OK");
    for (const char* id : {"1I:1:6", "1I:1:7", "1I:1:8", "1I:1:9", "1I:1:10", "1I:1:11", "1I:1:12"})
        otherStatus += status(id, "299.9 GB", "OK");
    otherStatus +=
        status("2I:2:1", "146 GB", "OK") + status("2I:2:2", "600.1 GB", "OK") + status("2I:2:4", "299.9 GB", "Failed");
    const std::string unreadStatus = status("1I:1:???", "??? GB", "Failed");

    const struct {
        const char* name;
        std::vector<Identity> unread;
        std::string interface, unused, arrayDrives, statusLines;
    } cases[] = {
        {"one member",
         {first},
         "SAS",
         "372922 MB",
         standardDrive("1I:1:2") + kUnreadDriveOfBox1,
         status("1I:1:2", "299.9 GB", "OK") + unreadStatus},
        {"both members",
         {first, second},
         "???",
         "??? MB",
         kUnreadDriveOfBox1 + kUnreadDriveOfBox1,
         unreadStatus + unreadStatus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useCopyOf(c.name, c.unread);
        const kdxtest::CliRun shown = runOnCopy({"ctrl", "all", "show", "config"});
        EXPECT_EQ(shown.out, configListing({"\n   array A (" + c.interface + ", Unused Space: " + c.unused +
                                            ")\n\n      logicaldrive 1 (97.3 GB, RAID 1, OK)\n\n" + c.arrayDrives +
                                            arrayB + unassigned}));
        EXPECT_EQ(shown.status, 0);
        const kdxtest::CliRun detail = runOnCopy({"ctrl", "slot=4", "array", "A", "show"});
        EXPECT_EQ(detail.out, "\nKDX Weskil 60 in Slot 4\n\n   Array: A\n      Interface Type: " + c.interface +
                                  "\n      Unused Space: " + c.unused + "\n      Status: Failed\n\n");
        const kdxtest::CliRun lines = runOnCopy({"ctrl", "slot=4", "pd", "all", "show", "status"});
        EXPECT_EQ(lines.out, "\n" + c.statusLines + otherStatus + "\n");
        EXPECT_EQ(lines.status, 0);
    }
}

// Every drive unread: none tells how the others are named, so each is placed by its own cage;
// drives without a name share a sort key and are still listed once each, the drives of box 2
// under their own port and box.
TEST_F(OneUnreadableDrive, WithEveryDriveUnreadEachIsListedOnceAndPlacedByItsOwnCage) {
    std::vector<Identity> every;
    for (int n = 1; n <= 16; ++n) {
        const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
        every.push_back({"Every", serialOf("KXS300" + number), serialOf("KXS\\u00e9" + number)});
    }
    useCopyOf("Every", every);
    const auto times = [](int count, const std::string& line) {
        std::string lines;
        for (int n = 0; n < count; ++n) lines += line;
        return lines;
    };
    const auto unread = [&](const std::string& port, const std::string& box, int count, const std::string& note = "") {
        return times(count, "      physicaldrive " + port + ":" + box + ":??? (port " + port + ":box " + box +
                                ":bay ???, ???, ??? GB, Failed" + note + ")\n");
    };
    const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "show", "config"});
    EXPECT_EQ(shown.out, configListing({"\n   array A (???, Unused Space: ??? MB)\n\n"
                                        "      logicaldrive 1 (97.3 GB, RAID 1, OK)\n\n" +
                                        unread("1I", "1", 2) +
                                        "\n   array B (???, Unused Space: ??? MB)\n\n"
                                        "      logicaldrive 6 (194.5 GB, RAID 5, OK)\n"
                                        "      logicaldrive 10 (97.3 GB, RAID 5, OK)\n\n" +
                                        unread("1I", "1", 3) + unread("2I", "2", 1, ", spare") +
                                        unassignedBlock({unread("1I", "1", 7), unread("2I", "2", 3)})}));
    EXPECT_EQ(shown.status, 0);
    const auto status = [&](const std::string& port, const std::string& box, int count, const std::string& note = "") {
        return times(count, "   physicaldrive " + port + ":" + box + ":??? (port " + port + ":box " + box +
                                ":bay ???, ??? GB" + note + "): Failed\n");
    };
    const kdxtest::CliRun lines = runOnCopy({"ctrl", "slot=4", "pd", "all", "show", "status"});
    EXPECT_EQ(lines.out, "\n" + status("1I", "1", 5) + status("2I", "2", 1, ", spare") + status("1I", "1", 7) +
                             status("2I", "2", 3) + "\n");
    EXPECT_EQ(lines.status, 0);
}

// The detail form of the unread drive: its heading and place lines with the mark where its cage
// tells nothing, the interface line marked, the size line the printer's own.
TEST_F(OneUnreadableDrive, TheDetailFormOfAnUnreadDriveKeepsItsPlaceLines) {
    useCopy({"FirstDrive", serialOf("KXS30001"), serialOf("KXS\\u00e9001")});
    const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "array", "A", "pd", "all", "show", "detail"});
    const std::string unread =
        "      physicaldrive 1I:1:???\n"
        "         Port: 1I\n"
        "         Box: 1\n"
        "         Bay: ???\n"
        "         Status: Failed\n"
        "         Drive Type: Data Drive\n"
        "         Interface Type: ???\n"
        "         Size: ??? GB\n";
    // The array heading says failed: the array's status is its reading's, made without the drive.
    EXPECT_EQ(shown.out,
              "\nKDX Weskil 60 in Slot 4\n"
              "\n   array A (Failed)\n\n"
              "      physicaldrive 1I:1:2\n"
              "         Port: 1I\n"
              "         Box: 1\n"
              "         Bay: 2\n"
              "         Status: OK\n"
              "         Drive Type: Data Drive\n"
              "         Interface Type: SAS\n"
              "         Size: 299.9 GB\n"
              "         Rotational Speed: 15000\n"
              "         Firmware Revision: KX04\n"
              "         Serial Number: KXS30002\n"
              "         Model: QV      KX0300SAS15\n"
              "         PHY Count: 1\n"
              "         PHY Transfer Rate: 3.0GBPS\n" +
                  unread + "\n");
    EXPECT_EQ(shown.status, 0);
}

// An unread member of array B beside a member that answered as failed, or beside members of
// different sizes: the unused space is the array's reading's where a drive failed (none), and
// otherwise counted on the smallest read drive, as the reading counts it.
TEST_F(OneUnreadableDrive, TheUnusedSpaceFromTheOtherDrivesIsCountedAsTheArraysReadingCountsIt) {
    const Identity third{"Third", serialOf("KXS30003"), serialOf("KXS\\u00e9003")};
    const struct {
        const char* name;
        Identity other;
        std::string unused;
    } cases[] = {
        {"a member that answered as failed",
         {"FailedFourth", serialOf("KXS30004"), "\"status\": \"failed\", " + serialOf("KXS30004")},
         "0 MB"},
        // The drive of bay 4 twice the size of the others: the space is that of the smaller ones.
        {"a larger member",
         {"LargerFourth",
          "\"blocks\": 585871964,\n          \"model\": \"QV      KX0300SAS15\",\n          " + serialOf("KXS30004"),
          "\"blocks\": 1172123568,\n          \"model\": \"QV      KX0300SAS15\",\n          " + serialOf("KXS30004")},
         "409969 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useCopyOf(c.other.name, {third, c.other});
        const kdxtest::CliRun shown = runOnCopy({"ctrl", "slot=4", "array", "B", "show"});
        EXPECT_EQ(shown.out,
                  "\nKDX Weskil 60 in Slot 4\n\n   Array: B\n      Interface Type: SAS\n      Unused Space: " +
                      c.unused + "\n      Status: Failed\n\n");
        EXPECT_EQ(shown.status, 0);
    }
}

// A drive of a storage system, which has no SAS cage to place it: it is written by box and bay as
// the drives beside it are, every piece of its place not known.
TEST_F(OneUnreadableDrive, AStorageSystemDriveIsWrittenByBoxAndBayLikeTheOthers) {
    useCopyOf("StorageSystemDrive", {{"Second", serialOf("KXS00502"), serialOf("KXS\\u00e9502")}},
              "storage-system.json");
    const kdxtest::CliRun shown = runOnCopy({"ctrl", "ch=lab array", "show", "config"});
    const std::string::size_type at = shown.out.find("      physicaldrive 1:3 ");
    ASSERT_NE(at, std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.substr(at, shown.out.find("\n\n", at) - at),
              "      physicaldrive 1:3 (box 1:bay 3, Parallel SCSI, 73.4 GB, OK)\n"
              "      physicaldrive ???:??? (box ???:bay ???, ???, ??? GB, Failed)\n"
              "      physicaldrive 1:4 (box 1:bay 4, Parallel SCSI, 73.4 GB, OK, spare)");
    EXPECT_EQ(shown.status, 0);
    const kdxtest::CliRun lines = runOnCopy({"ctrl", "ch=lab array", "pd", "all", "show", "status"});
    EXPECT_NE(lines.out.find("\n   physicaldrive 1:3 (box 1:bay 3, 73.4 GB): OK\n"
                             "   physicaldrive ???:??? (box ???:bay ???, ??? GB): Failed\n"),
              std::string::npos)
        << lines.out;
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

// The array's own read of one of its drives fails once, the drive's own read does not: the drive
// is shown as read, and the array's interface and unused space come from its drives' readings, as
// when every read succeeds, instead of an array line without its interface and with no unused
// space.
TEST_F(OneUnreadableDrive, AnArrayWhoseReadOfADriveFailedShowsWhatItsDrivesOwnReadsTell) {
    const std::vector<std::string> words = {"ctrl", "all", "show", "config"};
    const kdxtest::CliRun clean = run("erase.json", words);
    ASSERT_EQ(clean.status, 0);
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    // The first drive identify of the listing is the array reader's.
    kdxtest::runSimTool(m_setup, "fault bmic 0x15 1 command=4");
    const kdxtest::CliRun faulted = run("erase.json", words);
    EXPECT_NE(faulted.out.find("\n   array A (SAS, Unused Space: "), std::string::npos) << faulted.out;
    EXPECT_EQ(faulted.out, clean.out);
    EXPECT_EQ(faulted.status, 0);
}

}  // namespace
