// An enclosure's condition and connection as one bus reply tells them: fan, power supply,
// temperature and overall status, bus mode, multi-domain status and paths, and how a further
// location of the same enclosure merges its condition in.
#pragma once

#include "commands/structures/controller_identity_structures.h"
#include "commands/structures/enclosure_bus_inquiry_structures.h"
#include "core/device.h"

namespace EnclosureCondition {

// The condition of one location; an empty text is a component the location does not report.
struct Condition {
    Common::string fan;
    Common::string powerSupply;
    Common::string temperature;
    Common::string status;
};

Condition conditionOf(const _SENSE_BUS_PARAMETERS& bus);

// What a newly found enclosure is given from its first location, after its location attribute.
void publishForNewEnclosure(Core::Device& enclosure, const _SENSE_BUS_PARAMETERS& bus,
                            const _IDENTIFY_CONTROLLER& identify, bool sas);

// A further location of an enclosure merges in worst-first: each component keeps the worse of
// the two values, and the overall status never improves on what an earlier location reported.
void mergeFurtherLocation(Core::Device& enclosure, const _SENSE_BUS_PARAMETERS& bus);

}  // namespace EnclosureCondition
