#include "diagnostics/storagemodels.h"

#include "schema/storagemodnames.h"

namespace StorageModels {

namespace {

namespace SSN = Interface::StorageMod::StorageSystem;

const char* const kEnclosureModels[] = {
    SSN::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL,
    SSN::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET,
    SSN::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN,
    SSN::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL,
};

}  // namespace

bool isEnclosureModel(const Common::string& storageSystemName) {
    for (const char* model : kEnclosureModels)
        if (storageSystemName == model) return true;
    return false;
}

}  // namespace StorageModels
