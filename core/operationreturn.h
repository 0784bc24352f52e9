// Core::OperationReturn: the result of an operation as attributes.
#pragma once

#include "core/attributesource.h"
#include "core/publishers.h"

namespace Core {

// The result of an operation as attributes; it reads as true when its status
// is "ATTR_VALUE_STATUS_SUCCESS".
class OperationReturn : public AttributePublisher, public AttributeSource {
public:
    OperationReturn();
    explicit OperationReturn(const Common::string& status);
    // A status of the vocabulary, whose string is made once per thread.
    explicit OperationReturn(const char* status);
    OperationReturn(const OperationReturn& other);
    OperationReturn& operator=(const OperationReturn& other);
    virtual ~OperationReturn();

    operator bool() const;
};

}  // namespace Core
