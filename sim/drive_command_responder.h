// Answers the logical- and physical-drive commands beyond identification:
// original configuration, mirror pairs, drive monitoring, error logs,
// special inquiry, logged-in devices and the like.
#pragma once

#include "sim/bmic_responder.h"

#include <optional>

namespace Sim {

// std::nullopt when the command is not one of them.
std::optional<ControlOutcome> answerDriveCommand(Database& db, const ControllerRow& controller,
                                                 const BmicCommand& command, std::vector<uint8_t>& reply);

}  // namespace Sim
