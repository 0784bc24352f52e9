// The console's stored target run through the real program: set, show, clear, the lines it is
// put in front of, and a target that selects nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/kdxcli_run.h"
#include "tests/e2e/sim_fixture.h"

namespace implicit_target_e2e_test {

using kdxtest::kConsoleBanner;

// Adds the frame of a report, an empty line before and after. The text must already be wrapped as
// the program wraps it, with seven blanks after a line break, the width of "Error: ".
std::string error(const std::string& wrapped) { return "\nError: " + wrapped + "\n\n"; }

class ImplicitTargetE2e : public kdxtest::SimTopologyTest {
protected:
    // The base set-up runs first, so that the topology chosen here is the one left in m_setup.
    void SetUp() override {
        SimTopologyTest::SetUp();
        m_setup.topology = std::string(KDX_SOURCE_DIR) + "/sim/topologies/default.json";
    }
    // Without arguments the program starts its console, which reads the input line by line.
    kdxtest::CliRun console(const std::string& input) { return kdxtest::runCli(m_setup, {}, input); }
};

TEST_F(ImplicitTargetE2e, ATargetSetInTheConsoleIsShownUsedAndCleared) {
    // "array z show" names no controller, yet its report speaks of slot 3: the stored target was
    // put in front. "ctrl slot=9 show" brings its own controller and is left as it is. After the
    // clear, "ld 1 show" has nothing in front and is refused.
    const kdxtest::CliRun run = console(
        "target\nset target ctrl slot=3\nshow target\narray z show\nctrl slot=9 show\nclear target\ntarget\n"
        "ld 1 show\nexit\n");
    EXPECT_EQ(run.out,
              std::string(kConsoleBanner) + "=> \n   Target not set.\n\n" + "=> \n   \"controller slot=3\"\n\n" +
                  "=> \n   controller slot=3\n\n" + "=> " +
                  error("Controller identified by \"slot=3\" does not have an array identified by\n       \"Z\".") +
                  "=> " + error("The controller identified by \"slot=9\" was not detected.") +
                  "=> \n   Target Cleared.\n\n" + "=> \n   Target not set.\n\n" + "=> " +
                  error("Expecting \"controller\" in target. Type \"help\" for more information.") + "=> ");
    // Three lines ended in an error, but a console left by exit still ends with 0.
    EXPECT_EQ(run.status, 0);
}

TEST_F(ImplicitTargetE2e, ATargetThatSelectsNothingLeavesTheStoredOneInForce) {
    // The same failure is worded by what is stored: slot 9 fails while nothing is, so the target
    // "was not set"; slot 8 fails while slot 3 is, so it "was not changed". The array line then
    // shows that slot 3 is still the one in use.
    const kdxtest::CliRun run =
        console("set target ctrl slot=9\nset target ctrl slot=3\nset target ctrl slot=8\narray z show\nexit\n");
    EXPECT_EQ(run.out,
              std::string(kConsoleBanner) + "=> " + error("The controller identified by \"slot=9\" was not detected.") +
                  "   The target was not set.\n\n" + "=> \n   \"controller slot=3\"\n\n" + "=> " +
                  error("The controller identified by \"slot=8\" was not detected.") +
                  "   The target was not changed. Current target: \"controller slot=3\"\n\n" + "=> " +
                  error("Controller identified by \"slot=3\" does not have an array identified by\n       \"Z\".") +
                  "=> ");
}

}  // namespace implicit_target_e2e_test
