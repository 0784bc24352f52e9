// What the discoveries of devices found both on a host controller's own bus and in a storage
// system's enclosure share: where they run, and how an enclosure reaches its storage system.
#pragma once

#include "core/filterreturn.h"
#include "io/concretebmicdevice.h"
#include "io/concretescsidevice.h"
#include "storage/discovery_support.h"

namespace Schema {
class StorageEnclosure;
}

namespace EnclosureDiscovery {

// The box index a controller-level device reports: on no enclosure.
constexpr unsigned char kNoEnclosure = 0xFF;

// Runs on a local SAS controller and on an enclosure whose box index is known.
Core::FilterReturn controllerOrBoxAvailability(const DiscoverySupport::DevicePtr& device);

// The command interfaces of the storage system an enclosure sits in, and the enclosure's box index.
struct BoxInterfaces {
    ConcreteBMICDevice* bmic = nullptr;
    ConcreteSCSIDevice* scsi = nullptr;
    unsigned char boxIndex = kNoEnclosure;
};

// False when the enclosure's owner offers no BMIC and SCSI interfaces.
bool boxInterfaces(Schema::StorageEnclosure& enclosure, BoxInterfaces& found);

}  // namespace EnclosureDiscovery
