// The presentation listing, the SEP and the tape-drive lines of the real program on the
// simulator's topologies, compared whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/sim_fixture.h"

namespace {

class ShowSsp : public kdxtest::SimTopologyTest {};
class ShowTape : public kdxtest::SimTopologyTest {};
class ShowSep : public kdxtest::SimTopologyTest {};

using kdxtest::sspAdapter;

TEST_F(ShowSsp, EveryInitiatorOfTheBoxSeesTheLogicalDriveItsAccessGrants) {
    // Presentation is on and neither initiator names logical drives, so both have access to all
    // of them. hostA is this host's adapter port, so it is local; hostB is another host's.
    expectRun("storage-system.json", {"ctrl", "all", "show", "ssp"},
              "\n"
              "KDX Voskar 50 Storage in lab array\n" +
                  sspAdapter("502AB5D400000001", "hostA", "Local", "Online", "Windows") +
                  "      logicaldrive 1 is unmasked\n" +
                  sspAdapter("502AB5D5000000EF", "hostB", "Remote", "Online", "Server") +
                  "      logicaldrive 1 is unmasked\n"
                  "\n");
}

TEST_F(ShowSsp, AnInitiatorWithoutAccessSeesTheLogicalDriveMasked) {
    // Both adapters of this host reach the box: one with access to everything, one to logical
    // drive 1 alone; the offline host has none.
    expectRun("two-paths.json", {"ctrl", "ch=two path array", "show", "ssp"},
              "\n"
              "KDX Voskar 50 Storage in two path array\n" +
                  sspAdapter("502AB5D400000011", "first port", "Local", "Online", "Server") +
                  "      logicaldrive 1 is unmasked\n" +
                  sspAdapter("502AB5D400000021", "second port", "Local", "Online", "Server") +
                  "      logicaldrive 1 is unmasked\n" +
                  sspAdapter("502AB5D5000000F1", "offline host", "Remote", "Offline", "Windows") +
                  "      logicaldrive 1 is masked\n"
                  "\n");
}

// storage-system.json's listing, its first host in the mode given.
std::string boxListing(const char* firstHostMode = "Windows") {
    return "\nKDX Voskar 50 Storage in lab array\n" +
           sspAdapter("502AB5D400000001", "hostA", "Local", "Online", firstHostMode) +
           "      logicaldrive 1 is unmasked\n" +
           sspAdapter("502AB5D5000000EF", "hostB", "Remote", "Online", "Server") +
           "      logicaldrive 1 is unmasked\n\n";
}

// The box's listing under a reply another writer may have left: its hosts as the sources tell.
class ShowSspOfAChangedReply : public ShowSsp {
protected:
    kdxtest::CliRun listing(const std::string& fault) {
        run("storage-system.json", {"ctrl", "all", "show"});
        kdxtest::runSimTool(m_setup, "fault " + fault);
        return run("storage-system.json", {"ctrl", "all", "show", "ssp"});
    }
};

// A host whose mode number the box's list of modes does not hold shows the default mode.
TEST_F(ShowSspOfAChangedReply, AHostModeNumberTheBoxDoesNotNameShowsTheDefaultMode) {
    // The first host attribute's first byte, its mode number, after the reply's 8-byte header.
    const kdxtest::CliRun shown = listing("scsi 0x86 1 action=0x19 reply=patch offset=8 bytes=EE");
    EXPECT_EQ(shown.out, boxListing("Default"));
    EXPECT_EQ(shown.status, 0);
}

// The connection-name table holds 63 rows; a count above that reads no row past them, not even
// from the bytes that follow the table in the reply.
TEST_F(ShowSspOfAChangedReply, AConnectionNameCountAboveTheTableReadsNoRowPastIt) {
    // A row: a 16-byte name, then the port name in the first 8 of a 16-byte identifier field.
    const auto row = [](const std::string& name, const std::string& port) {
        std::string hex;
        for (const char c : name) {
            static const char kDigits[] = "0123456789ABCDEF";
            hex += kDigits[static_cast<unsigned char>(c) >> 4];
            hex += kDigits[static_cast<unsigned char>(c) & 0xF];
        }
        return hex + std::string(2 * (16 - name.size()), '0') + port + std::string(16, '0');
    };
    // A count of 64 (little-endian), the box's two hosts, the second again up to the 63rd row,
    // and, where a 64th row would start, a name and port of a host the box does not know.
    std::string table = "4000" + row("hostA", "502AB5D400000001");
    for (int i = 1; i < 63; ++i) table += row("hostB", "502AB5D5000000EF");
    table += row("hostZ", "502AB5D4000000FF").substr(0, 48);
    const kdxtest::CliRun shown = listing("bmic 0xd7 1 reply=patch offset=0 bytes=" + table);
    EXPECT_EQ(shown.out, boxListing());
    EXPECT_EQ(shown.status, 0);
}

// The logged-in lists count their hosts in their first field; the list length that follows it
// counts no hosts.
TEST_F(ShowSspOfAChangedReply, TheLoggedInHostsAreCountedByTheirCountNotByTheListLength) {
    const kdxtest::CliRun shown = listing("bmic 0xd8 2 reply=patch offset=4 bytes=00000001");
    EXPECT_EQ(shown.out, boxListing());
    EXPECT_EQ(shown.status, 0);
}

TEST_F(ShowSsp, AHostControllerHasNoPresentationToShow) {
    expectRun("default.json", {"ctrl", "slot=3", "show", "ssp"},
              "\n\nError: There is no ssp information available for this device.\n\n\n", 1);
}

TEST_F(ShowSsp, OnlyControllersAreAccepted) {
    expectRun("storage-system.json", {"ctrl", "ch=lab array", "array", "A", "show", "ssp"},
              "\n\nError: The specified target must be a controller.\n\n\n", 1);
}

TEST_F(ShowTape, ABoxBayTapeDriveIsSummarisedWithItsPortBoxAndBay) {
    expectRun("variety.json", {"ctrl", "slot=1", "tapedrive", "all", "show"},
              "\n"
              "KDX Weskil 60 in Slot 1 (1,2,3,4,5)\n"
              "   tapedrive 1I:1:8 (port 1I:box 1:bay 8, OK)\n"
              "\n");
}

TEST_F(ShowTape, ABoxBayTapeDriveInDetail) {
    // The tape drive comes after the controller's 29 physical drives in its numbering; the
    // simulator reports revision 1.00 for every tape drive and splits the model after the eight
    // characters of the vendor.
    expectRun("variety.json", {"ctrl", "slot=1", "tapedrive", "all", "show", "detail"},
              "\n"
              "KDX Weskil 60 in Slot 1 (1,2,3,4,5)\n"
              "   tapedrive 1I:1:8\n"
              "      Port: 1I\n"
              "      Box: 1\n"
              "      Bay: 8\n"
              "      Status: OK\n"
              "      Serial Number: TP10001\n"
              "      Device Number: 29\n"
              "      Firmware Revision: 1.00\n"
              "      Vendor ID: QV      \n"
              "      Product ID: TAPE LTO5\n"
              "\n");
}

TEST_F(ShowTape, AScsiTapeDriveInBootRecoveryModeFillsItsId) {
    // Seated on the first bus after the four drives, at id 4.
    expectRun("variety.json", {"ctrl", "slot=2", "tapedrive", "all", "show"},
              "\n"
              "Kaldren in Slot 2\n"
              "   tapedrive 1:4   (port 1:id 4, CDROM emulation mode)\n"
              "\n");
}

TEST_F(ShowTape, AScsiTapeDriveOfAStorageSystemInDetail) {
    expectRun("storage-system.json", {"ctrl", "ch=lab array", "tapedrive", "all", "show", "detail"},
              "\n"
              "KDX Voskar 50 Storage in lab array\n"
              "   tapedrive 1:6\n"
              "      SCSI Bus: 1\n"
              "      SCSI ID: 6\n"
              "      Status: OK\n"
              "      Serial Number: TP00001\n"
              "      Device Number: 6\n"
              "      Firmware Revision: 1.00\n"
              "      Vendor ID: QV      \n"
              "      Product ID: TAPE LTO3\n"
              "\n");
}

TEST_F(ShowSep, TheCagesProcessorIsNamedByItsNumberWithItsWwidPortAndBox) {
    // The processor of the fixture's cage answers for the configuration modes, so the shell
    // selects it; its product identification reaches the shell without its padding.
    expectRun("discovery.json", {"ctrl", "slot=3", "sep", "all", "show"},
              "\n"
              "KDX Weskil 60 in Slot 3\n"
              "   sep 128 (WWID: 502AB5D008BA5893, Port: 1I, Box: 1)\n"
              "\n");
}

TEST_F(ShowSep, TheCagesProcessorInDetailWithBothConfigurationModes) {
    expectRun("discovery.json", {"ctrl", "slot=3", "sep", "all", "show", "detail"},
              "\n"
              "KDX Weskil 60 in Slot 3\n"
              "\n"
              "   sep 128\n"
              "      Device Number: 128\n"
              "      Firmware Version: 2.10\n"
              "      WWID: 502AB5D008BA5893\n"
              "      Port: 1I\n"
              "      Box: 1\n"
              "      Vendor ID: QV      \n"
              "      Product ID: KDX SEP MODES\n"
              "      Current Configuration Mode: 2\n"
              "      Saved Configuration Mode: 2\n"
              "\n");
}

}  // namespace
