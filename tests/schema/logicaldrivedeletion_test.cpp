// Deleting a logical drive that hangs below no controller: nothing can reach
// it, so nothing is sent and the failure is reported.
#include <gtest/gtest.h>

#include "schema/logicaldrive.h"

namespace {

namespace OR = Interface::KELMMod::OperationReturn;

TEST(LogicalDriveDeletionWithoutController, FailsWithoutSendingOrRescanning) {
    Schema::DevicePtr loose(new Schema::LogicalDrive(4, 0, false, ""));
    Schema::LogicalDrive& drive = static_cast<Schema::LogicalDrive&>(*loose);
    Core::OperationReturn result = Schema::LogicalDrive::deleteLuns(drive, drive);
    EXPECT_FALSE(result);
    EXPECT_EQ(Common::string(OR::ATTR_VALUE_STATUS_FAILURE), result.getValueFor(OR::ATTR_NAME_STATUS));
    EXPECT_FALSE(Schema::bmicDelete(drive));
}

}  // namespace
