// Listings after one read of a box, a drive, a tape drive or a storage system failed: what a command line
// reads of a box is one answer for every discovery that asks, so a listing that ends with exit 0
// names every device the controllers reported, with the unknown mark where a value could not be
// read, or the command ends with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace faulted_listing_e2e_test {

using kdxtest::arrayBlock;
using kdxtest::driveLine;
using kdxtest::pad;
using kdxtest::standardDrive;
using kdxtest::unassignedBlock;

// Two ways a read fails: the library fails it, or the reply is cut to four bytes.
const char* const kFailures[] = {"status=0x80000001", "reply=short length=4"};

// The fault that fails the `nth` request of the opcode, those before it answered whole.
std::string failingThe(int nth, const std::string& opcode, const std::string& failure) {
    const std::string whole = "bmic " + opcode + " " + std::to_string(nth - 1) + " reply=short length=0xFFFFFFFF then ";
    return "fault " + (nth > 1 ? whole : std::string()) + "bmic " + opcode + " 1 " + failure;
}

// A drive of the status form: its place, marketed size and notes, then its status.
std::string statusLine(const std::string& id, const std::string& size, const std::string& tail) {
    const std::string::size_type first = id.find(':');
    const std::string::size_type second = id.find(':', first + 1);
    return "   physicaldrive " + id + " (port " + id.substr(0, first) + ":box " +
           id.substr(first + 1, second - first - 1) + ":bay " + id.substr(second + 1) + ", " + size + tail + "\n";
}

// config.json's sixteen drives in the status form: array A's two, array B's three and its spare
// in box 2, then the unassigned ones, box 2's failed drive last.
std::string configDriveStatus() {
    std::string text = "\n";
    for (int bay = 1; bay <= 5; ++bay) text += statusLine("1I:1:" + std::to_string(bay), "299.9 GB", "): OK");
    text += statusLine("2I:2:3", "299.9 GB", ", spare): OK");
    for (int bay = 6; bay <= 12; ++bay) text += statusLine("1I:1:" + std::to_string(bay), "299.9 GB", "): OK");
    text += statusLine("2I:2:1", "146 GB", "): OK") + statusLine("2I:2:2", "600.1 GB", "): OK");
    return text + statusLine("2I:2:4", "299.9 GB", "): Failed") + "\n";
}

// default.json's configuration: box 1 holds arrays A and B, B's spare and one unassigned drive,
// box 2 four 600 GB drives.
std::string defaultConfig() {
    const std::string k600 = "600.1 GB";
    std::string text = "\n" + pad("KDX Weskil 60 in Slot 3", 35) + "  (" + pad("sn: KDXC00001", 18) + ")\n";
    text += arrayBlock("A", "0", {"1 (279.4 GB, RAID 1, OK)"}, {standardDrive("1I:1:1"), standardDrive("1I:1:2")});
    text += arrayBlock("B", "0", {"2 (400.0 GB, RAID 5, OK)", "3 (292.1 GB, RAID 1+0, OK)"},
                       {standardDrive("1I:1:3"), standardDrive("1I:1:4"), standardDrive("1I:1:5"),
                        standardDrive("1I:1:6"), standardDrive("1I:1:7", ", spare")});
    text += unassignedBlock({standardDrive("1I:1:8"), driveLine("2I:2:1", k600), driveLine("2I:2:2", k600),
                             driveLine("2I:2:3", k600), driveLine("2I:2:4", k600)});
    return text + "\n";
}

// The storage system's six drives of 73.4 GB (143,374,000 blocks) in its one box, parallel SCSI.
std::string boxDrives() {
    const auto drive = [](int bay, const std::string& note) {
        const std::string n = std::to_string(bay);
        return "      physicaldrive 1:" + n + " (box 1:bay " + n + ", Parallel SCSI, 73.4 GB, OK" + note + ")\n";
    };
    std::string text = "\nKDX Voskar 50 Storage in lab array\n\n   array A\n\n";
    text += drive(1, "") + drive(2, "") + drive(3, "") + drive(4, ", spare") + "\n   unassigned\n\n";
    return text + drive(5, "") + drive(6, "") + "\n";
}

struct ListingCase {
    const char* name;
    const char* topology;
    // The bus read that fails: which of them, and the location (box index, or target x 256 + bus)
    // it reads.
    int nth;
    unsigned location;
    std::vector<std::string> words;
    std::string expected;
};

class FaultedListing : public kdxtest::SimTopologyTest {
protected:
    // A fresh state of the topology, with the fault prepared.
    void prepare(const char* topology, const std::string& fault) {
        useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, fault);
    }
    // The same on a topology file of tests/e2e.
    void prepareFixture(const char* topology, const std::string& fault) {
        useTestTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, fault);
    }
};

// A box whose bus read fails has no enclosure and no cage; its drives are listed under their
// controller or storage system, placed by their own identify, as every other drive is. The
// location is read once: every discovery of the command line takes the answer the first got.
TEST_F(FaultedListing, ADriveOfABoxThatFailedItsReadIsListedAsEveryOtherDrive) {
    const std::vector<std::string> configStatus = {"ctrl", "slot=4", "pd", "all", "show", "status"};
    const std::vector<std::string> defaultConfigWords = {"ctrl", "all", "show", "config"};
    const ListingCase cases[] = {
        {"config.json, box 1", "config.json", 1, 0, configStatus, configDriveStatus()},
        {"config.json, box 2", "config.json", 2, 1, configStatus, configDriveStatus()},
        {"default.json, box 1", "default.json", 1, 0, defaultConfigWords, defaultConfig()},
        {"default.json, box 2", "default.json", 2, 1, defaultConfigWords, defaultConfig()},
        {"storage-system.json, its box's bus",
         "storage-system.json",
         1,
         0,
         {"ctrl", "csn=KDXS00500", "pd", "all", "show"},
         boxDrives()},
    };
    for (const ListingCase& c : cases) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(std::string(c.name) + ", " + failure);
            prepare(c.topology, failingThe(c.nth, "0x65", failure));
            expectRun(c.topology, c.words, c.expected);
            const std::string location = "opcode = 101 AND detail = " + std::to_string(c.location);
            EXPECT_EQ(readRequestLog(m_setup.stateFile, location).size(), 1u);
        }
    }
}

// How often the text holds the piece.
std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t found = 0;
    for (std::string::size_type at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++found;
    return found;
}

// twin-boxes.json: two storage systems behind one adapter, one drive each at box 1, bay 1. The
// first box's bus read fails; reading the other box's enclosure writes to it, which empties what
// the cache holds of both boxes, and the listing reads the first box again. That read takes the
// line's answer: the box is asked once, and its drive is listed once, where that answer puts it.
TEST_F(FaultedListing, ABoxReadAgainWithinTheLineKeepsTheLinesAnswer) {
    for (const bool detail : {false, true}) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(std::string(detail ? "config detail, " : "config, ") + failure);
            prepareFixture("twin-boxes.json", failingThe(1, "0x65", failure));
            std::vector<std::string> words = {"ctrl", "all", "show", "config"};
            if (detail) words.push_back("detail");
            const kdxtest::CliRun result = kdxtest::runCli(m_setup, words);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(occurrences(result.out, "physicaldrive 1:1"), 2u) << result.out;
            if (detail) {
                EXPECT_EQ(occurrences(result.out, "Serial Number: KXS00611\n"), 1u);
                EXPECT_EQ(occurrences(result.out, "Serial Number: KXS00621\n"), 1u);
            }
            const std::vector<LoggedRequest> boxReads =
                readRequestLog(m_setup.stateFile, "opcode = 101 AND detail = 0");
            ASSERT_EQ(boxReads.size(), 2u) << "each box once";
            EXPECT_NE(boxReads[0].handle, boxReads[1].handle);
        }
    }
}

// The next console line reads the box afresh and is answered: the drive the line before listed
// under its storage system now sits in its cage, and is listed there alone.
TEST_F(FaultedListing, ADriveTheLineBeforePlacedUnderItsStorageSystemIsListedOnceWhenItsCageIsRead) {
    for (const char* failure : kFailures) {
        SCOPED_TRACE(failure);
        prepareFixture("twin-boxes.json", failingThe(1, "0x65", failure));
        const std::string line = "ctrl csn=KDXS00610 pd all show detail\n";
        const kdxtest::CliRun session = kdxtest::runCli(m_setup, {}, line + line + "exit\n");
        EXPECT_EQ(session.status, 0);
        const std::string::size_type second = session.out.find("=> ", session.out.find("=> ") + 1);
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(occurrences(session.out.substr(0, second), "Serial Number: KXS00611\n"), 1u) << session.out;
        EXPECT_EQ(occurrences(session.out.substr(second), "Serial Number: KXS00611\n"), 1u) << session.out;
    }
}

// wide-pair-box.json: a box of two active controllers, listed by the first, the second shown as
// its redundant controller. The second's role read (the fourth redundancy read) fails in the
// rescan that finds the targets and is answered by their re-read: the box is listed once.
TEST_F(FaultedListing, AControllerWhoseRoleOnlyTheRereadGaveIsNotListedAsABoxOfItsOwn) {
    for (const char* failure : kFailures) {
        SCOPED_TRACE(failure);
        prepareFixture("wide-pair-box.json", failingThe(4, "0x82", failure));
        const kdxtest::CliRun result = kdxtest::runCli(m_setup, {"ctrl", "all", "show", "config"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(occurrences(result.out, "KDX Holvane SAS LFF Enclosure in wide pair"), 1u) << result.out;
        EXPECT_EQ(result.out.find("KDXC00703"), std::string::npos) << result.out;
    }
}

// drive-actions.json's 1I:1:6 has been erased. Which erase state it is in only the erase record
// tells: when that read fails, the drive is shown with no status (the status form's mark for one
// not known), never as still being erased.
TEST_F(FaultedListing, ADriveWhoseEraseRecordWasNotReadShowsNoEraseState) {
    for (const char* failure : kFailures) {
        SCOPED_TRACE(failure);
        prepareFixture("drive-actions.json", std::string("fault bmic 0xE5 1 ") + failure);
        const kdxtest::CliRun status = kdxtest::runCli(m_setup, {"ctrl", "slot=2", "pd", "1I:1:6", "show", "status"});
        EXPECT_EQ(status.out, "\n   physicaldrive 1I:1:6 (port 1I:box 1:bay 6, 299.9 GB): ???\n\n");
        EXPECT_EQ(status.status, 0);
        prepareFixture("drive-actions.json", std::string("fault bmic 0xE5 1 ") + failure);
        const kdxtest::CliRun detail = kdxtest::runCli(m_setup, {"ctrl", "slot=2", "pd", "1I:1:6", "show"});
        EXPECT_NE(detail.out.find("Bay: 6\n         Drive Type: Unassigned Drive\n"), std::string::npos) << detail.out;
        EXPECT_EQ(detail.out.find("Erase"), std::string::npos) << detail.out;
        EXPECT_EQ(detail.status, 0);
    }
}

// variety.json's array A rebuilds its failed 1I:1:2 onto its active spare 1I:1:5. Box 1's bus read
// failing lists its drives under their controller, so they are read after the arrays: the drive's
// own reading, which knows nothing of the rebuild, must not turn the logical drive's Rebuilding
// into OK.
TEST_F(FaultedListing, ASpareRebuildingInABoxThatFailedItsReadIsStillShownRebuilding) {
    const std::string title = "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n\n   array A (Failed)\n\n";
    const struct {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{"ctrl", "slot=1", "array", "a", "pd", "all", "show"},
         title + standardDrive("1I:1:1") + driveLine("1I:1:2", "299.9 GB", "Failed") + standardDrive("1I:1:3") +
             standardDrive("1I:1:4") + driveLine("1I:1:5", "299.9 GB", "Rebuilding", ", active spare") + "\n"},
        {{"ctrl", "slot=1", "pd", "1i:1:5", "show", "status"},
         "\n" + statusLine("1I:1:5", "299.9 GB", ", active spare): Rebuilding") + "\n"},
    };
    for (const auto& c : cases) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(c.words[3] + ", " + failure);
            prepare("variety.json", failingThe(1, "0x65", failure));
            expectRun("variety.json", c.words, c.expected);
        }
    }
}

// erase.json's second controller, with SAS features, holds one drive and no cage: when that
// drive's identify fails, nothing else tells its place. It is still written by port, box and bay,
// as its controller places every drive, each piece of it not known, never by SCSI bus and id.
TEST_F(FaultedListing, ALoneDriveWhoseIdentifyFailedIsWrittenByPortBoxAndBay) {
    const std::string title = "\nKDX Dunmeric 12 in Slot 2\n\n   unassigned\n\n";
    const struct {
        const char* form;
        std::string expected;
    } cases[] = {
        {"", title + "      physicaldrive ???:???:??? (port ???:box ???:bay ???, ???, ??? GB, Failed)\n\n"},
        {"status", "\n   physicaldrive ???:???:??? (port ???:box ???:bay ???, ??? GB): Failed\n\n"},
        {"detail", title + "      physicaldrive ???:???:???\n"
                           "         Port: ???\n"
                           "         Box: ???\n"
                           "         Bay: ???\n"
                           "         Status: Failed\n"
                           "         Drive Type: Unassigned Drive\n"
                           "         Interface Type: ???\n"
                           "         Size: ??? GB\n"
                           "         PHY Count: 1\n"
                           "         PHY Transfer Rate: Unknown\n\n"},
    };
    for (const auto& c : cases) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(std::string(c.form) + ", " + failure);
            prepare("erase.json", failingThe(1, "0x15", failure));
            std::vector<std::string> words = {"ctrl", "slot=2", "pd", "all", "show"};
            if (*c.form != '\0') words.push_back(c.form);
            expectRun("erase.json", words, c.expected);
        }
    }
}

// One console line is one command line: a box that failed its read on one line is read again on
// the next, which writes to one of its drives as if nothing had failed.
TEST_F(FaultedListing, AConsoleLineReadsTheBoxAgainThatTheLineBeforeCouldNotRead) {
    prepare("default.json", failingThe(1, "0x65", kFailures[0]));
    const std::string listed = "\n" + statusLine("1I:1:1", "299.9 GB", "): OK");
    const kdxtest::CliRun session = kdxtest::runCli(m_setup, {},
                                                    "ctrl slot=3 pd 1i:1:1 show status\n"
                                                    "ctrl slot=3 array b add spares=1i:1:8\n"
                                                    "ctrl slot=3 pd 1i:1:8 show status\nexit\n");
    EXPECT_EQ(session.out, std::string(kdxtest::kConsoleBanner) + "=> " + listed + "\n=> => \n" +
                               statusLine("1I:1:8", "299.9 GB", ", spare): OK") + "\n=> ");
    EXPECT_EQ(session.status, 0);
}

// A drive on a parallel bus without an enclosure is listed under its controller, its bus read or
// not. The console's start-up cannot read the bus (a status at both targets), so its drives are
// marked as placed by no reading of their cage; the first line reads the bus whole, which takes
// the mark off, and the next line's write that names one of them goes through.
TEST_F(FaultedListing, ADriveOfABusReadWholeAgainIsWrittenAsIfNothingHadFailed) {
    useTestTopology("scsi-bus.json");
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault bmic 0x65 2 status=5");
    const auto drives = [](const std::string& third) {
        return "\n   physicaldrive 1:0 (port 1:id 0, 73.4 GB): OK\n   physicaldrive 1:1 (port 1:id 1, 73.4 GB): OK\n"
               "   physicaldrive 1:2 (port 1:id 2, 73.4 GB" +
               third + "): OK\n\n";
    };
    const kdxtest::CliRun session = kdxtest::runCli(m_setup, {},
                                                    "ctrl slot=2 pd all show status\n"
                                                    "ctrl slot=2 array a add spares=1:2\n"
                                                    "ctrl slot=2 pd all show status\nexit\n");
    EXPECT_EQ(session.out,
              std::string(kdxtest::kConsoleBanner) + "=> " + drives("") + "=> => " + drives(", spare") + "=> ");
    EXPECT_EQ(session.status, 0);
}

// A write ends the reading it was composed from: the controller refuses the new spare, and the read
// back that tells what was done asks the box again instead of taking the answer read before.
TEST_F(FaultedListing, TheReadBackAfterAWriteReadsTheBoxAgain) {
    prepare("default.json", "fault bmic 0x51 1 command=4");
    EXPECT_EQ(run("default.json", {"ctrl", "slot=3", "array", "b", "add", "spares=1i:1:8"}).status, 1);
    const std::vector<LoggedRequest> sent = readRequestLog(m_setup.stateFile, "opcode IN (81, 101) AND detail = 0");
    ASSERT_EQ(sent.size(), 3u) << "the box, the refused write, the box again";
    EXPECT_EQ(sent[0].opcode, 0x65);
    EXPECT_EQ(sent[1].opcode, 0x51);
    EXPECT_EQ(sent[2].opcode, 0x65);
}

// The console's start-up cannot identify one of the Holvane box's controllers: the next line, a
// command line of its own, asks that controller again instead of taking the failed answer.
TEST_F(FaultedListing, TheNextConsoleLineAsksAgainForAControllerThatCouldNotBeIdentified) {
    prepare("variety.json", failingThe(6, "0x66", kFailures[0]));
    EXPECT_EQ(kdxtest::runCli(m_setup, {}, "ctrl csn=KDXS10100 show status\nexit\n").status, 0);
    const std::vector<LoggedRequest> subsystem = readRequestLog(m_setup.stateFile, "opcode = 102");
    const auto failed = std::find_if(subsystem.begin(), subsystem.end(),
                                     [](const LoggedRequest& request) { return request.result != 0; });
    ASSERT_NE(failed, subsystem.end());
    EXPECT_EQ(std::count_if(failed + 1, subsystem.end(),
                            [&](const LoggedRequest& request) { return request.handle == failed->handle; }),
              1);
}

// values-in-words.json: a box of two controllers, the first of which cannot be identified. The box
// found through the second lacks what only the first reaches, its arrays and drives: a listing of
// it ends with the communication error, as one of every controller does.
TEST_F(FaultedListing, AListingOfABoxWhileAControllerCouldNotBeIdentifiedEndsWithTheCommunicationError) {
    const std::string error =
        "\nError: An error occurred when communicating to the controller specified by\n"
        "       \"chassisserialnumber=KDXS00700\". Check hardware and connections.\n\n";
    for (const char* form : {"pd", "array", ""}) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(std::string(form) + ", " + failure);
            prepareFixture("values-in-words.json", failingThe(1, "0x66", failure));
            std::vector<std::string> words = {"ctrl", "csn=KDXS00700"};
            if (*form != '\0') words.insert(words.end(), {form, "all"});
            words.push_back("show");
            const kdxtest::CliRun result = kdxtest::runCli(m_setup, words);
            EXPECT_EQ(result.out, error);
            EXPECT_EQ(result.status, 1);
        }
    }
}

// The processor that the physical-LUN report places in the discovery fixture's box: when the box
// fails its read, it has no enclosure to sit in, and its controller lists it with what its identify
// gives.
TEST_F(FaultedListing, AProcessorOfABoxThatFailedItsReadIsListedUnderItsController) {
    for (const char* failure : kFailures) {
        SCOPED_TRACE(failure);
        prepare("discovery.json", failingThe(1, "0x65", failure));
        expectRun("discovery.json", {"ctrl", "slot=3", "sep", "all", "show"},
                  "\nKDX Weskil 60 in Slot 3\n   sep 128 (WWID: 502AB5D008BA5893, Port: 1I, Box: 1)\n\n");
    }
}

// The storage system's one tape drive, when one of its reads fails: a failed inquiry leaves the
// unknown mark for its names, serial number and status (the library lists it as a tape drive, so
// it is one); a failed drive status the mark for its SCSI bus and ID. What the other read gives
// is shown.
TEST_F(FaultedListing, ATapeDriveWithAFailedReadIsListedWithWhatItsOtherReadGives) {
    const std::string title = "\nKDX Voskar 50 Storage in lab array\n";
    const std::vector<std::string> summary = {"ctrl", "csn=KDXS00500", "td", "all", "show"};
    const std::vector<std::string> detail = {"ctrl", "csn=KDXS00500", "td", "all", "show", "detail"};
    const auto properties = [](const std::string& status, const std::string& serial, const std::string& firmware,
                               const std::string& vendor, const std::string& product) {
        return "      Status: " + status + "\n      Serial Number: " + serial + "\n      Device Number: 6\n" +
               "      Firmware Revision: " + firmware + "\n      Vendor ID: " + vendor +
               "\n      Product ID: " + product + "\n\n";
    };
    const struct {
        const char* opcode;
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {"0x92", summary,
         title + "   tapedrive 1:6   (port 1:id 6, ???"
                 ")\n\n"},
        {"0x92", detail,
         title + "   tapedrive 1:6\n      SCSI Bus: 1\n      SCSI ID: 6\n" +
             properties("???", "???", "???", "???", "???")},
        {"0x15", summary, title + "   tapedrive ???:??? (port ???:id ???, OK)\n\n"},
        {"0x15", detail,
         title + "   tapedrive ???:???\n      SCSI Bus: ???\n      SCSI ID: ???\n" +
             properties("OK", "TP00001", "1.00", "QV      ", "TAPE LTO3")},
    };
    for (const auto& c : cases) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(std::string(c.opcode) + " " + c.words.back() + ", " + failure);
            prepare("storage-system.json", failingThe(1, c.opcode, failure));
            expectRun("storage-system.json", c.words, c.expected);
        }
    }
}

// The variety topology's two boxes answer the first seven subsystem reads; the eighth, the Parvish
// box's controller's, fails, so the box it names is not known. A listing of every controller ends
// with the error of a controller that could not be read, after the firmware check's refusal of
// slot 4, instead of leaving the box out.
TEST_F(FaultedListing, AListingOfEveryControllerEndsWithAnErrorWhenABoxCouldNotBeIdentified) {
    for (const char* failure : kFailures) {
        SCOPED_TRACE(failure);
        prepare("variety.json", failingThe(8, "0x66", failure));
        expectRun("variety.json", {"ctrl", "all", "show", "config"},
                  kdxtest::varietySlot4Refusal() +
                      "\nError: An error occurred when communicating to the controller specified by\n"
                      "       \"all\". Check hardware and connections.\n\n",
                  1);
    }
}

// The discovery fixture's box answers its first subsystem read; the second, its controller's,
// fails, so discovery cannot tell the box's serial numbers. A selection by one of them finds no
// controller, and says that the controller that may be it could not be read, not that none is
// there. A selection no box could answer (a slot) still says it was not detected.
TEST_F(FaultedListing, ASelectionThatAControllerNotIdentifiedMayAnswerEndsWithTheCommunicationError) {
    const auto communication = [](const std::string& word) {
        return "\nError: An error occurred when communicating to the controller specified by\n       \"" + word +
               "\". Check hardware and connections.\n\n";
    };
    const struct {
        std::vector<std::string> words;
        std::string expected;
    } cases[] = {
        {{"ctrl", "csn=KDXS40500", "pd", "all", "show"}, communication("chassisserialnumber=KDXS40500")},
        {{"ctrl", "sn=KDXC40501", "show"}, communication("serialnumber=kdxc40501")},
        {{"ctrl", "slot=9", "show"}, "\nError: The controller identified by \"slot=9\" was not detected.\n\n"},
    };
    for (const auto& c : cases) {
        for (const char* failure : kFailures) {
            SCOPED_TRACE(c.words[1] + ", " + failure);
            prepare("discovery.json", failingThe(2, "0x66", failure));
            expectRun("discovery.json", c.words, c.expected, 1);
        }
    }
}

// A read that tells which processors or tape drives there are, answered with a status, cut short
// or garbled: the device is listed with what the other reads give, or the listing ends with the
// error of a read it cannot go on without; never is the device said not to be there.
TEST_F(FaultedListing, AProcessorOrTapeDriveWhoseReadFailedIsNeverSaidNotToBeThere) {
    const std::string sep = "\nKDX Weskil 60 in Slot 3\n   sep 128 (WWID: 502AB5D008BA5893, Port: 1I, Box: 1)\n\n";
    const std::vector<std::string> seps = {"ctrl", "slot=3", "sep", "all", "show"};
    const struct {
        const char* fault;
        std::vector<std::string> words;
        std::string expected;
        int status;
    } cases[] = {
        // The box's read answered with a check condition: its processor is the controller's.
        {"fault bmic 0x65 1 scsi=2 key=4 asc=0x44", seps, sep, 0},
        {"fault bmic 0x65 1 scsi=2 key=5 asc=0x24", seps, sep, 0},
        // The physical-LUN report cut or garbled, its header or its list, is asked again.
        {"fault scsi 0xC3 1 reply=short length=4", seps, sep, 0},
        {"fault scsi 0xC3 1 reply=garbage", seps, sep, 0},
        {"fault scsi 0xC3 1 reply=short length=0xFFFFFFFF then scsi 0xC3 1 reply=short length=4", seps, sep, 0},
        {"fault scsi 0xC3 1 reply=short length=0xFFFFFFFF then scsi 0xC3 1 reply=short length=100", seps, sep, 0},
        {"fault scsi 0xC3 1 reply=short length=0xFFFFFFFF then scsi 0xC3 1 reply=garbage", seps, sep, 0},
        // A whole mode reply is the processor's: a byte above 7 publishes no mode for it.
        {"fault scsi 0x26 1 reply=patch offset=0 bytes=0309", seps, sep, 0},
        // A garbled inquiry says nothing of the tape drive the library lists.
        {"fault bmic 0x92 1 reply=garbage",
         {"ctrl", "csn=KDXS40500", "td", "all", "show"},
         "\nKDX Voskar 50 Storage in fixture box\n   tapedrive 1:5   (port 1:id 5, ???"
         ")\n\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        prepare("discovery.json", c.fault);
        expectRun("discovery.json", c.words, c.expected, c.status);
    }
}

// Slot 1 of the variety topology counts two boxes (its identify says so) and finds both past the
// first, whose read fails with a status: every box it counts was found elsewhere, and the processor
// the physical-LUN report places in the unread box is listed all the same, under the controller.
TEST_F(FaultedListing, AProcessorOfAnUnreadBoxIsListedWhenEveryCountedBoxWasFoundElsewhere) {
    prepare("variety.json",
            "fault bmic 0x11 100 controller=KDXC10001 reply=patch offset=160 bytes=02"
            " then bmic 0x65 1 controller=KDXC10001 detail=0 status=5");
    expectRun("variety.json", {"ctrl", "slot=1", "sep", "all", "show"},
              "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)\n   sep 128 (WWID: 502AB5D975F420B7, Port: 1I, Box: 1)\n\n");
}

// The box's parameters garbled: a name that is no text is not shown; the controller is listed
// under the catalogue's name for one whose name is not known, and the listing goes on.
TEST_F(FaultedListing, ABoxNameThatIsNoTextIsNotShown) {
    prepare("discovery.json", failingThe(2, "0x64", "reply=garbage"));
    expectRun("discovery.json", {"ctrl", "all", "show"},
              "\n" + pad("KDX Weskil 60 in Slot 3", 35) + "  (" + pad("sn: KDXC40001", 18) + ")\n" +
                  pad("Unknown Controller", 35) + "  (" + pad("sn: KDXC40501", 18) + pad(", csn: KDXS40500", 22) +
                  pad(", wwn: 502AB5D200000451", 18) + ")\n\n");
}

// The storage system's box name is "lab array" in a 32-byte field (from byte 82 of its
// parameters), a NUL after it. The name is what comes before the NUL: bytes that are no text
// after it leave the name whole, so the box is listed, selected and renamed by it, and its settings
// written. A byte that is no text inside the name makes it no name; the box is still listed, under
// the catalogue's name for a controller whose name is not known.
TEST_F(FaultedListing, ABoxNameIsTheTextBeforeItsFirstNul) {
    const char kBox[] = "storage-system.json";
    const auto summary = [](const std::string& name) {
        return "\n" + pad(name, 35) + "  (" + pad("sn: KDXC00501", 18) + pad(", csn: KDXS00500", 22) +
               pad(", wwn: 502AB5D200000501", 18) + ")\n\n";
    };
    const std::vector<std::string> selected = {"ctrl", "chassisname=lab array", "show"};

    // Two bytes after the NUL (field bytes 18 and 19).
    prepare(kBox, "fault bmic 0x64 200 reply=patch offset=100 bytes=FF01");
    expectRun(kBox, {"ctrl", "all", "show"}, summary("KDX Voskar 50 Storage in lab array"));
    const kdxtest::CliRun shown = run(kBox, selected);
    EXPECT_EQ(shown.out.rfind("\nKDX Voskar 50 Storage in lab array\n", 0), 0u) << shown.out;
    EXPECT_NE(shown.out.find("\n   Chassis Name: lab array\n"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.status, 0);
    expectRun(kBox, {"ctrl", "csn=KDXS00500", "modify", "chassisname=newname"}, "");
    expectRun(kBox, {"ctrl", "all", "show"}, summary("KDX Voskar 50 Storage in newname"));
    // A setting of the same block is written back with the name, the bytes after its NUL as they were.
    expectRun(kBox, {"ctrl", "csn=KDXS00500", "modify", "rebuildpriority=low"}, "");
    const kdxtest::CliRun detail = run(kBox, {"ctrl", "csn=KDXS00500", "show", "detail"});
    EXPECT_NE(detail.out.find("\n   Rebuild Priority: Low\n"), std::string::npos) << detail.out;

    // Two bytes inside the name (field bytes 2 and 3).
    prepare(kBox, "fault bmic 0x64 200 reply=patch offset=84 bytes=FF01");
    expectRun(kBox, {"ctrl", "all", "show"}, summary("Unknown Controller"));
    expectRun(kBox, selected, "\nError: The controller identified by \"chassisname=lab array\" was not detected.\n\n",
              1);
}

}  // namespace faulted_listing_e2e_test
