// Recording a missing or unusable argument in an operation's result.
#pragma once

#include "core/operationreturn.h"

namespace DeviceCommandReturn {

// Records a missing or unusable argument in an operation's result.
void ArgumentProblem(const char* status, const char* argumentName, Core::OperationReturn& result);

}  // namespace DeviceCommandReturn
