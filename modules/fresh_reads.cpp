#include "modules/fresh_reads.h"

#include <utility>
#include <vector>

#include "io/command_cache.h"

namespace FreshReads {

namespace {

// Each device with the count of writes sent when it was read. The devices are held, so that one
// that left the tree cannot be taken for a new one at the same address; never destroyed, so that
// no device outlives the rest of the program's state at exit.
std::vector<std::pair<DevicePtr, unsigned long>>& readings() {
    static auto* kept = new std::vector<std::pair<DevicePtr, unsigned long>>();
    return *kept;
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
        if (reading.first.get() == device.get()) return reading.second == writesSent();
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
