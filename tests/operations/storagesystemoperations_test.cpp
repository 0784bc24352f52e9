// The storage-system, SSP, host, enclosure and tape operations on hand-built trees: how access-list
// copies change, the identifier forms, and the values each capability tree offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/ssp2accesslist.h"
#include "core/kelmmod.h"
#include "operations/writecreateinitiator.h"
#include "operations/writemanageboxname.h"
#include "operations/writemanageconnectionname.h"
#include "operations/writemanagehostmode.h"
#include "operations/writemanagesspacl.h"
#include "operations/writemanagesspstate.h"
#include "operations/writesetasymmetricalactiveactivesubmode.h"
#include "operations/writesetsepconfigurationmode.h"
#include "operations/writezrcvmode.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "schema/sep.h"
#include "schema/tapedrive.h"
#include "storage/initiator_identifier.h"
#include "tests/support/hand_built_tree.h"

namespace storagesystemoperations_test {

using namespace HandBuiltTree;
using HandBuiltTree::text;
using Operations::WriteManageSSPACL;
namespace CAP = Interface::KELMMod::Capability;

// Passed in place of a drive number, it makes one call mask or unmask the whole box.
const unsigned short kAll = WriteManageSSPACL::ALL_LOGICAL_DRIVES;
// Sixteen upper-case hexadecimal digits, which make eight bytes in the transport form.
const char* const kPort = "0123456789ABCDEF";

// A storage system whose first controller names its initiators by transport identifier, with
// logical drives 4, 1 and 3.
DevicePtr fibreBox() {
    DevicePtr box = storageSystem("KDXS70000");
    DevicePtr ac = adopt(box, controller("KDXC70001", true));
    set(ac, "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_FIBRE");
    // The numbers are added out of order, so an expected list of 1,4 shows that the drives are
    // named in ascending order and not in tree order.
    for (unsigned short number : {4, 1, 3}) adopt(ac, DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
    return box;
}

// The updated flag is not set here, and the tests rely on a new entry counting as unchanged: a
// later "changed" then comes from the call under test.
SSP2_ACLENTRY entryFor(const char* id, bool grantAll, std::vector<unsigned short> drives) {
    SSP2_ACLENTRY entry;
    InitiatorIdentifier::name(entry, id, InitiatorIdentifier::FIBRE_TRANSPORT);
    entry.isGrantAll = grantAll;
    for (unsigned short d : drives) entry.wLogicalDriveList.push_back(d);
    return entry;
}

// An entry as "grant-all|drives|updated".
std::string describe(const SSP2_ACLENTRY& entry) {
    std::string drives;
    // Drives are written in list order with duplicates kept, so a repeated or misplaced number
    // shows up in the comparison.
    for (auto it = entry.wLogicalDriveList.begin(); it != entry.wLogicalDriveList.end(); ++it)
        drives += (drives.empty() ? "" : ",") + std::to_string(*it);
    return std::string(entry.isGrantAll ? "all" : "-") + "|" + drives + "|" + (entry.isUpdated ? "changed" : "kept");
}

// Puts the initiator's identifier before each entry and keeps the order of the list, so a test can
// also see where a new entry was added.
std::vector<std::string> describe(const SSP2AccessList& list) {
    std::vector<std::string> lines;
    for (auto it = list.begin(); it != list.end(); ++it)
        lines.push_back(text(InitiatorIdentifier::of(*it)) + " " + describe(*it));
    return lines;
}

// One request on one entry: grantAll and drives give the entry before it, add chooses between
// unmask and mask, and number is a logical drive or kAll.
struct AccessChange {
    const char* what;
    bool grantAll;
    std::vector<unsigned short> drives;
    bool add;
    unsigned short number;
    std::string expected;  // the entry afterwards
};

// The box holds drives 1, 3 and 4. Masking 3 on a grant-all entry turns the grant into the
// explicit list 1,4. The entry's own list does not count there: starting from {3, 4} still gives
// 1,4, where removing 3 from it would leave 4 alone. Unmasking one drive of a grant-all entry
// keeps the grant and adds the number.
TEST(SSPAccessListCopy, AnExistingEntryChangesAsTheRequestAsks) {
    const std::vector<AccessChange> cases = {
        {"unmask one drive adds it", false, {1}, true, 3, "-|1,3|changed"},
        {"unmask a drive already there changes nothing", false, {3}, true, 3, "-|3|kept"},
        {"unmask everything grants all and empties the list", false, {1, 3}, true, kAll, "all||changed"},
        {"unmask one drive of a grant-all entry appends it", true, {}, true, 4, "all|4|changed"},
        {"mask one drive removes every copy of it", false, {3, 1, 3}, false, 3, "-|1|changed"},
        {"mask a drive not there changes nothing", false, {1}, false, 3, "-|1|kept"},
        {"mask one drive of a grant-all entry names the box's others", true, {}, false, 3, "-|1,4|changed"},
        {"mask one drive of a grant-all entry that lists it", true, {3, 4}, false, 3, "-|1,4|changed"},
        {"mask everything leaves an entry without access", true, {2}, false, kAll, "-||changed"},
    };
    const DevicePtr box = fibreBox();
    for (const AccessChange& c : cases) {
        // A new list for each case keeps the flag and drives of one case out of the next; the box
        // can be shared.
        SSP2AccessList list;
        list.push_back(entryFor(kPort, c.grantAll, c.drives));
        if (c.add)
            WriteManageSSPACL::AddSSP2Entries(kPort, list, c.number, box);
        else
            WriteManageSSPACL::RemoveSSP2Entries(kPort, list, c.number, box);
        // The entry is changed where it stands. It is neither doubled by an unmask nor dropped by
        // a mask that takes away its last access, and the next line needs it to be there.
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(describe(*list.begin()), c.expected) << c.what;
    }
}

TEST(SSPAccessListCopy, AnInitiatorWithoutAnEntryGetsOneOnUnmaskAndNoneOnMask) {
    const DevicePtr box = fibreBox();
    SSP2AccessList list;
    list.push_back(entryFor("1111111111111111", true, {}));
    // The mask comes first, while the initiator is still unknown: an entry added here would make
    // the list two long.
    WriteManageSSPACL::RemoveSSP2Entries(kPort, list, 3, box);
    EXPECT_EQ(list.size(), 1u);
    WriteManageSSPACL::AddSSP2Entries(kPort, list, 3, box);
    WriteManageSSPACL::AddSSP2Entries("2222222222222222", list, kAll, box);
    // New entries go to the end and count as changed, and a request for everything creates a
    // grant-all entry with no drives listed.
    EXPECT_EQ(describe(list), (std::vector<std::string>{"1111111111111111 all||kept", "0123456789ABCDEF -|3|changed",
                                                        "2222222222222222 all||changed"}));
    SSP2AccessList changed;
    // Copies the entries marked as changed and leaves the rest out. The first initiator was not
    // touched by a request, so it is absent from the result.
    WriteManageSSPACL::UpdatedSSP2Entries(list, changed);
    EXPECT_EQ(describe(changed),
              (std::vector<std::string>{"0123456789ABCDEF -|3|changed", "2222222222222222 all||changed"}));
}

TEST(SSPAccessListCopy, ATransportIdentifierMatchesOnlyInUpperCase) {
    const DevicePtr box = fibreBox();
    SSP2AccessList list;
    list.push_back(entryFor("ABCDEF0123456789", false, {}));
    // The same digits in lower case do not match the stored name, so the unmask adds a second
    // entry. Callers have to pass the identifier in the case that transportText returns.
    WriteManageSSPACL::AddSSP2Entries("abcdef0123456789", list, 1, box);
    EXPECT_EQ(list.size(), 2u);
}

TEST(InitiatorIdentifier, EachFormPutsTheIdInItsOwnWay) {
    // The field starts out uninitialized, so the zeros expected after the eight identifier bytes
    // must have been written by put.
    unsigned char field[InitiatorIdentifier::FIELD_WIDTH];
    InitiatorIdentifier::put(kPort, InitiatorIdentifier::FIBRE_TRANSPORT, field);
    // Two digits make one byte, "01" giving 0x01 and "EF" giving 0xEF. The eight elements not
    // listed are zero.
    const unsigned char raw[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(std::vector<unsigned char>(field, field + 16), std::vector<unsigned char>(raw, raw + 16));
    EXPECT_EQ(text(InitiatorIdentifier::transportText(field)), kPort);

    // The text has 20 characters and the field takes 16, so "-ONE" is cut off. Nothing is left for
    // a terminating zero, and accessText must stop at the field's width.
    InitiatorIdentifier::put("HOST-PORT-NUMBER-ONE", InitiatorIdentifier::ACCESS_TEXT, field);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 16), "HOST-PORT-NUMBER");
    EXPECT_EQ(text(InitiatorIdentifier::accessText(field)), "HOST-PORT-NUMBER");

    SSP2_ACLENTRY sas;
    // The same 16 digits can name a Fibre Channel or a SAS port, so the entry records the protocol
    // beside the identifier.
    InitiatorIdentifier::name(sas, kPort, InitiatorIdentifier::SAS_TRANSPORT);
    EXPECT_EQ(sas.bIdentifierType, 1);
    EXPECT_EQ(sas.bProtocolIdentifier, 6);
    SSP2_ACLENTRY byText;
    InitiatorIdentifier::name(byText, "host7", InitiatorIdentifier::ACCESS_TEXT);
    EXPECT_EQ(byText.bIdentifierType, 0);
    // No form is passed to this call; the entry itself has to tell how its identifier is to be
    // read.
    EXPECT_EQ(text(InitiatorIdentifier::of(byText)), "host7");
}

TEST(InitiatorIdentifier, AFibreControllerNamesItsHostsByTransportIdentifier) {
    // The form belongs to the box but follows from the bus type of the controller under it: fibre
    // gives the transport form, SCSI gives text.
    EXPECT_EQ(InitiatorIdentifier::formOf(fibreBox()), InitiatorIdentifier::FIBRE_TRANSPORT);
    DevicePtr scsiBox = storageSystem("KDXS70010");
    set(adopt(scsiBox, controller("KDXC70011", true)), "ATTR_NAME_BUS_TYPE", "ATTR_VALUE_BUS_TYPE_SCSI");
    EXPECT_EQ(InitiatorIdentifier::formOf(scsiBox), InitiatorIdentifier::ACCESS_TEXT);
}

// A capability tree's one class as "ATTRIBUTE: value[d][c] ...", and its limits when it has them.
std::string offered(const Common::shared_ptr<Core::Capability>& root) {
    std::string line;
    for (auto c = root->beginChild(); c != root->endChild(); ++c) {
        const Common::string name = (*c)->getValueFor(CAP::ATTR_NAME_ATTRIBUTE_NAME);
        line += text(name) + ":";
        // The minimum stands for both limits: a class that has one is expected to have a maximum
        // too.
        if ((*c)->hasAttribute(CAP::ATTR_NAME_MINIMUM_VALUE))
            line += " [" + text((*c)->getValueFor(CAP::ATTR_NAME_MINIMUM_VALUE)) + "-" +
                    text((*c)->getValueFor(CAP::ATTR_NAME_MAXIMUM_VALUE)) + "]";
        // Each choice keeps its value under the attribute name that its parent class gives, so
        // that name is the key here. The d and c marks depend on the attribute being present,
        // whatever its value.
        for (auto i = (*c)->beginChild(); i != (*c)->endChild(); ++i)
            line += " '" + text((*i)->getValueFor(name)) + "'" +
                    ((*i)->hasAttribute(CAP::ATTR_NAME_DEFAULT_VALUE) ? "d" : "") +
                    ((*i)->hasAttribute(CAP::ATTR_NAME_CURRENT_VALUE) ? "c" : "");
        line += ";";
    }
    return line;
}

// A device without a name of its own offers an empty current value beside the default. When the
// current name equals the default, one choice carries both marks, so the same text is not offered
// twice.
TEST(StorageSystemCapabilities, NamesOfferTheCurrentOneAndWhatTheDeviceWouldCarryWithout) {
    struct Case {
        const char* current;
        const char* fallback;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, "KDXS70000", "ATTR_NAME_BOX_NAME: [0-20] ''c 'KDXS70000'd;"},
        {"lab", "KDXS70000", "ATTR_NAME_BOX_NAME: [0-20] 'lab'c 'KDXS70000'd;"},
        {"KDXS70000", "KDXS70000", "ATTR_NAME_BOX_NAME: [0-20] 'KDXS70000'dc;"},
    };
    for (const Case& c : cases) {
        DevicePtr box = storageSystem("KDXS70000");
        // Setting the name only when the case has one keeps "no attribute" apart from "empty
        // attribute".
        if (c.current != nullptr) set(box, "ATTR_NAME_BOX_NAME", c.current);
        if (c.fallback != nullptr) set(box, "ATTR_NAME_CHASSIS_SERIAL_NUMBER", c.fallback);
        EXPECT_EQ(offered(Operations::WriteManageBoxName().getCapabilityPtr(box)), c.expected);
    }
    // The initiator's own identifier, hostA, is the name it falls back to.
    DevicePtr host(new Schema::Initiator("hostA"));
    set(host, "ATTR_NAME_CONNECTION_NAME", "rack7");
    EXPECT_EQ(offered(Operations::WriteManageConnectionName().getCapabilityPtr(host)),
              "ATTR_NAME_CONNECTION_NAME: [0-16] 'rack7'c 'hostA'd;");
    set(host, "ATTR_NAME_CONNECTION_NAME", "hostA");
    EXPECT_EQ(offered(Operations::WriteManageConnectionName().getCapabilityPtr(host)),
              "ATTR_NAME_CONNECTION_NAME: [0-16] 'hostA'dc;");
}

TEST(StorageSystemCapabilities, ClosedSetsMarkTheirDefaultAndTheDevicesCurrentValue) {
    DevicePtr box = storageSystem("KDXS70000");
    // The box publishes no SSP state yet, and that counts as disabled: the current mark is on the
    // second choice.
    EXPECT_EQ(offered(Operations::WriteManageSSPState().getCapabilityPtr(box)),
              "ATTR_NAME_SSP_STATE: 'ATTR_VALUE_SSP_STATE_ENABLED'd 'ATTR_VALUE_SSP_STATE_DISABLED'c;");
    set(box, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_ENABLED");
    EXPECT_EQ(offered(Operations::WriteManageSSPState().getCapabilityPtr(box)),
              "ATTR_NAME_SSP_STATE: 'ATTR_VALUE_SSP_STATE_ENABLED'dc 'ATTR_VALUE_SSP_STATE_DISABLED';");
    set(box, "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT");
    // Both marks fall on the implicit choice, although it is listed second.
    EXPECT_EQ(offered(Operations::WriteSetAsymmetricalActiveActiveSubmode().getCapabilityPtr(box)),
              "ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE: 'ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT' "
              "'ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT'dc;");

    // The current mode is read from the NVRAM attribute, while the choices are offered under
    // ATTR_NAME_CONFIGURATION_MODE.
    DevicePtr sep(new Schema::SEP(static_cast<unsigned short>(3)));
    set(sep, "ATTR_NAME_NVRAM_CONFIGURATION_MODE", "ATTR_VALUE_NVRAM_CONFIGURATION_MODE_6");
    std::string modes = "ATTR_NAME_CONFIGURATION_MODE:";
    // Builds the eight expected choices in ascending order, with mode 0 the default and mode 6 the
    // current one, as set above.
    for (int m = 0; m < 8; ++m)
        modes +=
            " 'ATTR_VALUE_CONFIGURATION_MODE_" + std::to_string(m) + "'" + (m == 0 ? "d" : "") + (m == 6 ? "c" : "");
    EXPECT_EQ(offered(Operations::WriteSetSEPConfigurationMode().getCapabilityPtr(sep)), modes + ";");
}

// The reason is read only from a refusal; a device that passes the filter gives "offered".
std::string reason(const Core::Filter& filter, const DevicePtr& device) {
    const Core::FilterReturn verdict = filter.apply(device);
    return verdict ? "offered"
                   : text(verdict.getValueFor(
                         Interface::KELMMod::UnavailableOperationReason::ATTR_NAME_UNAVAILABLE_REASON));
}

// Each switch is refused where the drive is already in the mode it would set. A missing mode is
// treated like one that says unsupported, so both switches are refused with the same reason.
TEST(StorageSystemFilters, TheBootRecoverySwitchesAreOfferedOnlyWhereTheyWouldChangeTheMode) {
    struct Case {
        const char* mode;
        const char* enable;
        const char* disable;
    };
    const std::vector<Case> cases = {
        {nullptr, "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED",
         "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED"},
        {"ATTR_VALUE_ZRCV_MODE_NOT_SUPPORTED", "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED",
         "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED"},
        {"ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED", "offered", "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_IS_DISABLED"},
        {"ATTR_VALUE_ZRCV_MODE_SUPPORTED_ENABLED", "ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_IS_ENABLED", "offered"},
    };
    for (const Case& c : cases) {
        DevicePtr tape(new Schema::TapeDrive(nullptr, 5));
        if (c.mode != nullptr) set(tape, "ATTR_NAME_ZRCV_MODE", c.mode);
        // The temporary operation lives until the end of the full expression, so its filter can be
        // used throughout the call. The label replaces a null mode because a null character
        // pointer must not be streamed.
        EXPECT_EQ(reason(*Operations::WriteEnableZRCVMode().pFilter(), tape), c.enable) << (c.mode ? c.mode : "none");
        EXPECT_EQ(reason(*Operations::WriteDisableZRCVMode().pFilter(), tape), c.disable) << (c.mode ? c.mode : "none");
    }
    // This device has no configuration mode attribute, unlike the one in the capability test, so
    // there is nothing to set.
    DevicePtr sep(new Schema::SEP(static_cast<unsigned short>(3)));
    EXPECT_EQ(reason(*Operations::WriteSetSEPConfigurationMode().pFilter(), sep),
              "ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE");
}

TEST(StorageSystemFilters, AccessListsNeedSSPOnAndHostModesAConnectionName) {
    // The healthy controller, the logical drive count and the healthy physical drive are set up
    // first, so that the SSP state is what decides the first two access-list checks.
    DevicePtr box = fibreBox();
    set(*box->beginChild(), "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    set(box, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "1");
    set(adopt(box, physicalDrive(0)), "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    // The state can be managed while SSP is still off; otherwise it could not be turned on from
    // here.
    EXPECT_EQ(reason(*Operations::WriteManageSSPState().pFilter(), box), "offered");
    EXPECT_EQ(reason(*WriteManageSSPACL().pFilter(), box), "ATTR_VALUE_UNAVAILABLE_REASON_SSP_NOT_ENABLED");
    set(box, "ATTR_NAME_SSP_STATE", "ATTR_VALUE_SSP_STATE_ENABLED");
    EXPECT_EQ(reason(*WriteManageSSPACL().pFilter(), box), "offered");
    set(box, "ATTR_NAME_LOGICAL_DRIVE_COUNT", "0");
    // Checks for a refusal without fixing its reason. SSP is still enabled, so the count of 0 is
    // what changed the verdict.
    EXPECT_NE(reason(*WriteManageSSPACL().pFilter(), box), "offered") << "an empty box has nothing to present";

    // This initiator has an identifier but no connection name, and the identifier does not stand
    // in for it.
    DevicePtr host = adopt(box, DevicePtr(new Schema::Initiator("h")));
    EXPECT_EQ(reason(*Operations::WriteManageHostMode().pFilter(), host),
              "ATTR_VALUE_UNAVAILABLE_REASON_REQUIRES_CONNECTION_NAME");
}

// A port name, over Fibre Channel or SAS, is always 16 digits; a box that names hosts by text
// takes 1 to 16 characters.
TEST(InitiatorCreation, IdLimitsFollowTheFormTheBoxNamesHostsIn) {
    // The maximum is 16 in each form, so the table lists just the minimum that goes with it.
    const struct {
        InitiatorIdentifier::Form form;
        unsigned int minimum;
    } cases[] = {{InitiatorIdentifier::FIBRE_TRANSPORT, 16},
                 {InitiatorIdentifier::SAS_TRANSPORT, 16},
                 {InitiatorIdentifier::ACCESS_TEXT, 1}};
    for (const auto& c : cases) {
        // Both limits come back through reference arguments. They start at 0, which no case
        // expects, so a limit left unwritten fails the comparison.
        unsigned int minimum = 0, maximum = 0;
        Operations::WriteCreateInitiator::minMaxSize(c.form, minimum, maximum);
        EXPECT_EQ(std::make_pair(minimum, maximum), std::make_pair(c.minimum, 16u)) << c.form;
    }
}

}  // namespace storagesystemoperations_test
