// Offered only on a storage unit that holds logical drives and a working physical drive.
#pragma once

#include "core/filter.h"

// Available when the unit at or above the device reports a logical-drive count other than 0
// and holds at least one physical drive with status OK.
class FilterConfiguredController : public Core::Filter {
public:
    FilterConfiguredController();
    ~FilterConfiguredController() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
