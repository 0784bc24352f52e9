#include "cli/show/drive_place.h"

#include "storage/discovery_support.h"
#include "text/keys.h"

const char kUnknownValue[] = "???";

CDrivePlace drivePlaceOf(const DevicePtr& drive) {
    if (!drive->hasPrivateAttribute(DiscoverySupport::kDriveIdentifyFailed))
        return {CMFacade::isBoxBay(drive, false), drive->hasAttribute(ATTR_NAME_PORT), false};
    // Written as the drives beside it are, or by box and bay where it has a piece of one.
    const DevicePtr unit = CMFacade::configurationHolder(drive);
    const bool besideBoxBay = unit.get() && CMFacade::isBoxBay(unit, false);
    const bool boxBay = besideBoxBay || drive->hasAttribute(ATTR_NAME_PORT) || drive->hasAttribute(ATTR_NAME_BOX) ||
                        drive->hasAttribute(ATTR_NAME_BAY);
    const bool port = drive->hasAttribute(ATTR_NAME_PORT) || (besideBoxBay && CMFacade::isPortBoxBay(unit, false));
    return {boxBay, port, true};
}
