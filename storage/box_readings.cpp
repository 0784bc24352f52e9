#include "storage/box_readings.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "core/reenumeration_pass.h"
#include "io/command_cache.h"
#include "io/concretebmicdevice.h"
#include "storage/finders/controller_finders.h"

namespace BoxReadings {

namespace {

// The answers of one reading of a unit: the cache's reading they belong to, or with the cache off
// the re-enumeration.
struct UnitAnswers {
    unsigned long reading = 0;
    unsigned long pass = 0;
    std::map<std::pair<uint8_t, uint32_t>, std::shared_ptr<const void>> answers;
};

std::unordered_map<IMHANDLE, UnitAnswers>& units() {
    static auto* kept = new std::unordered_map<IMHANDLE, UnitAnswers>();
    return *kept;
}

// The answers of the unit's reading that stands now, those of an earlier one dropped; null when no
// reading stands (the cache off and no re-enumeration running).
UnitAnswers* standing(IMHANDLE unit) {
    if (unit == nullptr) return nullptr;
    const unsigned long reading = cacheReading(unit);
    const unsigned long pass =
        reading == 0 && Core::ReenumerationPass::isOpen() ? Core::ReenumerationPass::current() : 0;
    if (reading == 0 && pass == 0) return nullptr;
    UnitAnswers& answers = units()[unit];
    if (answers.reading != reading || answers.pass != pass) {
        answers.answers.clear();
        answers.reading = reading;
        answers.pass = pass;
    }
    return &answers;
}

}  // namespace

void forgetAll() { units().clear(); }

IMHANDLE unitOf(const Core::Device& device) {
    const Common::shared_ptr<Core::Device> unit = storageSystemFinder(device.getDevicePtr());
    const ConcreteBMICDevice* bmic = dynamic_cast<const ConcreteBMICDevice*>(unit.get());
    return bmic != nullptr ? bmic->handle() : nullptr;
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
