// Offered only when the first array controller at or below the device has a feature its
// identify data announced.
#pragma once

#include "core/filter.h"

namespace Schema {
class ArrayController;
}

// The test the three flag filters share: the first controller found going down from the device
// itself (not from its storage unit) must exist and have the flag; otherwise the reason.
class FilterControllerFeature : public Core::Filter {
public:
    typedef bool (*Flag)(const Schema::ArrayController& controller);

    FilterControllerFeature(Flag flag, const char* reason);
    ~FilterControllerFeature() override;

protected:
    Core::FilterReturn applyImpl(Common::shared_ptr<Core::Device> device) const override;

private:
    Flag m_flag;
    const char* m_reason;
};

// Drives are numbered as the controller reports them, with SAS addressing.
class FilterSASControllerFeatures : public FilterControllerFeature {
public:
    FilterSASControllerFeatures();
};

// The controller keeps drive maps beyond the fixed 128-drive form.
class FilterExtendedDrivemapController : public FilterControllerFeature {
public:
    FilterExtendedDrivemapController();
};

// The controller answers the 32-drive forms of its maps.
class FilterSmallDrivemapController : public FilterControllerFeature {
public:
    FilterSmallDrivemapController();
};
