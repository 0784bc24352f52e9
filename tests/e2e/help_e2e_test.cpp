// Keyword-search help of the real program, compared whole: a search with one answer, the help of
// one command word with its one-blank preamble, and searches that find nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/sim_fixture.h"

namespace {

// The tests add no set-up of their own. Each hands the topology, the words after the program's
// name and the expected text to the fixture's expectRun.
class KeywordHelp : public kdxtest::SimTopologyTest {};

// One topic holds the word, so its help is introduced by "The following documentation pertains to
// your search:". The help of the word shorthand further down comes without that line.
TEST_F(KeywordHelp, ASearchWithOneAnswerPrintsItsSyntaxDescriptionAndExample) {
    // Blanks at line ends belong to the expected text: "The target can " keeps its last one, and
    // the line before "Examples:" holds three blanks, not none.
    expectRun("default.json", {"help", "status"},
              "\n"
              "The following documentation pertains to your search:\n"
              "\n"
              "<target> show [status]\n"
              "   Displays the status information for the specified device(s). The target can \n"
              "   be any valid device.\n"
              "   \n"
              "Examples:\n"
              "   ctrl all show status\n"
              "\n");
}

// The list stands in the program's own order, which is not alphabetical: dwc comes before dt, rp
// before rc, and ppto last. Sorting it here would break the comparison, and a short form added to
// the help must be added here at the same place.
TEST_F(KeywordHelp, TheShorthandHelpListsEveryShortForm) {
    expectRun("default.json", {"help", "shorthand"},
              "\n"
              "   Shorthand symbols can be used wherever regular target and command keywords\n"
              "   are used in order to save keystrokes.\n"
              "   \n"
              "Examples:\n"
              "   aa = arrayaccelerator\n"
              "   ai = adapterid\n"
              "   all = allunassigned\n"
              "   ch = chassisname (also known as boxname or raidarrayid)\n"
              "   chs = chassisslot\n"
              "   cm = configurationmode\n"
              "   cn = connectionname\n"
              "   cp = ctrlpath\n"
              "   cr = cacheratio\n"
              "   csn = chassisserialnumber\n"
              "   ctrl = controller\n"
              "   dpo = degradedperformanceoptimization\n"
              "   dwc = drivewritecache\n"
              "   dt = drivetype\n"
              "   ep = expandpriority\n"
              "   es = elevatorsort\n"
              "   irp = inconsistencyrepairpolicy\n"
              "   ld = logicaldrive\n"
              "   mnpd = mnpdelay\n"
              "   pd = physicaldrive\n"
              "   ppm = preferredpathmode\n"
              "   ps = parallelscsi\n"
              "   qd = queuedepth\n"
              "   rp = rebuildpriority\n"
              "   rc = redundantcontroller\n"
              "   ssd = surfacescandelay\n"
              "   sn = serialnumber\n"
              "   ss = stripesize\n"
              "   ppto = postprompttimeout\n"
              "\n");
}

// The answer to a single unknown word has no "Error:" in front and says nothing of commonality,
// which takes at least two words.
TEST_F(KeywordHelp, AWordNoTopicHoldsIsAnsweredButIsNoError) {
    expectRun("default.json", {"help", "foo"},
              "\n"
              "   No help content matches the search criteria. Please check spelling or try a\n"
              "   different keyword.\n"
              "\n");
}

// Two words are looked up together, so a topic has to hold both. The longer text is what tells
// this case from a single unknown word.
TEST_F(KeywordHelp, WordsWithoutACommonTopicGetTheLongerAnswer) {
    // Migrating is a topic of its own, presentation has its own topics.
    expectRun("default.json", {"help", "migrate", "ssp"},
              "\n"
              "   No help content matches the search criteria. Results are based on\n"
              "   commonality sets and it appears there is no commonality between\n"
              "   the specified keywords. Please check spelling, try different\n"
              "   keywords, or use fewer keywords in order to broaden your search.\n"
              "\n");
}

}  // namespace
