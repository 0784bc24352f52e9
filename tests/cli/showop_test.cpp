// The controller listings of the show functor on hand-built trees: the one-line summary with its
// column widths and standby rule, and the labelled detail form with partners and batteries.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/show/showop.h"
#include "core/attributevalue.h"
#include "tests/cli/flush_recorder.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace showop_test {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// Text already at or past the width comes back whole. The comparison has to come first: both
// operands are unsigned, so subtracting a larger size would wrap round to a huge count of blanks.
// For example, "sn: P12345" is 10 characters, so a width of 18 adds 8 blanks.
std::string pad(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// The name and the slot set here are the two parts from which the expected title "KDX Weskil 60 in
// Slot 3" is built. The key does not show up in the listings; where a test expects "csn: C1", that
// text comes from the chassis serial number it sets itself.
DevicePtr hostController(const DevicePtr& root, const char* key) {
    const DevicePtr controller = HandBuiltTree::adopt(root, HandBuiltTree::controller(key));
    set(controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_WESKIL);
    set(controller, ATTR_NAME_SLOT, "3");
    return controller;
}

// A new functor is built for each call, so a title remembered by an earlier call cannot suppress
// output in a later one. Tests may therefore change an attribute and list the same device again.
std::string show(const DevicePtr& device, bool detail) {
    std::ostringstream out;
    CShowOp op(detail, &out, false, false);
    op(device);
    return out.str();
}

// At 23 characters the name needs 12 blanks to fill the 35-wide name column.
const std::string kName = "KDX Weskil 60 in Slot 3";

// The serial number and chassis serial number have column widths of their own, and the separating
// comma counts as part of the column that follows it.
TEST(ControllerSummary, IdentifiersFillTheirColumnsAndAbsentOnesAreLeftOut) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "P12345");
    set(controller, ATTR_NAME_CHASSIS_SERIAL_NUMBER, "C1");
    // ", csn: C1" is 9 characters, so 13 blanks fill its 22-wide column before the closing
    // bracket. No port name is set yet, and neither its label nor a comma appears.
    EXPECT_EQ(show(controller, false), pad(kName, 35) + "  (" + pad("sn: P12345", 18) + pad(", csn: C1", 22) + ")\n");

    set(controller, ATTR_NAME_WWN_PORT, "500KDX00000000001");
    set(controller, ATTR_NAME_CHASSIS_SERIAL_NUMBER, "KDXS0000000000000001");
    // Here ", csn: " and the 20-character serial make 27 characters, more than the column's 22.
    // The value is neither cut nor padded, and the port name follows it directly.
    EXPECT_EQ(show(controller, false),
              pad(kName, 35) + "  (sn: P12345        , csn: KDXS0000000000000001" + ", wwn: 500KDX00000000001)\n");
}

TEST(ControllerSummary, ALongNameIsPrintedWholeAndAnEmptySerialLeavesABareNameLine) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_SLOT, "12345678901234567");
    // The fixed part takes 22 characters and the slot 17, which makes 39 and overruns the name
    // column by 4.
    const std::string longName = "KDX Weskil 60 in Slot 12345678901234567";
    set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "P1");
    // The two blanks before the bracket stay even though the name has used up its column. The
    // serial number is still padded to 18 when nothing follows it.
    EXPECT_EQ(show(controller, false), longName + "  (" + pad("sn: P1", 18) + ")\n");
    set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "");
    // An empty serial number counts as absent, so the brackets go with it instead of standing
    // empty.
    EXPECT_EQ(show(controller, false), longName + "\n");
}

TEST(ControllerSummary, LocationLinesFollowTheNameSixBlanksIn) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_CELL, "7");
    // The name is padded to 35 even without identifiers, so the first line ends in 12 blanks. An
    // expectation written without pad would fail here.
    EXPECT_EQ(show(controller, false), pad(kName, 35) + "\n      Cell: 7\n");
}

// Both conditions are needed to hide a controller: the standby state and a chassis slot.
TEST(ControllerSummary, AStandbyControllerWithAChassisSlotIsLeftOut) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_REDUNDANT_STATE, ATTR_VALUE_REDUNDANT_STATE_STANDBY);
    // Standby alone does not hide the controller, because it has no chassis slot yet.
    EXPECT_EQ(show(controller, false), pad(kName, 35) + "\n");
    set(controller, ATTR_NAME_IO_SLOT, "1");
    // Leaving the controller out means printing nothing at all, not even a line end.
    EXPECT_EQ(show(controller, false), "");
}

TEST(ControllerDetail, AHostControllerHasNoPartnerNorBatteryHeadingAndAnEmptyChassisSlot) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_BUS_TYPE, ATTR_VALUE_BUS_TYPE_PCI);
    set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXC00001");
    set(controller, ATTR_NAME_IS_PKW_SUPPORTED, ATTR_VALUE_IS_PKW_SUPPORTED_TRUE);
    set(controller, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_OK);
    set(controller, ATTR_NAME_FIRMWARE_VERSION, "2.50");
    set(controller, ATTR_NAME_MONDAY_SCHEDULE_START, "2");
    set(controller, ATTR_NAME_MONDAY_SCHEDULE_DURATION, "4");
    set(controller, ATTR_NAME_FRIDAY_SCHEDULE_START, "20");
    set(controller, ATTR_NAME_SURFACE_ANALYSIS_DELAY, "3");
    set(controller, ATTR_NAME_MNP_DELAY, "0");
    set(controller, ATTR_NAME_POST_PROMPT_TIMEOUT, "15");
    set(controller, ATTR_NAME_BATTERY_PACK_COUNT, "2");
    set(controller, ATTR_NAME_BATTERY_STATUS, ATTR_VALUE_BATTERY_STATUS_FAILED);
    Common::list<Core::AttributeValue> failed;
    // Battery numbers as the cache reader publishes them: zero-based, one byte each.
    failed.push_back(Core::AttributeValue(static_cast<unsigned char>(0)));
    // The listing counts batteries from one, so the stored 0 and 2 are expected as Battery 1 and
    // Battery 3, each on a labelled line of its own.
    failed.push_back(Core::AttributeValue(static_cast<unsigned char>(2)));
    // The whole list becomes the value of a single attribute, so it is passed to Receive directly;
    // the set helper is used in these tests with text values.
    controller->Receive(Core::Attribute(ATTR_NAME_BATTERY_FAILED_LIST, Core::AttributeValue(failed)));
    // In the schedule, the number after the dash is the duration as it was set, not an end hour:
    // start 2 with duration 4 gives "M:2-4". Friday has a start but no duration and ends at its
    // dash, and a day with neither shows the dash alone. A monitor delay of 0 reads as Disabled.
    // The chassis slot keeps its label without a value, while an absent chassis name or serial
    // number gets no line.
    EXPECT_EQ(show(controller, true), kName +
                                          "\n"
                                          "   Bus Interface: PCI\n"
                                          "   Slot: 3\n"
                                          "   Serial Number: KDXC00001\n"
                                          "   RAID 6 (PKW) Status: Enabled\n"
                                          "   Controller Status: OK\n"
                                          "   Chassis Slot: \n"
                                          "   Firmware Version: 2.50\n"
                                          "   Surface Scan Schedule: SU:-,M:2-4,T:-,W:-,TH:-,F:20-,SA:-\n"
                                          "   Surface Scan Delay: 3 secs\n"
                                          "   Monitor and Performance Delay: Disabled\n"
                                          "   Post Prompt Timeout: 15 secs\n"
                                          "   Battery Pack Count: 2\n"
                                          "   Battery Status: Failed (Replace Batteries)\n"
                                          "   Failed Battery Location: Battery 1\n"
                                          "   Failed Battery Location: Battery 3\n");

    // Off the PCI bus the post-prompt timeout is not shown; a disabled dual parity says so.
    set(controller, ATTR_NAME_BUS_TYPE, ATTR_VALUE_BUS_TYPE_FIBRE);
    set(controller, ATTR_NAME_IS_PKW_SUPPORTED, ATTR_VALUE_IS_PKW_SUPPORTED_FALSE);
    set(controller, ATTR_NAME_MNP_DELAY, "5");
    const std::string fibre = show(controller, true);
    // The timeout of 15 is still set on the controller, so it is the bus type that removes the
    // line.
    EXPECT_EQ(fibre.find("Post Prompt"), std::string::npos) << fibre;
    // The leading line end and three blanks in the pattern tie the match to the start of a line at
    // the expected indent.
    EXPECT_NE(fibre.find("\n   RAID 6 (PKW) Status: Disabled\n"), std::string::npos) << fibre;
    EXPECT_NE(fibre.find("\n   Monitor and Performance Delay: 5 min\n"), std::string::npos) << fibre;
}

// Chassis slots are stored from zero and shown from one, so "0" and "1" appear as 1 and 2, in the
// partner line and in the battery headings alike. A battery status the listing does not recognise
// is shown as OK. The title names the box instead of a controller slot.
TEST(ControllerDetail, RedundantControllersNameTheirPartnerAndEveryBatteryGroup) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr box = HandBuiltTree::adopt(root, HandBuiltTree::storageSystem("KDXS00042"));
    set(box, ATTR_NAME_BOX_NAME, "Rack7");
    set(box, ATTR_NAME_STORAGE_SYSTEM_NAME, ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR);
    const DevicePtr first = HandBuiltTree::adopt(box, HandBuiltTree::controller("A", true));
    const DevicePtr second = HandBuiltTree::adopt(box, HandBuiltTree::controller("B", true));
    set(first, ATTR_NAME_IO_SLOT, "0");
    set(first, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXC00011");
    set(first, ATTR_NAME_BATTERY_STATUS, ATTR_VALUE_BATTERY_STATUS_NOT_FULLY_CHARGED);
    set(second, ATTR_NAME_IO_SLOT, "1");
    set(second, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "KDXC00012");
    set(second, ATTR_NAME_WWN_PORT, "500KDX0012");
    set(second, ATTR_NAME_BATTERY_PACK_COUNT, "1");
    set(second, ATTR_NAME_BATTERY_STATUS, "ATTR_VALUE_BATTERY_STATUS_SOMETHING_ELSE");
    // The second controller carries the attribute its constructor gives it; the first shows the
    // chassis serial number of its box.
    EXPECT_EQ(show(first, true),
              "KDX Dessor 10 Storage in Rack7\n"
              "   Serial Number: KDXC00011\n"
              "   Chassis Serial Number: KDXS00042\n"
              "   Chassis Name: Rack7\n"
              "   Chassis Slot: 1\n"
              "   Redundant Controller: \n"
              "         Chassis Slot: 2, sn: KDXC00012, wwn: 500KDX0012\n"
              "   Chassis Slot 1 Battery Info\n"
              "      Battery Status: Recharging\n"
              "   Chassis Slot 2 Battery Info\n"
              "      Battery Pack Count: 1\n"
              "      Battery Status: OK\n");

    // Two controllers reporting one slot are not partners of each other.
    set(second, ATTR_NAME_IO_SLOT, "0");
    // Both controllers now hold slot "0", and the partner heading disappears although they still
    // share a box.
    EXPECT_EQ(show(first, true).find("Redundant Controller"), std::string::npos);
}

// The functor remembers the title it gave last, so a repeat yields empty text and a different slot
// yields a new title. With the last constructor flag set, even the first request yields nothing.
TEST(ShowTitles, AControllerTitleIsGivenOncePerRunAndNeverInTheConfigurationListing) {
    std::ostringstream out;
    CShowOp plain(false, &out, false, false);
    const DevicePtr none;
    EXPECT_EQ(plain.controllerTitle("KDX Weskil 60 in Slot 3", none), "KDX Weskil 60 in Slot 3\n");
    EXPECT_EQ(plain.controllerTitle("KDX Weskil 60 in Slot 3", none), "");
    EXPECT_EQ(plain.controllerTitle("KDX Weskil 60 in Slot 4", none), "KDX Weskil 60 in Slot 4\n");
    // An empty title gives empty text rather than a bare line end.
    EXPECT_EQ(plain.controllerTitle("", none), "");
    CShowOp config(false, &out, false, true);
    EXPECT_EQ(config.controllerTitle("KDX Weskil 60 in Slot 3", none), "");
    // The title is handed back to the caller; asking for it writes nothing to the stream.
    EXPECT_EQ(out.str(), "");
}

// The last two arguments of Show are an indent level, worth three blanks each, and a minimum width
// for label and value together.
TEST(ShowLabelledLine, EachItemOfACompoundValueRepeatsIndentAndLabelAndWidthPadsTheWhole) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_FIRMWARE_VERSION, "");
    std::ostringstream out;
    CShowOp op(false, &out, false, false);
    // An attribute that was never set and one set to empty text are treated alike: label, indent
    // and line end are all dropped.
    op.Show(controller, ATTR_NAME_BOX_NAME, "Box: ", "\n", 2, 0);
    op.Show(controller, ATTR_NAME_FIRMWARE_VERSION, "Firmware: ", "\n", 1, 0);
    EXPECT_EQ(out.str(), "");
    set(controller, ATTR_NAME_BOX_NAME, "a*-*b");
    // The value is split at "*-*", giving two complete lines at indent level 2, which is six
    // blanks.
    op.Show(controller, ATTR_NAME_BOX_NAME, "Name: ", "\n", 2, 0);
    op.Show(controller, ATTR_NAME_SLOT, "Slot: ", "", 0, 18);
    // "Slot: 3" is 7 characters. A width of 18 added 11 blanks in the call before, while a width
    // of 3 is already exceeded and changes nothing.
    op.Show(controller, ATTR_NAME_SLOT, "Slot: ", "", 0, 3);
    EXPECT_EQ(out.str(), "      Name: a\n      Name: b\nSlot: 3" + std::string(11, ' ') + "Slot: 3");
}

// A listing reaches its reader a line at a time: each flush ends a line, however many pieces make
// it, and a line still open is flushed when the printer goes.
TEST(ShowFlushing, AListingIsFlushedAtEachLineEndAndAnOpenLineWhenItsPrinterGoes) {
    DevicePtr root(new Schema::ModRoot());
    const DevicePtr controller = hostController(root, "C1");
    set(controller, ATTR_NAME_CONTROLLER_SERIAL_NUMBER, "P12345");
    set(controller, ATTR_NAME_CHASSIS_SERIAL_NUMBER, "C1");
    // Declared outside the inner block so that the recorder and its stream outlive the functor,
    // whose destruction still flushes into them.
    FlushRecorder recorder;
    std::ostream out(&recorder);
    {
        CShowOp op(false, &out, false, false);
        op(controller);
        // This has to be an ASSERT: the checks below call back() on the recorded flushes, which is
        // undefined when there are none.
        ASSERT_FALSE(recorder.flushed.empty());
        for (const std::string& flushed : recorder.flushed) EXPECT_EQ(flushed.back(), '\n') << flushed;
        // The last flush covers everything written so far, so no finished line is left waiting.
        EXPECT_EQ(recorder.flushed.back(), recorder.str());
        // The empty ending leaves this line open. Its text has reached the buffer but has not been
        // flushed, so the last flush no longer matches the whole text.
        op.Show(controller, ATTR_NAME_SLOT, "Slot: ", "", 0, 0);
        EXPECT_NE(recorder.flushed.back(), recorder.str());
    }
    // The functor was destroyed at the end of the block, and that flushed the open line.
    EXPECT_EQ(recorder.flushed.back(), recorder.str());
}

}  // namespace showop_test
