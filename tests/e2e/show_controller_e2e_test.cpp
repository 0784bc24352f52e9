// The controller listings of the real program against the simulated library: the summary lines
// of "ctrl all show" for a host controller and for a redundant pair in a storage system.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/kdxcli_run.h"

namespace {

std::string pad(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

class ShowController : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kdxcli-show-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_setup.stateFile = m_directory + "/state.db";
        m_setup.lockDir = m_directory + "/";
        std::ofstream(m_directory + "/TSLKDX_MUTEX").put('\n');
    }
    void TearDown() override {
        const key_t key = ftok((m_directory + "/TSLKDX_MUTEX").c_str(), 0);
        const int id = key == -1 ? -1 : semget(key, 1, 0);
        if (id >= 0) semctl(id, 0, IPC_RMID);
        std::system(("rm -rf '" + m_directory + "'").c_str());
    }
    kdxtest::CliRun run(const char* topology, const std::vector<std::string>& arguments) {
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/" + topology;
        return kdxtest::runCli(m_setup, arguments);
    }

    std::string m_directory;
    kdxtest::CliSetup m_setup;
};

TEST_F(ShowController, AHostControllerIsSummarisedByItsNameAndSerialNumber) {
    const kdxtest::CliRun result = run("default.json", {"ctrl", "all", "show"});
    EXPECT_EQ(result.out, "\n" + pad("KDX Weskil 60 in Slot 3", 35) + "  (" + pad("sn: KDXC00001", 18) + ")\n\n");
    EXPECT_EQ(result.status, 0);
}

TEST_F(ShowController, TheStandbyControllerOfARedundantPairIsLeftOutOfTheSummary) {
    const kdxtest::CliRun result = run("storage-system.json", {"ctrl", "all", "show"});
    // The serial number and port name are the active controller's, the chassis serial number
    // that of its box.
    EXPECT_EQ(result.out, "\n" + pad("KDX Voskar 50 Storage in lab array", 35) + "  (" + pad("sn: KDXC00501", 18) +
                              pad(", csn: KDXS00500", 22) + ", wwn: 502AB5D200000501)\n\n");
    EXPECT_EQ(result.status, 0);
}

}  // namespace
