/*
 * Asks an enclosure's unit for the bus parameters at each cage location and builds one drive cage
 * from each reply. The same reply supplies the port, the drive map, the inquiry texts and the bay
 * count, so a cage needs no second command. Whether the owning storage system is SAS decides where
 * the bay count comes from and whether a duplex location is published. Failed locations are
 * skipped, and the enclosure is marked once at the end.
 */
#include "storage/discoverdrivecage.h"

#include "commands/commandtraits.h"
#include "commands/packbmicdetail.h"
#include "operations/filters/controller_feature_filters.h"
#include "schema/drivecage.h"
#include "schema/storageenclosure.h"
#include "storage/box_readings.h"
#include "storage/discovery_support.h"
#include "storage/finders/controller_finders.h"
#include "storage/wire_text.h"

namespace Operations {

namespace {

using namespace DiscoverySupport;
namespace DC = Interface::StorageMod::DriveCage;

// The bay count a product text tells in its hexadecimal digit at index 11, in 8-bit arithmetic.
unsigned int baysFromProduct(const char (&product)[16]) {
    // For '8' (0x38) the first subtraction gives 8, which is the count. For 'C' (0x43) it gives
    // 19, above 9, so 0x37 is subtracted instead and the count is 12.
    const unsigned char c = static_cast<unsigned char>(product[11]);
    const unsigned char digit = static_cast<unsigned char>(c - 0x30);
    return digit <= 9 ? digit : static_cast<unsigned char>(c - 0x37);
}

// Only a product text with 'D' at index 14 tells a location, and index 15 then chooses bottom or
// top. Anything else gives an empty text.
Common::string duplexLocation(const char (&product)[16]) {
    if (product[14] != 'D') return Common::string();
    if (product[15] == 'B') return DC::ATTR_VALUE_DUPLEX_LOCATION_BOTTOM;
    if (product[15] == 'T') return DC::ATTR_VALUE_DUPLEX_LOCATION_TOP;
    return Common::string();
}

}  // namespace

DiscoverDriveCage::DiscoverDriveCage() : NamedOperation(TYPE_MODIFIER_ALL) {}

DiscoverDriveCage::~DiscoverDriveCage() {}

Core::OperationReturn DiscoverDriveCage::visit(Schema::StorageEnclosure& enclosure) {
    const Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    const DevicePtr owner = storageSystemFinder(enclosure.pParent());
    // Asked once of the owner, not of the enclosure, and the answer holds for all its cages.
    const bool sas = static_cast<bool>(FilterSASControllerFeatures().apply(owner));
    const Schema::StorageEnclosure::CageLocationList locations = enclosure.driveCageLocationList();
    const IMHANDLE unit = BoxReadings::unitOf(enclosure);
    bool allRead = true;
    for (Schema::StorageEnclosure::CageLocationList::const_iterator it = locations.begin(); it != locations.end();
         ++it) {
        // The cage takes the pair in this order while the command detail takes it reversed, b
        // before a. Swapping either one would address or label another location.
        const unsigned char a = (*it).first, b = (*it).second;
        // Each location answered when its enclosure was found: one that fails now hides its drives.
        const BoxReadings::ReadingPtr<_SENSE_BUS_PARAMETERS> reading =
            BoxReadings::sense<SenseBusParametersTrait>(unit, enclosure, PACK_BMIC_DETAIL(0, 0, b, a));
        if (!reading->answered) {
            allRead = false;
            continue;
        }
        const _SENSE_BUS_PARAMETERS& bus = *reading->reply.get();
        Schema::DriveCage* cage =
            new Schema::DriveCage(a, b, wireText(bus.sPhysicalPort), BusDriveMap(enclosure, reading->reply));
        // Holds the new cage from here on; the plain pointer stays in use only to fill in
        // attributes before the cage is published.
        const DevicePtr device(cage);
        publishText(*cage, DC::ATTR_NAME_PRODUCT_ID, wireText(bus.boxInquiryData.sProductID));
        publishText(*cage, DC::ATTR_NAME_VENDOR_ID, wireText(bus.boxInquiryData.sVendorID));
        publishText(*cage, DC::ATTR_NAME_FIRMWARE_REVISION, wireText(bus.boxInquiryData.sProductRevision));
        // A SAS system reports its bays in the reply itself; for the others the count is read out
        // of the product text.
        const unsigned int bays =
            sas ? static_cast<unsigned int>(bus.bBayCount) : baysFromProduct(bus.boxInquiryData.sProductID);
        publishText(*cage, DC::ATTR_NAME_DRIVE_BAYS, decimal(bays));
        if (!sas) publishText(*cage, DC::ATTR_NAME_DUPLEX_LOCATION, duplexLocation(bus.boxInquiryData.sProductID));
        publishText(*cage, DC::ATTR_NAME_STATUS, DC::ATTR_VALUE_STATUS_OK);
        publish(enclosure, device);
    }
    // One failed location is enough to mark the whole enclosure, even though the cages that did
    // answer have been published.
    markDrivesRead(enclosure, kCageReplyFailed, allRead);
    return result;
}

}  // namespace Operations
