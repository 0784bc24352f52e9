// The banner, usage text and argument errors, run with no display at all.
#include "tests/glarvix/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kProgram = GLARVIX_BINARY;
const std::string kBanner = "Glarvix 1.0 - utility for switching video mode on Linux\n\n";

// The tests compare this text byte for byte with the program's output, so spacing and spelling
// must match exactly, including the space after OPTIONS and the blank line at the end.
std::string usageText(const std::string& program) {
    return "Usage:\n\t" + program + " OPTIONS \n" +
           "OPTIONS\n"
           "  -i    Interactive. When the mode is switched, the user has to press any key to get "
           "back to the original mode. By default, if this option is not specified, it switches "
           "back to the original mode after elapse of the time specified by -t option\n"
           "  -q xres yres colordepth    Queries if the specified mode is supported\n"
           "  -s xres yres colordepth    Switches to the specified mode if it is supported\n"
           "  -t <time duration in sec>    Switches the mode and waits for this duration before "
           "switching back (this can be a fractional value)\n"
           "  ?    Prints this help message\n"
           "\nThis utility returns 0 upon succes, a non-zero value on failure.\n\n";
}

// The same program name goes in twice, at the start and in the hint. The message is the bare
// reason, without a newline of its own.
std::string errorText(const std::string& program, const std::string& message) {
    return program + ": " + message + "\n" + "Try " + program + " --help for mode information\n\n";
}

ProcessOutcome runWithoutDisplay(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, 10);
}

// The brackets keep word boundaries and empty words visible in a failure trace: {"", "1"} becomes
// "[][1]", while an empty list gives an empty string.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& word : args) {
        text += "[" + word + "]";
    }
    return text;
}

TEST(GlarvixCommandLine, FewerThanFourArgumentsPrintUsage) {
    // From none to three words, the count alone decides. Even a help request ends with status 1,
    // and "-s x y" gets the usage text rather than a complaint about its values.
    const std::vector<std::vector<std::string>> lines = {
        {}, {"?"}, {"--help"}, {"-i"}, {"-q", "640", "480"}, {"-s", "x", "y"},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(joined(args));
        const ProcessOutcome run = runWithoutDisplay(args);
        // The exit status is worth reading only after a normal exit, so a crash or a timeout stops
        // the test here.
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.out, kBanner + usageText(kProgram));
        EXPECT_EQ(run.err, "");
    }
}

TEST(GlarvixCommandLine, UsageNamesTheProgramAsInvoked) {
    // Bash takes the word after the script as $0, so exec runs the real binary while -a makes
    // ./my-glarvix its argv[0]. The two words "-q 1" are too few, which brings up the usage text
    // with that name in it.
    const ProcessOutcome run =
        runProgram({"bash", "-c", "exec -a ./my-glarvix \"$0\" -q 1", kProgram}, {{"DISPLAY", std::nullopt}});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, kBanner + usageText("./my-glarvix"));
}

struct RefusedLine {
    std::vector<std::string> args;
    std::string message;
};

TEST(GlarvixCommandLine, RefusedArgumentsNameTheReason) {
    // The expected texts show how a word is read: the option letter is reported in lower case (-S
    // as -s), and just the second character counts, so "--help" is refused as "--" and "-zebra" as
    // "-z". A word with no dash in front, a lone "-" or an empty word is a "Wrong Option". An
    // option that runs out of words, such as a closing -t, has wrong values.
    const std::vector<RefusedLine> cases = {
        {{"-q", "640", "480", "abc"}, "Wrong values given for option -q"},
        {{"-S", "800", "-1", "32"}, "Wrong values given for option -s"},
        {{"-q", "+8", "600", "16"}, "Wrong values given for option -q"},
        {{"-t", "1", "-q", "640", "480"}, "Wrong values given for option -q"},
        {{"-s", "800", "600", "32", "-t"}, "Wrong values given for option -t"},
        {{"-i", "-i", "-i", "-T"}, "Wrong values given for option -t"},
        {{"-X", "1", "2", "3"}, "Unknown Option -x"},
        {{"--help", "1", "2", "3"}, "Unknown Option --"},
        {{"-i", "-t", "2", "-zebra"}, "Unknown Option -z"},
        {{"?", "1", "2", "3"}, "Wrong Option"},
        {{"640", "480", "16", "-q"}, "Wrong Option"},
        {{"-q", "640", "480", "16", "17"}, "Wrong Option"},
        {{"-", "1", "2", "3"}, "Wrong Option"},
        {{"", "1", "2", "3"}, "Wrong Option"},
        // Reading stops at the first refused word.
        {{"-q", "1", "2", "3", "-y", "x"}, "Unknown Option -y"},
        {{"-q", "1", "2", "3", "4", "-y"}, "Wrong Option"},
    };
    for (const RefusedLine& line : cases) {
        SCOPED_TRACE(joined(line.args));
        const ProcessOutcome run = runWithoutDisplay(line.args);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1);
        // The refusal is expected on standard output after the banner, and standard error must
        // stay empty.
        EXPECT_EQ(run.out, kBanner + errorText(kProgram, line.message));
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
