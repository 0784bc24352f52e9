// Runs of the real program that change the configuration of the simulator's "config" topology
// (one SAS controller in slot 4: array A holding logical drive 1, array B holding 6 and 10, and
// unassigned drives), with the state kept across the runs of one test.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/sim_fixture.h"

namespace kdxtest {

class ConfigWriteTest : public SimTopologyTest {
protected:
    static constexpr const char* kTopology = "config.json";

    // A run on the topology with the text as its standard input.
    CliRun answer(const std::vector<std::string>& arguments, const std::string& input) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kTopology;
        m_setup.stateFile = m_directory + "/" + kTopology + ".db";
        return runCli(m_setup, arguments, input);
    }
    CliRun config(const std::vector<std::string>& arguments) { return run(kTopology, arguments); }
    // The logical drives of the controller by array, as "ctrl slot=4 ld all show" lists them.
    std::string logicalDrives() { return config({"ctrl", "slot=4", "ld", "all", "show"}).out; }

    // How many reads of the opcode ("0xc1") the command sends before its first write, on a state
    // of its own that the test's state never sees.
    int readsBeforeFirstWrite(const std::vector<std::string>& arguments, const std::string& opcode) {
        return bmicReadsBeforeFirstWrite(std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + kTopology, arguments,
                                         opcode);
    }
};

// The listing of "ld all show" for the controller: each array letter with its logical-drive
// lines, in the form "      logicaldrive N (size, RAID x, OK)".
inline std::string ldListing(const std::vector<std::pair<std::string, std::vector<std::string>>>& arrays) {
    std::string text = "\nKDX Weskil 60 in Slot 4\n";
    for (const auto& array : arrays) {
        text += "\n   array " + array.first + "\n\n";
        for (const std::string& line : array.second) text += "      logicaldrive " + line + "\n";
    }
    return text + "\n";
}

// The seeded logical drives: 204,000,000 and 408,000,000 blocks are 97.3 and 194.5 GB of 2^30 bytes.
inline std::string seededListing() {
    return ldListing(
        {{"A", {"1 (97.3 GB, RAID 1, OK)"}}, {"B", {"6 (194.5 GB, RAID 5, OK)", "10 (97.3 GB, RAID 5, OK)"}}});
}

// The warning delete prints for an array target, wrapped at 79 columns behind "Warning: ".
inline std::string arrayWarning() {
    return "\nWarning: Deleting an array can cause other array letters to become renamed.\n"
           "         E.g. Deleting array A from arrays A,B,C will result in two remaining\n"
           "         arrays A,B ... not B,C\n\n";
}

// The delete confirmation, with the line break printed after the answer.
inline std::string deletePrompt() {
    return "\nWarning: Deleting the specified device(s) will result in data being lost.\n"
           "         Continue? (y/n) \n";
}

// A one-line error as the shell prints it.
inline std::string error(const std::string& wrapped) { return "\nError: " + wrapped + "\n\n"; }

// A controller's refusal of a write, wrapped at 79 columns behind "Error: ".
inline std::string operationFailed() {
    return error(
        "This command did not complete properly. Please check your configuration \n"
        "       for possible hardware or configuration problems. Use the \"show\" command \n"
        "       on devices to show additional details about the configuration.");
}

// The refusal of a command that stopped part-way, with the lines, wrapped as printed, that say
// what it had done.
inline std::string stoppedAfterLines(const std::string& completed) {
    const std::string failed = operationFailed();
    return failed.substr(0, failed.size() - 1) + completed + "\n\n";
}

}  // namespace kdxtest
