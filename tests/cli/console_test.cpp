// The console loop: prompt, line reading with its length limit, rewriting and the exit words.
#include <gtest/gtest.h>

#include <streambuf>

#include "cli/program/console.h"
#include "tests/cli/recordingshell.h"
#include "tests/cli/standardstreams.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the whole console loop over the given text and returns the lines the shell was handed, in
// order; the captured output is copied only when the caller asks for it.
Lines runWithInput(const std::string& input, std::string* output = nullptr) {
    kdxtest::StandardStreams streams;
    std::istringstream in(input);
    Lines lines;
    kdxtest::RecordingShell shell(&lines);
    CLIPrinter printer(&std::cout);
    runConsole(shell, in, printer, std::cout);
    if (output) *output = streams.output();
    return lines;
}

TEST(Console, RunsRewrittenLinesUntilExit) {
    std::string output;
    // Four prompts come out: for the ctrl line, the blank line, version and exit. The blank line
    // gets a new prompt but never reaches the shell, and the line after exit is not run.
    EXPECT_EQ(runWithInput("ctrl all show\n\nversion\nexit\nctrl all show\n", &output),
              (Lines{"controller all show", "version"}));
    EXPECT_EQ(output, "=> => => => ");
}

TEST(Console, ExitWordsAreComparedAfterRewriting) {
    EXPECT_EQ(runWithInput("EXIT\nshow\n"), Lines{});
    EXPECT_EQ(runWithInput("Quit\nshow\n"), Lines{});
    // The whole line has to be the exit word: "exit now" goes to the shell like any command, and
    // quit then ends the loop.
    EXPECT_EQ(runWithInput("exit now\nquit\n"), (Lines{"exit now"}));
}

TEST(Console, EndOfInputEndsTheConsole) {
    std::string output;
    EXPECT_EQ(runWithInput("", &output), Lines{});
    EXPECT_EQ(output, "=> ");
    // Last text without a newline is still run before the end of input stops the loop.
    EXPECT_EQ(runWithInput("show"), (Lines{"show"}));
}

TEST(Console, ALineOfTheLimitRunsAndALongerOneEndsTheConsole) {
    const std::string limit(1023, 'a');
    EXPECT_EQ(runWithInput(limit + "\nshow\nexit\n"), (Lines{limit, "show"}));
    // One character more than 1023 ends the console outright: the long line is not cut and run,
    // and the show behind it is not reached.
    EXPECT_EQ(runWithInput(std::string(1024, 'a') + "\nshow\n"), Lines{});
    EXPECT_EQ(runWithInput("show\n" + std::string(100000, 'x') + "\nshow\n"), (Lines{"show"}));
}

TEST(Console, TheErrorCodeIsResetBeforeEachPrompt) {
    kdxtest::StandardStreams streams;
    std::istringstream in("fail\nshow\n");
    Lines lines;
    kdxtest::RecordingShell shell(&lines);
    CLIPrinter printer(&std::cout);
    runConsole(shell, in, printer, std::cout);
    EXPECT_EQ(lines, (Lines{"fail", "show"}));
    EXPECT_TRUE(CError::isOK());
    // The error stands between the first and second prompt; the third prompt is the one that meets
    // the end of input.
    EXPECT_EQ(streams.output(), "=> \nError: The command failed.\n\n=> => ");
}

TEST(Console, ControlCharactersAndInvalidBytesPassToTheShellAsText) {
    const std::string odd = "\x01\x02\x1b[2J \xff\xfe\xc3";
    // Only the newline is taken off, so the carriage return stays in the text, and a line holding
    // just a tab does not count as blank. Rewriting lowers the J and leaves the other bytes alone.
    const Lines lines = runWithInput(odd + "\r\n\t\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "\x01\x02\x1b[2j \xff\xfe\xc3\r");
    EXPECT_EQ(lines[1], "\t");
}

// The length 12 is needed to get the zero byte and the text behind it into the string; without it
// the literal would end after "show".
TEST(Console, AZeroByteEndsTheLineText) { EXPECT_EQ(runWithInput(std::string("show\0hidden\n", 12)), (Lines{"show"})); }

// Takes the first characters it has room for, then refuses every write, as a full disk does.
class FillingBuffer : public std::streambuf {
public:
    explicit FillingBuffer(std::size_t room) : m_room(room) {}
    std::string taken;

protected:
    // The class sets up no put area, so each character written arrives here. Returning eof makes
    // the stream go bad, which is how the loop can notice the refusal; an eof argument carries no
    // character and counts as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (taken.size() == m_room) return traits_type::eof();
        taken += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t m_room;
};

// A prompt the output refuses is not followed by reading or running another line: nothing it
// printed would be seen.
TEST(Console, APromptTheOutputRefusesEndsTheConsole) {
    // Room for 5 characters holds the first prompt of 3 and two characters of the second. Its
    // blank is refused, so show has run and version has not.
    FillingBuffer buffer(5);
    std::ostream out(&buffer);
    std::istringstream in("show\nversion\nshow\nexit\n");
    Lines lines;
    kdxtest::RecordingShell shell(&lines);
    CLIPrinter printer(&out);
    runConsole(shell, in, printer, out);
    EXPECT_EQ(lines, Lines{"show"});
    EXPECT_EQ(buffer.taken, "=> =>");
}

TEST(ReadConsoleLine, ReadsUpToTheNewlineWithinTheLimit) {
    std::istringstream in("one\n\n" + std::string(1023, 'z') + "\n" + std::string(1024, 'z') + "\n");
    std::string line;
    EXPECT_TRUE(readConsoleLine(in, line));
    EXPECT_EQ(line, "one");
    EXPECT_TRUE(readConsoleLine(in, line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(readConsoleLine(in, line));
    EXPECT_EQ(line.size(), 1023u);
    // A too long line gives false, whereas the blank line above gave true with empty text, so
    // callers must go by the result and not by the text.
    EXPECT_FALSE(readConsoleLine(in, line));
}

}  // namespace
