// A fixture for runs of the real program on one of the simulator's bundled topologies, each test
// with its own state file and lock directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/kdxcli_run.h"

namespace kdxtest {

class SimTopologyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdxcli-show-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_setup.stateFile = m_directory + "/state.db";
        m_setup.lockDir = m_directory + "/";
        // The lock's key is made from this file's identity, so each test has a lock of its own.
        makeLockFile(m_setup.lockDir);
    }
    void TearDown() override {
        const key_t key = ftok((m_directory + "/TSLKDX_MUTEX").c_str(), 0);
        const int id = key == -1 ? -1 : semget(key, 1, 0);
        if (id >= 0) semctl(id, 0, IPC_RMID);
        std::system(("rm -rf '" + m_directory + "'").c_str());
    }
    // A one-shot run on the topology file of sim/topologies, the text as its standard input; the
    // runs of one test on one topology share its state.
    CliRun run(const char* topology, const std::vector<std::string>& arguments, const std::string& input = "") {
        useTopology(topology);
        return runCli(m_setup, arguments, input);
    }
    // Points the setup (and so runSimTool) at the topology's state.
    void useTopology(const char* topology) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + topology;
        m_setup.stateFile = m_directory + "/" + topology + ".db";
    }
    // The same for a topology file of tests/e2e.
    void useTestTopology(const char* topology) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/tests/e2e/" + topology;
        m_setup.stateFile = m_directory + "/" + topology + ".db";
    }
    // The requests of the log that carry data to a controller (BMIC writes).
    std::vector<std::string> writes() {
        std::istringstream log(runSimTool(m_setup, "log"));
        std::vector<std::string> found;
        for (std::string line; std::getline(log, line);)
            if (line.find(" bmic ") != std::string::npos && line.find(" dir=0x2 ") != std::string::npos)
                found.push_back(line);
        return found;
    }
    // How many BMIC reads of the opcode ("0xc1") the command sends on the topology file before its
    // first BMIC write, on a state of its own that the test's state never sees; -1 when the
    // command fails or writes nothing.
    int bmicReadsBeforeFirstWrite(const std::string& topologyPath, const std::vector<std::string>& arguments,
                                  const std::string& opcode) {
        CliSetup probe = m_setup;
        probe.topology = topologyPath;
        probe.stateFile = m_directory + "/probe.db";
        if (runCli(probe, arguments).status != 0) return -1;
        std::istringstream lines(runSimTool(probe, "log"));
        int reads = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" bmic ") == std::string::npos) continue;
            if (line.find(" dir=0x2 ") != std::string::npos) return reads;
            if (line.find(" op=" + opcode + " ") != std::string::npos) ++reads;
        }
        return -1;
    }
    // Faults the BMIC request of the opcode that comes after `skip` others pass unchanged.
    void faultAfter(const std::string& opcode, int skip, const std::string& fault) {
        if (skip > 0)
            runSimTool(m_setup, "fault bmic " + opcode + " " + std::to_string(skip) + " reply=short length=0xFFFFFFFF");
        runSimTool(m_setup, "fault bmic " + opcode + " 1 " + fault);
    }
    // Runs the arguments and compares the whole output and the exit status.
    void expectRun(const char* topology, const std::vector<std::string>& arguments, const std::string& expected,
                   int status = 0) {
        const CliRun result = run(topology, arguments);
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.status, status);
    }

    // Once the topology's state exists, makes the controller refuse the requests the fault names
    // and expects the command to report the refusal.
    void expectRefusedWrite(const char* topology, const std::string& fault, const std::vector<std::string>& arguments);

    std::string m_directory;
    CliSetup m_setup;
};

// What the console prints before its first prompt.
inline const char kConsoleBanner[] =
    "QV Kadex CLI 8.25-5.0\nDetecting Controllers...Done.\nType \"help\" for a list of supported commands.\n"
    "Type \"exit\" to close the console.\n\n";

// The text followed by blanks up to the width; a longer text as it is.
inline std::string pad(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The report of an operation the controller refused, as the program prints it.
inline const char kFailedCommandReport[] =
    "\nError: This command did not complete properly. Please check your configuration \n"
    "       for possible hardware or configuration problems. Use the \"show\" command \n"
    "       on devices to show additional details about the configuration.\n\n";

inline void SimTopologyTest::expectRefusedWrite(const char* topology, const std::string& fault,
                                                const std::vector<std::string>& arguments) {
    run(topology, {"ctrl", "all", "show"});
    runSimTool(m_setup, "fault " + fault);
    expectRun(topology, arguments, kFailedCommandReport, 1);
}

// The firmware check's refusal of the variety topology's slot 4, printed ahead of any listing that
// selects it: the controller's summary line and its warning, wrapped at 79 columns behind its
// heading.
inline std::string varietySlot4Refusal() {
    return "\n" + pad("KDX Tolvast 30 in Slot 4", 35) + "  (" + pad("sn: KDXC10004", 18) +
           ")\n"
           "\n"
           "FIRMWARE UPGRADE REQUIRED: The firmware running on this controller has a known \n"
           "                           potential for data loss that can occur while\n"
           "                           executing a surface analysis scan. This controller\n"
           "                           cannot be configured until the firmware is upgraded \n"
           "                           to version 2.08 or later. This issue affects all\n"
           "                           Strevan TAVREL/TAVRELi/MOSKIN controllers running\n"
           "                           version 2.04 firmware.\n"
           "\n";
}

// An adapter block as the presentation listing prints it, padded to the value column.
inline std::string sspAdapter(const std::string& id, const std::string& name, const std::string& location,
                              const std::string& status, const std::string& hostMode) {
    return "\n   Adapter ID:        " + id + "\n      connectionname: " + name + "\n      Location:       " + location +
           "\n      Status:         " + status + "\n      Host Mode:      " + hostMode + "\n";
}

}  // namespace kdxtest
