// The surface-scan group of modify on a hand-built controller that has a scan priority: the
// arguments its one write receives for each priority, delay and schedule typed, the help lines
// of the queries and the refused schedules.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/words/clihelpers.h"
#include "cli/commands/storcli.h"
#include "core/publishers.h"
#include "schema/arraycontroller.h"
#include "tests/cli/scriptedwrites.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::DevicePtr;
using kdxtest::performedWrites;
using kdxtest::set;

typedef std::vector<std::string> Arguments;

// A sent argument has the form "=name=value", with an equals sign in front of the name as well;
// these two prefixes lack only the value.
const std::string kPriority = std::string("=") + ATTR_NAME_SURFACE_ANALYSIS_PRIORITY + "=";
const std::string kDelay = std::string("=") + ATTR_NAME_SURFACE_ANALYSIS_DELAY + "=";

std::string notSupported() {
    return kdxtest::errorReport(
        "This operation is not supported with the current configuration. Use the \"show\" command on devices to show "
        "additional details about the configuration.");
}

std::string pair(const char* name, const char* value) { return std::string("=") + name + "=" + value; }

class SurfaceScan : public ::testing::Test {
protected:
    // The list of performed writes is shared beyond this object, so it is emptied before each
    // test. Every test starts with priority high and no delay set here, which is what the expected
    // arguments rest on when a line names neither.
    void SetUp() override {
        performedWrites().clear();
        // Where a test asks, the controller takes the settings it is sent, as a read after the
        // write would show.
        m_writes.add(new kdxtest::ScriptedWrite(
            OPERATION_WRITE_MANAGE_CONTROLLER_PARAMETERS, CapabilityPtr(),
            [this](Core::Device& device, const kdxtest::PerformedWrite& write) {
                // While m_takesSettings is false the loop runs over an empty list and the device
                // keeps its attributes, so one line's settings cannot leak into what the next line
                // is expected to send.
                for (const std::string& argument : m_takesSettings ? write.arguments : Arguments()) {
                    // The search starts at 1 to skip the leading equals sign. For "=X=5" it finds
                    // position 2, which gives the name "X" and the value "5".
                    const std::string::size_type equals = argument.find('=', 1);
                    set(device.getDevicePtr(), argument.substr(1, equals - 1).c_str(),
                        argument.substr(equals + 1).c_str());
                }
                return Core::OperationReturn();
            }));
        set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH);
    }
    // Each line gets a new shell over the same tree, so attributes of the devices last from one
    // line to the next while the shell's own state does not. The line is rewritten first, as the
    // console does, which is why tests may type "ctrl".
    std::pair<std::string, int> runLine(const std::string& typed) {
        kdxtest::StandardStreams streams;
        StorageCLI shell(&std::cout, m_tree.model());
        shell.ExecuteCommandLine(CLI_HELPERS::ReplaceSynonyms(typed));
        return {streams.output(), CError::errorCode()};
    }
    // The arguments of the one write the line performed, after checking it printed nothing.
    Arguments sent(const std::string& typed) {
        // Emptied here so that the count below covers this line alone, also when a test calls sent
        // several times.
        performedWrites().clear();
        EXPECT_EQ(runLine(typed), std::make_pair(std::string(), 0)) << typed;
        // Anything but one write is reported and answered with no arguments, because front() on an
        // empty list would be undefined. ASSERT_EQ cannot be used here, since it returns without a
        // value.
        if (performedWrites().size() != 1) {
            ADD_FAILURE() << typed << ": " << performedWrites().size() << " writes";
            return {};
        }
        return performedWrites().front().arguments;
    }

    kdxtest::OfferedWrites<Schema::ArrayController> m_writes;
    // Off by default, so the tests set the stored priority and delay themselves wherever they need
    // other ones.
    bool m_takesSettings = false;
    kdxtest::ShellTree m_tree;
};

TEST_F(SurfaceScan, APriorityIsSentWithTheDelayItScansAfter) {
    // Without a delay of its own the controller is given 3 seconds.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=medium"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM, kDelay + "3"}));
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5");
    // The delay stored on the controller now takes the place of the default 3, since the line
    // names none.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=low"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, kDelay + "5"}));
    // Idle scans need a delay but never a schedule; disabled needs neither.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=idle surfacescanschedule=m:4:3"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE, kDelay + "5"}));
    // Disabled drops even what was typed: neither the delay 10 nor the Monday schedule is among
    // the arguments.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=disabled surfacescandelay=10 surfacescanschedule=m:4:3"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED}));
    // A word that is no priority keeps the current one.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=urgent"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, kDelay + "5"}));
    // The group checks no leftovers.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanpriority=high rebuildpriority=low"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, kDelay + "5"}));
}

TEST_F(SurfaceScan, ADelayOutsideOneToThirtySecondsIsBroughtInside) {
    // Zero and text that is no number give the default 3, not the lower bound 1, while anything
    // above 30 gives 30. The last two values are those of an unsigned 16-bit reading: -5 becomes
    // 65531, which is over 30, and 65536 becomes 0, which gives 3.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "3"}, {"1", "1"}, {"30", "30"}, {"45", "30"}, {"abc", "3"}, {"-5", "30"}, {"65536", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sent(std::string("ctrl slot=1 modify surfacescandelay=") + c.first),
                  (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, kDelay + c.second}))
            << c.first;
    }
}

// The order of the arguments is fixed as priority, delay, then the days: the first line types its
// delay last and it is still sent second. The second line names neither priority nor delay, so the
// stored high and the default 3 go in front of its days. Its item for day x leaves no gap and
// raises no error.
TEST_F(SurfaceScan, EachScheduledDayGetsItsStartAndDurationInTheOrderTyped) {
    EXPECT_EQ(
        sent("ctrl slot=1 modify surfacescanpriority=medium surfacescanschedule=M:4:3,T:4:3,W:4:3 "
             "surfacescandelay=10"),
        (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_MEDIUM, kDelay + "10",
                   pair(ATTR_NAME_MONDAY_SCHEDULE_START, "4"), pair(ATTR_NAME_MONDAY_SCHEDULE_DURATION, "3"),
                   pair(ATTR_NAME_TUESDAY_SCHEDULE_START, "4"), pair(ATTR_NAME_TUESDAY_SCHEDULE_DURATION, "3"),
                   pair(ATTR_NAME_WEDNESDAY_SCHEDULE_START, "4"), pair(ATTR_NAME_WEDNESDAY_SCHEDULE_DURATION, "3")}));
    // A start past 23 is midnight, a duration past 24 the whole day; an unknown day sets nothing.
    EXPECT_EQ(
        sent("ctrl slot=1 modify surfacescanschedule=m:25:30,x:4:3,sa:23:24,SU:0:0,th:7:1,f:280:2"),
        (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_HIGH, kDelay + "3",
                   pair(ATTR_NAME_MONDAY_SCHEDULE_START, "0"), pair(ATTR_NAME_MONDAY_SCHEDULE_DURATION, "24"),
                   pair(ATTR_NAME_SATURDAY_SCHEDULE_START, "23"), pair(ATTR_NAME_SATURDAY_SCHEDULE_DURATION, "24"),
                   pair(ATTR_NAME_SUNDAY_SCHEDULE_START, "0"), pair(ATTR_NAME_SUNDAY_SCHEDULE_DURATION, "0"),
                   pair(ATTR_NAME_THURSDAY_SCHEDULE_START, "7"), pair(ATTR_NAME_THURSDAY_SCHEDULE_DURATION, "1"),
                   // 280 wraps to 24 as an hour of the day, which is past 23.
                   pair(ATTR_NAME_FRIDAY_SCHEDULE_START, "0"), pair(ATTR_NAME_FRIDAY_SCHEDULE_DURATION, "2")}));
}

TEST_F(SurfaceScan, AScheduleItemWithoutThreePartsIsReportedAndNothingIsSent) {
    // The three ways to miss the form: an item of two parts, an empty item behind the last comma
    // and an item of four parts. Each starts with a good Monday or comes close to one, yet no part
    // of the schedule is sent.
    for (const char* schedule : {"M:4:3,T:4", "M:4:3,", "M:4:3:1"}) {
        performedWrites().clear();
        std::string typed = schedule;
        // Rewriting lowers the letters of the line, so the report shows the schedule in lower
        // case. The cast keeps tolower within the range it is defined for.
        for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The report quotes the whole schedule and not just the item that is wrong, and the error
        // code becomes 1.
        EXPECT_EQ(runLine(std::string("ctrl slot=1 modify surfacescanschedule=") + schedule),
                  std::make_pair(kdxtest::errorReport("The following schedule is missing a parameter: " + typed), 1));
        EXPECT_TRUE(performedWrites().empty()) << schedule;
    }
}

TEST_F(SurfaceScan, AQueryPrintsItsHelpAndSendsNothing) {
    const std::string scheduleHelp =
        "\nsurfacescanschedule=[[DAY:START:DURATION],]*\n\n"
        "where DAY=[SU|M|T|W|TH|F|SA]\n"
        "where START=[0-23] indicating the hour of the day to start,\n\t0 = 12AM\n\t12 = 12PM\n"
        "where DURATION=[0-24] indicating the number of horus to run,\n\t0 = disabled\n\t24 = all day\n"
        "\ni.e. \"surfacescanschedule=M:4:3,T:4:3,W:4:3\" will update Monday, Tuesday,\n\tand Wednesday to run "
        "from 4AM for 3 hours.  Settings for the remaining\n\tdays will be unchanged in the controller.\n\n";
    // A query wins over a value given beside it, on either side: "surfacescanpriority=low" with a
    // delay query prints the delay help and leaves the priority unsent.
    const std::pair<const char*, std::string> cases[] = {
        {"surfacescanpriority=?", "\nsurfacescanpriority=[high|medium|low|idle|disabled]\n\n"},
        {"surfacescanpriority=low surfacescandelay=?", "\nsurfacescandelay=[1-30]\n\n"},
        {"surfacescanschedule=?", scheduleHelp},
        {"surfacescanschedule=? surfacescanpriority=medium", scheduleHelp},
    };
    for (const auto& c : cases) {
        performedWrites().clear();
        // The help is the line's entire output and leaves the error code at 0, so a query does not
        // count as a failure.
        EXPECT_EQ(runLine(std::string("ctrl slot=1 modify ") + c.first), std::make_pair(c.second, 0));
        EXPECT_TRUE(performedWrites().empty()) << c.first;
    }
}

TEST_F(SurfaceScan, AScheduleQueryMeansNothingWhenTheScanRunsUnscheduled) {
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE);
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_DELAY, "7");
    // Here the question mark is passed over like any schedule on an idle scan: sent checks that no
    // help was printed and that the ordinary write went out with the stored delay 7.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanschedule=?"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE, kDelay + "7"}));
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED);
    // With the scan disabled the delay query is passed over as well, so only the priority is sent.
    EXPECT_EQ(sent("ctrl slot=1 modify surfacescanschedule=? surfacescandelay=?"),
              (Arguments{kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_DISABLED}));
}

TEST_F(SurfaceScan, EveryControllerSelectedIsGivenTheScanKeepingItsOwnDelay) {
    // The two controllers differ in priority and delay, so a value carried over from the first to
    // the second would show up in the second write.
    const DevicePtr second = m_tree.addController("AC:KDXC00002", "2", "KDXC00002");
    set(second, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_IDLE);
    set(second, ATTR_NAME_SURFACE_ANALYSIS_DELAY, "9");
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_DELAY, "5");
    performedWrites().clear();
    EXPECT_EQ(runLine("ctrl all modify surfacescanpriority=low surfacescanschedule=m:1:2"),
              std::make_pair(std::string(), 0));
    // One line makes one write for each controller, in the order of the tree: slot 1 first, then
    // slot 2.
    ASSERT_EQ(performedWrites().size(), 2u);
    const Arguments schedule = {pair(ATTR_NAME_MONDAY_SCHEDULE_START, "1"),
                                pair(ATTR_NAME_MONDAY_SCHEDULE_DURATION, "2")};
    // The priority and the schedule come from the line and are the same for both; the delay was
    // not typed, so it is 5 for slot 1 and 9 for slot 2.
    Arguments first = {kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, kDelay + "5"};
    first.insert(first.end(), schedule.begin(), schedule.end());
    Arguments other = {kPriority + ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW, kDelay + "9"};
    other.insert(other.end(), schedule.begin(), schedule.end());
    EXPECT_EQ(performedWrites()[0].arguments, first);
    EXPECT_EQ(performedWrites()[1].arguments, other);

    // A controller that knows no scan priority cannot take one; the one before it, which had
    // another, has its scan.
    Core::AttributePublisher::Revoke(*second, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY);
    set(m_tree.controller, ATTR_NAME_SURFACE_ANALYSIS_PRIORITY, ATTR_VALUE_SURFACE_ANALYSIS_PRIORITY_LOW);
    // From here the write stores what it is sent, so slot 1 really goes from low to high in the
    // tree, which the expected "was changed" agrees with.
    m_takesSettings = true;
    performedWrites().clear();
    const std::string refused = notSupported();
    EXPECT_EQ(runLine("ctrl all modify surfacescanpriority=high"),
              std::make_pair(refused.substr(0, refused.size() - 1) +
                                 "       Completed before the failure: KDX Weskil 60 in Slot 1 was changed.\n\n",
                             1));
    // The single write is that of slot 1: slot 2 is refused before anything is sent to it, and the
    // change already made is not undone by a further write.
    EXPECT_EQ(performedWrites().size(), 1u);
}

TEST_F(SurfaceScan, AControllerThatDoesNotOfferTheWriteIsTold) {
    kdxtest::OfferedWrites<Schema::ArrayController> none;
    *DeviceOperationRegistry<Schema::ArrayController>::DeviceOperationListPtr() = Core::OperationList();
    performedWrites().clear();
    // The controller still has its priority attribute here, yet with no operation offered the
    // answer is the same report as for a controller without a priority.
    EXPECT_EQ(runLine("ctrl slot=1 modify surfacescanpriority=high"), std::make_pair(notSupported(), 1));
    EXPECT_TRUE(performedWrites().empty());
}

}  // namespace
