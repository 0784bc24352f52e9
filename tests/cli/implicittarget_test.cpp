// The console's stored target on a hand-built controller: set, show and clear, and the lines it
// is put in front of.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "cli/targets/implicittarget.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

class ImplicitTarget : public ::testing::Test {
protected:
    // What the line prints (its texts and errors, in order) and the line it leaves to run.
    std::pair<std::string, std::string> process(const std::string& line) {
        kdxtest::StandardStreams streams;
        // The line has to be processed before the pair is built: the braces are evaluated from
        // left to right, so a call placed inside them would run after the output had been read.
        const std::string result = m_target.processCmdLn(line);
        return {streams.output(), result};
    }

    // Must be declared before m_target, whose initializer takes the model from it.
    kdxtest::ShellTree m_tree;
    CImplicitTarget m_target{&std::cout, m_tree.model()};
};

TEST_F(ImplicitTarget, AStoredTargetGoesInFrontOfLinesThatNameNoController) {
    EXPECT_EQ(process("array A show"), std::make_pair(std::string(), std::string(" array A show")))
        << "with no target stored the line runs behind one blank";
    // An empty second part means the line was used up by the target command and nothing is left to
    // run.
    EXPECT_EQ(process("target"), std::make_pair(std::string("\n   Target not set.\n\n"), std::string()));

    EXPECT_EQ(process("set target controller slot=1"),
              std::make_pair(std::string("\n   \"controller slot=1\"\n\n"), std::string()));
    EXPECT_EQ(process("array A show").second, "controller slot=1 array A show");
    EXPECT_EQ(process("logicaldrive 1 show").second, "controller slot=1 logicaldrive 1 show");
    EXPECT_EQ(process("show").second, "controller slot=1 show");
    // A line that names a controller itself is left as typed, even when it names another slot than
    // the stored one.
    EXPECT_EQ(process("controller slot=2 show").second, "controller slot=2 show");
    EXPECT_EQ(process("show target"), std::make_pair(std::string("\n   controller slot=1\n\n"), std::string()));
    EXPECT_EQ(process("target"), std::make_pair(std::string("\n   controller slot=1\n\n"), std::string()));
}

TEST_F(ImplicitTarget, ATargetThatSelectsNothingIsNotStored) {
    const std::string notDetected = kdxtest::errorReport("The controller identified by \"slot=9\" was not detected.");
    EXPECT_EQ(process("set target controller slot=9"),
              std::make_pair(notDetected + "   The target was not set.\n\n", std::string()));
    EXPECT_EQ(process("target").first, "\n   Target not set.\n\n");

    process("set target controller slot=1");
    EXPECT_EQ(process("set target controller slot=9"),
              std::make_pair(notDetected + "   The target was not changed. Current target: \"controller slot=1\"\n\n",
                             std::string()));
    EXPECT_EQ(process("array B show").second, "controller slot=1 array B show");
}

TEST_F(ImplicitTarget, ClearingForgetsTheTargetAndALineMayClearAndShowAtOnce) {
    process("set target controller slot=1");
    // Both commands in the one line are carried out, the clearing first, so the show part already
    // finds no target and nothing is left to run.
    EXPECT_EQ(process("clear target show target"),
              std::make_pair(std::string("\n   Target Cleared.\n\n\n   Target not set.\n\n"), std::string()));
    EXPECT_EQ(process("array A show").second, " array A show");
}

TEST_F(ImplicitTarget, TheTargetWordsInsideAQuotedValueAreNoCommand) {
    process("set target controller slot=1");
    const std::string line = "controller slot=1 logicaldrive 1 modify logicaldrivelabel=\"show target\"";
    EXPECT_EQ(process(line), std::make_pair(std::string(), line));
    const std::string clearing = "logicaldrive 1 modify logicaldrivelabel=\"clear target\"";
    // Quoted words do not keep the stored target away: this line names no controller, so it still
    // gets the prefix, with its label untouched.
    EXPECT_EQ(process(clearing), std::make_pair(std::string(), "controller slot=1 " + clearing));
    // Shows that the quoted "clear target" above has not cleared anything.
    EXPECT_EQ(process("target").first, "\n   controller slot=1\n\n");
}

}  // namespace
