// The first array controller of a device's storage unit, which the model filters ask.
#pragma once

#include "core/device.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace UnitController {

inline Common::shared_ptr<Core::Device> firstControllerOf(const Common::shared_ptr<Core::Device>& unit) {
    if (unit.get() == nullptr) return Common::shared_ptr<Core::Device>();
    Core::DeviceFinder finder(unit);
    finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                        Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER));
    return finder.find(Core::DeviceFinder::DOWN);
}

}  // namespace UnitController
