#include "sim/drive_command_responder.h"

namespace Sim {

std::optional<ControlOutcome> answerDriveCommand(Database&, const ControllerRow&, const BmicCommand&,
                                                 std::vector<uint8_t>&) {
  return std::nullopt;
}

}  // namespace Sim
