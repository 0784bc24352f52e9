// The redundant-controller parameters are changed by reading the whole record, editing fields
// and writing it back; every write marks the slot-control flags as carrying a change.
#pragma once

#include "commands/structures/controller_parameter_structures.h"
#include "common/ctlcopyptr.h"
#include "core/operationreturn.h"
#include "commands/ports/bmicdevice.h"

namespace Operations {
namespace RedundantParametersEdit {

typedef Common::copy_ptr<_REDUNDANT_CONTROLLER_PARAMETERS> Record;

// Reads the record into `record`; false (with the failure in `result`) when it cannot be read.
bool read(BMICDevice& device, Record& record, Core::OperationReturn& result);
// Sets the change flag and writes the record; the outcome goes into `result`.
void write(BMICDevice& device, Record& record, Core::OperationReturn& result);

}  // namespace RedundantParametersEdit
}  // namespace Operations
