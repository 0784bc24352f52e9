// Whether an array or logical drive may be transformed: usable caches, transformation memory
// and, for joining and splitting mirrors, a controller that can split them.
#pragma once

#include "core/filter.h"

// Every controller of the unit that is present has a cache that is in order or not configured.
class FilterCacheStatus : public Core::Filter {
public:
    FilterCacheStatus();
    ~FilterCacheStatus() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};

// The array at or above the device is not already transforming, and every controller of the
// device's unit has transformation memory.
class FilterTransformationCapable : public Core::Filter {
public:
    FilterTransformationCapable();
    ~FilterTransformationCapable() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};

// Some controller of the unit can split mirrors.
class FilterSplitMirrorSupported : public Core::Filter {
public:
    FilterSplitMirrorSupported();
    ~FilterSplitMirrorSupported() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;
};
