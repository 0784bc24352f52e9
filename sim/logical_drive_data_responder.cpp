/*
 * Claims no command: every call returns std::nullopt and leaves the reply untouched.
 */
#include "sim/logical_drive_data_responder.h"

namespace Sim {

std::optional<ControlOutcome> answerLogicalDriveData(Database&, const ControllerRow&, const BmicCommand&,
                                                     std::vector<uint8_t>&) {
  return std::nullopt;
}

}  // namespace Sim
