// Lists and ranges of drive ids in drives= and spares= values.
#include <gtest/gtest.h>

#include "cli/words/clirangeexpander.h"
#include "common/compoundlist.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::errorReport;

// One list as a user types it and the text expandDriveNumbers must return for it. A star in the
// result marks an id that came out of a range; an id that stood alone in the list has none.
struct Expansion {
    const char* list;
    const char* expanded;
};

// Bays run from 0 to 35, so "1:34-2:1" passes 1:35 and goes on at 2:0. An end above the maximum is
// cut to it: "1:30-1:40" stops at 1:35. Ids outside a range are only put in capitals and not
// checked, so "1:9999" and "x" pass, and repeated or empty entries stay. "all" is kept only in
// that exact spelling. One bad range empties the whole result, so 3:3 in the last row is lost too.
const Expansion kExpansions[] = {
    {"all", "all"},
    {"allunassigned", "allunassigned"},
    {"All", "ALL"},
    {"1:1,1:3", "1:1,1:3"},
    {"1:9999", "1:9999"},
    {"x", "X"},
    {"1:1-1:3", "1:1*,1:2*,1:3*"},
    {"1:2-1:2", "1:2*"},
    {"1:34-2:1", "1:34*,1:35*,2:0*,2:1*"},
    {"1:0-1:1", "1:0*,1:1*"},
    {"1:30-1:40", "1:30*,1:31*,1:32*,1:33*,1:34*,1:35*"},
    {"1i:1:1-1i:1:2", "1I:1:1*,1I:1:2*"},
    {"1I:8:34-2I:0:1", "1I:8:34*,1I:8:35*,2I:0:0*,2I:0:1*"},
    {"1:1,1:1-1:2", "1:1,1:1*,1:2*"},
    {"1:1,", "1:1,"},
    {"", ""},
    {"1:1,,1:2", "1:1,,1:2"},
    {"31:1:1-31:1:3", "31:1:1*,31:1:2*,31:1:3*"},
    {"2E:1:1-2E:1:2", "2E:1:1*,2E:1:2*"},
    {"1:00-1:001", "1:0*,1:1*"},
    {"2:1-1:1,3:3", ""},
};

TEST(CRangeExpanderExpand, ListsComeOutAsTheTableShows) {
    for (const Expansion& expansion : kExpansions) {
        kdxtest::StandardStreams streams;
        EXPECT_EQ(CRangeExpander::expandDriveNumbers(expansion.list, CError::report), expansion.expanded)
            << expansion.list;
    }
}

// A list with a faulty range and the message expected for it, which names the range in capitals
// and leaves out the rest of the list.
struct Fault {
    const char* list;
    const char* report;
};

// Order follows the port positions: 1E is position 5 and 1I position 1, so a range from 1E to 1I
// descends. "5-5" is a syntax fault, but "5-9" gets the SwitchBay report, so differing first
// numbers are noticed before the form of the id is judged. The SwitchBay message ends after its
// colon without naming the range.
const Fault kFaults[] = {
    {"1:5-1:1", "The following drive range must be specified in ascending order: 1:5-1:1"},
    {"1:1,2:1-1:1,3:3", "The following drive range must be specified in ascending order: 2:1-1:1"},
    {"1e:1:1-1i:1:1", "The following drive range must be specified in ascending order: 1E:1:1-1I:1:1"},
    {"1:1-2", "Invalid physical drive syntax: 1:1-2"},
    {"1-2-3", "Invalid physical drive syntax: 1-2-3"},
    {"1:1-1:1-", "Invalid physical drive syntax: 1:1-1:1-"},
    {"1:a-1:b", "Invalid physical drive syntax: 1:A-1:B"},
    {"1e:1-1e:2", "Invalid physical drive syntax: 1E:1-1E:2"},
    {"21:1:1-21:1:3", "Invalid physical drive syntax: 21:1:1-21:1:3"},
    {"5-5", "Invalid physical drive syntax: 5-5"},
    {"1:1:1:1e-1:1:1:2", "Invalid physical drive syntax: 1:1:1:1E-1:1:1:2"},
    {"-", "Invalid physical drive syntax: -"},
    {"31:1:1-41:1:2",
     "For SwitchBay:PortId:Bay configurations, the beginning and ending SwitchBay number must be "
     "the same: "},
    {"5-9", "For SwitchBay:PortId:Bay configurations, the beginning and ending SwitchBay number must be the same: "},
};

TEST(CRangeExpanderExpand, FaultsAreReportedOnceAndGiveTheEmptyText) {
    for (const Fault& fault : kFaults) {
        kdxtest::StandardStreams streams;
        EXPECT_EQ(CRangeExpander::expandDriveNumbers(fault.list, CError::report), "") << fault.list;
        // The captured output must equal a single report, so a second message for the same list
        // would fail here.
        EXPECT_EQ(streams.output(), errorReport(fault.report)) << fault.list;
        EXPECT_EQ(CError::errorCode(), 1);
    }
}

// Cuts the result at its commas. A comma at the end yields one more, empty, element, which callers
// must count.
std::vector<std::string> idsOf(const std::string& expanded) { return Common::split(expanded, ","); }

// Box 9 is above the maximum of 8, so the end 9:1 becomes 8:35 and not 8:1: cutting one part
// raises the parts behind it to their maxima. That makes 35 + 252 = 287 ids.
TEST(CRangeExpanderExpand, ABoxAboveItsMaximumClampsTheLastIdToTheLastBay) {
    kdxtest::StandardStreams streams;
    const std::vector<std::string> ids = idsOf(CRangeExpander::expandDriveNumbers("1:1-9:1", CError::report));
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "1:1*");
    EXPECT_EQ(ids.back(), "8:35*");
    // Bays 1 to 35 of box 1, then bays 0 to 35 of boxes 2 to 8.
    EXPECT_EQ(ids.size(), 35u + 7u * 36u);
}

// 1E lies one position after 4I, but a port cannot count past 4. The expansion therefore ends at
// the last bay of the last box on 4I, and no error is reported.
TEST(CRangeExpanderExpand, APortRangeStopsWhereThePortCannotPassItsMaximum) {
    kdxtest::StandardStreams streams;
    const std::vector<std::string> ids = idsOf(CRangeExpander::expandDriveNumbers("4I:1:1-1E:1:1", CError::report));
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "4I:1:1*");
    EXPECT_EQ(ids.back(), "4I:8:35*");
    EXPECT_TRUE(CError::isOK());
}

TEST(CRangeExpanderExpand, HugeNumbersAreClampedAndNeverOverflow) {
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, giving 1:1 instead of 1:35. In the
    // fourth row the start is larger than the end, yet both are cut to 35 before they are
    // compared, so the range counts as ascending and holds one id. The number standing alone in
    // the last row is not cut.
    const Expansion cases[] = {
        {"1:99999999999999999999999-1:99999999999999999999999", "1:35*"},
        {"99999999999999999999:1-99999999999999999999:2", "8:35*"},
        {"1:4294967297-1:4294967297", "1:35*"},
        {"1:2147483648-1:2147483647", "1:35*"},
        {"1:1,99999999999999999999", "1:1,99999999999999999999"},
    };
    for (const Expansion& expansion : cases) {
        kdxtest::StandardStreams streams;
        EXPECT_EQ(CRangeExpander::expandDriveNumbers(expansion.list, CError::report), expansion.expanded)
            << expansion.list;
    }
}

TEST(CRangeExpanderExpand, NoRangeNamesMoreDrivesThanItsAddressSpaceHolds) {
    struct Widest {
        const char* list;
        std::size_t most;
    };
    // Box 0-8 and bay 0-35; five port numbers below the maximum; one SwitchBay.
    const Widest widest[] = {
        {"0:0-99:99", 9 * 36},
        {"0I:0:0-99E:99:99", 5 * 9 * 36},
        {"31:0:0-31:99:99", 9 * 36},
    };
    // The upper bound is the size of the address space, for instance 9 * 36 = 324 for box and bay.
    // The lower bound of half of it keeps an empty or broken expansion from passing.
    for (const Widest& range : widest) {
        kdxtest::StandardStreams streams;
        const std::vector<std::string> ids = idsOf(CRangeExpander::expandDriveNumbers(range.list, CError::report));
        EXPECT_LE(ids.size(), range.most) << range.list;
        EXPECT_GT(ids.size(), range.most / 2) << range.list;
    }
    kdxtest::StandardStreams streams;
    std::string many;
    for (int i = 0; i < 60; ++i) many += "0:0-99:99,";
    // The limit holds for each range and not for the list: 60 equal ranges give 60 * 324 = 19440
    // ids, repeats included. The one added is the empty element after the last comma.
    EXPECT_EQ(idsOf(CRangeExpander::expandDriveNumbers(many, CError::report)).size(), 60u * 9u * 36u + 1u);
}

TEST(CRangeExpanderPositions, PortNumbersAndPlainNumbers) {
    const std::pair<const char*, int> numbers[] = {{"1I", 1}, {"2I", 2}, {"3I", 3},  {"4I", 4}, {"1E", 5},
                                                   {"2E", 6}, {"3E", 3}, {"12", 12}, {"", 0},   {"X", 0},
                                                   {" 7", 7}, {"+8", 8}, {"-2", -2}};
    for (const auto& number : numbers) EXPECT_EQ(atoi_ex(number.first), number.second) << number.first;
    // digit_compare is true when the first value is at least the second: 5 against 4, and 3
    // against 3. It compares numbers, since as text "2" would come after "10".
    EXPECT_TRUE(digit_compare("1E", "4I"));
    EXPECT_TRUE(digit_compare("3", "3"));
    EXPECT_FALSE(digit_compare("2", "10"));
}

TEST(CRangeExpanderPositions, ValidIdsAreClampedIntoTheirMaxima) {
    // One call of isValidDigitSyntax: the id in parts, the maximum for each part, the expected
    // answer, and the id as the call must leave it.
    struct Check {
        std::vector<std::string> id;
        std::vector<std::string> maxima;
        bool valid;
        std::vector<std::string> clamped;
    };
    const std::vector<std::string> boxBay = {"8", "35"};
    const std::vector<std::string> port = {"4", "8", "35"};
    const std::vector<std::string> switchBay = {"9", "8", "35"};
    // A valid id is rewritten: "00" becomes "0", and a part above its maximum is cut while the
    // parts behind it rise to theirs, so 9:5 becomes 8:35. An invalid id keeps its text. The
    // number of parts must match the number of maxima. Port and SwitchBay ids both have three, and
    // only the first maximum, 4 or 9, tells them apart.
    const Check checks[] = {
        {{"9", "5"}, boxBay, true, {"8", "35"}},
        {{"2", "40"}, boxBay, true, {"2", "35"}},
        {{"", "00"}, boxBay, true, {"0", "0"}},
        {{"1", "x"}, boxBay, false, {"1", "x"}},
        {{"1E", "9", "1"}, port, true, {"1E", "8", "35"}},
        {{"XE", "1", "1"}, port, true, {"XE", "1", "1"}},
        {{"XEY", "1", "1"}, port, false, {"XEY", "1", "1"}},
        {{"38", "1", "1"}, switchBay, true, {"38", "1", "1"}},
        {{"39", "1", "1"}, switchBay, false, {"39", "1", "1"}},
        {{"381", "1", "1"}, switchBay, false, {"381", "1", "1"}},
        {{"1"}, switchBay, false, {"1"}},
        {{"1", "1", "1", "1"}, switchBay, false, {"1", "1", "1", "1"}},
    };
    for (const Check& check : checks) {
        // The call writes into its argument, so it gets a copy and the table row stays as it is.
        std::vector<std::string> id = check.id;
        EXPECT_EQ(CRangeExpander::isValidDigitSyntax(id, check.maxima), check.valid) << id.front();
        EXPECT_EQ(id, check.clamped) << check.id.front();
    }
}

TEST(CRangeExpanderPositions, IncrementRefusesListsOfDifferentLengths) {
    std::vector<std::string> current = {"1", "1"};
    EXPECT_FALSE(CRangeExpander::increment(current, {"1", "1", "1"}, {"8", "35"}, 9999));
    // The lists now match in length, but 7 is no position in an id of two parts, so the call is
    // refused. With 1 the second part is raised, from 1:1 to 1:2. That result also shows that the
    // two refused calls left current unchanged.
    EXPECT_FALSE(CRangeExpander::increment(current, {"2", "1"}, {"8", "35"}, 7));
    EXPECT_TRUE(CRangeExpander::increment(current, {"2", "1"}, {"8", "35"}, 1));
    EXPECT_EQ(current, (std::vector<std::string>{"1", "2"}));
}

}  // namespace
