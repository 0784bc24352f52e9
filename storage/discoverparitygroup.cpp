/*
 * Sorts a logical drive's data drives by the group number in their drive-pair table entries and
 * publishes one parity group per distinct number. When readDrivePairs returns false no group is
 * published, yet the visit reports success.
 */
#include "storage/discoverparitygroup.h"

#include "common/ctlmap.h"
#include "schema/drivegroup.h"
#include "schema/raid_levels.h"
#include "storage/discovery_support.h"
#include "storage/drive_pair_reading.h"

namespace Operations {

DiscoverParityGroup::DiscoverParityGroup() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverParityGroup::~DiscoverParityGroup() {}

Core::OperationReturn DiscoverParityGroup::visit(Schema::LogicalDrive& logicalDrive) {
    const Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    DiscoverySupport::DrivePairReading reading;
    if (!DiscoverySupport::readDrivePairs(logicalDrive, Schema::hasParityGroups, reading)) return result;
    typedef Common::map<unsigned char, Schema::DriveNumberList, Common::DefaultAllocator> Groups;
    Groups groups;
    for (unsigned int n = 0; n < reading.dataDrives.size() && n < reading.entries; ++n) {
        if (!reading.dataDrives.test(n)) continue;
        // Only the low byte of the entry selects the group, so 0x0001 and 0x0101 both lead to
        // group 1. Drives are met in rising order, which keeps each group's list sorted.
        const unsigned short entry = reading.pairs->pwPairedDrive[n];
        groups[static_cast<unsigned char>(entry & 0xFF)].push_back(static_cast<unsigned short>(n));
    }
    for (Groups::iterator it = groups.begin(); it != groups.end(); ++it)
        publish(logicalDrive, DiscoverySupport::DevicePtr(new Schema::ParityGroup((*it).first, (*it).second)));
    return result;
}

}  // namespace Operations
