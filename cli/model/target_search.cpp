/*
 * Searches the device tree and follows associations, handing results back as plain vectors. A find
 * goes through finderFor, which collects the criteria, and then run, which does the search;
 * associated and storageSystemParentOr ask the given device directly. A null start or device
 * yields an empty list, or comes back unchanged from storageSystemParentOr.
 */
#include "cli/model/target_search.h"

#include "core/deviceassociation.h"
#include "text/keys.h"

namespace TargetSearch {

std::vector<DevicePtr> run(Core::DeviceFinder& finder) {
    Core::DeviceList found;
    finder.find(found, Core::DeviceFinder::DOWN);
    std::vector<DevicePtr> devices;
    for (Core::DeviceList::iterator it = found.begin(); it != found.end(); ++it) devices.push_back(*it);
    return devices;
}

Core::DeviceFinder finderFor(const DevicePtr& start, std::initializer_list<Criterion> criteria) {
    Core::DeviceFinder finder(start);
    for (const Criterion& criterion : criteria) finder.Add(Core::Attribute(criterion.first, criterion.second.c_str()));
    return finder;
}

std::vector<DevicePtr> find(const DevicePtr& start, std::initializer_list<Criterion> criteria) {
    if (!start.get()) return {};
    Core::DeviceFinder finder = finderFor(start, criteria);
    return run(finder);
}

std::vector<DevicePtr> associated(const DevicePtr& device, const char* association) {
    std::vector<DevicePtr> devices;
    // Asking hasAssociation first makes a missing association an empty list, so getAssociation is
    // called only for one the device reports.
    if (!device.get() || !device->hasAssociation(association)) return devices;
    const Common::shared_ptr<Core::DeviceAssociation> found = device->getAssociation(association);
    for (Core::DeviceIterator it = found->beginDevice(); it != found->endDevice(); ++it) devices.push_back(*it);
    return devices;
}

DevicePtr storageSystemParentOr(const DevicePtr& device) {
    // The tests run left to right, so pParent is reached only on a non-null device that has a
    // parent.
    if (device.get() && device->hasParent() &&
        CMFacade::isTargetType(device->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        return device->pParent();
    return device;
}

}  // namespace TargetSearch
