// Core::Filter: an operation's availability rule, and the rule that always passes.
#pragma once

#include "common/globalstaticallocator.h"
#include "core/devicelists.h"
#include "core/filterreturn.h"

namespace Core {

// An operation's availability rule.
class Filter : public Common::GlobalStaticAllocator {
public:
    Filter();
    virtual ~Filter();

    FilterReturn apply(Common::shared_ptr<Device> device) const;

protected:
    virtual FilterReturn applyImpl(Common::shared_ptr<Device> device) const = 0;
};

// The rule that always passes.
class NullFilter : public Filter {
public:
    NullFilter();

protected:
    virtual FilterReturn applyImpl(Common::shared_ptr<Device> device) const;
};

}  // namespace Core
