// The first array controller of a device's storage unit, which the model filters ask.
#pragma once

#include "core/device.h"
#include "core/typesearch.h"
#include "schema/storagemodnames.h"
#include "storage/finders/controller_finders.h"

namespace UnitController {

inline Common::shared_ptr<Core::Device> firstControllerOf(const Common::shared_ptr<Core::Device>& unit) {
    return Core::TypeSearch::first(unit, Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER);
}

}  // namespace UnitController
