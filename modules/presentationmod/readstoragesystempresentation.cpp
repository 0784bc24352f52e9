/*
 * Gives a storage system its display name by looking up its code name in a fixed table. One
 * fallback, the external storage family's name, covers both a system that has no code name and a
 * code name that has no row.
 */
#include "modules/presentationmod/readstoragesystempresentation.h"

#include "modules/presentationmod/display_families.h"
#include "modules/presentationmod/keyed_texts.h"
#include "schema/storagesystem.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;

// The keys are the schema's own constants, so they follow any change of the code names' text.
constexpr KeyedText kStorageSystemNames[] = {
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR, "KDX Dessor 10 Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN, "KDX Farlen 70 Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN, "KDX Halvern 20 Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF, "KDX Holvane SAS LFF Enclosure"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF, "KDX Holvane SAS SFF Enclosure"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL, "KDX Parvish CL Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL, "KDX Parvish EL Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET, "KDX Virnax Jet Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR, "KDX Voskar 50 Storage"},
    {SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL, "KDX Weskil 60 Storage"},
};
// Adding or dropping a row stops the build until this count is changed too. Only the number is
// checked, not whether the keys differ.
static_assert(sizeof(kStorageSystemNames) / sizeof(kStorageSystemNames[0]) == 10, "one row per code name");

KeyedTextTable s_StorageSystemMarketingNameList;

}  // namespace

Common::string storageSystemMarketingNameFor(const Core::Device& storageSystem) {
    const Common::string fallback(kExternalStorageFamilyName);
    // Tested first, so that the lookup below is made only with a code name the device really has.
    if (!storageSystem.hasAttribute(SS::ATTR_NAME_STORAGE_SYSTEM_NAME)) return fallback;
    return keyedTextIn(s_StorageSystemMarketingNameList, kStorageSystemNames,
                       storageSystem.getValueFor(SS::ATTR_NAME_STORAGE_SYSTEM_NAME), fallback);
}

}  // namespace Operations
