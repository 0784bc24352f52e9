// The executors' parameter checks and the choice of the show command's form.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/commands/paramchecks.h"
#include "cli/commands/showform.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::errorReport;

// What the check prints for a leftover: the command line as it was given, then an error that
// quotes the parameter's name without its value.
std::string leftOverReport(const std::string& commandLine, const std::string& name) {
    return "\nCommand Line Entered: \n   " + commandLine + "\n" + errorReport("\"" + name + "\"  See help for usage.");
}

TEST(IsExtraneousParams, NamesOnlyTheFirstLeftover) {
    kdxtest::StandardStreams streams;
    CLIPrinter printer(&std::cout);
    const CParamList params = {{"raid", "5"}, {"size", "100"}};
    // True means that a leftover was found, so the command must stop. Of raid and size only raid,
    // the first in the list, is named.
    EXPECT_TRUE(CParamChecks::isExtraneousParams(params, "controller slot=1 create raid=5 size=100", printer));
    EXPECT_EQ(streams.output(), leftOverReport("controller slot=1 create raid=5 size=100", "raid"));
    EXPECT_EQ(CError::errorCode(), 1);
}

TEST(IsExtraneousParams, AnEmptyListPassesSilently) {
    kdxtest::StandardStreams streams;
    CLIPrinter printer(&std::cout);
    // False is the good answer here: nothing is left over, nothing is printed and the error state
    // is untouched.
    EXPECT_FALSE(CParamChecks::isExtraneousParams({}, "controller all show", printer));
    EXPECT_EQ(streams.output(), "");
    EXPECT_TRUE(CError::isOK());
}

TEST(CheckChain, OnlyTheFirstFailingCheckReports) {
    // An answer is ready for the question, so if forcedCheck did ask, its warning would appear in
    // the output and fail the comparison below.
    kdxtest::StandardStreams streams("y\n");
    CLIPrinter printer(&std::cout);
    bool stop = false;
    // "On" differs from "on" in case, so this sets stop and prints the one report. The two checks
    // after it get the same flag and stay silent, although raid is left over and the command is
    // not forced.
    CParamChecks::valueCheck(stop, "On", "on", "off", "", "");
    CParamChecks::extraneousCheck(stop, {{"raid", ""}}, "line", printer);
    CParamChecks::forcedCheck(stop, false, "Continue?");
    EXPECT_TRUE(stop);
    EXPECT_EQ(streams.output(), errorReport("On"));
}

TEST(ValueCheck, ComparesExactlyAgainstTheAllowedValues) {
    struct Case {
        const char* value;
        // Places that are not needed hold an empty string. These match nothing, so an empty value
        // is refused even when all four are empty.
        const char* allowed[4];
        bool passes;
    };
    const Case cases[] = {
        {"on", {"on", "off", "", ""}, true}, {"off", {"on", "off", "", ""}, true}, {"On", {"on", "off", "", ""}, false},
        {"", {"", "", "", ""}, false},       {"x", {"", "", "", ""}, false},       {"d", {"a", "b", "c", "d"}, true},
        {"", {"on", "", "", ""}, false},
    };
    for (const Case& c : cases) {
        kdxtest::StandardStreams streams;
        bool stop = false;
        CParamChecks::valueCheck(stop, c.value, c.allowed[0], c.allowed[1], c.allowed[2], c.allowed[3]);
        EXPECT_EQ(stop, !c.passes) << c.value;
        EXPECT_EQ(streams.output(), c.passes ? "" : errorReport(c.value)) << c.value;
    }
}

TEST(ForcedCheck, AsksOnlyWhenNotForcedAndNotStopped) {
    struct Case {
        bool stopBefore;
        bool forced;
        const char* answer;
        bool stopAfter;
        bool asked;
    };
    // Forced passes without asking, despite the "n" waiting. A line already stopped stays stopped
    // and is not asked, despite the "y". When the question is asked only "y" goes on: "yes" and
    // the end of input both stop.
    const Case cases[] = {
        {false, true, "n\n", false, false},  {true, false, "y\n", true, false}, {false, false, "y\n", false, true},
        {false, false, "yes\n", true, true}, {false, false, "", true, true},
    };
    for (const Case& c : cases) {
        kdxtest::StandardStreams streams(c.answer);
        bool stop = c.stopBefore;
        CParamChecks::forcedCheck(stop, c.forced, "Continue?");
        EXPECT_EQ(stop, c.stopAfter);
        EXPECT_EQ(streams.output(), c.asked ? "\nWarning: Continue?\n" : "");
        // Stop is therefore the only sign of a refusal; the error code cannot tell it from
        // success.
        EXPECT_TRUE(CError::isOK()) << "a refusal is no error";
    }
}

TEST(ExtraneousCheck, DoesNothingOnceStopped) {
    kdxtest::StandardStreams streams;
    CLIPrinter printer(&std::cout);
    bool stop = true;
    // The leftover is there but goes unreported because stop is already set; with stop false the
    // same call below sets it through the reference.
    CParamChecks::extraneousCheck(stop, {{"raid", "5"}}, "line", printer);
    EXPECT_EQ(streams.output(), "");
    stop = false;
    CParamChecks::extraneousCheck(stop, {{"raid", "5"}}, "line", printer);
    EXPECT_TRUE(stop);
}

struct ShowCase {
    const char* commandLine;
    CParamList params;
    CShowForm::EnForm form;
    // Whether details are shown. It is not compared for SHOW_STATUS, so the value in such a row
    // has no effect.
    bool detail;
    // The leftover parameter that is reported, or null.
    const char* leftOver;
};

const char kAll[] = "controller all show";
const char kOne[] = "controller slot=1 show";

// A single controller gets details by itself for the plain and ssp forms, while all controllers
// get them only on request; config needs the word detail in either case. Each word is used up
// once, so a second detail is left over. Status and detail exclude each other and the later one is
// reported, whichever it is. Any leftover turns the form into SHOW_NOTHING.
const ShowCase kShowCases[] = {
    {kAll, {}, CShowForm::SHOW_PLAIN, false, nullptr},
    {kOne, {}, CShowForm::SHOW_PLAIN, true, nullptr},
    {kAll, {{"detail", ""}}, CShowForm::SHOW_PLAIN, true, nullptr},
    {kOne, {{"status", ""}}, CShowForm::SHOW_STATUS, false, nullptr},
    {kOne, {{"detail", ""}, {"status", ""}}, CShowForm::SHOW_NOTHING, false, "status"},
    {kAll, {{"ssp", ""}}, CShowForm::SHOW_SSP, false, nullptr},
    {kOne, {{"ssp", ""}}, CShowForm::SHOW_SSP, true, nullptr},
    {kOne, {{"config", ""}}, CShowForm::SHOW_CONFIG, false, nullptr},
    {kOne, {{"config", ""}, {"detail", ""}}, CShowForm::SHOW_CONFIG, true, nullptr},
    {kOne, {{"detail", ""}, {"config", ""}}, CShowForm::SHOW_CONFIG, true, nullptr},
    {kAll, {{"config", ""}}, CShowForm::SHOW_CONFIG, false, nullptr},
    {kOne, {{"config", ""}, {"forced", ""}}, CShowForm::SHOW_NOTHING, false, "forced"},
    {kOne, {{"status", ""}, {"detail", ""}}, CShowForm::SHOW_NOTHING, false, "detail"},
    {kOne, {{"forced", ""}}, CShowForm::SHOW_NOTHING, false, "forced"},
    {kOne, {{"detail", ""}, {"detail", ""}}, CShowForm::SHOW_NOTHING, false, "detail"},
};

TEST(ChooseShowForm, FormsAndDetailFollowTheParameters) {
    for (const ShowCase& c : kShowCases) {
        kdxtest::StandardStreams streams;
        CLIPrinter printer(&std::cout);
        // The table is constant, so the call gets a copy it may change; the size printed on a
        // failure is still that of the original row.
        CParamList params = c.params;
        const CShowForm form = chooseShowForm(params, c.commandLine, printer);
        EXPECT_EQ(form.m_form, c.form) << c.commandLine << " +" << c.params.size();
        if (form.m_form != CShowForm::SHOW_STATUS) {
            EXPECT_EQ(form.m_detail, c.detail) << c.commandLine;
        }
        // Rows without a leftover must print nothing at all: choosing the form is silent unless it
        // fails.
        EXPECT_EQ(streams.output(), c.leftOver ? leftOverReport(c.commandLine, c.leftOver) : "") << c.commandLine;
    }
}

}  // namespace
