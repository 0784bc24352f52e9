#include "cli/show/drive_place.h"

#include "operations/filters/controller_feature_filters.h"
#include "storage/discovery_support.h"
#include "text/keys.h"

const char kUnknownValue[] = "???";

CDrivePlace drivePlaceOf(const DevicePtr& drive) {
    if (!drive->hasPrivateAttribute(DiscoverySupport::kDriveIdentifyFailed))
        return {CMFacade::isBoxBay(drive, false), drive->hasAttribute(ATTR_NAME_PORT), false};
    // Written as the drives beside it are; with none beside it, as its holder places every drive:
    // by port, box and bay on a controller with SAS features, by box and bay in a storage system.
    const DevicePtr unit = CMFacade::configurationHolder(drive);
    const bool besideBoxBay = unit.get() && CMFacade::isBoxBay(unit, false);
    const bool sas = unit.get() && FilterSASControllerFeatures().apply(unit);
    const bool holderBoxBay = besideBoxBay || sas || CMFacade::isTargetType(unit, ATTR_VALUE_TYPE_STORAGE_SYSTEM);
    const bool boxBay = holderBoxBay || drive->hasAttribute(ATTR_NAME_PORT) || drive->hasAttribute(ATTR_NAME_BOX) ||
                        drive->hasAttribute(ATTR_NAME_BAY);
    const bool holderPort = besideBoxBay ? CMFacade::isPortBoxBay(unit, false) : sas;
    return {boxBay, drive->hasAttribute(ATTR_NAME_PORT) || holderPort, true};
}
