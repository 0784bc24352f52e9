// Which drive numbers sit in the enclosures a controller reports: the drives that physical-drive
// and tape discovery hand to a drive cage instead of the controller or storage system.
#pragma once

#include "commands/ports/bmicdevice.h"
#include "storage/discovery_support.h"

namespace DiscoverySupport {

// Whether a bus reply describes one of the maker's enclosures (valid inquiry, the maker's vendor
// text, a product beginning "SERVENTA").
bool isMakersEnclosure(const _SENSE_BUS_PARAMETERS& bus);

// The drive positions that belong to drive cages. For a drive cage: its own sixteen positions,
// or its installed drives when the controller reports no drives per bus. For a controller or
// storage system: on SAS the bus maps of the boxes that count as enclosures (at most as many as
// the controller reports, never past box 254), on parallel SCSI sixteen positions per enclosure
// bus. A box or bus whose reply fails is left out; `unread`, when given, receives the positions
// whose cage could not be read: on SAS, when a box failed and fewer enclosures than reported were
// found, every position outside the boxes read; on parallel SCSI those of each bus that failed.
// Every read is the one the unit's reading shares.
PhysicalDriveMap cagePositions(Core::Device& device, BMICDevice& bmic, const _IDENTIFY_CONTROLLER& identify,
                               PhysicalDriveMap* unread = nullptr);

}  // namespace DiscoverySupport
