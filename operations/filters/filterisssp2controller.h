// Offered only on storage systems whose controllers support the second generation of selective
// storage presentation.
#pragma once

#include "core/filter.h"

// Unavailable when the unit holds no array controller yet, or when its first controller names a
// model outside the second-generation list; a controller that names no model passes.
class FilterIsSSP2Controller : public Core::Filter {
public:
    FilterIsSSP2Controller();
    ~FilterIsSSP2Controller() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
