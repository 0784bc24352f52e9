/*
 * Decides whether a storage system's name belongs to a fixed set of enclosure models, by comparing
 * it with each entry of a constant table until one matches.
 */
#include "diagnostics/storagemodels.h"

#include "schema/storagemodnames.h"

namespace StorageModels {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;

const char* const kEnclosureModels[] = {
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL,
};

}  // namespace

bool isEnclosureModel(const Common::string& storageSystemName) {
    for (const char* model : kEnclosureModels)
        if (storageSystemName == model) return true;
    return false;
}

}  // namespace StorageModels
