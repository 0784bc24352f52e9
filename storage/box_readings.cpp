#include "storage/box_readings.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/reenumeration_pass.h"
#include "io/command_cache.h"
#include "io/concretebmicdevice.h"
#include "schema/storagesystem.h"
#include "storage/finders/controller_finders.h"

namespace BoxReadings {

namespace {

// The answers of one reading of a unit: with the cache on, taken since the last write to the
// unit's hardware in this command line (an emptying of its cached answers alone, by a read
// afresh or by a write to another unit, leaves them standing); with the cache off, in one
// re-enumeration.
struct UnitAnswers {
    bool cached = false;
    unsigned long written = 0;
    unsigned long pass = 0;
    std::map<std::pair<uint8_t, uint32_t>, std::shared_ptr<const void>> answers;
};

std::unordered_map<IMHANDLE, UnitAnswers>& units() {
    static auto* kept = new std::unordered_map<IMHANDLE, UnitAnswers>();
    return *kept;
}

// The other paths of a storage system by the handle of its unit: a write through any of them
// reaches its box.
std::unordered_map<IMHANDLE, std::vector<IMHANDLE>>& pathsOfUnits() {
    static auto* paths = new std::unordered_map<IMHANDLE, std::vector<IMHANDLE>>();
    return *paths;
}

unsigned long lastWriteTo(IMHANDLE unit) {
    unsigned long written = writtenWithin(unit);
    const auto paths = pathsOfUnits().find(unit);
    if (paths != pathsOfUnits().end())
        for (IMHANDLE path : paths->second) written = std::max(written, writtenWithin(path));
    return written;
}

// The answers of the unit's reading that stands now, those of an earlier one dropped; null when no
// reading stands (the cache off and no re-enumeration running).
UnitAnswers* standing(IMHANDLE unit) {
    if (unit == nullptr) return nullptr;
    const bool cached = cacheReading(unit) != 0;
    const unsigned long pass = !cached && Core::ReenumerationPass::isOpen() ? Core::ReenumerationPass::current() : 0;
    if (!cached && pass == 0) return nullptr;
    const unsigned long written = cached ? lastWriteTo(unit) : 0;
    UnitAnswers& answers = units()[unit];
    if (answers.cached != cached || answers.written != written || answers.pass != pass) {
        answers.answers.clear();
        answers.cached = cached;
        answers.written = written;
        answers.pass = pass;
    }
    return &answers;
}

}  // namespace

void forgetAll() { units().clear(); }

IMHANDLE unitOf(const Core::Device& device) {
    const Common::shared_ptr<Core::Device> unit = storageSystemFinder(device.getDevicePtr());
    const ConcreteBMICDevice* bmic = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    if (bmic == nullptr) return nullptr;
    if (const auto* box = dynamic_cast<const Schema::StorageSystem*>(unit.get())) {
        std::vector<IMHANDLE>& paths = pathsOfUnits()[bmic->handle()];
        paths.clear();
        const Schema::StorageSystem::PathList listed = box->storageSystemPathList();
        for (auto it = listed.begin(); it != listed.end(); ++it) paths.push_back(static_cast<IMHANDLE>((*it).handle));
    }
    return bmic->handle();
}

namespace Kept {

std::shared_ptr<const void> find(IMHANDLE unit, uint8_t opcode, uint32_t location) {
    UnitAnswers* answers = standing(unit);
    if (answers == nullptr) return nullptr;
    const auto found = answers->answers.find(std::make_pair(opcode, location));
    return found == answers->answers.end() ? nullptr : found->second;
}

void keep(IMHANDLE unit, uint8_t opcode, uint32_t location, const std::shared_ptr<const void>& answer) {
    UnitAnswers* answers = standing(unit);
    if (answers != nullptr) answers->answers[std::make_pair(opcode, location)] = answer;
}

}  // namespace Kept

}  // namespace BoxReadings
