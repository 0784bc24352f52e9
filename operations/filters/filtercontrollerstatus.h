// Offered only while every controller of the device's storage unit is in good order.
#pragma once

#include "core/filter.h"

// Unavailable when the unit (the storage system, or else the local controller, at or above the
// device) holds no array controller, or holds one whose status is not OK unless it is reported
// as not present.
class FilterControllerStatus : public Core::Filter {
public:
    FilterControllerStatus();
    ~FilterControllerStatus() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
