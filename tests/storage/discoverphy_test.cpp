// A drive's phys as its identify reply counts them, on a hand-built tree whose controller answers
// from a script.
#include <gtest/gtest.h>

#include "commands/structures/physical_drive_structures.h"
#include "schema/modroot.h"
#include "schema/physicaldrive.h"
#include "storage/discoverphy.h"
#include "tests/support/scripted_unit.h"

namespace {

using ScriptedUnits::DevicePtr;

size_t childCount(const DevicePtr& device) {
    size_t count = 0;
    for (Core::DeviceIterator it = device->beginChild(); it != device->endChild(); ++it) ++count;
    return count;
}

TEST(DiscoverPhy, ADriveThatClaimsMorePhysThanItsTablesHoldGetsWhatTheTablesHold) {
    char handle = 0;
    ScriptedUnits::ScriptedUnit* unit = new ScriptedUnits::ScriptedUnit(
        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER, 32, 128);
    Schema::ModRoot root;
    const DevicePtr owner(unit);
    root.getDevicePtr()->receive(owner);
    const DevicePtr drive(new Schema::PhysicalDrive(&handle, 3, Schema::PhysicalDrive::DATA));
    owner->receive(drive);
    // A whole, consistent reply (its texts empty) that counts more phys than its tables hold.
    unit->script.answer = [](BMICDevice::BMICRequest& request, size_t) {
        if (request.command == 0x15) static_cast<_PHYSICAL_DRIVE_STATUS*>(request.buffer)->wPHYCount = 1000;
        return true;
    };
    Operations::DiscoverPhy discover;
    EXPECT_TRUE(discover.visit(static_cast<Schema::PhysicalDrive&>(*drive)));
    EXPECT_EQ(childCount(drive), sizeof(_PHYSICAL_DRIVE_STATUS::bPHYConnectedDeviceType));
}

}  // namespace
