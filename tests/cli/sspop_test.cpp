// Selective storage presentation on a hand-built box whose SSP operations are registered by the
// test: masks and unmasks by ids, names and keywords, the SSP switch, connection names and host
// modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/base/clierror.h"
#include "cli/commands/sspop.h"
#include "schema/arraycontroller.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/storagesystem.h"
#include "tests/cli/scriptedwrites.h"
#include "tests/cli/shelltree.h"
#include "tests/cli/standardstreams.h"

namespace {

using kdxtest::PerformedWrite;
using kdxtest::performedWrites;
using kdxtest::ScriptedWrite;
using kdxtest::set;

// Registered below on both the storage system and the logical drive. Performed writes are recorded
// with their arguments, so the expectations compare argument lists and not the name of the
// operation.
const char kAcl[] = "OPERATION_WRITE_MANAGE_SSP_ACL";

// Copies by length, so trailing blanks survive. The ids depend on this: one initiator is stored as
// "5001  ", and its expected arguments must carry the id exactly as the device holds it.
std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// Builds the choices a host-mode write offers. The third argument of option marks the default,
// which the listing prints as "Default (default value)". No option is marked as current, so the
// expected listing has no "(current value)", even for an initiator whose host mode attribute is
// Windows.
CapabilityPtr hostModeTree() {
    const CapabilityPtr root = kdxtest::capabilityRoot();
    const CapabilityPtr modes = kdxtest::below(root, kdxtest::listClass(ATTR_NAME_HOST_MODE));
    kdxtest::option(modes, "Default", true);
    kdxtest::option(modes, "Windows");
    kdxtest::option(modes, "Server");
    return root;
}

// Box1 holds SSP on, a controller, array A with logical drive 1 and four initiators: 5001 (stored
// with trailing blanks, hostA, Windows), 50AB (hostB, Default), 5003 (hostA) and 5004 (no name,
// no host mode, offers no host-mode change). Box2 holds the initiator 6001.
class SspFunctor : public ::testing::Test {
protected:
    // Builds the tree in two steps: the scripted writes are filled first, then the devices are
    // adopted and given their attributes, and offerWrites runs last. A device that a test adopts
    // afterwards offers nothing unless offerWrites is called for it too; two tests rely on that to
    // get an unsupported operation.
    void SetUp() override {
        // The record of performed writes is shared by the tests, so it is emptied here as well as
        // in TearDown. Otherwise a count such as "one write performed" could include a write of an
        // earlier test.
        performedWrites().clear();
        m_boxWrites.add(new ScriptedWrite(
            OPERATION_WRITE_MANAGE_SSP_STATE, CapabilityPtr(), [](Core::Device& device, const PerformedWrite& write) {
                // An argument is recorded as a sign, the attribute name, "=" and the value; the
                // leading "=" stands for setting a value, while access lists use "-" and "+". Only
                // the exact enabled text counts as on, so anything else switches off. front()
                // needs at least one argument.
                const bool on =
                    write.arguments.front() == std::string("=ATTR_NAME_SSP_STATE=") + ATTR_VALUE_SSP_STATE_ENABLED;
                // Stores the new state on the device itself, so that a later query sees the
                // switch. Without it isSSPEnabled would still find the box enabled after
                // EnableSSP(m_box, false).
                device.Receive(Core::Attribute(ATTR_NAME_SSP_STATE,
                                               on ? ATTR_VALUE_SSP_STATE_ENABLED : ATTR_VALUE_SSP_STATE_DISABLED));
                return Core::OperationReturn();
            }));
        // The box and the logical drive each get an access-list write of their own. The one on the
        // box does not serve a logical drive that lacks it.
        m_boxWrites.add(new ScriptedWrite(kAcl));
        m_ldWrites.add(new ScriptedWrite(kAcl));
        m_initiatorWrites.add(new ScriptedWrite(OPERATION_WRITE_MANAGE_CONNECTION_NAME));
        // One capability tree serves all the initiators that offer this write, so they list the
        // same three modes.
        m_initiatorWrites.add(new ScriptedWrite(OPERATION_WRITE_MANAGE_HOST_MODE, hostModeTree()));

        m_box = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00001"));
        set(m_box, ATTR_NAME_BOX_NAME, "Box1");
        set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED);
        // The controller gets a model name that brings no active-active reminder, so the access
        // changes in most cases print nothing. The reminder test swaps the name for another one.
        m_controller = HandBuiltTree::adopt(m_box, HandBuiltTree::controller("AC:KDXR00001", true));
        set(m_controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_VOSKAR);
        const DevicePtr array = HandBuiltTree::adopt(m_box, HandBuiltTree::array(0));
        m_ld = HandBuiltTree::adopt(array, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
        // The two trailing blanks are deliberate: users type "5001" or "5001     ", and both must
        // find this initiator.
        m_first = initiator(m_box, "5001  ", "hostA", "Windows");
        m_second = initiator(m_box, "50AB", "hostB", "Default");
        m_third = initiator(m_box, "5003", "hostA", nullptr);
        // Built directly and not through initiator(), because that helper always sets a connection
        // name and this device must have none.
        m_fourth = HandBuiltTree::adopt(m_box, DevicePtr(new Schema::Initiator("5004")));
        m_otherBox = HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem("KDXS00002"));
        // Sits in the second box, so that a list can name an initiator that exists but does not
        // belong to the logical drive's own box.
        m_far = initiator(m_otherBox, "6001", "far", nullptr);
        // The controller and m_fourth are left out on purpose. An initiator without writes is what
        // lets the tests see a refused connection name and a refused host mode for 5004.
        for (const DevicePtr& device : {m_box, m_otherBox, m_ld, m_first, m_second, m_third, m_far})
            kdxtest::offerWrites(device);
    }
    void TearDown() override { performedWrites().clear(); }

    // The connection name is always set, but a null mode leaves the host mode attribute absent,
    // which is a different state from "Default".
    static DevicePtr initiator(const DevicePtr& box, const char* id, const char* name, const char* mode) {
        const DevicePtr added = HandBuiltTree::adopt(box, DevicePtr(new Schema::Initiator(id)));
        set(added, ATTR_NAME_CONNECTION_NAME, name);
        if (mode) set(added, ATTR_NAME_HOST_MODE, mode);
        return added;
    }
    static std::string uid(const DevicePtr& device) { return text(device->getValueFor(ATTR_NAME_UNIQUE_ID)); }
    // Gives the arguments of one access-list write: the masked ids with "-" first, then the
    // unmasked ones with "+", each group in the order passed. Order matters, since the results are
    // compared as vectors. For example, ({m_first}, {m_second}) gives the entry for 5001 with "-",
    // then the one for 50AB with "+".
    std::vector<std::string> removeAndAdd(std::initializer_list<DevicePtr> removed,
                                          std::initializer_list<DevicePtr> added) {
        std::vector<std::string> arguments;
        for (const DevicePtr& device : removed) arguments.push_back("-ATTR_NAME_UNIQUE_ID=" + uid(device));
        for (const DevicePtr& device : added) arguments.push_back("+ATTR_NAME_UNIQUE_ID=" + uid(device));
        return arguments;
    }
    // What one access-list change on logical drive 1 printed and the arguments it performed with.
    std::pair<std::string, std::vector<std::vector<std::string>>> accessChange(const std::string& mask,
                                                                               const std::string& unmask) {
        // The capture has to exist before the functor runs, and the record is emptied so that only
        // this change is returned. One inner vector stands for one performed write; a write
        // without arguments shows as an empty inner vector, whereas no write at all leaves the
        // outer vector empty.
        kdxtest::StandardStreams streams;
        performedWrites().clear();
        CSSPOp(mask, unmask, &std::cout)(m_ld);
        std::vector<std::vector<std::string>> performed;
        for (const PerformedWrite& write : performedWrites()) performed.push_back(write.arguments);
        return {streams.output(), performed};
    }

    // The write sets are declared before the tree and the device pointers. Members are destroyed
    // in reverse order, so the fixture lets go of its pointers and the tree before the writes
    // offered on them.
    kdxtest::OfferedWrites<Schema::StorageSystem> m_boxWrites;
    kdxtest::OfferedWrites<Schema::LogicalDrive> m_ldWrites;
    kdxtest::OfferedWrites<Schema::Initiator> m_initiatorWrites;
    kdxtest::OfferedWrites<Schema::ArrayController> m_controllerWrites{true};
    kdxtest::ShellTree m_tree;
    DevicePtr m_box, m_controller, m_ld, m_first, m_second, m_third, m_fourth, m_otherBox, m_far;
};

// Runs each pair of lists against the same logical drive. Both lists end up in a single write, and
// "none" means the opposite of its own list: masking none unmasks everybody. A keyword counts only
// when it stands alone, so in "all,5003" it is looked up as an id and not found.
TEST_F(SspFunctor, AdapterListsSelectInitiatorsOfTheLogicalDrivesBoxEachOnce) {
    typedef std::vector<std::vector<std::string>> Performed;
    // The id is put into the message unchanged, so an empty item leaves two blanks in a row, as in
    // "adapterid  was".
    const auto missing = [](const std::string& id) {
        return kdxtest::errorReport("The adapterid " + id + " was not found. SSP operation was not performed.");
    };
    // Three outcomes are easy to confuse. "5001,9999" with "50AB" drops the whole mask list
    // because of 9999 but still performs the unmask. "6001" is found in the other box, so there is
    // no error, yet the write goes out with no arguments. "50ab" finds nothing because ids are
    // compared with their case.
    const struct {
        const char* mask;
        const char* unmask;
        std::string output;
        Performed performed;
    } cases[] = {
        {"all", "", "", {removeAndAdd({m_first, m_second, m_third, m_fourth}, {})}},
        {"", "none", "", {removeAndAdd({m_first, m_second, m_third, m_fourth}, {})}},
        {"none", "", "", {removeAndAdd({}, {m_first, m_second, m_third, m_fourth})}},
        {"none",
         "none",
         "",
         {removeAndAdd({m_first, m_second, m_third, m_fourth}, {m_first, m_second, m_third, m_fourth})}},
        {"5001", "", "", {removeAndAdd({m_first}, {})}},
        {"5001     ", "50AB", "", {removeAndAdd({m_first}, {m_second})}},
        {"50ab", "", missing("50ab"), {}},
        {"hostA", "", "", {removeAndAdd({m_first, m_third}, {})}},
        // The name's ids join behind the ids given, and each once.
        {"hostA,5003,hostA", "", "", {removeAndAdd({m_third, m_first}, {})}},
        {"all,5003", "", missing("all"), {}},
        {"5001,9999", "50AB", missing("9999"), {removeAndAdd({}, {m_second})}},
        {"6001", "", "", {removeAndAdd({}, {})}},
        {"5001,", "", missing(""), {}},
    };
    for (const auto& c : cases) {
        const auto result = accessChange(c.mask, c.unmask);
        EXPECT_EQ(result.first, c.output) << c.mask << "|" << c.unmask;
        EXPECT_EQ(result.second, c.performed) << c.mask << "|" << c.unmask;
    }
}

TEST_F(SspFunctor, AKeywordThatIsAConnectionNameIsTakenAsTheNameWithAWarning) {
    set(m_fourth, ATTR_NAME_CONNECTION_NAME, "all");
    // As a keyword, "all" would mask the four initiators of the box. Because one of them now bears
    // that name, only this one is masked, and the warning tells the user about it.
    const auto result = accessChange("all", "");
    EXPECT_EQ(result.first, "\n" +
                                CFormatter().format("\"all\" has been detected as an existing connection name. The "
                                                    "adapter id(s) that map to this connection name will be targeted. "
                                                    "If you would like to use the specified value in a keyword "
                                                    "context, please rename all connection names with the same name "
                                                    "as the keyword to a value not used by SSP operations.",
                                                    "Warning: ", 79) +
                                "\n\n");
    EXPECT_EQ(result.second, std::vector<std::vector<std::string>>{removeAndAdd({m_fourth}, {})});
}

// Discovery publishes the connection name of an initiator that has none as the empty text: the
// empty item a stray comma leaves names no initiator all the same.
TEST_F(SspFunctor, AnEmptyItemNamesNoInitiatorPublishedWithAnEmptyName) {
    set(m_fourth, ATTR_NAME_CONNECTION_NAME, "");
    // The empty item must not match the empty name just set on m_fourth. If it did, a stray comma
    // would mask that initiator; instead the list fails as a whole and 5001 is not masked either.
    const auto result = accessChange("5001,", "");
    EXPECT_EQ(result.first, kdxtest::errorReport("The adapterid  was not found. SSP operation was not performed."));
    EXPECT_TRUE(result.second.empty());
}

TEST_F(SspFunctor, ConnectionNamesThatLeadBackToEachOtherAreExpandedOnceEach) {
    set(m_first, ATTR_NAME_CONNECTION_NAME, "50AB");
    set(m_second, ATTR_NAME_CONNECTION_NAME, "5001  ");
    // 50AB names the first initiator, whose id 5001 names the second, whose id is 50AB again: an
    // id once its name has been expanded.
    const auto result = accessChange("50AB", "");
    EXPECT_EQ(result.first, "");
    // The result is the second initiator alone. An expansion that did not remember the names it
    // had already followed would go from 50AB to 5001 and back without end.
    EXPECT_EQ(result.second, std::vector<std::vector<std::string>>{removeAndAdd({m_second}, {})});
}

TEST_F(SspFunctor, EachTargetIsCheckedAndTheNextOneStillProcessed) {
    kdxtest::StandardStreams streams;
    // The wrong target comes first, so the one write counted below proves that its error did not
    // stop the logical drive behind it.
    std::vector<DevicePtr> targets = {m_controller, m_ld};
    std::for_each(targets.begin(), targets.end(), CSSPOp("5001", "", &std::cout));
    // Taking the output also empties the capture, so the next comparison sees only what is printed
    // from here on.
    EXPECT_EQ(streams.takeOutput(), kdxtest::errorReport("The specified target must be a logicaldrive."));
    EXPECT_EQ(performedWrites().size(), 1u);

    set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_DISABLED);
    performedWrites().clear();
    // The same functor object is used twice: the refusal must be repeated for the second target
    // and not be remembered or swallowed after the first.
    CSSPOp disabled("5001", "", &std::cout);
    disabled(m_ld);
    disabled(m_ld);
    const std::string sspOff = kdxtest::errorReport("SSP must be enabled in order to perform this operation.");
    EXPECT_EQ(streams.takeOutput(), sspOff + sspOff);
    EXPECT_TRUE(performedWrites().empty());
}

TEST_F(SspFunctor, ALogicalDriveWithoutTheAccessListOperationIsRefusedAfterTheChecks) {
    // Adopted after SetUp has offered the writes, so this drive has no access-list operation
    // although its box has one. SSP is on and the target is a logical drive, so the earlier checks
    // pass and the missing operation is what gets reported.
    const DevicePtr other =
        HandBuiltTree::adopt(m_ld->pParent(), DevicePtr(new Schema::LogicalDrive(1, nullptr, false, "")));
    kdxtest::StandardStreams streams;
    CSSPOp("5001", "", &std::cout)(other);
    EXPECT_EQ(streams.output(), kdxtest::errorReport("This operation is not supported with the current configuration. "
                                                     "Use the \"show\" command on devices to show additional details "
                                                     "about the configuration."));
    EXPECT_TRUE(performedWrites().empty());
}

TEST_F(SspFunctor, AnActiveActiveModelIsRemindedAfterEveryChange) {
    set(m_controller, ATTR_NAME_CONTROLLER_NAME, ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS);
    const auto result = accessChange("5001", "");
    // Written out in full to pin the layout: lines wrap within 79 columns, and the following ones
    // are indented by the nine characters of "Warning: ".
    EXPECT_EQ(result.first,
              "\nWarning: Note: In an active-active configuration, access for all Local-Online\n"
              "         adapter IDs should be set identically to allow the Operating System to\n"
              "         access all Logical Drives correctly.\n\n");
    EXPECT_EQ(accessChange("", "").first, "") << "nothing changed, nothing said";
}

TEST_F(SspFunctor, SspIsSwitchedOnlyWhereItDiffers) {
    kdxtest::StandardStreams streams;
    CSSPOp ssp("", "", &std::cout);
    // The box already shows SSP on, so asking for on again must succeed without performing a
    // write.
    ssp.EnableSSP(m_box, true);
    EXPECT_TRUE(performedWrites().empty());
    ssp.EnableSSP(m_box, false);
    ASSERT_EQ(performedWrites().size(), 1u);
    EXPECT_EQ(performedWrites()[0].arguments,
              std::vector<std::string>{"=ATTR_NAME_SSP_STATE=ATTR_VALUE_SSP_STATE_DISABLED"});
    // Asked through the logical drive, the answer comes from the state of its box, which the
    // scripted write has just changed.
    EXPECT_FALSE(ssp.isSSPEnabled(m_ld));
    // SSP is off by now, so this request would be a real change. It is refused because a
    // controller is not the device that holds the state, and the write count stays at one. The
    // captured text holds this error alone, so the calls before it printed nothing.
    ssp.EnableSSP(m_controller, true);
    EXPECT_EQ(streams.output(),
              kdxtest::errorReport("An incorrect device was specified for this operation. See help for usage."));
    EXPECT_EQ(performedWrites().size(), 1u);
}

// A box that does not offer the state operation cannot change its state, and its presentation
// counts as not enabled: off is done already where the box does not show it on; anything else is
// refused as not supported, and a box that shows no state at all is no device to switch on.
TEST_F(SspFunctor, WithoutTheStateOperationOnlyTheStateTheBoxShowsIsDone) {
    const std::string notSupported = kdxtest::errorReport(
        "This operation is not supported with the current configuration. Use the \"show\" command on devices to show "
        "additional details about the configuration.");
    const std::string incorrect =
        kdxtest::errorReport("An incorrect device was specified for this operation. See help for usage.");
    // A null shown means that the state attribute is never set on the box, which differs from a
    // box that shows the disabled state: switching on gives a different error for each.
    const struct {
        const char* shown;
        bool enable;
        std::string output;
    } cases[] = {{nullptr, false, ""},
                 {nullptr, true, incorrect},
                 {ATTR_VALUE_SSP_STATE_DISABLED, false, ""},
                 {ATTR_VALUE_SSP_STATE_DISABLED, true, notSupported},
                 {ATTR_VALUE_SSP_STATE_ENABLED, true, notSupported},
                 {ATTR_VALUE_SSP_STATE_ENABLED, false, notSupported}};
    int boxes = 0;
    for (const auto& c : cases) {
        // Each case gets a box and a controller of its own, numbered from 1 (KDXS00101,
        // AC:KDXR00101 and so on), so no state carries over from the case before. offerWrites is
        // not called for them, which is what leaves the state operation out.
        const std::string serial = std::to_string(++boxes);
        const DevicePtr box =
            HandBuiltTree::adopt(m_tree.root, HandBuiltTree::storageSystem(("KDXS0010" + serial).c_str()));
        HandBuiltTree::adopt(box, HandBuiltTree::controller(("AC:KDXR0010" + serial).c_str(), true));
        if (c.shown) set(box, ATTR_NAME_SSP_STATE, c.shown);
        kdxtest::StandardStreams streams;
        CSSPOp("", "", &std::cout).EnableSSP(box, c.enable);
        EXPECT_EQ(streams.output(), c.output) << (c.shown ? c.shown : "no state") << (c.enable ? " on" : " off");
        // The error status must follow the latest call: the second case fails and the third has to
        // be OK again.
        EXPECT_EQ(CError::isOK(), c.output.empty());
        EXPECT_TRUE(performedWrites().empty());
    }
}

// Only the blank character is stripped, and only from the end. In " 5001 \t " the last blank goes,
// then the tab stops the stripping, so the blank before the tab and the leading one stay.
TEST(StripTrailingWS, OnlyTrailingBlanksGo) {
    EXPECT_EQ(StripTrailingWS("5001   "), "5001");
    EXPECT_EQ(StripTrailingWS("   "), "");
    EXPECT_EQ(StripTrailingWS(""), "");
    EXPECT_EQ(StripTrailingWS("50 01\t"), "50 01\t");
    EXPECT_EQ(StripTrailingWS(" 5001 \t "), " 5001 \t");
}

// Adds to the fixture a way to call single methods of the functor, for connection names and host
// modes, and to compare the output and the writes of one call together. Expected writes are put
// together by named() in the same form in which run() records them.
class SspNames : public SspFunctor {
protected:
    // Flattens the writes into one "unique id, blank, argument" text per argument, so a test sees
    // which initiator was changed and in what order. A write without arguments would leave no
    // entry here, unlike in accessChange. The functor starts with empty mask and unmask lists, as
    // the body calls its methods directly.
    std::pair<std::string, std::vector<std::string>> run(const std::function<void(CSSPOp&)>& body) {
        kdxtest::StandardStreams streams;
        performedWrites().clear();
        CSSPOp ssp("", "", &std::cout);
        body(ssp);
        std::vector<std::string> performed;
        for (const PerformedWrite& write : performedWrites())
            for (const std::string& argument : write.arguments) performed.push_back(write.device + " " + argument);
        return {streams.output(), performed};
    }
    std::string named(const DevicePtr& device, const std::string& argument) { return uid(device) + " " + argument; }
};

TEST_F(SspNames, ConnectionNamesTakeOnlyTheAllowedCharacters) {
    const std::string allowed = "Web 01, srv!@#*_()+\\:./-";
    // The check reports the first character it refuses and works on bytes: the accented letter is
    // two bytes in UTF-8, and only the first, \xc3, appears in the message. Blank and comma are
    // allowed, so the name is taken whole and not split like an adapter list.
    const struct {
        std::string name;
        std::string output;
    } cases[] = {
        {allowed, ""},
        {"web;1", kdxtest::errorReport("Syntax error at ';' is not a valid connectionname character.")},
        {"caf\xc3\xa9", kdxtest::errorReport("Syntax error at '\xc3' is not a valid connectionname character.")},
        {"tab\there", kdxtest::errorReport("Syntax error at '\t' is not a valid connectionname character.")},
    };
    for (const auto& c : cases) {
        const auto result = run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "50AB", c.name); });
        EXPECT_EQ(result.first, c.output) << c.name;
        // A refused name must leave the initiator alone, so the expected writes are empty whenever
        // an error is expected.
        EXPECT_EQ(result.second, c.output.empty()
                                     ? std::vector<std::string>{named(m_second, "=ATTR_NAME_CONNECTION_NAME=" + c.name)}
                                     : std::vector<std::string>{})
            << c.name;
    }
}

TEST_F(SspNames, ANameIsRemovedOnlyWhileTheHostModeIsTheDefault) {
    // An empty name asks for removal. 50AB has the mode Default and 5003 shows no mode at all;
    // both count as default here, while the Windows of 5001 blocks the removal.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "50AB", ""); }).second,
              std::vector<std::string>{named(m_second, "=ATTR_NAME_CONNECTION_NAME=")});
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "5003", ""); }).second,
              std::vector<std::string>{named(m_third, "=ATTR_NAME_CONNECTION_NAME=")});
    const auto refused = run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "5001", ""); });
    EXPECT_EQ(refused.first,
              "\nError: The connectionname cannot be removed when the hostmode has a non-default\n"
              "       value. To restore the default hostmode type: <controller> modify\n"
              "       ai=<adapterid> hostmode=\"Default\".\n\n");
    EXPECT_TRUE(refused.second.empty());
    // Only removal depends on the host mode: the same initiator, still on Windows, may be given
    // another name.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "5001", "renamed"); }).second,
              std::vector<std::string>{named(m_first, "=ATTR_NAME_CONNECTION_NAME=renamed")})
        << "the id found without its stored blanks";
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "9999", "x"); }).first,
              kdxtest::errorReport("The adapter id was not found. Therefore the connection name was not changed."));
    // 5004 exists but offers no connection-name write, so the message is about support and not
    // about an unknown id.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "5004", "x"); }).first,
              kdxtest::errorReport("This operation is not supported with the current configuration. Use the \"show\" "
                                   "command on devices to show additional details about the configuration."));
}

TEST_F(SspNames, WithSspOffOnlyThatIsReported) {
    set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_DISABLED);
    const std::string sspOff = kdxtest::errorReport("SSP must be enabled in order to perform this operation.");
    // The name also holds a forbidden character, yet only the SSP error appears: the state is
    // checked before the name.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_controller, "50AB", "bad;name"); }),
              std::make_pair(sspOff, std::vector<std::string>{}));
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "50AB", "Server"); }),
              std::make_pair(sspOff, std::vector<std::string>{}));
    // This controller has no storage system above it that could have SSP on, so it gets the same
    // message as a box with SSP off.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_tree.controller, "50AB", "Server"); }),
              std::make_pair(sspOff, std::vector<std::string>{}))
        << "a controller in the host has no SSP";
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetConnectionName(m_tree.controller, "50AB", "x"); }).first, sspOff);
}

TEST_F(SspNames, HostModesAreSetForEveryInitiatorTheSpecifierNames) {
    const std::string options = "\nAvailable options are:\n   Default (default value)\n   Windows\n   Server\n";
    // A connection name shared by two initiators gives one write for each, in the order they have
    // in the box.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "hostA", "Server"); }).second,
              (std::vector<std::string>{named(m_first, "=ATTR_NAME_HOST_MODE=Server"),
                                        named(m_third, "=ATTR_NAME_HOST_MODE=Server")}));
    // A query performs nothing and prints the list once for each initiator named, hence twice for
    // two ids.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "5001,50AB", "?"); }),
              std::make_pair(options + "\n" + options + "\n", std::vector<std::string>{}));
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "50AB", "linux"); }),
              std::make_pair("\nError: \"hostmode=linux\" is not a valid option for " +
                                 CMFacade::deviceName(m_controller, 0) + "\n" + options + "\n",
                             std::vector<std::string>{}));
    // 5001 is valid and comes first, but it is not written either: the whole specifier has to
    // resolve before the first write is performed.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "5001,nothere", "Server"); }),
              std::make_pair(kdxtest::errorReport("Specifier nothere was not found. Could not change hostmode."),
                             std::vector<std::string>{}))
        << "an error stops the ids found before it too";
    set(m_third, ATTR_NAME_CONNECTION_NAME, "50AB");
    // 50AB is now both the id of the second initiator and the name of the third. The id wins, so
    // just one write is expected.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "50AB", "Windows"); }).second,
              std::vector<std::string>{named(m_second, "=ATTR_NAME_HOST_MODE=Windows")})
        << "an adapter id before a connection name";
    // The missing host-mode operation has a message of its own, unlike the general "not supported"
    // text that a connection name gets for the same initiator.
    EXPECT_EQ(run([&](CSSPOp& ssp) { ssp.SetHostModes(m_controller, "5004", "Server"); }).first,
              kdxtest::errorReport("This controller does not have host mode modification capability."));
    // The logical drive lies in a box with SSP on, so it is the type of the target that is refused
    // here.
    EXPECT_EQ(
        run([&](CSSPOp& ssp) { ssp.SetHostModes(m_ld, "50AB", "Server"); }),
        std::make_pair(kdxtest::errorReport("The specified target must be a controller."), std::vector<std::string>{}));
}

}  // namespace
