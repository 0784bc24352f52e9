// The selective-storage-presentation listing on hand-built trees: the adapter blocks, masked and
// unmasked logical drives while presentation is on, and the refusals of what has nothing to show.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/base/clierror.h"
#include "cli/show/showop.h"
#include "core/deviceassociation.h"
#include "schema/initiator.h"
#include "schema/logicaldrive.h"
#include "tests/support/hand_built_tree.h"
#include "text/keys.h"

namespace {

using HandBuiltTree::DevicePtr;
using HandBuiltTree::set;

// Each test starts from a storage system with one controller and one array. The initiators hang
// below the storage system and the logical drives below the array, so the listing has to bring
// together two branches of the tree.
class SspListing : public ::testing::Test {
protected:
    void SetUp() override {
        // The error state is static and outlives a test, so it is cleared before and after each
        // one. Otherwise a refusal in one test would make a later isOK check fail.
        CError::reset();
        m_box = HandBuiltTree::adopt(m_root, HandBuiltTree::storageSystem("KDXS00500"));
        set(m_box, ATTR_NAME_STORAGE_SYSTEM_NAME, ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR);
        set(m_box, ATTR_NAME_BOX_NAME, "lab array");
        m_controller = HandBuiltTree::adopt(m_box, HandBuiltTree::controller("C1", true));
        m_array = HandBuiltTree::adopt(m_controller, HandBuiltTree::array(0));
    }
    void TearDown() override { CError::reset(); }

    // A null connection name or host mode leaves the attribute unset, whereas empty text sets it
    // to an empty value. Location and status are always filled in, so initiators made here are
    // listed and not refused.
    DevicePtr initiator(const char* id, const char* connectionName, const char* hostMode) {
        const DevicePtr device = HandBuiltTree::adopt(m_box, DevicePtr(new Schema::Initiator(id)));
        if (connectionName != nullptr) set(device, ATTR_NAME_CONNECTION_NAME, connectionName);
        set(device, ATTR_NAME_LOCATION, ATTR_VALUE_LOCATION_LOCAL);
        set(device, ATTR_NAME_STATUS, ATTR_VALUE_STATUS_ONLINE);
        if (hostMode != nullptr) set(device, ATTR_NAME_HOST_MODE, hostMode);
        return device;
    }
    // Drive numbers are stored from zero and listed from one, so logicalDrive(0) appears as
    // "logicaldrive 1".
    DevicePtr logicalDrive(unsigned short number) {
        const DevicePtr drive =
            HandBuiltTree::adopt(m_array, DevicePtr(new Schema::LogicalDrive(number, nullptr, false, "")));
        set(drive, ATTR_NAME_DRIVE_NUMBER, std::to_string(number).c_str());
        return drive;
    }
    // The holder may be a logical drive, which opens that drive alone, or the storage system,
    // which opens all its drives. The association is filled first and then handed over as a whole.
    static void grant(const DevicePtr& holder, std::initializer_list<DevicePtr> initiators) {
        Common::shared_ptr<Core::DeviceAssociation> access(
            new Core::DeviceAssociation(ASSOCIATION_INITIATOR_WITH_ACCESS));
        for (const DevicePtr& initiator : initiators) access->receive(initiator);
        holder->receive(access);
    }
    // What "show ssp" on the box's controller prints.
    std::string show() {
        std::ostringstream out;
        // The third flag selects the presentation listing. The functor is given the controller,
        // and the initiators are found through the storage system above it.
        CShowOp op(true, &out, true, false);
        op(m_controller);
        return out.str();
    }

    DevicePtr m_root{new Schema::ModRoot()};
    DevicePtr m_box;
    DevicePtr m_controller;
    DevicePtr m_array;
};

const std::string kName = "KDX Voskar 50 Storage in lab array\n";

// The leading line end puts an empty line before each adapter. The block stops after the status so
// that a test can append the host mode or the logical drive lines.
std::string adapter(const std::string& id, const std::string& connectionName) {
    return "\n   Adapter ID:        " + id + "\n      connectionname: " + connectionName +
           "\n      Location:       Local\n      Status:         Online\n";
}

TEST_F(SspListing, WithPresentationOffEachAdapterEndsAfterItsHostMode) {
    initiator("502AB5D400000001", "hostA", "Windows");
    // An empty connection name is shown as unknown; without a host mode there is no such line.
    initiator("502AB5D4000000EF", "", nullptr);
    // This drive is there to show that it is not listed while presentation is off.
    logicalDrive(0);
    const std::string expected = kName + adapter("502AB5D400000001", "hostA") + "      Host Mode:      Windows\n" +
                                 adapter("502AB5D4000000EF", "Unknown");
    // No presentation state has been set yet; the same text is expected once it is explicitly
    // disabled, so an absent state counts as off.
    EXPECT_EQ(show(), expected);
    set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_DISABLED);
    EXPECT_EQ(show(), expected);
    EXPECT_TRUE(CError::isOK());
}

TEST_F(SspListing, WithPresentationOnEveryLogicalDriveIsListedUnderEveryAdapter) {
    set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED);
    const DevicePtr a = initiator("502AB5D4000000AA", "a", nullptr);
    const DevicePtr b = initiator("502AB5D4000000BB", "b", nullptr);
    const DevicePtr c = initiator("502AB5D4000000CC", "c", nullptr);
    // Logical drive 1 is seen by a and b, 2 by nobody, 3 through an identity that differs from
    // c's in letter case only.
    grant(logicalDrive(0), {a, b});
    logicalDrive(1);
    // Adopted directly instead of through the helper, so it lacks the attributes that would get it
    // listed.
    const DevicePtr lookalike = HandBuiltTree::adopt(m_box, DevicePtr(new Schema::Initiator("502ab5d4000000cc")));
    grant(logicalDrive(2), {lookalike});
    const std::string masked = " is masked\n";
    const std::string unmasked = " is unmasked\n";
    const std::string a_lines = adapter("502AB5D4000000AA", "a") + "      logicaldrive 1" + unmasked +
                                "      logicaldrive 2" + masked + "      logicaldrive 3" + masked;
    const std::string b_lines = adapter("502AB5D4000000BB", "b") + "      logicaldrive 1" + unmasked +
                                "      logicaldrive 2" + masked + "      logicaldrive 3" + masked;
    // Drive 3 is masked for c because identifiers are compared with regard to case:
    // "502ab5d4000000cc" does not grant access to "502AB5D4000000CC".
    const std::string c_lines = adapter("502AB5D4000000CC", "c") + "      logicaldrive 1" + masked +
                                "      logicaldrive 2" + masked + "      logicaldrive 3" + masked;
    // The look-alike initiator has no connection name, location or status: it is refused and
    // the listing goes on.
    EXPECT_EQ(show(), kName + a_lines + b_lines + c_lines);
    // The refused look-alike leaves its error code behind even though the other three adapters
    // were listed in full.
    EXPECT_EQ(CError::errorCode(), 1);
}

TEST_F(SspListing, AnInitiatorOnTheStorageSystemsOwnAccessListSeesEveryLogicalDrive) {
    set(m_box, ATTR_NAME_SSP_STATE, ATTR_VALUE_SSP_STATE_ENABLED);
    const DevicePtr everything = initiator("502AB5D4000000AA", "all of it", nullptr);
    initiator("502AB5D4000000BB", "none of it", nullptr);
    // The grant goes to the storage system, and neither drive gets an access list of its own.
    grant(m_box, {everything});
    logicalDrive(0);
    logicalDrive(1);
    // The first adapter sees both drives through the grant on the box. The second is on no list,
    // so both stay masked for it.
    EXPECT_EQ(show(), kName + adapter("502AB5D4000000AA", "all of it") + "      logicaldrive 1 is unmasked\n" +
                          "      logicaldrive 2 is unmasked\n" + adapter("502AB5D4000000BB", "none of it") +
                          "      logicaldrive 1 is masked\n      logicaldrive 2 is masked\n");
}

TEST_F(SspListing, AStorageSystemWithoutInitiatorsIsReportedWithoutItsName) {
    // The storage system's title is held back as well, so a refusal leaves the output empty and
    // not with a heading above nothing.
    EXPECT_EQ(show(), "");
    EXPECT_EQ(CError::errorCode(), 1);
}

TEST_F(SspListing, AHostControllerHasNoPresentationAndOnlyControllersAreAccepted) {
    // This controller hangs directly below the root, with no storage system above it.
    const DevicePtr host = HandBuiltTree::adopt(m_root, HandBuiltTree::controller("H1"));
    std::ostringstream out;
    CShowOp op(true, &out, true, false);
    op(host);
    EXPECT_EQ(CError::errorCode(), 1);
    // Cleared so that the code checked at the end can come from the array alone and not from the
    // host controller's refusal.
    CError::reset();
    // With an initiator present the storage system has something to list, so the refusal that
    // follows is due to the kind of device passed in.
    initiator("502AB5D400000001", "hostA", nullptr);
    op(m_array);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(CError::errorCode(), 1);
}

}  // namespace
