// Refused while staged writes of the device's storage unit wait to be committed.
#pragma once

#include "core/filter.h"

// Unavailable when the staged configuration behind the unit at or above the device holds
// uncommitted writes. With staged state off the question has no answer and the filter passes;
// an empty pointer is refused.
class FilterIsVirtualStateCacheEmpty : public Core::Filter {
public:
    FilterIsVirtualStateCacheEmpty();
    ~FilterIsVirtualStateCacheEmpty() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
