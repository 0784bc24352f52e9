#include "storage/cage_positions.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/packbmicdetail.h"
#include "commands/sensecontrollercommand.h"
#include "schema/drivecage.h"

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
    return (bus * (drivesPerBus / kPositionsPerEnclosure) + target) * kPositionsPerEnclosure;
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
                               bool* allRead) {
    PhysicalDriveMap cage(bmic);
    const unsigned char drivesPerBus = identify.bDrivesPerBus;
    if (isOfType(device, Interface::StorageMod::DriveCage::ATTR_VALUE_TYPE_DRIVE_CAGE)) {
        const Schema::DriveCage& own = static_cast<Schema::DriveCage&>(device);
        if (drivesPerBus != 0)
            setPositions(cage, firstPosition(own.busNumber(), own.targetNumber(), identify));
        else
            cage |= own.installedDriveList();
        return cage;
    }
    if (isSas(identify)) {
        const unsigned int enclosures = identify.bEnclosureCount;
        unsigned int found = 0;
        bool failed = false;
        for (unsigned int box = 0; found < enclosures && box <= kLastBoxIndex; ++box) {
            SenseControllerCommand<SenseBusParametersTrait> bus(PACK_BMIC_DETAIL(0, 0, 0, box), 0);
            if (!bus(bmic)) {
                failed = true;
                continue;
            }
            const unsigned char bays = bus.result()->bBayCount;
            if (!isMakersEnclosure(*bus.result().get()) && bays == 0) continue;
            cage |= BusDriveMap(bmic, bus.result());
            ++found;
        }
        if (allRead) *allRead = enclosuresAllRead(failed, found, enclosures);
        return cage;
    }
    const unsigned int chips = identify.bProtocolChipCount;
    for (unsigned int target = 0; target < 2; ++target)
        for (unsigned int busNumber = 0; busNumber < chips; ++busNumber) {
            SenseControllerCommand<SenseBusParametersTrait> bus(PACK_BMIC_DETAIL(0, 0, target, busNumber), 0);
            if (bus(bmic) && isMakersEnclosure(*bus.result().get()))
                setPositions(cage, firstPosition(busNumber, target, identify));
        }
    return cage;
}

}  // namespace DiscoverySupport
