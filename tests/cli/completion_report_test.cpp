// The line below the error of a configuration command that stopped part-way: each kind of change
// in one sentence, the numbers joined as a reader would write them, the sentences in the order
// created, deleted, changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/report/completion_line.h"

namespace {

using Numbers = std::vector<std::string>;

struct LineCase {
    Numbers created, deleted, changed;
    std::string line;
};

TEST(CompletionReport, TellsEachKindOfChangeInOneSentence) {
    const LineCase cases[] = {
        {{}, {}, {}, ""},
        {{"2"}, {}, {}, "Completed before the failure: logicaldrive 2 was created."},
        {{}, {"2", "3"}, {}, "Completed before the failure: logicaldrives 2 and 3 were deleted."},
        {{}, {}, {"2", "3", "4"}, "Completed before the failure: logicaldrives 2, 3 and 4 were changed."},
        {{"7"},
         {"2", "3"},
         {"4"},
         "Completed before the failure: logicaldrive 7 was created; logicaldrives 2 and 3 were deleted; "
         "logicaldrive 4 was changed."},
        {{},
         {"1"},
         {"5", "6"},
         "Completed before the failure: logicaldrive 1 was deleted; logicaldrives 5 and 6 were changed."},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(CompletionLine::line({}, CChanges{c.created, c.deleted, c.changed, {}, true}), c.line) << c.line;
}

}  // namespace
