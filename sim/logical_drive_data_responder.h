// Answers the commands that read and change a logical drive's data and
// configuration: block reads and writes, configuration writes.
#pragma once

#include "sim/bmic_responder.h"

#include <optional>

namespace Sim {

// std::nullopt when the command is not one of them.
std::optional<ControlOutcome> answerLogicalDriveData(Database& db, const ControllerRow& controller,
                                                     const BmicCommand& command, std::vector<uint8_t>& reply);

}  // namespace Sim
