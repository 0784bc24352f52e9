// Offered only on a storage system whose controller knows host modes.
#pragma once

#include "core/filter.h"

// Decided by the storage system's model, its first controller's model and, for one controller
// model, its firmware version; a device outside a storage system never passes.
class FilterIsHostModeController : public Core::Filter {
public:
    FilterIsHostModeController();
    ~FilterIsHostModeController() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
