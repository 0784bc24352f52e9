// The line below an error that says what a configuration command had done before it stopped:
// each kind of change once, its logical drives listed with "and" before the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/report/completion_line.h"

namespace {

using Numbers = std::vector<std::string>;

TEST(CompletionLine, ListsTheDrivesOfEachChangeWithAndBeforeTheLast) {
    const struct {
        Numbers created, deleted, changed;
        std::string line;
    } cases[] = {
        {{"2"}, {}, {}, "Completed before the failure: logicaldrive 2 was created."},
        {{"2", "3"}, {}, {}, "Completed before the failure: logicaldrives 2 and 3 were created."},
        {{"2", "3", "4"}, {}, {}, "Completed before the failure: logicaldrives 2, 3 and 4 were created."},
        {{}, {"1", "6", "10", "12"}, {}, "Completed before the failure: logicaldrives 1, 6, 10 and 12 were deleted."},
        {{"7"},
         {"1", "6"},
         {"3", "4", "5"},
         "Completed before the failure: logicaldrive 7 was created; logicaldrives 1 and 6 were deleted; "
         "logicaldrives 3, 4 and 5 were changed."},
        {{}, {}, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompletionLine::line({}, CChanges{c.created, c.deleted, c.changed, {}, true}), c.line);
}

// The line for the targets done after the last error says, as the line before it would, what its
// reading could not tell.
TEST(CompletionLine, TheLineAfterTheFailureSaysWhatIsNotKnown) {
    const CCompletedTargets ten{CCompletedTargets::kChanged, {"logicaldrive 10"}};
    const CCompletedTargets none{CCompletedTargets::kChanged, {}};
    EXPECT_EQ(CompletionLine::after(ten), "Completed after the failure: logicaldrive 10 was changed.");
    EXPECT_EQ(CompletionLine::after(ten, false),
              "Completed after the failure: logicaldrive 10 was changed; whether more was done is not known: the "
              "configuration could not be read back whole.");
    EXPECT_EQ(CompletionLine::after(none, false),
              "Completed after the failure: not known; the configuration could not be read back.");
}

}  // namespace
