// Which spare the active-spare link joins to which data drive: the logical drives of the unit
// report each spare in use with the drive it stands in for, by their full device numbers.
#include <gtest/gtest.h>

#include <string>

#include "common/ctlmap.h"
#include "schema/logicaldrive.h"
#include "storage/driveroleassociationpredicates.h"
#include "tests/support/hand_built_tree.h"

namespace {

using namespace HandBuiltTree;
typedef Common::map<unsigned short, unsigned short, Common::DefaultAllocator> SpareMap;

DevicePtr driveOf(const DevicePtr& unit, unsigned short number, const char* type) {
    DevicePtr drive = adopt(unit, physicalDrive(number));
    set(drive, "ATTR_NAME_DEVICE_NUMBER", std::to_string(number).c_str());
    set(drive, "ATTR_NAME_DRIVE_TYPE", type);
    return drive;
}

TEST(ActiveSparePredicate, LinksTheSpareToTheDriveALogicalDriveNamesByTheirWholeNumbers) {
    struct Case {
        unsigned short mapSpare, mapData;  // the logical drive's one entry
        unsigned short spare, data;        // the drives asked about
        bool linked;
    };
    const Case cases[] = {
        {9, 4, 9, 4, true}, {260, 300, 260, 300, true}, {4, 44, 260, 300, false},  // the same numbers modulo 256
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spare) + " for " + std::to_string(c.data));
        Schema::ModRoot rootDevice;
        const DevicePtr unit = adopt(rootDevice.getDevicePtr(),
                                     DevicePtr(new Schema::ArrayController(nullptr, false, 32, 512, "KDXC00080")));
        const DevicePtr volume = adopt(unit, DevicePtr(new Schema::LogicalDrive(0, nullptr, false, "")));
        SpareMap standsIn;
        standsIn[c.mapSpare] = c.mapData;
        volume->ReceivePrivateAttribute(
            Core::PrivateAttribute("ATTR_NAME_ACTIVE_SPARE_FOR_LIST", Common::Any(standsIn)));
        const DevicePtr spare = driveOf(unit, c.spare, "ATTR_VALUE_DRIVE_TYPE_SPARE");
        const DevicePtr data = driveOf(unit, c.data, "ATTR_VALUE_DRIVE_TYPE_DATA");
        const ActiveSparePredicate standsInFor("ASSOCIATION_ACTIVE_SPARE", AssociationPredicateBase::BOTH);
        EXPECT_EQ(standsInFor(spare, data), c.linked);
    }
}

}  // namespace
