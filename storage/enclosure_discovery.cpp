/*
 * Decides whether a discovery applies to a controller or an enclosure, and looks up the command
 * interfaces that reach an enclosure's box.
 */
#include "storage/enclosure_discovery.h"

#include "operations/filters/controller_feature_filters.h"
#include "schema/storageenclosure.h"
#include "storage/finders/controller_finders.h"

namespace EnclosureDiscovery {

using namespace DiscoverySupport;
namespace SE = Interface::StorageMod::StorageEnclosure;

Core::FilterReturn controllerOrBoxAvailability(const DevicePtr& device) {
    if (isController(*device)) {
        if (!isLocal(*device)) return Core::FilterReturn(kNotApplicable);
        return FilterSASControllerFeatures().apply(device);
    }
    // boxInterfaces reads the box index without checking that it exists, so an enclosure lacking
    // it is turned away here.
    if (isOfType(*device, SE::ATTR_VALUE_TYPE_STORAGE_ENCLOSURE) &&
        !device->hasPrivateAttribute(SE::ATTR_NAME_BOX_INDEX))
        return Core::FilterReturn(kNotApplicable);
    return Core::FilterReturn();
}

bool boxInterfaces(Schema::StorageEnclosure& enclosure, BoxInterfaces& found) {
    const DevicePtr owner = storageSystemFinder(enclosure.pParent());
    // The pointers handed out are not owning; they are usable only while the storage system device
    // lives.
    found.bmic = dynamic_cast<ConcreteBMICDevice*>(owner.get());
    found.scsi = dynamic_cast<ConcreteSCSIDevice*>(owner.get());
    // On failure the box index keeps its earlier value, and one of the two pointers may be set.
    if (found.bmic == nullptr || found.scsi == nullptr) return false;
    found.boxIndex = enclosure.getPrivateValueFor(SE::ATTR_NAME_BOX_INDEX).value<unsigned char>();
    return true;
}

}  // namespace EnclosureDiscovery
