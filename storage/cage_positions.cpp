/*
 * Collects drive numbers into two maps, one for positions in cages and one for positions whose
 * cage could not be read. cagePositions answers for a drive cage from the cage's own numbers or
 * drive list, and otherwise hands both maps to the SAS walk over box indexes or the parallel SCSI
 * walk over targets and buses. Both walks take their bus parameters through BoxReadings, so
 * repeated calls within one reading of a unit work from the same replies.
 */
#include "storage/cage_positions.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/packbmicdetail.h"
#include "schema/drivecage.h"
#include "storage/box_readings.h"

namespace DiscoverySupport {

namespace {

constexpr unsigned int kPositionsPerEnclosure = 16;
constexpr unsigned int kLastBoxIndex = 254;

void setPositions(PhysicalDriveMap& map, unsigned int first) {
    for (unsigned int n = first; n < first + kPositionsPerEnclosure; ++n) map.set(n, true);
}

// The first of sixteen positions of enclosure bus `bus`, target `target`, at full width.
unsigned int firstPosition(unsigned int bus, unsigned int target, const _IDENTIFY_CONTROLLER& identify) {
    const unsigned int drivesPerBus = identify.bDrivesPerBus;
    // With 32 drives per bus each bus spans two groups of sixteen, so bus 1, target 1 starts at (1
    // * 2 + 1) * 16 = 48 and covers 48 to 63.
    return (bus * (drivesPerBus / kPositionsPerEnclosure) + target) * kPositionsPerEnclosure;
}

// Adds the bus maps of the boxes that count as enclosures. When a box failed and fewer enclosures
// than reported were found, any position outside those read may be the failed box's: all of them
// are unread.
void addBoxPositions(Core::Device& device, BMICDevice& bmic, const _IDENTIFY_CONTROLLER& identify,
                     PhysicalDriveMap& cage, PhysicalDriveMap& unread) {
    const IMHANDLE unit = BoxReadings::unitOf(device);
    const unsigned int enclosures = identify.bEnclosureCount;
    unsigned int found = 0;
    bool failed = false;
    for (unsigned int box = 0; found < enclosures && box <= kLastBoxIndex; ++box) {
        const BoxReadings::ReadingPtr<_SENSE_BUS_PARAMETERS> bus =
            BoxReadings::sense<SenseBusParametersTrait>(unit, bmic, PACK_BMIC_DETAIL(0, 0, 0, box));
        if (!bus->answered) {
            failed = true;
            continue;
        }
        const unsigned char bays = bus->reply->bBayCount;
        // A box counts with the maker's inquiry even when it has no bays, and with any bays
        // whoever made it. The rest must not raise found, or the walk would stop before the last
        // enclosure.
        if (!isMakersEnclosure(*bus->reply.get()) && bays == 0) continue;
        cage |= BusDriveMap(bmic, bus->reply);
        ++found;
    }
    if (enclosuresAllRead(failed, found, enclosures)) return;
    // Runs after the walk because it takes the complement of the finished cage map; done earlier,
    // it would mark the positions of boxes still to come.
    for (unsigned int n = 0; n < unread.size(); ++n) unread.set(n, !cage.test(n));
}

// Adds the sixteen positions of each enclosure bus; those of a bus whose read failed are unread.
void addBusPositions(Core::Device& device, BMICDevice& bmic, const _IDENTIFY_CONTROLLER& identify,
                     PhysicalDriveMap& cage, PhysicalDriveMap& unread) {
    const IMHANDLE unit = BoxReadings::unitOf(device);
    const unsigned int chips = identify.bProtocolChipCount;
    for (unsigned int target = 0; target < 2; ++target)
        for (unsigned int busNumber = 0; busNumber < chips; ++busNumber) {
            const BoxReadings::ReadingPtr<_SENSE_BUS_PARAMETERS> bus =
                BoxReadings::sense<SenseBusParametersTrait>(unit, bmic, PACK_BMIC_DETAIL(0, 0, target, busNumber));
            // A bus that answers as something else, or fails as an empty location, enters neither
            // map.
            if (bus->answered && isMakersEnclosure(*bus->reply.get()))
                setPositions(cage, firstPosition(busNumber, target, identify));
            else if (bus->unread)
                setPositions(unread, firstPosition(busNumber, target, identify));
        }
}
}  // namespace

bool isMakersEnclosure(const _SENSE_BUS_PARAMETERS& bus) {
    const unsigned char valid = bus.bInquiryValid;
    if (valid == 0) return false;
    const char* vendor = bus.boxInquiryData.sVendorID;
    const bool makers = std::memcmp(vendor, "TESSAL  ", 8) == 0 || std::memcmp(vendor, "QV      ", 8) == 0;
    return makers && std::memcmp(bus.boxInquiryData.sProductID, "SERVENTA", 8) == 0;
}

PhysicalDriveMap cagePositions(Core::Device& device, BMICDevice& bmic, const _IDENTIFY_CONTROLLER& identify,
                               PhysicalDriveMap* unread) {
    PhysicalDriveMap cage(bmic);
    const unsigned char drivesPerBus = identify.bDrivesPerBus;
    if (isOfType(device, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE)) {
        const Schema::DriveCage& own = static_cast<Schema::DriveCage&>(device);
        // With no drives per bus the bus number would drop out of firstPosition, giving bus 0 and
        // bus 5 the same start, so the installed drives are used instead.
        if (drivesPerBus != 0)
            setPositions(cage, firstPosition(own.busNumber(), own.targetNumber(), identify));
        else
            cage |= own.installedDriveList();
        return cage;
    }
    PhysicalDriveMap notRead(bmic);
    if (isSas(identify))
        addBoxPositions(device, bmic, identify, cage, notRead);
    else
        addBusPositions(device, bmic, identify, cage, notRead);
    // Merged rather than assigned, so marks the caller already holds stay.
    if (unread) *unread |= notRead;
    return cage;
}

}  // namespace DiscoverySupport
