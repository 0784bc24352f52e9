// Drive lists as the create command names them, and the array whose drives such a list matches.
#include <set>

#include "cli/words/cliwordsnames.h"
#include "cli/model/cmfacade.h"
#include "common/compoundlist.h"
#include "core/devicefinder.h"
#include "core/typesearch.h"
#include "text/keys.h"

namespace {

// An empty interface type adds no condition, so drives of every interface are returned. The order
// is the one in which the finder delivers them.
std::vector<DevicePtr> unassignedDrivesBelow(const DevicePtr& device, const std::string& interfaceType) {
    std::vector<DevicePtr> drives;
    Core::DeviceFinder finder(device);
    finder.Add(Core::Attribute(ATTR_NAME_TYPE, ATTR_VALUE_TYPE_PHYSICAL_DRIVE));
    finder.Add(Core::Attribute(ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED));
    if (!interfaceType.empty()) finder.Add(Core::Attribute(ATTR_NAME_INTERFACE, interfaceType.c_str()));
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    for (auto it = found.begin(); it != found.end(); ++it) drives.push_back(*it);
    return drives;
}

}  // namespace

std::vector<DevicePtr> CMFacade::getPDList(const DevicePtr& device, std::string& message, const std::string& drives,
                                           const std::string& interfaceType, bool& namedUnassigned,
                                           bool& rangeUnassigned) {
    // Both flags are set before the first return, so the caller reads defined values even for a
    // null device, which gives an empty list and no message.
    namedUnassigned = false;
    rangeUnassigned = false;
    if (!device.get()) return std::vector<DevicePtr>();
    // An empty list means the same as "all" here. The search returns unassigned drives only, so
    // namedUnassigned holds without looking at each one, even when nothing is found.
    if (drives == CliWord::all || drives == CliWord::allunassigned || drives.empty()) {
        namedUnassigned = true;
        return unassignedDrivesBelow(device, interfaceType);
    }

    std::vector<DevicePtr> list;
    std::set<std::string> seenNumbers;
    bool untaggedSeen = false;
    namedUnassigned = true;
    // The tree holds still while the drives are looked up: each lookup uses the same walk of it.
    const Core::TypeSearch::Pass lookups;
    for (const std::string& item : Common::split(drives, ",")) {
        const std::vector<std::string> components = Common::split(item, ":");
        // Assigned drives are looked up too; otherwise the flags below could not tell the caller
        // that a named drive is already in use.
        const DevicePtr drive = findDrive(device, components, false);
        // The tag sits in the last component: "1E:1:4*" splits into "1E", "1" and "4*" and counts
        // as generated by a range.
        const bool tagged = components.back().find('*') != std::string::npos;
        if (!tagged) untaggedSeen = true;
        if (!drive.get()) {
            // A range may cover bays that hold no drive, so its gaps are skipped. A drive named on
            // its own must exist, and its absence ends the list.
            if (tagged) continue;
            message = "Cannot create array. Cannot add physical drive " + item;
            break;
        }
        // The filter comes before the flags and the duplicate test, so a drive of another
        // interface affects neither. It has already counted as untagged, though.
        if (!interfaceType.empty() && attributeText(drive, ATTR_NAME_INTERFACE) != interfaceType) continue;
        const bool unassigned = hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED);
        if (tagged && unassigned) rangeUnassigned = true;
        if (!tagged && !unassigned) namedUnassigned = false;
        // Repetition is judged by device number, not by the typed text, so a drive named alone and
        // again within a range is also caught.
        if (!seenNumbers.insert(attributeText(drive, ATTR_NAME_DEVICE_NUMBER)).second) {
            message = "There cannot be duplicate drives specified.";
            break;
        }
        list.push_back(drive);
    }
    // The flag started as true. A list such as "1E:1:1*,1E:1:2*" names no drive one by one, so it
    // must end as false.
    if (!untaggedSeen) namedUnassigned = false;
    return list;
}

// Proves an exact match without comparing sets: the loop makes sure that the drives are distinct
// and neither unassigned nor spare, and the final count does the rest. The message is written only
// on failure, and the pointer returned then may still be an array, so callers must judge by the
// message.
DevicePtr CMFacade::getArray(const std::vector<DevicePtr>& drives, std::string& message) {
    const char kNotExact[] = "The drives specified must match the drives in the targeted array exactly.";
    DevicePtr taken;
    std::set<std::string> seenNumbers;
    for (const DevicePtr& drive : drives) {
        if (hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_UNASSIGNED) ||
            hasAttributeValue(drive, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_SPARE)) {
            message =
                "One or more of the drives specified are data drives which suggest an array is being targeted. When "
                "targeting an array, make sure to target only the drives within the array. Do not specify unassigned "
                "or spare drives. When creating a logical drive on a new array, do not specify any physical drives or "
                "spares that already belong to another array.";
            return taken;
        }
        const DevicePtr owner = array(drive);
        // The first drive has nothing to be compared with. Later ones are compared by array
        // number, where both sides carry one.
        if (taken.get() && taken->hasAttribute(ATTR_NAME_ARRAY_NUMBER) && owner->hasAttribute(ATTR_NAME_ARRAY_NUMBER) &&
            attributeText(taken, ATTR_NAME_ARRAY_NUMBER) != attributeText(owner, ATTR_NAME_ARRAY_NUMBER)) {
            message = "Not all specified drives belong to the same array. Both array " +
                      attributeText(owner, ATTR_NAME_ARRAY_LABEL) + " and array " +
                      attributeText(taken, ATTR_NAME_ARRAY_LABEL) +
                      " are being referred to. When targeting an array, make sure to target only the drives within "
                      "the array.";
            return taken;
        }
        // A drive without a device number cannot be checked for repetition, so it is refused like
        // a duplicate.
        if (!drive->hasAttribute(ATTR_NAME_DEVICE_NUMBER) ||
            !seenNumbers.insert(attributeText(drive, ATTR_NAME_DEVICE_NUMBER)).second) {
            message = kNotExact;
            return taken;
        }
        taken = owner;
    }
    // No caller passes an empty list; none names no array.
    if (!taken.get()) {
        message = kNotExact;
        return taken;
    }
    // An array's children include its spares, so only data drives are counted. Three distinct
    // drives given for an array of four data drives make 4 against 3, which is refused.
    unsigned dataDrives = 0;
    for (const DevicePtr& member : Common::getChildren(taken, ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
        if (hasAttributeValue(member, ATTR_NAME_DRIVE_TYPE, ATTR_VALUE_DRIVE_TYPE_DATA)) ++dataDrives;
    if (dataDrives != drives.size()) message = kNotExact;
    return taken;
}
