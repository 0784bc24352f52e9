/*
 * Builds the text keys by which devices are sorted, and hands a drive that is spare to several
 * arrays to one of them after another. genDeviceNameString() joins controller, array and device
 * name, taking a spare's array from GetSparesArray() and recording the pair, so that the next key
 * for the same drive moves on to another array. The lists of pairs are static and outlast each
 * call, so ClearSparesList() has to run before a new listing, or its spares would count as already
 * placed.
 */
#include "cli/show/clisort.h"

#include <algorithm>

#include "cli/model/target_search.h"
#include "text/keys.h"

// Pairs taken in the current pass, each an array number, a colon and a drive name.
std::vector<std::string> CLI_SORT::stringListSpares;
// Pairs used by the keys built so far; they survive a reset of the list above and are copied back
// into it.
std::vector<std::string> CLI_SORT::MasterListSpares;

namespace {

std::string sparePair(const DevicePtr& array, const DevicePtr& drive) {
    return attributeText(array, ATTR_NAME_ARRAY_NUMBER) + ":" + CMFacade::deviceName(drive, 0);
}

bool holds(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// A drive whose identify failed has no place and so no name: it sorts after the named drives
// beside it, so that it is listed with its own array or among the unassigned drives.
const char kUnnamedDrive[] = "physicaldrive \x7f";

std::string sortName(const DevicePtr& device) {
    if (!CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) return CMFacade::deviceName(device, 6);
    const std::string name = CMFacade::pdName(device, 6);
    return name.empty() ? kUnnamedDrive : name;
}

// Leaves the spares lists alone, so devices can be compared any number of times without using up a
// spare's arrays.
std::string plainKey(const DevicePtr& device) {
    return CMFacade::deviceName(CMFacade::controller(device), 0) + " " + sortName(CMFacade::array(device)) + " " +
           sortName(device) + " ";
}

// The cache goes by the controller's address, so it must not be kept beyond the life of the
// devices it was filled from. A null cache means the name is made anew each time.
std::string controllerName(const DevicePtr& controller, CLI_SORT::ControllerNames* names) {
    if (names == nullptr) return CMFacade::deviceName(controller, 0);
    for (const auto& known : *names)
        if (known.first == controller.get()) return known.second;
    names->emplace_back(controller.get(), CMFacade::deviceName(controller, 0));
    return names->back().second;
}

}  // namespace

std::string CLI_SORT::genDeviceNameString(const DevicePtr& device, ControllerNames* names) {
    std::string key = controllerName(CMFacade::controller(device), names) + " ";
    if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_ARRAY_CONTROLLER))
        return key + attributeText(device, ATTR_NAME_CONTROLLER_SERIAL_NUMBER);
    // For a spare of arrays A and B, listed in that order, the first call returns A and
    // UpdateSparesList() records it; the second finds that pair held and returns B.
    const DevicePtr holder = GetSparesArray(device, true);
    key += sortName(CMFacade::array(holder)) + " ";
    UpdateSparesList(device, holder);
    std::string name = sortName(device) + " ";
    // A spare sorts after the other members of its array.
    if (CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE) &&
        device->hasAssociation(ASSOCIATION_SPARE_DRIVE))
        name = "z" + name;
    return key + name;
}

DevicePtr CLI_SORT::GetSparesArray(const DevicePtr& device, bool reset) {
    if (reset) stringListSpares.clear();
    const bool assignedSpare = CMFacade::isTargetType(device, ATTR_VALUE_TYPE_PHYSICAL_DRIVE) &&
                               device->hasAttribute(ATTR_NAME_DRIVE_TYPE) &&
                               attributeText(device, ATTR_NAME_DRIVE_TYPE) != ATTR_VALUE_DRIVE_TYPE_UNASSIGNED &&
                               device->hasAssociation(ASSOCIATION_SPARE_DRIVE);
    if (!assignedSpare) return device;
    // This may add pairs the list already has, which does not matter because it is searched, not
    // counted.
    stringListSpares.insert(stringListSpares.end(), MasterListSpares.begin(), MasterListSpares.end());
    for (const DevicePtr& array : TargetSearch::associated(device, ASSOCIATION_SPARE_DRIVE)) {
        if (!array->hasAttribute(ATTR_NAME_ARRAY_NUMBER)) continue;
        const std::string pair = sparePair(array, device);
        if (holds(stringListSpares, pair)) continue;
        stringListSpares.push_back(pair);
        return array;
    }
    // Reached when no associated array with a number is left to hand out; callers must expect the
    // drive itself instead of an array.
    return device;
}

DevicePtr CLI_SORT::SparesArrayUnder(const DevicePtr& device, const std::string& arrayNumber) {
    for (const DevicePtr& array : TargetSearch::associated(device, ASSOCIATION_SPARE_DRIVE)) {
        if (attributeText(array, ATTR_NAME_ARRAY_NUMBER) != arrayNumber) continue;
        const std::string pair = sparePair(array, device);
        // The array asked for was already given to this drive, so the search stops and the next
        // free array is taken below.
        if (holds(stringListSpares, pair)) break;
        stringListSpares.push_back(pair);
        return array;
    }
    // No reset here: it would forget the pairs handed out earlier in this pass.
    return GetSparesArray(device, false);
}

void CLI_SORT::UpdateSparesList(const DevicePtr& drive, const DevicePtr& array) {
    if (!array.get() || !array->hasAttribute(ATTR_NAME_ARRAY_NUMBER)) return;
    const std::string pair = sparePair(array, drive);
    if (!holds(MasterListSpares, pair)) MasterListSpares.push_back(pair);
}

void CLI_SORT::ClearSparesList() {
    MasterListSpares.clear();
    stringListSpares.clear();
}

bool CLI_SORT::SparesListsEmpty() { return MasterListSpares.empty() && stringListSpares.empty(); }

bool CLI_SORT::DevicesPred::operator()(const std::string& first, const std::string& second) const {
    // Descending order swaps the operands instead of negating the result, so equal keys compare
    // false both ways, as the standard sorting algorithms require.
    return m_mode == ASCENDING ? first < second : second < first;
}

bool CLI_SORT::DevicesPred::operator()(DevicePtr first, DevicePtr second) const {
    return (*this)(plainKey(first), plainKey(second));
}
