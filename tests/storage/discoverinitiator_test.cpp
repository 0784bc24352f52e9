// The access list that initiator discovery reads from a box with presentation on, against a box
// whose SCSI answers come from a script: a list under the system's key that fails its checks is
// no list, and no list read without the key stands in for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/storagesystem.h"
#include "storage/discoverinitiator.h"
#include "storage/discovery_support.h"
#include "tests/commands/scripted_scsi_device.h"
#include "tests/commands/ssp2_access_list_bytes.h"

namespace {

namespace SS = Interface::StorageMod::StorageSystem;

// A box with one logical drive whose SCSI requests the script answers.
class ScriptedBox : public Schema::StorageSystem {
public:
    ScriptedBox() : Schema::StorageSystem(_STORAGE_SYSTEM_PATH(), 32, 128, "KDXS00084", "KDX TEST BOX    ", "fibre") {
        Receive(Core::Attribute(SS::ATTR_NAME_LOGICAL_DRIVE_COUNT, "1"));
    }
    bool sendSCSICommand(SCSIRequest& request) const override { return script.sendSCSICommand(request); }
    void forgetAnswer(const SCSIRequest& request) override { script.forgetAnswer(request); }
    uint32_t bufferSizeLimit() const override { return script.bufferSizeLimit(); }

    mutable ScriptedScsiDevice script;
};

// A list of one host with access to logical drive 0.
std::vector<uint8_t> oneHost() { return SSP2Bytes::accessList(3, {SSP2Bytes::answerEntry(0, 1, 6, 0x50, {0})}); }

TEST(InitiatorDiscovery, AKeyedAccessListThatFailsItsChecksIsNotReplacedByAKeylessOne) {
    Common::shared_ptr<Core::Device> device(new ScriptedBox());
    ScriptedBox& box = static_cast<ScriptedBox&>(*device);
    // The probe key is refused, so presentation is on.
    box.script.fail(5);
    // Under the system's key: the header, then a list whose entry is of no kind a list holds.
    std::vector<uint8_t> unsound = oneHost();
    unsound[8] = 2;
    box.script.reply(oneHost());
    box.script.reply(unsound);
    // Without a key: a sound list.
    box.script.reply(oneHost());
    box.script.reply(oneHost());

    Operations::DiscoverInitiator discovery;
    Operations::DiscoverInitiator::IdList ids;
    EXPECT_TRUE(discovery.getSSP2InitiatorIDs(box, ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(box.aclEntryList().empty());
    EXPECT_TRUE(DiscoverySupport::presentationNotAllRead(box)) << "no presentation write is made from the box";
    EXPECT_EQ(box.script.seen.size(), 3u) << "the probe and the keyed list's two exchanges; nothing without a key";
}

// The same list sound under the key is read and recorded, and the box is not marked.
TEST(InitiatorDiscovery, ASoundKeyedAccessListIsRecorded) {
    Common::shared_ptr<Core::Device> device(new ScriptedBox());
    ScriptedBox& box = static_cast<ScriptedBox&>(*device);
    box.script.fail(5);
    box.script.reply(oneHost());
    box.script.reply(oneHost());

    Operations::DiscoverInitiator discovery;
    Operations::DiscoverInitiator::IdList ids;
    EXPECT_TRUE(discovery.getSSP2InitiatorIDs(box, ids));
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(box.aclEntryList().size(), 1u);
    EXPECT_FALSE(DiscoverySupport::presentationNotAllRead(box));
    EXPECT_EQ(box.script.seen.size(), 3u);
}

}  // namespace
