#include "storage/finders/controller_finders.h"

#include "core/kelmmod.h"
#include "core/typesearch.h"
#include "schema/kindframe.h"
#include "schema/storagemodnames.h"

namespace {

const char* const kControllerType = Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER;

bool isController(const Core::Device& device) {
    return device.getValueFor(Interface::KELMMod::Device::ATTR_NAME_TYPE) == kControllerType;
}

}  // namespace

Common::shared_ptr<Core::Device> storageSystemFinder(Common::shared_ptr<Core::Device> device) {
    // A storage system is looked for first, so a remote controller answers its box, not itself.
    // Every filter of a registration pass asks it again of the same device: kept for the pass.
    return Core::TypeSearch::kept<Common::shared_ptr<Core::Device>>(device.get(), "storage system",
                                                                    [&] { return Schema::anchorAtOrAbove(device); });
}

Common::shared_ptr<Core::Device> arrayControllerFinder(Common::shared_ptr<Core::Device> device) {
    if (device.get() == 0) return device;
    if (isController(*device)) return device;
    Common::shared_ptr<Core::Device> unit = storageSystemFinder(device);
    if (unit.get() == 0 || isController(*unit)) return unit;
    return Core::TypeSearch::first(unit, kControllerType);
}
