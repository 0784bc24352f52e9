// The grammar of target words, checked before any device is looked at.
#include <gtest/gtest.h>

#include "cli/words/targetgrammar.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::errorReport;

// Runs the two checks in the order the target filter runs them.
bool checkTarget(const std::string& targetText) {
    // The vector must outlive both checks, because they read its words through bare pointers.
    const std::vector<std::string> words = CTargetGrammar::targetWords(targetText);
    // The range is half-open. For an empty target both pointers are equal, so the checks get no
    // words at all and must not read through the first pointer; the first table row covers this.
    const std::string* first = words.data();
    const std::string* last = words.data() + words.size();
    // The && keeps the second check from running once the first has failed. A target such as
    // "controller all array A" therefore yields the wildcard report and nothing after it.
    return CTargetGrammar::validateWildcards(first, last) && CTargetGrammar::validateTarget(first, last);
}

struct TargetCase {
    const char* target;
    // Empty for a valid target.
    const char* report;
};

// Shared by the rows where a word follows "all" in a controller or array, or follows a chassisname
// selector. A chassisname counts as a wildcard here, yet it is valid when nothing comes after it.
const char kWildcard[] = "After specifying a wildcard, you cannot specify any further devices in the target.";

// Texts are matched to the last character: a missing logicaldrive identifier is reported without a
// full stop directly below the controller and with one below an array. After iocabinet, iobay and
// iochassis may come in either order, but without iocabinet they identify nothing. In "slot=
// slot=3" the second selector is refused as a target word, and the empty first one is not
// reported.
const TargetCase kTargets[] = {
    {"", "Expecting \"controller\" in target. Type \"help\" for more information."},
    {"array A show", "Expecting \"controller\" in target. Type \"help\" for more information."},
    {"controller", "Expecting parameters to identify controller"},
    {"controller show", "Expecting parameters to identify controller"},
    {"controller slot=", "Expecting \"slot=#\""},
    {"controller serialnumber=", "Expecting \"serialnumber=#\""},
    {"controller wwn=", "Expecting \"wwn=#\""},
    {"controller chassisname=", "Expecting \"chassisname=ABC\""},
    {"controller ctrlpath", "Expecting \"ctrlpath=#:#\""},
    {"controller chassisserialnumber=", "Expecting \"chassisserialnumber=#\""},
    {"controller bay=3",
     "The controller must be identified by slot, chassisname, wwn, serialnumber, or IPF "
     "information."},
    {"controller slot=3 foo", "Invalid target syntax. \"foo\" is not a valid target. Type \"help\" for more details."},
    {"controller slot=3 slot=4",
     "Invalid target syntax. \"slot=4\" is not a valid target. Type \"help\" for more details."},
    {"controller slot=3 logicaldrive", "Expecting parameters to identify logicaldrive"},
    {"controller slot=3 sep show", "Expecting parameters to identify sep"},
    {"controller slot=3 array A logicaldrive", "Expecting parameters to identify logicaldrive."},
    {"controller slot=3 array A tapedrive show", "Expecting parameters to identify tapedrive."},
    {"controller slot=3 array", "Expecting parameters to identify array"},
    {"controller slot=3 array logicaldrive 1", "Expecting parameters to identify array"},
    {"controller slot=3 array A sep 1",
     "Invalid target syntax. \"sep\" is not a valid target. Type \"help\" for more details."},
    {"controller all array A", kWildcard},
    {"controller slot=3 array all logicaldrive 1", kWildcard},
    {"controller all allunassigned", kWildcard},
    {"controller chassisname=Hallway array A", kWildcard},
    {"controller iocabinet=1 iochassis=2", "Expecting \"iobay=#\""},
    {"controller iocabinet=1 iobay=2 iochassis=3 iobay=4",
     "Invalid target syntax. \"iobay=4\" is not a valid target. Type \"help\" for more details."},
    {"controller slot=3 array A logicaldrive all", ""},
    {"controller chassisname=Hallway", ""},
    {"controller slot=3 logicaldrive 1 physicaldrive 2", ""},
    {"controller slot=3 show status", ""},
    {"controller all", ""},
    {"controller slot= slot=3 show",
     "Invalid target syntax. \"slot=3\" is not a valid target. Type \"help\" for "
     "more details."},
    {"controller slot=1 physicaldrive 1E:1:1", ""},
    {"controller slot=1 sep 1-2", ""},
    {"controller slot=1 array B tapedrive all", ""},
    {"controller iocabinet=1 iobay=2 iochassis=3", ""},
    {"controller iochassis=3 iobay=2",
     "The controller must be identified by slot, chassisname, wwn, serialnumber, "
     "or IPF information."},
    {"controller iocabinet=1 iochassis=3 iobay=2 array A logicaldrive 1", ""},
};

TEST(CTargetGrammarCheck, TargetsAreJudgedAsTheTableShows) {
    for (const TargetCase& c : kTargets) {
        kdxtest::StandardStreams streams;
        const bool valid = checkTarget(c.target);
        const std::string report = c.report;
        EXPECT_EQ(valid, report.empty()) << c.target;
        // The whole output is compared, so a second report, or text printed for a valid target,
        // fails the row too.
        EXPECT_EQ(streams.output(), report.empty() ? "" : errorReport(report)) << c.target;
    }
}

TEST(CTargetGrammarCheck, EveryMissingIpfValueIsReportedInOrder) {
    kdxtest::StandardStreams streams;
    // All three values are empty and all three are reported, so the check does not stop at the
    // first. The reports come in the order iobay, iochassis, iocabinet, which is not the order
    // typed.
    EXPECT_FALSE(checkTarget("controller iocabinet= iobay= iochassis="));
    EXPECT_EQ(streams.output(), errorReport("Expecting \"iobay=#\"") + errorReport("Expecting \"iochassis=#\"") +
                                    errorReport("Expecting \"iocabinet=#\""));
}

TEST(CTargetGrammarWords, TargetWordsEndAtTheFirstCommandWord) {
    EXPECT_EQ(CTargetGrammar::targetWords("controller slot=3 show status"),
              (std::vector<std::string>{"controller", "slot=3"}));
    // Quotes group words and are then dropped: the blank in "Lab C" does not split the value, and
    // the resulting word carries no quotes.
    EXPECT_EQ(CTargetGrammar::targetWords("controller chassisname=\"Lab C\" array A modify"),
              (std::vector<std::string>{"controller", "chassisname=Lab C", "array", "A"}));
    EXPECT_TRUE(CTargetGrammar::targetWords("show").empty());
}

TEST(CTargetGrammarWords, SelectorValuesAreSplitAtEquals) {
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(CTargetGrammar::SplitIntoNameValuePair("slot=3", "="), Pair("slot", "3"));
    // A missing separator and an empty value give the same pair, so a caller cannot tell "slot"
    // from "slot=" by the result.
    EXPECT_EQ(CTargetGrammar::SplitIntoNameValuePair("slot", "="), Pair("slot", ""));
    EXPECT_EQ(CTargetGrammar::SplitIntoNameValuePair("slot=", "="), Pair("slot", ""));
    // The value ends at the second separator; the "c" is dropped.
    EXPECT_EQ(CTargetGrammar::SplitIntoNameValuePair("a=b=c", "="), Pair("a", "b"));
    const std::vector<std::string> words = {"slot=", "wwn=1", "slot=5", "slot=6"};
    // The empty "slot=" is passed over and the first value found wins, hence 5 and neither an
    // empty text nor 6.
    EXPECT_EQ(CTargetGrammar::getTokenValue(words.data(), words.data() + words.size(), "slot", ""), "5");
    EXPECT_EQ(CTargetGrammar::getTokenValue(words.data(), words.data() + words.size(), "iobay", ""), "");
}

TEST(CTargetGrammarWords, TheSetTargetCommandRefusesEachWildcard) {
    kdxtest::StandardStreams streams;
    const std::vector<std::string> words = {"controller", "all", "physicaldrive", "allunassigned"};
    // The search goes on after a hit: "all" and "allunassigned" each print the report, which is
    // why it is expected twice below.
    EXPECT_TRUE(CTargetGrammar::hasWildcard(words.data(), words.data() + words.size()));
    const std::string report = errorReport("The set target command does not support wildcards.");
    EXPECT_EQ(streams.output(), report + report);
    const std::vector<std::string> plain = {"controller", "slot=1"};
    EXPECT_FALSE(CTargetGrammar::hasWildcard(plain.data(), plain.data() + plain.size()));
}

// The byte \xE9 lies outside ASCII and must pass unchanged, as must the digits and the hyphen.
TEST(UpperCase, ChangesLettersOnly) { EXPECT_EQ(upperCase("p56350gxyz-1e\xE9"), "P56350GXYZ-1E\xE9"); }

}  // namespace
