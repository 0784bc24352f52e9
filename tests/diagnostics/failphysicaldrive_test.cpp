// Failing a physical drive: the drive number its controller is sent, the order's bytes, and the
// controller's answer in the result.
#include "tests/diagnostics/diagnostic_fixture.h"

#include <vector>

#include "diagnostics/writefailphysicaldrive.h"

namespace {

// Each test hangs a drive under a scripted parent, runs the operation on the drive and then reads
// the order back from the script's log. The log, not the returned result, tells which number was
// really sent.
class FailPhysicalDrive : public DiagnosticTest {
protected:
    // The drive is attached before it is returned, since the operation depends on what lies above
    // the drive in the tree, both for where to send the order and for how to number it.
    Schema::DevicePtr addDrive(Schema::DevicePtr parent, unsigned short number) {
        Schema::DevicePtr drive(new Schema::PhysicalDrive(nullptr, number, Schema::PhysicalDrive::DATA));
        parent->receive(drive);
        return drive;
    }
    Core::OperationReturn fail(Schema::DevicePtr drive) {
        return drive->perform(Common::shared_ptr<Core::DeviceOperation>(new Operations::WriteFailPhysicalDrive()));
    }
    // The one order the script saw, checked for its form; its drive number.
    int orderedDrive() {
        EXPECT_EQ(1u, script.log.size());
        // The expectation above doesn't stop the test, so this return keeps the next line from
        // indexing an empty log. No drive number can be -1, so the caller's comparison fails too.
        if (script.log.size() != 1) return -1;
        const SentRequest& order = script.log[0];
        EXPECT_EQ(0xF1, order.opcode);
        EXPECT_EQ(0u, order.detail);
        EXPECT_EQ(512u, order.bufferLength);
        EXPECT_EQ(512u, order.dataOut.size());
        if (order.dataOut.size() != 512) return -1;
        // Apart from the two bytes of the drive number the whole block must be zero.
        EXPECT_EQ(std::vector<uint8_t>(510, 0), std::vector<uint8_t>(order.dataOut.begin() + 2, order.dataOut.end()));
        // The low byte comes first: 428 is 0x01AC and is sent as AC 01.
        return order.dataOut[0] | (order.dataOut[1] << 8);
    }
};

TEST_F(FailPhysicalDrive, BehindASasControllerTheDriveIsOrderedByItsOwnNumber) {
    const Schema::DevicePtr controller(new ScriptedController(script, "KDXC-1", true));
    rootPtr->receive(controller);
    // Returning true without touching the request stands for an order the controller accepted.
    script.onBmic(0xF1, [](BMICDevice::BMICRequest&) { return true; });
    const Core::OperationReturn result = fail(addDrive(controller, 5));
    EXPECT_EQ(5, orderedDrive());
    EXPECT_TRUE(result);
    namespace OR = Interface::KELMMod::OperationReturn;
    // After success the status fields must be absent, not merely zero, so their presence alone
    // tells a caller that the controller refused.
    for (const char* field :
         {OR::ATTR_NAME_LOW_LEVEL_STATUS, OR::ATTR_NAME_SCSI_COMMAND_STATUS, OR::ATTR_NAME_SCSI_STATUS,
          OR::ATTR_NAME_SCSI_SENSE_KEY, OR::ATTR_NAME_SCSI_ASC, OR::ATTR_NAME_SCSI_ASCQ})
        EXPECT_FALSE(result.hasAttribute(field)) << field;
}

// In both cases 128 is added to the drive's number: 5 becomes 133 and 300 becomes 428. The second
// no longer fits one byte, so it also checks the high byte of the order.
TEST_F(FailPhysicalDrive, BehindAParallelControllerOrWithoutAControllerTheNumberIsPastTheBuses) {
    const Schema::DevicePtr controller(new ScriptedController(script, "KDXC-1", false));
    rootPtr->receive(controller);
    script.onBmic(0xF1, [](BMICDevice::BMICRequest&) { return true; });
    fail(addDrive(controller, 5));
    EXPECT_EQ(133, orderedDrive());

    // orderedDrive() accepts exactly one logged order, so the first one has to go before the
    // second is sent.
    script.log.clear();
    const Schema::DevicePtr system(new ScriptedStorageSystem(script, "KDXS-1"));
    rootPtr->receive(system);
    // With no controller above the drive, the order still has to reach the script, through the
    // storage system that is its parent.
    fail(addDrive(system, 300));
    EXPECT_EQ(428, orderedDrive());
}

TEST_F(FailPhysicalDrive, ARefusedOrderLeavesTheControllersStatusFieldsAndAFailure) {
    const Schema::DevicePtr controller(new ScriptedController(script, "KDXC-1", true));
    rootPtr->receive(controller);
    // Nothing is scripted for the opcode, so the order is refused. It is logged all the same,
    // which is why its number can still be checked.
    const Core::OperationReturn result = fail(addDrive(controller, 2));
    EXPECT_EQ(2, orderedDrive());
    namespace OR = Interface::KELMMod::OperationReturn;
    EXPECT_FALSE(result);
    // The result holds the status fields as decimal text, so the additional sense code 0x20 is
    // expected as "32".
    EXPECT_EQ("1", text(result.getValueFor(OR::ATTR_NAME_SCSI_COMMAND_STATUS)));
    EXPECT_EQ("2", text(result.getValueFor(OR::ATTR_NAME_SCSI_STATUS)));
    EXPECT_EQ("5", text(result.getValueFor(OR::ATTR_NAME_SCSI_SENSE_KEY)));
    EXPECT_EQ("32", text(result.getValueFor(OR::ATTR_NAME_SCSI_ASC)));
    EXPECT_EQ("0", text(result.getValueFor(OR::ATTR_NAME_SCSI_ASCQ)));
}

TEST_F(FailPhysicalDrive, IsAWriteWithoutArgumentsOfferedWhenNothingIsStaged) {
    // This local operation hides the fixture's member of the same name, which is the diagnostic
    // read.
    Operations::WriteFailPhysicalDrive operation;
    EXPECT_EQ("OPERATION_WRITE_FAIL_PHYSICAL_DRIVE", text(operation.name()));
    EXPECT_EQ(Core::DeviceOperation::TYPE_WRITE, operation.eType());
    EXPECT_EQ(Core::DeviceOperation::TYPE_MODIFIER_ALL, operation.typeModifier());
    const Schema::DevicePtr controller(new ScriptedController(script, "KDXC-1", true));
    rootPtr->receive(controller);
    EXPECT_TRUE(operation.pFilter()->apply(addDrive(controller, 0)));
    // The filter doesn't ask for a controller, in line with the order above that goes out through
    // a storage system.
    EXPECT_TRUE(operation.pFilter()->apply(addDrive(rootPtr, 1))) << "a drive outside any controller";
}

}  // namespace
