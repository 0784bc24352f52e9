// The stand-in's own refusals as a user meets them: a topology that describes no controller, or
// gives a value its field cannot hold, is refused by `kdxsim load` (the state stays) and by a first
// run of the program (which makes no state file), each time with one line naming the file, the
// place in it and the reason, the program's line saying it comes from the simulated controllers;
// and a state file made by a run is its owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/e2e/sim_fixture.h"

namespace {

struct Refusal {
    std::string text;
    std::string reason;
};

const Refusal kRefusals[] = {
    {"[]", "the topology is an array, not an object that lists controllers"},
    {"null", "the topology is null, not an object that lists controllers"},
    {R"({"controllers": 5})", "controllers is 5, not a list"},
    {R"({"controllers": [{}]})", "controllers[0]: a controller in the host needs its \"model_code\""},
    {R"({"controllers": [{"model_code": 5, "slot": -3}]})",
     "controllers[0].slot is -3, not a whole number from 0 to 255"},
    {R"({"controllers": [{"model_code": 5, "slott": 3}]})", "controllers[0].slott: no such key"},
    {std::string(100000, '[') + std::string(100000, ']'),
     "the topology is an array, not an object that lists controllers"},
};

// The one controller of the default topology, in the show listing's columns.
const std::string kDefaultController =
    "\n" + kdxtest::pad("KDX Weskil 60 in Slot 3", 35) + "  (" + kdxtest::pad("sn: KDXC00001", 18) + ")\n\n";

class SimRefusals : public kdxtest::SimTopologyTest {
protected:
    std::string writeTopology(const std::string& text) {
        const std::string path = m_directory + "/broken.json";
        std::ofstream(path, std::ios::trunc) << text;
        return path;
    }
};

TEST_F(SimRefusals, LoadRefusesATopologyWithoutControllersAndKeepsTheState) {
    ASSERT_EQ(run("default.json", {"ctrl", "all", "show"}).out, kDefaultController);
    for (const Refusal& refusal : kRefusals) {
        const std::string path = writeTopology(refusal.text);
        const kdxtest::CliRun load = kdxtest::runSimToolFully(m_setup, {"load", path});
        EXPECT_EQ(load.err, "kdxsim: " + path + ": " + refusal.reason + "\n");
        EXPECT_EQ(load.status, 1) << refusal.reason;
        EXPECT_EQ(run("default.json", {"ctrl", "all", "show"}).out, kDefaultController) << refusal.reason;
    }
}

TEST_F(SimRefusals, AFirstRunOnATopologyWithoutControllersNamesItOnce) {
    for (const Refusal& refusal : kRefusals) {
        const std::string path = writeTopology(refusal.text);
        m_setup.topology = path;
        m_setup.stateFile = m_directory + "/fresh.db";
        std::remove(m_setup.stateFile.c_str());
        const kdxtest::CliRun result = kdxtest::runCli(m_setup, {"ctrl", "all", "show"});
        EXPECT_EQ(result.err, "simulated controllers: " + path + ": " + refusal.reason + "\n");
        EXPECT_EQ(result.out, "\nError: No controllers detected.\n\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(access(m_setup.stateFile.c_str(), F_OK), 0) << refusal.reason;
    }
}

TEST_F(SimRefusals, AStateFileMadeByARunIsItsOwnersAloneUnderAnyUmask) {
    const mode_t previous = umask(0);
    const kdxtest::CliRun result = run("default.json", {"ctrl", "all", "show"});
    umask(previous);
    EXPECT_EQ(result.out, kDefaultController);
    struct stat status = {};
    ASSERT_EQ(stat(m_setup.stateFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
