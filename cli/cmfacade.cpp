/*
 * Reads device attributes as standard strings and builds the shell's device lookups on them. A
 * drive lookup first picks the device to search from, then samples one drive below it to learn
 * which address form is in use, and only then turns the ids into search criteria.
 */
#include "cli/cmfacade.h"

#include <climits>
#include <cmath>

#include "common/conversion.h"
#include "core/deviceassociation.h"
#include "core/devicefinder.h"
#include "text/keys.h"

namespace {

std::string text(const Common::string& value) { return std::string(value.c_str(), value.size()); }

// A number moved by one, truncated toward zero into the int range (a huge or missing number must
// not wrap into a valid device number).
std::string shifted(const std::string& number, double by) {
    double value = 0;
    Conversion::toNumber(value, Common::string(number.c_str(), static_cast<unsigned>(number.size())));
    value += by;
    int result = 0;
    // NaN is tested first because it fails both range comparisons and would reach the cast, which
    // is undefined for it. By the same rule 2147483647 plus one stays 2147483647, and 0.5 minus
    // one gives 0.
    if (std::isnan(value))
        result = 0;
    else if (value >= static_cast<double>(INT_MAX))
        result = INT_MAX;
    else if (value <= static_cast<double>(INT_MIN))
        result = INT_MIN;
    else
        result = static_cast<int>(value);
    return text(Conversion::toString<int>(result));
}

DevicePtr firstDriveBelow(const DevicePtr& device, bool tape) {
    Core::DeviceFinder finder(device);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, tape ? ATTR_VALUE_TYPE_TAPE_DRIVE : ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    return finder.find(Core::DeviceFinder::DOWN);
}

}  // namespace

std::string attributeText(const DevicePtr& device, const char* name) {
    if (!device.get() || !device->hasAttribute(name)) return std::string();
    return text(device->getValueFor(name));
}

bool hasAttributeValue(const DevicePtr& device, const char* name, const std::string& value) {
    // Without the hasAttribute() test a missing attribute would equal an empty value, since
    // attributeText() returns empty for both.
    return device.get() && device->hasAttribute(name) && attributeText(device, name) == value;
}

// Without an asterisk find() gives npos and substr() keeps the whole text: "5*" and "5" both give
// "5".
std::string StripSkippableTag(const std::string& text) { return text.substr(0, text.find('*')); }

bool CMFacade::isTargetType(const DevicePtr& device, const std::string& type) {
    return hasAttributeValue(device, ATTR_NAME_TYPE, type);
}

DevicePtr CMFacade::storagesystem(const DevicePtr& device) {
    for (DevicePtr current = device; current.get(); current = current->pParent()) {
        if (isTargetType(current, ATTR_VALUE_TYPE_STORAGE_SYSTEM)) return current;
        if (!current->hasParent()) break;
    }
    return device;
}

bool CMFacade::isBoxBay(const DevicePtr& device, bool tape) {
    const DevicePtr drive = firstDriveBelow(device, tape);
    // One drive stands for the whole tree here; with no drive below the device the answer is
    // false.
    return drive.get() && drive->hasAttribute(ATTR_NAME_BOX) && drive->hasAttribute(ATTR_NAME_BAY);
}

bool CMFacade::isPortBoxBay(const DevicePtr& device, bool tape) {
    const DevicePtr drive = firstDriveBelow(device, tape);
    return drive.get() && drive->hasAttribute(ATTR_NAME_PORT);
}

DevicePtr CMFacade::findDrive(const DevicePtr& device, const std::vector<std::string>& ids, bool unassignedOnly) {
    if (!device.get()) return DevicePtr();
    DevicePtr root = device;
    if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY) && device->hasAssociation(ASSOCIATION_DATA_DRIVE)) {
        const Common::shared_ptr<Core::DeviceAssociation> data = device->getAssociation(ASSOCIATION_DATA_DRIVE);
        // Each data drive is searched as a root of its own, and the first hit becomes the root of
        // the final search below. With no hit the array itself stays the root.
        for (Core::DeviceIterator it = data->beginDevice(); it != data->endDevice(); ++it) {
            const DevicePtr drive = findDrive(*it, ids, unassignedOnly);
            if (drive.get()) {
                root = drive;
                break;
            }
        }
    } else if (isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER) && device->hasParent() &&
               isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM)) {
        // Starting at the storage system widens the search beyond what hangs below this one
        // controller.
        root = device->pParent();
    }

    const bool portBoxBay = isPortBoxBay(root, false);
    // The number of ids must fit the address form: three when the sampled drive has a port,
    // otherwise two. "2:3" is therefore refused where drives carry ports.
    if (ids.size() < 2 || (portBoxBay && ids.size() != 3) || (!portBoxBay && ids.size() != 2)) return DevicePtr();

    Core::DeviceFinder finder(root);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    if (unassignedOnly) finder.Add(Core::Attribute(ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
    const std::string last = StripSkippableTag(ids.back());
    if (isBoxBay(root, false)) {
        // The ids are read from the end, so box and bay are found with or without a port: 1E, 2,
        // 3* searches port 1E, box 2, bay 3.
        if (ids.size() == 3) finder.Add(Core::Attribute(ATTR_NAME_PORT, ids[0].c_str()));
        finder.Add(Core::Attribute(ATTR_NAME_BOX, ids[ids.size() - 2].c_str()));
        finder.Add(Core::Attribute(ATTR_NAME_BAY, last.c_str()));
    } else {
        // Only the bus is shifted to the model's zero base; ids 1 and 4 search for bus 0 and id 4.
        finder.Add(Core::Attribute(ATTR_NAME_SCSI_BUS, toZeroIndex(ids[0]).c_str()));
        finder.Add(Core::Attribute(ATTR_NAME_SCSI_ID, StripSkippableTag(ids[1]).c_str()));
    }
    return finder.find(Core::DeviceFinder::DOWN);
}

std::string CMFacade::toOneIndex(const std::string& number) { return shifted(number, 1); }

std::string CMFacade::toZeroIndex(const std::string& number) { return shifted(number, -1); }
