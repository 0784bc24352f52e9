// The controller and storage-system models discovery knows, as the library and the controllers
// identify them: the model tables behind the discovery mask.
#pragma once

#include <cstdint>
#include <iterator>

#include "schema/storagemodnames.h"

namespace DiscoveryModels {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;

// A local controller's model by its PCI subsystem id (vendor in the high 16 bits).
struct SubsystemModel {
    // For example, 0x4A2B1A40 is vendor 0x4A2B with 0x1A40 as the board's own number.
    uint32_t subsystemId;
    // Names repeat across rows, as 0x4A2B1A40 and 0x4A2B1A41 share one, so an id leads to a single
    // name but a name does not lead back to a single id.
    const char* name;
};

// A box's model, or the model of its controllers, by the box's 16-character product
// identification, blank-padded.
struct ProductModel {
    // Trailing blanks are part of the key: "KDX FC ARRAY 10 " is fifteen characters and one blank,
    // "KDX RACK BOX 8  " is fourteen and two. A lookup with trimmed text would miss such rows.
    const char* productId;
    // Which set of names this comes from depends on the table: controller names in
    // kControllersByProduct, storage-system names in kStorageSystemsByProduct.
    const char* name;
};

// The one model whose slot-based unique id and slot text carry the suffix "b".
inline constexpr uint32_t kSlotSuffixSubsystemId = 0x5C1E0A20;

// Each id appears once, in ascending order, while two names, TREMBOL and GASTOVE, appear under
// both vendor numbers. The last row uses the named constant, so the model and the slot suffix rule
// stay tied to the same id.
inline constexpr SubsystemModel kControllersBySubsystem[] = {
    {0x4A2B1A40, AC::ATTR_VALUE_CONTROLLER_NAME_BRENSIK},
    {0x4A2B1A41, AC::ATTR_VALUE_CONTROLLER_NAME_BRENSIK},
    {0x4A2B1A44, AC::ATTR_VALUE_CONTROLLER_NAME_BRILMAR},
    {0x4A2B1A48, AC::ATTR_VALUE_CONTROLLER_NAME_DREMLO},
    {0x4A2B1A49, AC::ATTR_VALUE_CONTROLLER_NAME_DREMLO},
    {0x4A2B1A4C, AC::ATTR_VALUE_CONTROLLER_NAME_FENTRAS},
    {0x4A2B1A50, AC::ATTR_VALUE_CONTROLLER_NAME_GALMIR},
    {0x4A2B1A51, AC::ATTR_VALUE_CONTROLLER_NAME_GALMIR},
    {0x4A2B1A54, AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE},
    {0x4A2B1A58, AC::ATTR_VALUE_CONTROLLER_NAME_JORVEK},
    {0x4A2B1A59, AC::ATTR_VALUE_CONTROLLER_NAME_JORVEK},
    {0x4A2B1A5C, AC::ATTR_VALUE_CONTROLLER_NAME_KOSSEL},
    {0x4A2B1A5D, AC::ATTR_VALUE_CONTROLLER_NAME_KOSSEL},
    {0x4A2B1A60, AC::ATTR_VALUE_CONTROLLER_NAME_LUNDRAS},
    {0x4A2B1A64, AC::ATTR_VALUE_CONTROLLER_NAME_MESKOT},
    {0x4A2B1A68, AC::ATTR_VALUE_CONTROLLER_NAME_MIRLOT},
    {0x4A2B1A69, AC::ATTR_VALUE_CONTROLLER_NAME_MIRLOT},
    {0x4A2B1A6C, AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC},
    {0x4A2B1A70, AC::ATTR_VALUE_CONTROLLER_NAME_ORVATH},
    {0x4A2B1A74, AC::ATTR_VALUE_CONTROLLER_NAME_PESKAL},
    {0x4A2B1A78, AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL},
    {0x4A2B1A7C, AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL},
    {0x4A2B1A7D, AC::ATTR_VALUE_CONTROLLER_NAME_DUNMERIC},
    {0x4A2B1A80, AC::ATTR_VALUE_CONTROLLER_NAME_TOLVAST},
    {0x4A2B1A81, AC::ATTR_VALUE_CONTROLLER_NAME_KALDREN},
    {0x4A2B1A82, AC::ATTR_VALUE_CONTROLLER_NAME_SAVOLT},
    {0x4A2B1A83, AC::ATTR_VALUE_CONTROLLER_NAME_STOLMEK},
    {0x4A2B1A84, AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE},
    {0x4A2B1A88, AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN},
    {0x4A2B1A8C, AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL},
    {0x4A2B1A90, AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL},
    {0x4A2B1A94, AC::ATTR_VALUE_CONTROLLER_NAME_WINTRAS},
    {0x4A2B1A98, AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND},
    {0x4A2B1A99, AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND},
    // Boards of the maker's earlier vendor number.
    {0x5C1E0A10, AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL},
    {kSlotSuffixSubsystemId, AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE},
};

// The controllers' model does not follow from the box's model, nor the reverse, so both tables are
// needed. "KDX SAS BOX 2000" and "KDX SAS BOX 2001" share a controller name but differ as storage
// systems; "KDX FC ARRAY 30 " and "KDX FC ARRAY 40 " differ in controller name but are the same
// storage system.
inline constexpr ProductModel kControllersByProduct[] = {
    {"QV SERVENTA 1000", AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR},
    {"QV SERVENTA 1100", AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR},
    {"QV SERVENTA 2000", AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL},
    {"QV SERVENTA 2100", AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL},
    {"KDX SAS BOX 2000", AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS},
    {"KDX SAS BOX 2001", AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS},
    {"KDX SAS BOX 2500", AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS},
    {"KDX SCSI BOX 300", AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL},
    {"KDX SCSI BOX 310", AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL},
    {"KDX SCSI BOX 400", AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL},
    {"KDX FC ARRAY 10 ", AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN},
    {"KDX FC ARRAY 30 ", AC::ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET},
    {"KDX FC ARRAY 40 ", AC::ATTR_VALUE_CONTROLLER_NAME_SUPER_VIRNAX},
    {"KDX FC ARRAY 50 ", AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN},
};

// Four products here have no row in kControllersByProduct: FC arrays 20 and 60 and rack boxes 8
// and 9. Code that looks a product up in both tables must expect a storage-system name without a
// controller name.
inline constexpr ProductModel kStorageSystemsByProduct[] = {
    {"QV SERVENTA 1000", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR},
    {"QV SERVENTA 1100", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR},
    {"QV SERVENTA 2000", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL},
    {"QV SERVENTA 2100", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL},
    {"KDX SAS BOX 2000", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF},
    {"KDX SAS BOX 2001", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF},
    {"KDX SAS BOX 2500", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF},
    {"KDX SCSI BOX 300", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL},
    {"KDX SCSI BOX 310", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL},
    {"KDX SCSI BOX 400", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL},
    {"KDX FC ARRAY 10 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN},
    {"KDX FC ARRAY 20 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN},
    {"KDX FC ARRAY 30 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET},
    {"KDX FC ARRAY 40 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET},
    {"KDX FC ARRAY 50 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN},
    {"KDX FC ARRAY 60 ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN},
    {"KDX RACK BOX 8  ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR},
    {"KDX RACK BOX 9  ", SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_DESSOR},
};

// Counts up to the terminator, which is not included: "QV SERVENTA 1000" gives 16, and "KDX FC
// ARRAY 10" without its closing blank gives 15 and fails. Being constexpr, it can run inside the
// assertions below.
constexpr bool sixteenCharacters(const char* text) {
    unsigned int length = 0;
    while (text[length] != '\0') ++length;
    return length == 16;
}

// Taking the array by reference lets N be deduced from the table, so a new row is covered without
// a change here; a plain pointer would lose the row count.
template <unsigned int N>
constexpr bool everyProductSixteenCharacters(const ProductModel (&rows)[N]) {
    for (const ProductModel& row : rows)
        if (!sixteenCharacters(row.productId)) return false;
    return true;
}

// A row with a missing or extra blank stops the build instead of becoming a key that no
// 16-character identification can match. Only the length is checked, not spelling or duplicates.
static_assert(everyProductSixteenCharacters(kControllersByProduct) &&
                  everyProductSixteenCharacters(kStorageSystemsByProduct),
              "a product identification is 16 characters, blank-padded");
// Rows are counted, not distinct names, so two ids of one model count as two. Adding or removing a
// row means changing the number here and the totals in the message, where 36 and 14 make 50.
static_assert(std::size(kControllersBySubsystem) == 36 && std::size(kControllersByProduct) == 14,
              "50 controller models: 36 by subsystem id, 14 by product identification");
static_assert(std::size(kStorageSystemsByProduct) == 18, "18 storage-system models");

}  // namespace DiscoveryModels

namespace DiscoveryModels {

// The enclosure processors whose configuration mode can be read (and set), by their 16-character
// product identification, blank-padded.
inline constexpr const char* kConfigurationModeProcessors[] = {"KDX SEP MODES   ", "KDX SEP MODES V2"};

}  // namespace DiscoveryModels
