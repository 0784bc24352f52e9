// Which targets a run through several targets counts as done: a step whose operation succeeded
// and that reported no error. A success inside the step (of a run within it, or before a later
// failure of the same step) does not make a failed step done.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/report/target_run.h"
#include "tests/cli/standardstreams.h"
#include "tests/support/hand_built_tree.h"

namespace {

using HandBuiltTree::DevicePtr;

const Core::OperationReturn kSucceeded(ATTR_VALUE_STATUS_SUCCESS);
const Core::OperationReturn kFailed(ATTR_VALUE_STATUS_FAILURE);

// The names the runs under way count as done, outermost first.
std::vector<std::string> doneNames() {
    std::vector<std::string> names;
    for (const CCompletedTargets& targets : CTargetRun::doneSoFar())
        names.insert(names.end(), targets.names.begin(), targets.names.end());
    return names;
}

class TargetRun : public ::testing::Test {
protected:
    DevicePtr m_first = HandBuiltTree::array(0);
    DevicePtr m_second = HandBuiltTree::array(1);
    DevicePtr m_inner = HandBuiltTree::physicalDrive(4);
    std::vector<std::pair<DevicePtr, std::string>> m_targets = {{m_first, "array A"}, {m_second, "array B"}};
};

TEST_F(TargetRun, AStepThatFailedAfterASuccessOfARunWithinItIsNotDone) {
    kdxtest::StandardStreams streams;
    CTargetRun run(m_targets);
    {
        const CTargetRun::Step step = run.take(m_first);
        {
            CTargetRun within(std::vector<std::pair<DevicePtr, std::string>>{{m_inner, "physicaldrive 1I:1:4"}});
            const CTargetRun::Step innerStep = within.take(m_inner);
            CTargetRun::performed(kSucceeded);
        }
        CTargetRun::fail("The step failed after the run within it.");
    }
    EXPECT_EQ(doneNames(), std::vector<std::string>{});
    {
        const CTargetRun::Step step = run.take(m_second);
        CTargetRun::performed(kSucceeded);
    }
    EXPECT_EQ(doneNames(), std::vector<std::string>{"array B"});
}

TEST_F(TargetRun, OnlyAStepWhoseOperationSucceededWithoutAnErrorIsDone) {
    const struct {
        const char* name;
        std::vector<Core::OperationReturn> performed;
        bool errorAfter;
        bool done;
    } cases[] = {
        {"succeeded", {kSucceeded}, false, true},
        {"failed", {kFailed}, false, false},
        {"performed nothing", {}, false, false},
        {"succeeded, then an error", {kSucceeded}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kdxtest::StandardStreams streams;
        CTargetRun run(m_targets);
        {
            const CTargetRun::Step step = run.take(m_first);
            for (const Core::OperationReturn& result : c.performed) CTargetRun::performed(result);
            if (c.errorAfter) CTargetRun::fail("The step failed.");
        }
        EXPECT_EQ(doneNames(), c.done ? std::vector<std::string>{"array A"} : std::vector<std::string>{});
    }
}

// An error inside a run within a step names below it what each run had done: the outer run's
// targets first, then the inner one's.
TEST_F(TargetRun, AnErrorInARunWithinAStepNamesWhatBothRunsHadDone) {
    kdxtest::StandardStreams streams;
    CTargetRun run(m_targets);
    {
        const CTargetRun::Step step = run.take(m_first);
        CTargetRun::performed(kSucceeded);
    }
    {
        const CTargetRun::Step step = run.take(m_second);
        CTargetRun within(std::vector<std::pair<DevicePtr, std::string>>{{m_inner, "drive 4"}, {m_first, "drive 5"}});
        {
            const CTargetRun::Step innerStep = within.take(m_inner);
            CTargetRun::performed(kSucceeded);
        }
        const CTargetRun::Step innerStep = within.take(m_first);
        CTargetRun::fail("The drive failed.");
    }
    EXPECT_EQ(streams.output(),
              "\nError: The drive failed.\n"
              "       Completed before the failure: array A was changed; drive 4 was changed.\n\n");
    EXPECT_FALSE(CError::isOK());
}

}  // namespace
