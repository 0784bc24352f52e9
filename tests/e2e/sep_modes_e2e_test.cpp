// The configuration-mode read of an enclosure processor (the discovery fixture's cage processor
// answers modes 2 and 2; variety's slot 1 has one too). A reply that came whole is the
// processor's: a mode byte that names no mode publishes no mode, and the processor and its
// controller are listed. A read the processor refused, or the library answered at another length,
// leaves only the modes unknown. A read that got no answer fails the controller's discovery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/config_listing.h"
#include "tests/e2e/named_outcome_faults.h"
#include "tests/e2e/sim_fixture.h"
#include "tests/support/request_log.h"

namespace sep_modes_e2e_test {

using kdxtest::CliRun;
using kdxtest::pad;

const char kFixture[] = "discovery.json";

// The request log's mode reads and mode writes.
const char kModeRead[] = "call = 'passthru' AND opcode = 38";
const char kModeWrite[] = "call = 'passthru' AND opcode = 39";

// "ctrl all show" on the fixture: its storage system and its controller in the host.
std::string fixtureControllers() {
    return "\n" + pad("KDX Voskar 50 Storage in fixture box", 35) + "  (" + pad("sn: KDXC40501", 18) +
           pad(", csn: KDXS40500", 22) + pad(", wwn: 502AB5D200000451", 18) + ")\n" +
           pad("KDX Weskil 60 in Slot 3", 35) + "  (" + pad("sn: KDXC40001", 18) + ")\n\n";
}

// The processor in detail, its modes' lines as given.
std::string processorDetail(const std::string& modes) {
    return "\nKDX Weskil 60 in Slot 3\n\n   sep 128\n      Device Number: 128\n      Firmware Version: 2.10\n"
           "      WWID: 502AB5D008BA5893\n      Port: 1I\n      Box: 1\n      Vendor ID: QV      \n"
           "      Product ID: KDX SEP MODES\n" +
           modes + "\n";
}

const char kCommunicationError[] =
    "\nError: An error occurred when communicating to the controller specified by\n"
    "       \"slot=3\". Check hardware and connections.\n\n";

class SepModes : public kdxtest::SimTopologyTest {
protected:
    // A fresh state of the topology whose every mode read is given the fault's answer.
    void faultEveryModeRead(const char* topology, const std::string& answer) {
        useTopology(topology);
        kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
        kdxtest::runSimTool(m_setup, "fault scsi 0x26 200 " + answer);
    }
    // The controller is selected and read as with every read answered: its listing, a change of
    // its settings, and the listing of every controller.
    void expectControllerGoesOn() {
        expectRun(kFixture, {"ctrl", "slot=3", "show", "config"}, kdxtest::discoverySlot3Config());
        const std::size_t before = writes().size();
        expectRun(kFixture, {"ctrl", "slot=3", "modify", "rebuildpriority=low"}, "");
        EXPECT_GT(writes().size(), before);
        expectRun(kFixture, {"ctrl", "all", "show"}, fixtureControllers());
    }
    // Variety's six controllers are all listed, slot 4 as the firmware check refuses it.
    void expectVarietyListsEveryController() {
        const CliRun all = run("variety.json", {"ctrl", "all", "show"});
        EXPECT_EQ(all.out.rfind(kdxtest::varietySlot4Refusal(), 0), 0u) << all.out;
        for (const char* name :
             {"KDX Holvane SAS LFF Enclosure in sas shelf  (", "KDX Parvish CL Storage in scsi shelf  (",
              "\nKDX Ulvane 1 in Slot 3 ", "\nKDX Weskil 60 in Slot 1 (1,2,3,4,5)  (", "\nKaldren in Slot 2 "})
            EXPECT_NE(all.out.find(name), std::string::npos) << name << "\n" << all.out;
        EXPECT_EQ(all.out.find("Error"), std::string::npos) << all.out;
        EXPECT_EQ(all.status, 0);
    }
};

// Whole replies with a mode byte above 7: the current mode alone (byte 1), the saved mode 3 with
// the current mode 9, and the other way round. Each byte above 7 publishes no mode; the other is
// shown, and the processor is still selected.
TEST_F(SepModes, AWholeReplyWithAByteThatNamesNoModeListsTheProcessorWithoutThatMode) {
    const struct {
        const char* patch;
        const char* modes;
    } cases[] = {
        {"offset=1 bytes=09", "      Saved Configuration Mode: 2\n"},
        {"offset=0 bytes=0309", "      Saved Configuration Mode: 3\n"},
        {"offset=0 bytes=0903", "      Current Configuration Mode: 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.patch);
        faultEveryModeRead(kFixture, std::string("reply=patch ") + c.patch);
        expectControllerGoesOn();
        expectRun(kFixture, {"ctrl", "slot=3", "sep", "all", "show", "detail"}, processorDetail(c.modes));
        faultEveryModeRead("variety.json", std::string("reply=patch ") + c.patch);
        expectVarietyListsEveryController();
    }
}

// A read that got no answer: the library failed it, the controller failed the command, or the
// reply stopped short of its four bytes. The processor's discovery fails, and with it the
// controller's; nothing is written.
TEST_F(SepModes, AModeReadWithoutAWholeAnswerFailsTheControllersDiscovery) {
    for (const char* failure : {"status=0x80000001", "command=4", "reply=short length=2", "reply=short length=0"}) {
        SCOPED_TRACE(failure);
        faultEveryModeRead(kFixture, failure);
        expectRun(kFixture, {"ctrl", "slot=3", "show", "config"}, kCommunicationError, 1);
        expectRun(kFixture, {"ctrl", "slot=3", "modify", "rebuildpriority=low"}, kCommunicationError, 1);
        EXPECT_TRUE(writes().empty());
    }
}

// A reply cut once is asked again; a whole answer the second time is the processor's.
TEST_F(SepModes, AModeReadCutOnceIsAskedAgain) {
    useTopology(kFixture);
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault scsi 0x26 1 reply=short length=2");
    expectRun(kFixture, {"ctrl", "slot=3", "sep", "all", "show", "detail"},
              processorDetail("      Current Configuration Mode: 2\n      Saved Configuration Mode: 2\n"));
}

// How many mode reads a console given the input sends, on a fresh state of its own.
std::size_t consoleModeReads(kdxtest::CliSetup probe, const std::string& directory, const std::string& input) {
    probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kFixture;
    probe.stateFile = directory + "/console-probe.db";
    kdxtest::runSimTool(probe, "load " + probe.topology);
    kdxtest::runCli(probe, {}, input);
    return readRequestLog(probe.stateFile, kModeRead).size();
}

// In the console each line reads the processor again and shows what its own read gave: not the
// current mode of the line before when the reply names none, and, after a line whose read was
// refused, the current mode of a reply that names no saved mode.
TEST_F(SepModes, AConsoleLineShowsOnlyTheModesItsOwnReadGave) {
    const std::string line = "ctrl slot=3 sep all show detail\n";
    const std::size_t first = consoleModeReads(m_setup, m_directory, line + "exit\n");
    const std::size_t each = consoleModeReads(m_setup, m_directory, line + line + "exit\n") - first;
    ASSERT_GT(first, 0u);
    ASSERT_GT(each, 0u);
    const std::string next = " then scsi 0x26 " + std::to_string(each) + " ";
    useTopology(kFixture);
    kdxtest::runSimTool(m_setup, "load " + m_setup.topology);
    kdxtest::runSimTool(m_setup, "fault scsi 0x26 " + std::to_string(first) + " reply=short length=0xFFFFFFFF" + next +
                                     "reply=patch offset=0 bytes=0309" + next + "status=0x8000000C" + next +
                                     "reply=patch offset=0 bytes=0903");
    const CliRun session = kdxtest::runCli(m_setup, {}, line + line + line + line + "exit\n");
    EXPECT_EQ(session.out,
              std::string(kdxtest::kConsoleBanner) + "=> " +
                  processorDetail("      Current Configuration Mode: 2\n      Saved Configuration Mode: 2\n") + "=> " +
                  processorDetail("      Saved Configuration Mode: 3\n") + "=> " + processorDetail("") + "=> " +
                  processorDetail("      Current Configuration Mode: 3\n") + "=> ");
}

class SepModeNamedOutcome : public SepModes, public ::testing::WithParamInterface<const char*> {};

// A mode read that ends with one of the outcomes the storage module names fails only what it
// would have read: the controller stays selected, and its reads and writes go on. The processor
// is listed without its modes, which cannot be set while they are not known.
TEST_P(SepModeNamedOutcome, LeavesOnlyTheModesUnknown) {
    faultEveryModeRead(kFixture, GetParam());
    expectControllerGoesOn();
    expectRun(kFixture, {"ctrl", "slot=3", "sep", "all", "show", "detail"}, processorDetail(""));
    const std::size_t before = readRequestLog(m_setup.stateFile, kModeWrite).size();
    const CliRun set = run(kFixture, {"ctrl", "slot=3", "sep", "all", "modify", "configurationmode=3"});
    EXPECT_EQ(set.out.rfind("\nError: ", 0), 0u) << set.out;
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(readRequestLog(m_setup.stateFile, kModeWrite).size(), before);
    faultEveryModeRead("variety.json", GetParam());
    expectVarietyListsEveryController();
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, SepModeNamedOutcome, ::testing::ValuesIn(kdxtest::kNamedOutcomes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

}  // namespace sep_modes_e2e_test
