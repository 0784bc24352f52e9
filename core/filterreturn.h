// Core::FilterReturn: a filter's verdict, with the reason when it refuses.
#pragma once

#include "core/attributesource.h"
#include "core/publishers.h"

namespace Core {

// A filter's verdict; when refused it carries "ATTR_NAME_UNAVAILABLE_REASON".
class FilterReturn : public AttributePublisher, public AttributeSource {
public:
    FilterReturn();
    explicit FilterReturn(const char* reason);
    FilterReturn(const FilterReturn& other);
    FilterReturn& operator=(const FilterReturn& other);
    FilterReturn& operator=(const char* reason);
    FilterReturn& operator=(bool available);
    virtual ~FilterReturn();

    operator bool() const;

private:
    bool m_available;
};

}  // namespace Core
