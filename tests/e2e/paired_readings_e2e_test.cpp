// A device is shown with what was read from it. Discovery reads the host's adapters apart from the
// paths to the storage systems, and a logical drive's number apart from its host access: under a
// failed or cut read of one of them, no value of another device takes its place, a value that is
// not known is not shown, and a device left out of a listing for a failed read is told, or listed
// with what the controller's own reads give where they name it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"
#include "tests/e2e/sim_fixture.h"

namespace {

std::string communicationError(const std::string& word) {
    return "\nError: An error occurred when communicating to the controller specified by\n       \"" + word +
           "\". Check hardware and connections.\n\n";
}

// The text without the line, which it must hold.
std::string without(const std::string& text, const std::string& line) {
    const std::size_t at = text.find(line);
    EXPECT_NE(at, std::string::npos) << line;
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(at + line.size());
}

// A fault of the stand-in's tool, with what it fails.
struct NamedFault {
    const char* what;
    const char* fault;
};

class PairedReadings : public kdxtest::SimTopologyTest {
protected:
    // The run on a fresh state of the topology (of tests/e2e when `fixture`), the fault prepared.
    kdxtest::CliRun runWith(const char* topology, bool fixture, const std::string& fault,
                            const std::vector<std::string>& arguments) {
        if (fixture)
            useTestTopology(topology);
        else
            useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        if (!fault.empty()) kdxtest::runSimTool(m_setup, "fault " + fault);
        return kdxtest::runCli(m_setup, arguments);
    }
};

// two-paths.json: the box is reached through the adapters in slots 2 and 3, and its active
// controller's first adapter is the one in slot 2. While an adapter it is reached through is
// missing from the host's adapters, which adapter comes first is not known: the slot is not shown,
// never the other adapter's. While a path through an adapter may be missing, the listing of every
// controller may lack a box and ends with the communication error.
TEST_F(PairedReadings, AControllerShowsNoOtherAdaptersSlotForAnAdapterLeftOut) {
    const std::string slotLine = "   Host Bus Adapter Slot: 2\n";
    const struct {
        const char* what;
        const char* fault;
        bool everyPathListed;
    } cases[] = {
        {"the first adapter's list entry failed", "enum 0x8000 2 status=1 index=0", true},
        {"the first adapter's host record failed", "info 1 1 status=1", true},
        {"the first adapter's fibre record failed", "info 2 1 status=1", true},
        {"the first adapter's fibre record cut short", "info 2 1 reply=short length=8", true},
        {"the second adapter's list entry failed", "enum 0x8000 1 status=1 index=1", true},
        {"the second adapter's entry failed in both lists", "enum 0x8000 2 status=1 index=1", false},
    };
    const std::vector<std::string> every = {"ctrl", "all", "show", "detail"};
    const std::vector<std::string> box = {"ctrl", "ch=two path array", "show", "detail"};
    const kdxtest::CliRun wholeEvery = runWith("two-paths.json", false, "", every);
    const kdxtest::CliRun wholeBox = runWith("two-paths.json", false, "", box);
    ASSERT_EQ(wholeEvery.status, 0);
    ASSERT_EQ(wholeBox.status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kdxtest::CliRun listed = runWith("two-paths.json", false, c.fault, every);
        EXPECT_EQ(listed.out, c.everyPathListed ? without(wholeEvery.out, slotLine) : communicationError("all"));
        EXPECT_EQ(listed.status, c.everyPathListed ? 0 : 1);
        const kdxtest::CliRun shown = runWith("two-paths.json", false, c.fault, box);
        EXPECT_EQ(shown.out, without(wholeBox.out, slotLine));
        EXPECT_EQ(shown.status, 0);
    }
}

// two-adapters-box.json: the box hangs behind the first host controller, on its port 2. A remote
// controller whose record failed or came short, or whose entry in the list failed, is a failed read:
// the box is not taken from zeros past the cut (no "Unknown Controller" on port 1), and the listing
// that would lack it ends with the communication error.
TEST_F(PairedReadings, ARemoteControllerLeftOutForAFailedReadIsTold) {
    const NamedFault cases[] = {
        {"its record failed", "info 6 1 status=1"},
        {"its record cut before its port", "info 6 1 reply=short length=32"},
        {"its record one byte short", "info 6 1 reply=short length=75"},
        {"its list entry failed", "enum 0xC001 1 status=1 index=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kdxtest::CliRun listed = runWith("two-adapters-box.json", true, c.fault, {"ctrl", "all", "show"});
        EXPECT_EQ(listed.out, communicationError("all"));
        EXPECT_EQ(listed.status, 1);
        const kdxtest::CliRun shown =
            runWith("two-adapters-box.json", true, c.fault, {"ctrl", "csn=KDXS60100", "show"});
        EXPECT_EQ(shown.out, communicationError("chassisserialnumber=KDXS60100"));
        EXPECT_EQ(shown.status, 1);
    }
}

// A controller path joins the same two readings: the host's adapter in its slot, then the box's
// controller on its port. While an adapter or a path was left out for a failed read, the one it
// names may be that one: the selection ends with the communication error, not "was not detected".
TEST_F(PairedReadings, AControllerPathThroughAnAdapterOrPathLeftOutIsACommunicationError) {
    const std::vector<std::string> path = {"ctrl", "ctrlpath=1:3", "show"};
    const kdxtest::CliRun whole = runWith("two-adapters-box.json", true, "", path);
    EXPECT_EQ(whole.out.rfind("\nKDX Holvane SAS LFF Enclosure in own shelf\n", 0), 0u) << whole.out;
    EXPECT_EQ(whole.status, 0);
    const NamedFault cases[] = {
        {"the first host controller's host record failed", "info 1 1 status=1"},
        {"the first host controller's list entry failed", "enum 0x8000 2 status=1 index=0"},
        {"the box's remote controller's record failed", "info 6 1 status=1"},
        {"the box's remote controller's list entry failed", "enum 0xC001 1 status=1 index=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kdxtest::CliRun shown = runWith("two-adapters-box.json", true, c.fault, path);
        EXPECT_EQ(shown.out, communicationError("ctrlpath=1:3"));
        EXPECT_EQ(shown.status, 1);
    }
}

// two-adapters-box.json: the host's controllers in slots 1 and 2. One left out of the host's list of
// controllers for a failed read (its list entry, or its parameters read) is not there to be shown
// or written: a listing or write of every controller, and a selection that finds nothing, end with
// the communication error; the other controller is still shown and written as usual.
TEST_F(PairedReadings, AHostControllerLeftOutForAFailedReadIsTold) {
    const char* const faults[] = {
        "enum 0x8000 2 status=1 index=1",
        "bmic 0x64 2 status=0 command=4 controller=KDXC60002",
    };
    const std::vector<std::string> first = {"ctrl", "slot=1", "show"};
    const kdxtest::CliRun whole = runWith("two-adapters-box.json", true, "", first);
    ASSERT_EQ(whole.status, 0);
    for (const char* fault : faults) {
        SCOPED_TRACE(fault);
        for (const std::vector<std::string>& every :
             {std::vector<std::string>{"ctrl", "all", "show"}, {"ctrl", "all", "show", "config"}}) {
            const kdxtest::CliRun listed = runWith("two-adapters-box.json", true, fault, every);
            EXPECT_EQ(listed.out, communicationError("all"));
            EXPECT_EQ(listed.status, 1);
        }
        const kdxtest::CliRun second = runWith("two-adapters-box.json", true, fault, {"ctrl", "slot=2", "show"});
        EXPECT_EQ(second.out, communicationError("slot=2"));
        EXPECT_EQ(second.status, 1);
        const kdxtest::CliRun shown = runWith("two-adapters-box.json", true, fault, first);
        EXPECT_EQ(shown.out, whole.out);
        EXPECT_EQ(shown.status, 0);
        const kdxtest::CliRun created = runWith("two-adapters-box.json", true, fault,
                                                {"ctrl", "slot=1", "create", "type=ld", "drives=1I:1:1", "raid=0"});
        EXPECT_EQ(created.out, "");
        EXPECT_EQ(created.status, 0);
        EXPECT_FALSE(writes().empty());
    }
    // erase.json: two host controllers; a change of every controller under the fault writes nothing.
    const kdxtest::CliRun changed =
        runWith("erase.json", false, faults[0], {"ctrl", "all", "modify", "rebuildpriority=low"});
    EXPECT_EQ(changed.out, kdxtest::kFailedCommandReport);
    EXPECT_EQ(changed.status, 1);
    EXPECT_TRUE(writes().empty());
}

// named-volumes.json: array A with logical drives 1 and 2, which the host names "kdxvol1" and
// "kdxvol2" and uses, array B with logical drive 3, "kdxvol3", which it does not use.
std::string volume(const std::string& number, const std::string& serialDigit, const std::string& diskName,
                   const std::string& label) {
    return "\nKDX Weskil 60 in Slot 3\n\n   array A\n\n      Logical Drive: " + number +
           "\n         Size: 47.7 GB\n         Fault Tolerance: RAID 1\n         Heads: 255\n"
           "         Sectors Per Track: 32\n         Cylinders: 65535\n         Stripe Size: 128 KB\n"
           "         Status: OK\n         Array Accelerator: Enabled\n"
           "         Unique Identifier: 602AB5D0004B4458433730303031000" +
           serialDigit + "\n" + (diskName.empty() ? "" : "         Disk Name: " + diskName + "\n") +
           "         Mount Points: None\n         Logical Drive Label: " + label + "\n\n";
}

// A logical drive whose host access failed or came short is listed under its own number, with no
// name: never under another drive's number (which hid it), nor with a name taken from the bytes
// before a cut. A neighbour whose address came short gives the drive nothing of its own.
TEST_F(PairedReadings, ALogicalDriveIsShownWithItsOwnRecordsOrWithoutThem) {
    const std::string secondHostAccess = "info 7 1 reply=short length=0xFFFFFFFF then info 7 1 ";
    const struct {
        const char* what;
        std::string fault;
        const char* drive;
        std::string shown;
    } cases[] = {
        {"nothing failed", "", "2", volume("2", "1", "kdxvol2", "second")},
        {"its host access failed", secondHostAccess + "status=1", "2", volume("2", "1", "", "second")},
        {"its host access cut in its name", secondHostAccess + "reply=short length=4", "2",
         volume("2", "1", "", "second")},
        {"its host access cut before its flags", secondHostAccess + "reply=short length=24", "2",
         volume("2", "1", "", "second")},
        {"every host access failed", "info 7 100 status=1", "2", volume("2", "1", "", "second")},
        {"the other drive's address cut short",
         "info 4 1 reply=short length=0xFFFFFFFF then info 4 1 reply=short length=1", "1",
         volume("1", "0", "kdxvol1", "first")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kdxtest::CliRun shown =
            runWith("named-volumes.json", true, c.fault, {"ctrl", "slot=3", "logicaldrive", c.drive, "show"});
        EXPECT_EQ(shown.out, c.shown);
        EXPECT_EQ(shown.status, 0);
    }
}

// Whether the host uses a logical drive whose host access was not read is not known, nor is it what
// an earlier line read: the drive is not deleted. The drive the host uses is refused as on a clean
// run; the one it does not use, deleted on a clean run, is refused too and nothing is written.
TEST_F(PairedReadings, ALogicalDriveWhoseHostAccessWasNotReadIsNotDeleted) {
    const std::string everyHostAccessFailed = "info 7 100 status=1";
    const std::vector<std::string> deleteUsed = {"ctrl", "slot=3", "logicaldrive", "2", "delete", "forced"};
    const std::vector<std::string> deleteUnused = {"ctrl", "slot=3", "logicaldrive", "3", "delete", "forced"};
    const std::string usedRefused = kdxtest::error(
        "Unable to delete logicaldrive 2. Please verify that the logical drive is\n"
        "       the last logical drive on the array and no other operations are being\n"
        "       performed on it.");
    const std::string unusedRefused = kdxtest::arrayWarning() + kdxtest::error("Could not delete array B");

    const kdxtest::CliRun used = runWith("named-volumes.json", true, everyHostAccessFailed, deleteUsed);
    EXPECT_EQ(used.out, usedRefused);
    EXPECT_EQ(used.status, 1);
    EXPECT_TRUE(writes().empty());
    const kdxtest::CliRun unused = runWith("named-volumes.json", true, everyHostAccessFailed, deleteUnused);
    EXPECT_EQ(unused.out, unusedRefused);
    EXPECT_EQ(unused.status, 1);
    EXPECT_TRUE(writes().empty());

    // A console whose first line reads the drives whole and whose second line's reads fail.
    useTestTopology("named-volumes.json");
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault info 7 3 reply=short length=0xFFFFFFFF then " + everyHostAccessFailed);
    const kdxtest::CliRun session =
        kdxtest::runCli(m_setup, {}, "ctrl slot=3 ld 3 show\nctrl slot=3 ld 3 delete forced\nexit\n");
    const std::string tail = "=> " + unusedRefused + "=> ";
    ASSERT_GE(session.out.size(), tail.size());
    EXPECT_EQ(session.out.substr(session.out.size() - tail.size()), tail);
    EXPECT_TRUE(writes().empty());

    // On a clean run the drive the host does not use is deleted.
    runWith("named-volumes.json", true, "", deleteUnused);
    EXPECT_FALSE(writes().empty());
}

// discovery.json: slot 3's array A holds logical drives 1 and 2, array B logical drive 3. The
// faults that leave a drive the controller reports out of the library's listing of logical drives:
// its entry in the listing, or its address record, failed or came short.
struct LeftOutDrives {
    const char* fault;
    std::vector<std::string> drives;
};
const LeftOutDrives kLeftOutDrives[] = {
    {"enum 0x8003 1 index=0 status=0x80000001", {"1"}},
    {"enum 0x8003 1 index=1 status=0x80000001", {"2"}},
    {"info 4 1 status=1", {"1"}},
    {"info 4 2 reply=short length=1", {"1", "2"}},
};

// The detail form of slot 3's logical drive 1 or 2, with the mount-points line or without it.
std::string discoveryVolume(const std::string& number, bool mountPoints) {
    const bool mirrored = number == "1";
    return "\nKDX Weskil 60 in Slot 3\n\n   array A\n\n      Logical Drive: " + number +
           "\n         Size: 2.0 GB\n         Fault Tolerance: " + (mirrored ? "RAID 1+0" : "RAID 5") +
           "\n         Heads: 255\n         Sectors Per Track: 32\n         Cylinders: 65535\n"
           "         Stripe Size: 128 KB\n         Status: OK\n         Array Accelerator: Enabled\n" +
           (mirrored ? "" : "         Parity Initialization Status: Initialization Completed\n") +
           "         Unique Identifier: 602AB5D0004B4458433430303031000" + (mirrored ? "0" : "1") + "\n" +
           (mountPoints ? "         Mount Points: None\n" : "") + "         Logical Drive Label: " +
           (mirrored ? "mirrored\n"
                       "         Mirror Group 0:\n"
                       "            physicaldrive 1I:1:1 (port 1I:box 1:bay 1, SAS, 299.9 GB, OK)\n"
                       "            physicaldrive 1I:1:2 (port 1I:box 1:bay 2, SAS, 299.9 GB, OK)\n"
                       "         Mirror Group 1:\n"
                       "            physicaldrive 1I:1:3 (port 1I:box 1:bay 3, SAS, 299.9 GB, OK)\n"
                       "            physicaldrive 1I:1:4 (port 1I:box 1:bay 4, SAS, 299.9 GB, OK)\n"
                     : "parity\n") +
           "\n";
}

// The listing without the mount-points line of each of slot 3's drives named.
std::string withoutMountPoints(std::string listing, const std::vector<std::string>& drives) {
    const std::size_t slot3 = listing.find("KDX Weskil 60 in Slot 3");
    EXPECT_NE(slot3, std::string::npos);
    for (const std::string& drive : drives) {
        const std::size_t block = listing.find("      Logical Drive: " + drive + "\n", slot3);
        const std::string line = "         Mount Points: None\n";
        const std::size_t at = block == std::string::npos ? block : listing.find(line, block);
        EXPECT_NE(at, std::string::npos) << drive;
        if (at != std::string::npos) listing.erase(at, line.size());
    }
    return listing;
}

// A logical drive the controller reports, left out of the library's listing for a failed read, is
// listed as on a clean run with what the controller's reads give; its disk extents are not known
// without its library entry, so its detail shows no mount points, never "None".
TEST_F(PairedReadings, ALogicalDriveLeftOutOfTheLibrarysListingIsListed) {
    const std::vector<std::string> config = {"ctrl", "all", "show", "config"};
    const std::vector<std::string> detail = {"ctrl", "all", "show", "config", "detail"};
    const kdxtest::CliRun wholeConfig = runWith("discovery.json", false, "", config);
    const kdxtest::CliRun wholeDetail = runWith("discovery.json", false, "", detail);
    ASSERT_EQ(wholeConfig.status, 0);
    ASSERT_EQ(wholeDetail.status, 0);
    EXPECT_NE(wholeConfig.out.find("      logicaldrive 1 (2.0 GB, RAID 1+0, OK)\n"
                                   "      logicaldrive 2 (2.0 GB, RAID 5, OK)\n"),
              std::string::npos);
    for (const LeftOutDrives& c : kLeftOutDrives) {
        SCOPED_TRACE(c.fault);
        const kdxtest::CliRun listed = runWith("discovery.json", false, c.fault, config);
        EXPECT_EQ(listed.out, wholeConfig.out);
        EXPECT_EQ(listed.status, 0);
        const kdxtest::CliRun detailed = runWith("discovery.json", false, c.fault, detail);
        EXPECT_EQ(detailed.out, withoutMountPoints(wholeDetail.out, c.drives));
        EXPECT_EQ(detailed.status, 0);
    }
    const std::vector<std::string> first = {"ctrl", "slot=3", "logicaldrive", "1", "show", "detail"};
    const kdxtest::CliRun whole = runWith("discovery.json", false, "", first);
    EXPECT_EQ(whole.out, discoveryVolume("1", true));
    EXPECT_EQ(whole.status, 0);
    const kdxtest::CliRun leftOut = runWith("discovery.json", false, kLeftOutDrives[0].fault, first);
    EXPECT_EQ(leftOut.out, discoveryVolume("1", false));
    EXPECT_EQ(leftOut.status, 0);
}

// The requests of the log that have the host drop its device for a volume, without their row and
// process numbers: each names the volume's library handle.
std::vector<std::string> hostDeviceDrops(const std::string& log) {
    std::istringstream lines(log);
    std::vector<std::string> drops;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find(" set ");
        if (at != std::string::npos && line.find(" code=0x6002 ") != std::string::npos)
            drops.push_back(line.substr(at));
    }
    return drops;
}

// A drive left out of the library's listing is written where a write needs only the controller (a
// setting of the drive); whether the host uses it is not known, so neither it nor its array is
// deleted and nothing is written, nor is the host told to drop a volume, where a clean run deletes
// it.
TEST_F(PairedReadings, ALogicalDriveLeftOutOfTheLibrarysListingIsChangedButNotDeleted) {
    const kdxtest::CliRun changed =
        runWith("discovery.json", false, kLeftOutDrives[0].fault,
                {"ctrl", "slot=3", "logicaldrive", "1", "modify", "arrayaccelerator=disable"});
    EXPECT_EQ(changed.out, "");
    EXPECT_EQ(changed.status, 0);
    EXPECT_FALSE(writes().empty());
    const kdxtest::CliRun shown = kdxtest::runCli(m_setup, {"ctrl", "slot=3", "logicaldrive", "1", "show", "detail"});
    EXPECT_NE(shown.out.find("         Array Accelerator: Disabled\n"), std::string::npos) << shown.out;

    const std::vector<std::string> deleteSecond = {"ctrl", "slot=3", "logicaldrive", "2", "delete", "forced"};
    const std::string refused = kdxtest::error(
        "Unable to delete logicaldrive 2. Please verify that the logical drive is\n"
        "       the last logical drive on the array and no other operations are being\n"
        "       performed on it.");
    for (const LeftOutDrives& c : {kLeftOutDrives[1], kLeftOutDrives[3]}) {
        SCOPED_TRACE(c.fault);
        const kdxtest::CliRun deleted = runWith("discovery.json", false, c.fault, deleteSecond);
        EXPECT_EQ(deleted.out, refused);
        EXPECT_EQ(deleted.status, 1);
        EXPECT_TRUE(writes().empty());
        const kdxtest::CliRun arrayDeleted =
            runWith("discovery.json", false, c.fault, {"ctrl", "slot=3", "array", "A", "delete", "forced"});
        EXPECT_EQ(arrayDeleted.out, kdxtest::arrayWarning() + kdxtest::error("Could not delete array A"));
        EXPECT_EQ(arrayDeleted.status, 1);
        EXPECT_TRUE(writes().empty());
        EXPECT_TRUE(hostDeviceDrops(kdxtest::runSimTool(m_setup, "log")).empty());
    }
    const kdxtest::CliRun deleted = runWith("discovery.json", false, "", deleteSecond);
    EXPECT_EQ(deleted.out, "");
    EXPECT_EQ(deleted.status, 0);
    EXPECT_FALSE(writes().empty());
}

// On a console the drive's library entry is each line's own: read again whole, the drive's mount
// points are shown and its deletion has the host drop the volume it lists; left out on a later
// line, the drive shows no mount points and is not deleted, whatever an earlier line read.
TEST_F(PairedReadings, ALogicalDrivesLibraryEntryIsEachConsoleLinesOwn) {
    const std::string show = "ctrl slot=3 ld 2 show detail\n";
    const std::string refused = kdxtest::error(
        "Unable to delete logicaldrive 2. Please verify that the logical drive is\n"
        "       the last logical drive on the array and no other operations are being\n"
        "       performed on it.");
    runWith("discovery.json", false, "", {"ctrl", "slot=3", "logicaldrive", "2", "delete", "forced"});
    const std::vector<std::string> cleanDrops = hostDeviceDrops(kdxtest::runSimTool(m_setup, "log"));
    ASSERT_EQ(cleanDrops.size(), 1u);

    // The first line's listing fails, the next ones read it whole.
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, std::string("fault ") + kLeftOutDrives[1].fault);
    const kdxtest::CliRun again = kdxtest::runCli(m_setup, {}, show + show + "ctrl slot=3 ld 2 delete forced\nexit\n");
    EXPECT_EQ(again.out, std::string(kdxtest::kConsoleBanner) + "=> " + discoveryVolume("2", false) + "=> " +
                             discoveryVolume("2", true) + "=> => ");
    EXPECT_EQ(hostDeviceDrops(kdxtest::runSimTool(m_setup, "log")), cleanDrops);

    // The first line reads the listing whole, the next ones' listings fail.
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::OpenConsole console(m_setup);
    ASSERT_TRUE(console.waitForPrompt());
    ASSERT_TRUE(console.send(show));
    ASSERT_TRUE(console.waitFor(discoveryVolume("2", true) + "=> "));
    kdxtest::runSimTool(m_setup, "fault enum 0x8003 20 index=1 status=0x80000001");
    ASSERT_TRUE(console.send(show + "ctrl slot=3 ld 2 delete forced\nexit\n"));
    const kdxtest::CliRun later = console.awaitEnd();
    EXPECT_EQ(later.out, discoveryVolume("2", false) + "=> " + refused + "=> ");
    EXPECT_EQ(later.status, 0);
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(hostDeviceDrops(kdxtest::runSimTool(m_setup, "log")).empty());
}

}  // namespace
