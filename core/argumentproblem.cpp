/*
 * Stores two attributes in an operation's result, a status and the name of the argument it
 * concerns, one publish call for each.
 */
#include "core/argumentproblem.h"

#include "core/kelmmod.h"

namespace DeviceCommandReturn {

void ArgumentProblem(const char* status, const char* argumentName, Core::OperationReturn& result) {
    using namespace Interface::KELMMod::OperationReturn;
    Core::AttributePublisher::Publish(result, Core::Attribute(ATTR_NAME_STATUS, status), false);
    Core::AttributePublisher::Publish(result, Core::Attribute(ATTR_NAME_ARGUMENT_NAME, argumentName), false);
}

}  // namespace DeviceCommandReturn
