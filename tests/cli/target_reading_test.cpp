// Whether a target read at a command's start and again after a failure was changed: only a value
// read on both sides that differs changes it, a value gone counts only after a re-read that
// succeeded, and a reading that was not whole never says "unchanged".
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "cli/report/target_reading.h"

namespace {

CTargetReading reading(std::map<std::string, std::string> values, bool whole = true, bool members = false) {
    CTargetReading read;
    read.values = std::move(values);
    read.whole = whole;
    read.members = members;
    return read;
}

TEST(TargetReading, OnlyAValueReadOnBothSidesThatDiffersIsAChange) {
    const CTargetReading on = reading({{"accelerator", "on"}, {"label", "A"}});
    const struct {
        const char* name;
        CTargetReading before, after;
        bool reread;
        CTargetReading::Verdict verdict;
    } cases[] = {
        {"a value differs", on, reading({{"accelerator", "off"}, {"label", "A"}}), true, CTargetReading::kChanged},
        {"a value differs, the re-read failed elsewhere", on, reading({{"accelerator", "off"}}), false,
         CTargetReading::kChanged},
        {"the same values", on, on, true, CTargetReading::kUnchanged},
        {"the same values, the re-read failed", on, on, false, CTargetReading::kNotKnown},
        {"a value gone after a whole re-read", on, reading({{"accelerator", "on"}}), true, CTargetReading::kChanged},
        {"a value gone after a failed re-read", on, reading({{"accelerator", "on"}}), false, CTargetReading::kNotKnown},
        {"nothing read before", reading({}), on, true, CTargetReading::kNotKnown},
        {"the reading after not whole", on, reading({{"accelerator", "on"}, {"label", "A"}}, false), true,
         CTargetReading::kNotKnown},
        {"the reading before not whole", reading({{"accelerator", "on"}}, false), reading({{"accelerator", "on"}}),
         true, CTargetReading::kNotKnown},
        {"members that differ after a failed re-read", reading({{"spares", "a,b,"}}, true, true),
         reading({{"spares", "a,"}}, true, true), false, CTargetReading::kNotKnown},
        {"members that differ after a whole re-read", reading({{"spares", "a,b,"}}, true, true),
         reading({{"spares", "a,"}}, true, true), true, CTargetReading::kChanged},
    };
    for (const auto& c : cases) EXPECT_EQ(c.after.since(c.before, c.reread), c.verdict) << c.name;
}

}  // namespace
