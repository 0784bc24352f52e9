// Extending a logical drive through the simulated library: the host is asked to rescan the
// controller's bus after the change is written, and also after the controller refused it.
#include "tests/operations/configured_controller.h"

namespace {

const char* const kExtend = "OPERATION_WRITE_EXTEND_LOGICAL_DRIVE";
constexpr int64_t kChangeLayout = 0x54;
constexpr uint32_t kRescanBus = 0x6001;

// RAID 5 logical drive 9 lies last on its array, with free space behind it.
class SimExtendLogicalDrive : public ConfiguredController {
protected:
    void SetUp() override {
        useTopologyFile(shippedTopology("config.json"));
        ASSERT_NE(discover("KDXC30001").get(), nullptr);
        drive = keyed("AC:KDXC30001,LD:9");
        ASSERT_NE(drive.get(), nullptr);
        ASSERT_EQ(offer(drive, kExtend), "offered");
    }

    // The largest size the operation offers, as text.
    std::string largest() const {
        const Common::shared_ptr<Core::Capability> tree = drive->getOperation(kExtend)->getCapabilityPtr(drive);
        if (tree->beginChild() == tree->endChild()) return "";
        return HandBuiltTree::text((*tree->beginChild())->getValueFor("ATTR_NAME_MAXIMUM_VALUE"));
    }

    // What was sent once the layout change went out: its result, then each bus rescan of the
    // controller.
    std::vector<std::string> afterTheChange() {
        std::vector<std::string> seen;
        bool changed = false;
        for (const LoggedRequest& request : requestLog()) {
            if (request.call == "bmic" && request.opcode == kChangeLayout) {
                changed = true;
                seen.push_back(request.result == 0 ? "change written" : "change refused");
            } else if (changed && request.call == "set" && request.code == kRescanBus) {
                seen.push_back("bus rescanned");
            }
        }
        return seen;
    }

    DevicePtr drive;
};

TEST_F(SimExtendLogicalDrive, TheBusIsRescannedAfterTheChange) {
    const Core::OperationReturn result = perform(drive, kExtend, {{"ATTR_NAME_USEABLE_BLOCKS", largest()}});
    ASSERT_TRUE(result) << statusOf(result);
    EXPECT_EQ(afterTheChange(), (std::vector<std::string>{"change written", "bus rescanned"}));
}

TEST_F(SimExtendLogicalDrive, ARefusedChangeStillHasTheBusRescanned) {
    ASSERT_EQ(simulatorTool("fault bmic 0x54 1 status=1"), 0);
    const Core::OperationReturn result = perform(drive, kExtend, {{"ATTR_NAME_USEABLE_BLOCKS", largest()}});
    EXPECT_FALSE(result);
    EXPECT_EQ(afterTheChange(), (std::vector<std::string>{"change refused", "bus rescanned"}));
}

}  // namespace
