// Downward device searches of the target filter, as lists the filter keeps.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "cli/model/cmfacade.h"
#include "core/devicefinder.h"

namespace TargetSearch {

typedef std::pair<const char*, std::string> Criterion;

// The devices the finder matches, downwards from its start: the start first, depth first in
// child order.
std::vector<DevicePtr> run(Core::DeviceFinder& finder);
// A finder from the start with every criterion (attribute name, value).
Core::DeviceFinder finderFor(const DevicePtr& start, std::initializer_list<Criterion> criteria);
// The devices below the start (itself included) that meet every criterion.
std::vector<DevicePtr> find(const DevicePtr& start, std::initializer_list<Criterion> criteria);
// The devices of the device's association, in association order; none when it has no such.
std::vector<DevicePtr> associated(const DevicePtr& device, const char* association);
// The device's parent when the parent is a storage system, otherwise the device.
DevicePtr storageSystemParentOr(const DevicePtr& device);

}  // namespace TargetSearch
