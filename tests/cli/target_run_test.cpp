// Which targets a run through several targets counts as done: a step whose operation succeeded,
// wrote to the controller and reported no error. A success inside the step (of a run within it,
// or before a later failure of the same step) does not make a failed step done; a success that
// wrote nothing (the target already had what was asked) changed nothing.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/report/target_run.h"
#include "io/command_cache.h"
#include "tests/cli/standardstreams.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace {

using HandBuiltTree::DevicePtr;

const Core::OperationReturn kSucceeded(ATTR_VALUE_STATUS_SUCCESS);
const Core::OperationReturn kFailed(ATTR_VALUE_STATUS_FAILURE);

// An operation that sent its write to the controller and ended so.
void performedWithAWrite(const Core::OperationReturn& result) {
    noteChangeRequested();
    CTargetRun::ended(result);
}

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

// A step holding a run whose own step wrote: done when no error follows in the step, not done
// when one does; the next step is judged on its own.
TEST_F(TargetRun, AStepWithARunWithinItIsDoneUnlessAnErrorFollows) {
    for (const bool errorAfter : {false, true}) {
        SCOPED_TRACE(errorAfter ? "an error after the run within" : "no error after the run within");
        kdxtest::StandardStreams streams;
        CTargetRun run(m_targets);
        {
            const CTargetRun::Step step = run.take(m_first);
            {
                CTargetRun within(std::vector<std::pair<DevicePtr, std::string>>{{m_inner, "physicaldrive 1I:1:4"}});
                const CTargetRun::Step innerStep = within.take(m_inner);
                performedWithAWrite(kSucceeded);
            }
            if (errorAfter) CTargetRun::fail("The step failed after the run within it.");
        }
        EXPECT_EQ(doneNames(), errorAfter ? std::vector<std::string>{} : std::vector<std::string>{"array A"});
        {
            const CTargetRun::Step step = run.take(m_second);
            performedWithAWrite(kSucceeded);
        }
        const std::vector<std::string> both = {"array A", "array B"};
        EXPECT_EQ(doneNames(), errorAfter ? std::vector<std::string>{"array B"} : both);
    }
}

TEST_F(TargetRun, OnlyAStepWhoseOperationSucceededWithoutAnErrorIsDone) {
    const struct {
        const char* name;
        std::vector<Core::OperationReturn> performed;
        bool wrote;
        bool errorAfter;
        bool done;
    } cases[] = {
        {"succeeded", {kSucceeded}, true, false, true},
        {"succeeded without a write", {kSucceeded}, false, false, false},
        {"failed", {kFailed}, true, false, false},
        {"performed nothing", {}, false, false, false},
        {"succeeded, then an error", {kSucceeded}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kdxtest::StandardStreams streams;
        CTargetRun run(m_targets);
        {
            const CTargetRun::Step step = run.take(m_first);
            if (c.wrote) noteChangeRequested();
            for (const Core::OperationReturn& result : c.performed) CTargetRun::ended(result);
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
        performedWithAWrite(kSucceeded);
    }
    {
        const CTargetRun::Step step = run.take(m_second);
        CTargetRun within(std::vector<std::pair<DevicePtr, std::string>>{{m_inner, "drive 4"}, {m_first, "drive 5"}});
        {
            const CTargetRun::Step innerStep = within.take(m_inner);
            performedWithAWrite(kSucceeded);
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
