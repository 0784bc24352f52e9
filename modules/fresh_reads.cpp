#include "modules/internal/fresh_reads.h"

#include <utility>
#include <vector>

#include "io/command_cache.h"
#include "schema/arraycontroller.h"
#include "schema/storagesystem.h"

namespace FreshReads {

namespace {

// Each device with the count of writes sent when it was read. The devices are held, so that one
// that left the tree cannot be taken for a new one at the same address; never destroyed, so that
// no device outlives the rest of the program's state at exit.
std::vector<std::pair<DevicePtr, unsigned long>>& readings() {
    static auto* kept = new std::vector<std::pair<DevicePtr, unsigned long>>();
    return *kept;
}

// The library handles a reading of the device was taken through: a controller's own, or the
// paths of a storage system (one per controller of the box that the host reaches). None for any
// other device.
std::vector<IMHANDLE> handlesOf(const DevicePtr& device) {
    std::vector<IMHANDLE> handles;
    if (const auto* controller = dynamic_cast<const Schema::ArrayController*>(device.get())) {
        handles.push_back(controller->ConcreteBMICDevice::handle());
    } else if (const auto* box = dynamic_cast<const Schema::StorageSystem*>(device.get())) {
        const Schema::StorageSystem::PathList paths = box->storageSystemPathList();
        for (auto it = paths.begin(); it != paths.end(); ++it) handles.push_back(static_cast<IMHANDLE>((*it).handle));
    }
    return handles;
}

// No write since the reading emptied a cached answer it was taken from: what was written went to
// other controllers, and the hardware still holds what was read here.
bool untouchedSince(const DevicePtr& device, unsigned long reading) {
    const std::vector<IMHANDLE> handles = handlesOf(device);
    if (handles.empty()) return false;
    for (IMHANDLE handle : handles)
        if (!cacheStateOf(handle) || lastWriteEmptying(handle) > reading) return false;
    return true;
}

}  // namespace

void forget() { readings().clear(); }

void record(const DevicePtr& device) {
    for (auto& reading : readings()) {
        if (reading.first.get() != device.get()) continue;
        reading.second = writesSent();
        return;
    }
    readings().emplace_back(device, writesSent());
}

bool isFresh(const DevicePtr& device) {
    for (const auto& reading : readings())
        if (reading.first.get() == device.get())
            return reading.second == writesSent() || untouchedSince(device, reading.second);
    return false;
}

unsigned long writesSoFar() { return changesRequested(); }

bool wasRead(const DevicePtr& device) {
    for (DevicePtr read = device; read.get(); read = read->hasParent() ? read->pParent() : DevicePtr()) {
        if (isFresh(read)) return true;
    }
    return false;
}

}  // namespace FreshReads
