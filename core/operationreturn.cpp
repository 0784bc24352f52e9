#include "core/operationreturn.h"

#include "core/kelmmod.h"

namespace Core {

using namespace Interface::KELMMod::OperationReturn;

OperationReturn::OperationReturn() {
    Publish(*this, fixedAttribute<ATTR_NAME_STATUS, ATTR_VALUE_STATUS_SUCCESS>(), false);
}

OperationReturn::OperationReturn(const Common::string& status) {
    Publish(*this, Attribute(Common::sharedText<ATTR_NAME_STATUS>(), AttributeValue(status)), false);
}

OperationReturn::OperationReturn(const char* status) : OperationReturn(Common::sharedTextOf(status)) {}

OperationReturn::OperationReturn(const OperationReturn& other) : AttributePublisher(), AttributeSource(other) {}

OperationReturn& OperationReturn::operator=(const OperationReturn& other) {
    AttributeSource::operator=(other);
    return *this;
}

OperationReturn::~OperationReturn() {}

// Read in place: loops test a result on every step, and a copy of the status text costs allocations.
OperationReturn::operator bool() const {
    return hasValueText(ATTR_NAME_STATUS, ATTR_VALUE_STATUS_SUCCESS, sizeof(ATTR_VALUE_STATUS_SUCCESS) - 1);
}

}  // namespace Core
