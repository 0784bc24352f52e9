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

OperationReturn::operator bool() const { return getValueFor(ATTR_NAME_STATUS) == ATTR_VALUE_STATUS_SUCCESS; }

}  // namespace Core
