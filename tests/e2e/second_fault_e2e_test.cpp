// Commands of the "config" topology that stop part-way and then cannot read the controller back
// whole: a second fault hits the read the completion line is built from. The line still says
// what the reads that succeeded show, and that the rest is not known; it never takes a failed read
// for "nothing was done", nor blames the drives.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/config_write_fixture.h"

namespace {

// A fault on the `skip + 1`th request of the opcode (with the selector, when one is given), where
// skip is counted in a clean run: the requests of the opcode before the `write`th write of
// `writeOpcode`, plus `offset`.
struct AimedFault {
    const char* opcode;
    const char* writeOpcode;
    int write;
    int offset;
    const char* fault;
    // The selector as `kdxsim fault` takes it ("unit=5") and as the log prints it ("unit=0x5").
    const char* selector = "";
    const char* logged = "";
};

struct SecondFaultCase {
    const char* name;
    std::vector<std::string> words;
    AimedFault first;
    AimedFault second;
    // The completion line below the error, wrapped as printed.
    std::string completed;
    // What the next listing shows of the change the command made.
    std::vector<std::string> listing;
    std::string shows;
};

void PrintTo(const SecondFaultCase& c, std::ostream* os) { *os << c.name; }

class SecondFault : public kdxtest::ConfigWriteTest, public ::testing::WithParamInterface<SecondFaultCase> {
protected:
    // The log of a clean run of the command on a state of its own.
    std::string cleanLog(const std::vector<std::string>& words) {
        kdxtest::CliSetup probe = m_setup;
        probe.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kTopology;
        probe.stateFile = m_directory + "/probe.db";
        if (kdxtest::runCli(probe, words).status != 0) return "";
        return kdxtest::runSimTool(probe, "log");
    }

    // The requests of the aim's opcode before its write in the log; -1 when the write is missing.
    static int skipOf(const std::string& log, const AimedFault& aim) {
        std::istringstream lines(log);
        int reads = 0;
        int writes = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" bmic ") == std::string::npos) continue;
            const bool isWrite = line.find(" dir=0x2 ") != std::string::npos;
            if (isWrite && line.find(std::string(" op=") + aim.writeOpcode + " ") != std::string::npos &&
                ++writes == aim.write)
                return reads + aim.offset;
            if (line.find(std::string(" op=") + aim.opcode + " ") != std::string::npos &&
                line.find(aim.logged) != std::string::npos)
                ++reads;
        }
        return -1;
    }

    void aim(const AimedFault& fault, int skip) {
        const std::string request = std::string("fault bmic ") + fault.opcode + " ";
        if (skip > 0)
            kdxtest::runSimTool(
                m_setup, request + std::to_string(skip) + " " + fault.selector + " reply=short length=0xFFFFFFFF");
        kdxtest::runSimTool(m_setup, request + "1 " + fault.selector + " " + fault.fault);
    }
};

TEST_P(SecondFault, SaysWhatWasReadBackAndThatTheRestIsNotKnown) {
    const SecondFaultCase& c = GetParam();
    const std::string log = cleanLog(c.words);
    const int first = skipOf(log, c.first);
    const int second = skipOf(log, c.second);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    config({"ctrl", "all", "show", "config"});
    aim(c.first, first);
    aim(c.second, second);
    expectRun(kTopology, c.words, kdxtest::stoppedAfterLines(c.completed), 1);
    const std::string after = config(c.listing).out;
    EXPECT_NE(after.find(c.shows), std::string::npos) << after;
}

const char kNothingReadBack[] =
    "       Completed before the failure: not known; the configuration could not be \n"
    "       read back.";

INSTANTIATE_TEST_SUITE_P(
    Config, SecondFault,
    ::testing::Values(
        // The record of logical drive 10 cannot be read after logical drive 6 took the spare, and
        // the controller's settings come back garbled when it is read again: the spare is there.
        SecondFaultCase{"AddSpares",
                        {"ctrl", "slot=4", "array", "b", "add", "spares=1i:1:8"},
                        {"0x50", "0x51", 2, -1, "command=4"},
                        {"0x70", "0x51", 2, 0, "reply=garbage"},
                        kNothingReadBack,
                        {"ctrl", "slot=4", "pd", "all", "show"},
                        "physicaldrive 1I:1:8 (port 1I:box 1:bay 8, SAS, 299.9 GB, OK, spare)"},
        // The same, and what fails in the read back is the identify of the new spare 1I:1:8 (drive
        // number 7): the drive is not read, so neither are the spares.
        SecondFaultCase{"AddSparesWithTheSpareUnread",
                        {"ctrl", "slot=4", "array", "b", "add", "spares=1i:1:8"},
                        {"0x50", "0x51", 2, -1, "command=4"},
                        {"0x15", "0x51", 2, 0, "command=4", "detail=0x7000000", " detail=0x7000000 "},
                        kNothingReadBack,
                        {"ctrl", "slot=4", "pd", "all", "show"},
                        "physicaldrive 1I:1:8 (port 1I:box 1:bay 8, SAS, 299.9 GB, OK, spare)"},
        // Logical drive 10's record is refused after logical drive 6 gave the spare up, and the
        // controller's identify is refused when it is read again: the spare is gone.
        SecondFaultCase{"RemoveSpares",
                        {"ctrl", "slot=4", "array", "b", "remove", "spares=2i:2:3"},
                        {"0x51", "0x51", 2, 0, "command=4"},
                        {"0x11", "0x51", 2, 0, "command=4"},
                        kNothingReadBack,
                        {"ctrl", "slot=4", "pd", "all", "show"},
                        "physicaldrive 2I:2:3 (port 2I:box 2:bay 3, SAS, 299.9 GB, OK)\n"},
        // The move is done and the second record of its new spares is refused, then the
        // controller's identify: both logical drives read back as moved; the spares are not known.
        SecondFaultCase{"Move",
                        {"ctrl", "slot=4", "array", "b", "modify", "drives=1i:1:8,1i:1:9,1i:1:10", "spares=1i:1:11"},
                        {"0x51", "0x51", 2, 0, "command=4"},
                        {"0x11", "0x51", 2, 0, "command=4"},
                        "       Completed before the failure: logicaldrives 6 and 10 were changed;\n"
                        "       whether more was done is not known: the configuration could not be read \n"
                        "       back whole.",
                        {"ctrl", "slot=4", "pd", "all", "show"},
                        "physicaldrive 1I:1:11 (port 1I:box 1:bay 11, SAS, 299.9 GB, OK, spare)"}),
    [](const ::testing::TestParamInfo<SecondFaultCase>& info) { return std::string(info.param.name); });

}  // namespace
