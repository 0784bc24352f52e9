// The status step of the logical-drive read on a hand-built tree, from status records the test
// writes: which physical drives a rebuild marks.
#include <gtest/gtest.h>

#include <string>

#include "schema/logicaldrive.h"
#include "storage/readlogicaldriveinfo.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;

constexpr unsigned int kPercentagesAt = sizeof(_LOGICAL_DRIVE_STATUS);
constexpr unsigned int kPhysicalUnits = 256;
constexpr unsigned short kParallelBias = 128;  // a controller without SAS features

std::string status(const DevicePtr& drive) {
    return drive->hasAttribute("ATTR_NAME_STATUS") ? text(drive->getValueFor("ATTR_NAME_STATUS")) : "(none)";
}

// A status record with the per-drive rebuild percentages of a controller past 128 physical drives
// behind the fixed structure.
Common::copy_ptr<_LOGICAL_DRIVE_STATUS> recoveringRecord() {
    const unsigned int size = kPercentagesAt + kPhysicalUnits;
    unsigned char* bytes = new unsigned char[size]();
    _LOGICAL_DRIVE_STATUS* record = reinterpret_cast<_LOGICAL_DRIVE_STATUS*>(bytes);
    record->bUnitStatus = 5;
    record->wOffsetToDriveRebuildPercentage = kPercentagesAt;
    record->dwTotalStructureLength = size;
    return Common::copy_ptr<_LOGICAL_DRIVE_STATUS>(record, size);
}

TEST(LogicalDriveRebuild, WithoutANamedDriveOnlyADriveStillBeingRebuiltIsMarked) {
    Schema::ModRoot rootDevice;
    const DevicePtr controller =
        adopt(rootDevice.getDevicePtr(),
              DevicePtr(new Schema::ArrayController(nullptr, false, 32, kPhysicalUnits, "KDXC00079")));
    DevicePtr drives[2];
    for (unsigned short n = 0; n < 2; ++n) {
        drives[n] = adopt(controller, physicalDrive(n));
        set(drives[n], "ATTR_NAME_DEVICE_NUMBER", std::to_string(n).c_str());
        set(drives[n], "ATTR_NAME_STATUS", "ATTR_VALUE_STATUS_OK");
    }
    const DevicePtr volume = adopt(controller, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
    set(volume, "ATTR_NAME_DRIVE_NUMBER", "0");

    Common::copy_ptr<_LOGICAL_DRIVE_STATUS> record = recoveringRecord();
    record->bBigDriveRebuilding = 0xFF;
    record->wExtendedDriveRebuilding = 0xFFFF;
    unsigned char* percentages = reinterpret_cast<unsigned char*>(record.get()) + kPercentagesAt;
    percentages[kParallelBias + 0] = 100;  // done
    percentages[kParallelBias + 1] = 40;
    Operations::ReadLogicalDriveInfo reader;
    reader.publishStatusInfo(static_cast<Schema::LogicalDrive&>(*volume), record);

    EXPECT_EQ(status(volume), "ATTR_VALUE_STATUS_RECOVERING");
    EXPECT_EQ(status(drives[0]), "ATTR_VALUE_STATUS_OK");
    EXPECT_EQ(status(drives[1]), "ATTR_VALUE_STATUS_REBUILDING");
}

}  // namespace
