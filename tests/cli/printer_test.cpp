// The printer, the word wrap and the error reporter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/base/cliformatter.h"
#include "cli/base/cliprinter.h"
#include "tests/cli/flush_recorder.h"
#include "tests/cli/standardstreams.h"

namespace {

// One row of the wrap table: format() gets the text, the prefix for the first line and the
// greatest line length, and must return exactly the expected text. The width counts the prefix, so
// prefix "Error: " at width 20 leaves 20 - 7 = 13 characters for text on each line.
struct WrapCase {
    const char* text;
    const char* prefix;
    unsigned width;
    const char* expected;
};

// Later lines are indented by as many blanks as the prefix is long, and this holds for an empty
// line too: "a\n\nb" behind "> " has two blanks alone on its second line. In the first row "You
// need to" takes 11 of 13 characters, so "have" moves down, and "administrator" has exactly 13. An
// empty text still yields its prefix.
const WrapCase kWrapCases[] = {
    // A word that fills a line inside itself moves down; one that exactly fills a line stands alone.
    {"You need to have administrator rights to continue.", "Error: ", 20,
     "Error: You need to\n"
     "       have\n"
     "       administrator\n"
     "       rights to\n"
     "       continue."},
    // A word longer than a line is cut into what room is left.
    {"abcdefghijklmnopqrstuvwxyz0123456789 xyz", "Error: ", 20,
     "Error: abcdefghijklm\n"
     "       nopqrstuvwxyz\n"
     "       0123456789\n"
     "       xyz"},
    {"one two\nthree four", "Error: ", 79, "Error: one two\n       three four"},
    {"one two\nthree four", "", 79, "one two\nthree four"},
    // With an empty prefix, leading blanks of the text and of each line vanish.
    {"   one\n  two", "", 79, "one\ntwo"},
    // A line broken where a word begins keeps its trailing blank.
    {"aaaa bbbb cccc", "", 10, "aaaa bbbb \ncccc"},
    {"short", "Warning: ", 79, "Warning: short"},
    {"", "Error: ", 79, "Error: "},
    {"", "", 79, ""},
    {"a\n\nb", "> ", 79, "> a\n  \n  b"},
};

TEST(CFormatterWrap, LinesBreakAsTheTableShows) {
    for (const WrapCase& wrap : kWrapCases) {
        EXPECT_EQ(CFormatter().format(wrap.text, wrap.prefix, wrap.width), wrap.expected)
            << "text: " << wrap.text << " width " << wrap.width;
    }
}

// Both line ends of the wrap occur here. The first line is exactly 79 characters with the blank
// after "Please", so that blank stays. The second reaches 79 with "to", its blank would be the
// 80th character, and it is dropped.
TEST(CFormatterWrap, TheAlreadyRunningMessageTakesThreeLinesAtSeventyNineColumns) {
    const std::string wrapped = CFormatter().format(
        "Another instance of KDX is already running (possibly a service). Please terminate the KDX application "
        "before running the KDX CLI. Press ENTER to exit.",
        "Error: ", 79);
    EXPECT_EQ(wrapped,
              "Error: Another instance of KDX is already running (possibly a service). Please \n"
              "       terminate the KDX application before running the KDX CLI. Press ENTER to\n"
              "       exit.");
}

TEST(CFormatterWrap, NoLineIsLongerThanTheWidthForAnyWidth) {
    const std::string text =
        "The firmware running on this controller has a known potential for data loss that can occur while "
        "executing a surface analysis scan. Averyveryveryveryverylongwordthatcannotfitanywhereonanyline ok";
    // The prefix has 10 characters, so a width up to 10 leaves no room for text and the length is
    // not checked there. Those widths are still formatted, which shows that the wrap comes to an
    // end even without room.
    for (unsigned width = 1; width < 120; ++width) {
        std::istringstream lines(CFormatter().format(text, "FIRMWARE: ", width));
        std::string line;
        while (std::getline(lines, line)) {
            if (width > 10) {
                EXPECT_LE(line.size(), width) << "width " << width << ": " << line;
            }
        }
    }
}

// The second argument is a position inside the text, and the whole word around it comes back, not
// just the rest from there: position 4 is the "d" of "cd". A newline does not end a word, hence
// "cd\nef". A position on a blank or past the end gives the empty text.
TEST(CFormatterWord, WordsAreDelimitedByBlanksOnly) {
    CFormatter formatter;
    EXPECT_EQ(formatter.getWord("ab cd\nef gh", 4), "cd\nef");
    EXPECT_EQ(formatter.getWord("ab cd", 0), "ab");
    EXPECT_EQ(formatter.getWord("ab cd", 2), "");
    EXPECT_EQ(formatter.getWord("ab", 7), "");
}

// The error code is static state of CError, so it outlives the call to log() and must be reset
// before isOK() holds again.
TEST(CErrorLog, PrintsTheMessageBetweenEmptyLinesAndSetsTheCode) {
    kdxtest::StandardStreams streams;
    EXPECT_TRUE(CError::isOK());
    CError::log("You need to have administrator rights to continue.", "", 1);
    EXPECT_EQ(streams.takeOutput(), "\nError: You need to have administrator rights to continue.\n\n");
    EXPECT_FALSE(CError::isOK());
    EXPECT_EQ(CError::errorCode(), 1);
    CError::reset();
    EXPECT_TRUE(CError::isOK());
}

TEST(CErrorLog, PrintsTheDetailInPlaceOfTheSecondEmptyLine) {
    kdxtest::StandardStreams streams;
    CError::log("Failed.", "   see above", 1);
    EXPECT_EQ(streams.output(), "\nError: Failed.\n   see above\n");
}

// The five calls share one stream: "ab" is padded to "ab   ", the six characters of "abcdef" pass
// a width of 5 whole, and only print_ln adds a newline. print_if tells by its result whether there
// was text to print.
TEST(CLIPrinterPrint, PadsToTheWidthAndNeverCuts) {
    std::ostringstream out;
    CLIPrinter printer(&out);
    printer.print("ab", 5);
    printer.print("abcdef", 5);
    printer.print_ln("x");
    printer("y");
    EXPECT_TRUE(printer.print_if("z"));
    EXPECT_FALSE(printer.print_if(""));
    EXPECT_EQ(out.str(), "ab   abcdefx\nyz");
}

TEST(CLIPrinterPrint, ADisabledPrinterWritesNothingUntilEnabled) {
    std::ostringstream out;
    CLIPrinter printer(&out);
    printer.disable();
    printer.print("a");
    printer.print_ln("b");
    printer("c");
    printer.print_if("d");
    printer.attr_print("e*-*f", "x");
    EXPECT_EQ(out.str(), "");
    printer.enable();
    printer("g");
    EXPECT_EQ(out.str(), "g");
}

TEST(CLIPrinterPrint, CopiesPrintToTheSameStreamWithTheSwitchAsCopied) {
    std::ostringstream out;
    CLIPrinter printer(&out);
    printer.disable();
    CLIPrinter copy(printer);
    copy("hidden");
    copy.enable();
    copy("shown");
    EXPECT_EQ(out.str(), "shown");
}

// A printer flushes each print, or, for a listing, each line as it ends and, when it goes, the
// piece of a line still open; pieces printed between flushes reach the stream in their order.
TEST(CLIPrinterPrint, FlushesEachPrintOrEachLineEnd) {
    // Each entry of flushed is the whole text the stream had received by one flush, so the entries
    // grow and show both when a flush came and what it carried.
    struct Case {
        CLIPrinter::Flushing flushing;
        std::vector<std::string> flushed;
    };
    const Case cases[] = {
        {CLIPrinter::Flushing::EachPrint, {"a", "ab ", "ab c\n", "ab c\nd", "ab c\nd", "ab c\nde\n", "ab c\nde\nf"}},
        {CLIPrinter::Flushing::LineEnds, {"ab c\n", "ab c\nde\n", "ab c\nde\nf"}},
    };
    for (const Case& c : cases) {
        FlushRecorder recorder;
        std::ostream out(&recorder);
        {
            // The printer lives in an inner block so that it is destroyed before the comparison.
            // With LineEnds the open piece "f" is flushed only by that destruction.
            CLIPrinter printer(&out, c.flushing);
            printer.print("a");
            printer.print("b", 2);
            printer.print_ln("c");
            printer("d");
            // An empty print counts as a print: with EachPrint it flushes again, which is why "ab
            // c\nd" stands twice in the first row. With LineEnds it adds no entry.
            printer("");
            printer.print_ln("e");
            printer("f");
        }
        EXPECT_EQ(recorder.flushed, c.flushed);
    }
}

// Changes an element in place. attr_print calls it on the bare element, before the label and the
// ending are put around it.
void bracket(std::string& text) { text = "[" + text + "]"; }

TEST(CLIPrinterAttrPrint, PrintsEachElementBehindTheLabel) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // The mark "*-*" separates elements, so a value with n marks prints n + 1 lines: "*-**-*" has
    // two marks and gives three empty elements. The empty value is the exception and prints not
    // even a label.
    const Case cases[] = {
        {"", ""},
        {"one", "  L: one\n"},
        {"one*-*two", "  L: one\n  L: two\n"},
        {"one*-*", "  L: one\n  L: \n"},
        {"*-**-*", "  L: \n  L: \n  L: \n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        CLIPrinter printer(&out);
        printer.attr_print(c.value, "  L: ", "\n", 0, nullptr);
        EXPECT_EQ(out.str(), c.expected) << c.value;
    }
    std::ostringstream out;
    CLIPrinter printer(&out);
    printer.attr_print("a*-*b", "", ",", 4, bracket);
    EXPECT_EQ(out.str(), "[a],[b],");
}

// The text is padded in place: "abc" at width 6 gets three blanks. A width below the present
// length, even a negative one, must leave the text alone, so -5 may not turn into a huge unsigned
// count.
TEST(CLIPrinterBufferLine, AddsBlanksOnlyUpToTheWidth) {
    std::string text = "abc";
    CLIPrinter::bufferLine(text, 6);
    EXPECT_EQ(text, "abc   ");
    CLIPrinter::bufferLine(text, 2);
    EXPECT_EQ(text, "abc   ");
    CLIPrinter::bufferLine(text, -5);
    EXPECT_EQ(text, "abc   ");
}

}  // namespace
