// The shell object on a tree built by hand: what each command line resolves, runs and reports.
#include "cli/commands/storcli.h"

#include <gtest/gtest.h>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::DevicePtr;
using kdxtest::errorReport;

class ShellObject : public ::testing::Test {
protected:
    // Runs the typed line as the console would; the output and the error code it left.
    std::pair<std::string, int> runLine(const std::string& typed) {
        kdxtest::StandardStreams streams;
        StorageCLI shell(&std::cout, m_tree.model());
        shell.ExecuteCommandLine(CLI_HELPERS::ReplaceSynonyms(typed));
        return {streams.output(), CError::errorCode()};
    }

    kdxtest::ShellTree m_tree;
};

TEST_F(ShellObject, RescanIgnoresTheTargetWords) {
    EXPECT_EQ(runLine("ctrl slot=9 rescan"), std::make_pair(std::string(), 0));
    EXPECT_TRUE(m_tree.refreshed.empty());
}

TEST_F(ShellObject, HelpAfterTargetWordsResolvesTheTargetAndRunsNothing) {
    EXPECT_EQ(runLine("ctrl slot=1 help"), std::make_pair(std::string(), 0));
    EXPECT_EQ(runLine("ctrl slot=9 help"),
              std::make_pair(errorReport("The controller identified by \"slot=9\" was not detected."), 1));
}

TEST_F(ShellObject, ShowConfigNeedsAControllerAndTakesNoFurtherParameters) {
    EXPECT_EQ(runLine("ctrl slot=1 array A show config"),
              std::make_pair(errorReport("The target must be a controller when using the \"config\" parameter."), 1));
    EXPECT_EQ(runLine("ctrl slot=1 show config forced"),
              std::make_pair("\nCommand Line Entered: \n   controller slot=1 show config forced\n" +
                                 errorReport("\"forced\"  See help for usage."),
                             1));
}

TEST_F(ShellObject, ShowConfigListsTheControllerAsTargetLoadingReadIt) {
    const std::pair<std::string, int> result = runLine("ctrl slot=1 show config");
    EXPECT_EQ(result.second, 0);
    // Target loading has just read it and nothing was written since: the listing reads nothing.
    EXPECT_EQ(m_tree.refreshed, (std::vector<DevicePtr>{m_tree.controller}));
    // The next command line reads it afresh.
    EXPECT_EQ(runLine("ctrl slot=1 show config").second, 0);
    EXPECT_EQ(m_tree.refreshed, (std::vector<DevicePtr>{m_tree.controller, m_tree.controller}));
}

TEST_F(ShellObject, ACommandOnAFirmwareRefusedControllerFailsWhileShowingItDoesNot) {
    kdxtest::set(m_tree.controller, ATTR_NAME_CONTROLLER_STATE,
                 ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE);
    EXPECT_EQ(runLine("ctrl slot=1 show").second, 0);
    const std::pair<std::string, int> refused = runLine("ctrl slot=1 delete forced");
    EXPECT_EQ(refused.second, 1);
    EXPECT_EQ(refused.first.find("Error:"), std::string::npos) << refused.first;
}

// A write must not end as a success when every controller it named was refused; showing the
// controller is no write, so it passes with the refusal alone.
TEST_F(ShellObject, EveryCommandButShowFailsOnAControllerTheFirmwareCheckRefused) {
    kdxtest::set(m_tree.controller, ATTR_NAME_CONTROLLER_STATE,
                 ATTR_VALUE_CONTROLLER_STATE_MARNAVEL_204_FIRMWARE_NEEDS_UPGRADE);
    const struct {
        const char* line;
        bool fails;
    } cases[] = {
        {"ctrl slot=1 create type=ld", true},
        {"ctrl slot=1 modify rp=high", true},
        {"ctrl slot=1 delete forced", true},
        {"ctrl slot=1 add drives=1I:1:4", true},
        {"ctrl slot=1 remove spares=all", true},
        {"ctrl slot=1 help", true},
        {"ctrl slot=1 target", true},
        {"ctrl slot=1 show", false},
        {"ctrl slot=1 show status", false},
    };
    for (const auto& c : cases) {
        const std::pair<std::string, int> result = runLine(c.line);
        EXPECT_EQ(result.second == 1, c.fails) << c.line << "\n" << result.first;
        EXPECT_EQ(result.first.find("Error:"), std::string::npos) << c.line << "\n" << result.first;
    }
}

}  // namespace
