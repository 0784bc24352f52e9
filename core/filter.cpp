/*
 * Gives availability rules one public entry, apply, which passes the device unchanged to the
 * subclass's applyImpl.
 */
#include "core/filter.h"

#include "core/device.h"

namespace Core {

Filter::Filter() {}

Filter::~Filter() {}

FilterReturn Filter::apply(Common::shared_ptr<Device> device) const { return applyImpl(device); }

NullFilter::NullFilter() {}

FilterReturn NullFilter::applyImpl(Common::shared_ptr<Device>) const { return FilterReturn(); }

}  // namespace Core
