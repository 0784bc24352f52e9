/*
 * Tells discovery which controller and storage-system models to keep, through a single request on
 * the root. Two lists fixed at compile time supply the models. Each entry becomes an argument
 * beside one mask-type argument, and the request is performed once, after both lists have been
 * added. A device that does not offer the operation is left untouched.
 */
#include <iterator>

#include "core/deviceoperation.h"
#include "modules/qrmcommon.h"
#include "schema/storagemodnames.h"

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace SS = Interface::StorageMod::StorageSystem;
namespace Root = Interface::StorageMod::ModRoot;

// The models the program supports; discovery keeps no other.
constexpr const char* kSupportedControllers[] = {
    AC::ATTR_VALUE_CONTROLLER_NAME_BRENSIK,      AC::ATTR_VALUE_CONTROLLER_NAME_BRILMAR,
    AC::ATTR_VALUE_CONTROLLER_NAME_DREMLO,       AC::ATTR_VALUE_CONTROLLER_NAME_DUNMERIC,
    AC::ATTR_VALUE_CONTROLLER_NAME_FARLEN,       AC::ATTR_VALUE_CONTROLLER_NAME_FENTRAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_GALMIR,       AC::ATTR_VALUE_CONTROLLER_NAME_GASTOVE,
    AC::ATTR_VALUE_CONTROLLER_NAME_HALVERN,      AC::ATTR_VALUE_CONTROLLER_NAME_HOLVANE_SAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_JORVEK,       AC::ATTR_VALUE_CONTROLLER_NAME_KALDREN,
    AC::ATTR_VALUE_CONTROLLER_NAME_KOSSEL,       AC::ATTR_VALUE_CONTROLLER_NAME_LUNDRAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_MESKOT,       AC::ATTR_VALUE_CONTROLLER_NAME_MIRLOT,
    AC::ATTR_VALUE_CONTROLLER_NAME_NEBRIC,       AC::ATTR_VALUE_CONTROLLER_NAME_ORVATH,
    AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_CL,   AC::ATTR_VALUE_CONTROLLER_NAME_PARVISH_EL,
    AC::ATTR_VALUE_CONTROLLER_NAME_PESKAL,       AC::ATTR_VALUE_CONTROLLER_NAME_QUARVEL,
    AC::ATTR_VALUE_CONTROLLER_NAME_SUPER_VIRNAX, AC::ATTR_VALUE_CONTROLLER_NAME_TALVOREN,
    AC::ATTR_VALUE_CONTROLLER_NAME_TOLVAST,      AC::ATTR_VALUE_CONTROLLER_NAME_TREMBOL,
    AC::ATTR_VALUE_CONTROLLER_NAME_TROMIL,       AC::ATTR_VALUE_CONTROLLER_NAME_ULVANE,
    AC::ATTR_VALUE_CONTROLLER_NAME_VIRNAX_JET,   AC::ATTR_VALUE_CONTROLLER_NAME_VOSKAR,
    AC::ATTR_VALUE_CONTROLLER_NAME_WESKIL,       AC::ATTR_VALUE_CONTROLLER_NAME_WINTRAS,
    AC::ATTR_VALUE_CONTROLLER_NAME_ZORLAND,
};

// A model that is known both as a controller and as a storage system, such as FARLEN or WESKIL,
// needs an entry in both lists, because the two go out under different attribute names. The
// entries need not pair up: the one controller name HOLVANE_SAS stands beside separate LFF and SFF
// names here.
constexpr const char* kSupportedStorageSystems[] = {
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_FARLEN,          SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HALVERN,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_LFF, SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_HOLVANE_SAS_SFF,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_CL,      SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_PARVISH_EL,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VIRNAX_JET,      SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_VOSKAR,
    SS::ATTR_VALUE_STORAGE_SYSTEM_NAME_WESKIL,
};

// A model added or removed needs its count changed here as well, or the build stops. Replacing one
// name by another, or listing one twice in place of another, passes unnoticed.
static_assert(std::size(kSupportedControllers) == 33 && std::size(kSupportedStorageSystems) == 9,
              "33 controller and 9 storage-system models");

// Collects one pair as a set argument of the operation; nothing is sent from here.
void set(Core::DeviceOperation& operation, const char* name, const char* value) {
    operation.SetArgument(Core::DeviceOperation::Argument(Core::DeviceOperation::ACTION_SET,
                                                          Core::Attribute(name, Core::AttributeValue(value))));
}

}  // namespace

void QRMCommon::MaskControllers(Common::shared_ptr<Core::Device> device) {
    // Without the operation no mask is written, so this call puts no limit on discovery. The
    // device itself must not be null.
    if (!device->hasOperation(Root::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY)) return;
    Common::shared_ptr<Core::DeviceOperation> mask =
        device->getOperation(Root::OPERATION_WRITE_ALLOWED_CONTROLLER_DISCOVERY);
    // Each model is an argument of its own under the same name.
    set(*mask, Root::ATTR_NAME_MASK_TYPE, Root::ATTR_VALUE_MASK_TYPE_ENABLED);
    // With the mask type, 33 controllers and 9 storage systems, the request carries 1 + 33 + 9 =
    // 43 arguments.
    for (const char* name : kSupportedControllers) set(*mask, AC::ATTR_NAME_CONTROLLER_NAME, name);
    for (const char* name : kSupportedStorageSystems) set(*mask, SS::ATTR_NAME_STORAGE_SYSTEM_NAME, name);
    // Performed only once the list is complete, because a model missing from the mask is left out
    // of discovery.
    device->perform(mask);
}
