/*
 * Turns the drive-pair table of a plain mirror into two lists filled in step, and publishes them
 * as mirror groups 0 and 1. When readDrivePairs returns false nothing is published, yet the visit
 * reports success.
 */
#include "storage/discovermirrorgroup.h"

#include "schema/drivegroup.h"
#include "schema/raid_levels.h"
#include "storage/discovery_support.h"
#include "storage/drive_pair_reading.h"

namespace Operations {

namespace {

bool holds(const Schema::DriveNumberList& list, unsigned short number) {
    for (Schema::DriveNumberList::const_iterator it = list.begin(); it != list.end(); ++it)
        if (*it == number) return true;
    return false;
}

}  // namespace

DiscoverMirrorGroup::DiscoverMirrorGroup() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverMirrorGroup::~DiscoverMirrorGroup() {}

Core::OperationReturn DiscoverMirrorGroup::visit(Schema::LogicalDrive& logicalDrive) {
    const Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    DiscoverySupport::DrivePairReading reading;
    if (!DiscoverySupport::readDrivePairs(logicalDrive, Schema::isPlainMirror, reading)) return result;
    Schema::DriveNumberList primaries, partners;
    for (unsigned int n = 0; n < reading.dataDrives.size() && n < reading.entries; ++n) {
        const unsigned short drive = static_cast<unsigned short>(n);
        // A drive already listed as a partner is skipped, or its pair would come up again from the
        // other side. With data drives 0 to 3, 0 paired with 2 and 1 with 3, the primaries become
        // 0, 1 and the partners 2, 3.
        if (!reading.dataDrives.test(n) || holds(partners, drive)) continue;
        primaries.push_back(drive);
        partners.push_back(reading.pairs->pwPairedDrive[n]);
    }
    publish(logicalDrive, DiscoverySupport::DevicePtr(new Schema::MirrorGroup(0, primaries)));
    publish(logicalDrive, DiscoverySupport::DevicePtr(new Schema::MirrorGroup(1, partners)));
    return result;
}

}  // namespace Operations
