/*
 * Keeps the program-wide mask that decides which controller and storage system models are enabled,
 * and turns model ids and bus types into names. A write replaces the mask type and both name lists
 * together, and the two enabled tests read them on each call. The name tables are filled from the
 * discovery models on first use and serve both the id lookups and the capability tree, which
 * offers each known name and marks those now listed. The mask works on names, so an id has to be
 * turned into its name before it can be tested.
 */
#include "storage/writeallowedcontrollerdiscovery.h"

#include "common/compoundlist.h"
#include "common/conversion.h"
#include "common/ctlmap.h"
#include "core/argumentproblem.h"
#include "core/kelmmod.h"
#include "storage/capability_nodes.h"
#include "storage/discovery_models.h"

namespace Operations {

namespace {

namespace Root = Interface::StorageMod::ModRoot;
namespace Return = Interface::KELMMod::OperationReturn;
using CapabilityNodes::closedTextClass;
using CapabilityNodes::instance;
using Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_MULTIPLE;
using Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE;

typedef Common::map<Common::string, Common::string, Common::DefaultAllocator> NameTable;

// The mask as the last write left it; at start every model is enabled.
Common::string s_maskType(Root::ATTR_VALUE_MASK_TYPE_DISABLED);
// Both lists start empty, and with the mask type at DISABLED an empty list excludes nothing.
Common::CompoundList s_controllerMaskList(false);
Common::CompoundList s_storageSystemMaskList(false);

// Each table is filled by its accessor below; go through that and not the table itself, which may
// still be empty.
NameTable s_ControllerIDToName;
NameTable s_StorageIDToName;
Common::map<unsigned int, Common::string, Common::DefaultAllocator> s_dwBusTypeToStr;

struct BusTypeText {
    unsigned int busType;
    const char* text;
};

constexpr BusTypeText kBusTypes[] = {
    {0, Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_ISA},
    {1, Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_EISA},
    {2, Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_PCI},
    {3, Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_SCSI},
    {4, Interface::StorageMod::ArrayController::ATTR_VALUE_BUS_TYPE_FIBRE},
};

// Being empty is the sign that the table is not filled yet, so the rows are copied once. Subsystem
// ids, turned into text, and product ids share the one table; if two rows had the same key, the
// later would win.
const NameTable& controllerNames() {
    if (s_ControllerIDToName.empty()) {
        for (const DiscoveryModels::SubsystemModel& row : DiscoveryModels::kControllersBySubsystem)
            s_ControllerIDToName[Conversion::toString(row.subsystemId)] = row.name;
        for (const DiscoveryModels::ProductModel& row : DiscoveryModels::kControllersByProduct)
            s_ControllerIDToName[row.productId] = row.name;
    }
    return s_ControllerIDToName;
}

const NameTable& storageSystemNames() {
    if (s_StorageIDToName.empty())
        for (const DiscoveryModels::ProductModel& row : DiscoveryModels::kStorageSystemsByProduct)
            s_StorageIDToName[row.productId] = row.name;
    return s_StorageIDToName;
}

// Uses find and not the index operator, so an unknown key gives an empty string and adds no row to
// the table.
Common::string lookUp(const NameTable& table, const Common::string& key) {
    NameTable::const_iterator found = table.find(key);
    return found == table.end() ? Common::string() : (*found).second;
}

// The mask type sets the meaning of the list. With only model A listed, ENABLED allows A alone and
// DISABLED allows all but A. Under any other type no name is enabled.
bool enabledBy(const Common::CompoundList& listed, const Common::string& name) {
    if (s_maskType == Root::ATTR_VALUE_MASK_TYPE_ENABLED) return listed.contains(name);
    if (s_maskType == Root::ATTR_VALUE_MASK_TYPE_DISABLED) return !listed.contains(name);
    return false;
}

// One instance per table row, in key order: a name several rows share is offered once a row.
Common::shared_ptr<Core::Capability> namesClass(const char* argumentName, const NameTable& table,
                                                const Common::CompoundList& listed) {
    Common::shared_ptr<Core::Capability> names = closedTextClass(argumentName, ATTR_VALUE_CARDINALITY_MULTIPLE);
    for (NameTable::const_iterator it = table.begin(); it != table.end(); ++it)
        Core::CapabilityPublisher::Publish(*names, instance((*it).second, false, listed.contains((*it).second)));
    return names;
}

}  // namespace

WriteAllowedControllerDiscovery::WriteAllowedControllerDiscovery() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteAllowedControllerDiscovery::~WriteAllowedControllerDiscovery() {}

// The root passed in is not used: the mask is held in this file's statics, so a write holds for
// the whole program.
Core::OperationReturn WriteAllowedControllerDiscovery::visit(Schema::ModRoot&) {
    Core::OperationReturn result(Return::ATTR_VALUE_STATUS_SUCCESS);
    // Without a mask type the write could only disable every model; it is refused instead and
    // the mask stays as it was.
    if (!hasArgument(Root::ATTR_NAME_MASK_TYPE)) {
        DeviceCommandReturn::ArgumentProblem(Return::ATTR_VALUE_STATUS_ARGUMENT_MISSING, Root::ATTR_NAME_MASK_TYPE,
                                             result);
        return result;
    }
    s_maskType = getArgValue(Root::ATTR_NAME_MASK_TYPE);
    // The lists are emptied so that a write replaces the mask and does not add to it. A write of
    // ENABLED with one controller name therefore leaves the storage system list empty, which
    // disables every storage system.
    s_controllerMaskList.Clear();
    s_storageSystemMaskList.Clear();
    for (const_iterator it = beginArgument(); it != endArgument(); ++it) {
        // Only arguments with the set action count. The mask type itself also comes by in this
        // loop and matches neither name below.
        if ((*it).first != ACTION_SET) continue;
        const Common::string& name = (*it).second.first;
        const Common::string value((*it).second.second);
        if (name == Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME)
            s_storageSystemMaskList.Add(value);
        else if (name == Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME)
            s_controllerMaskList.Add(value);
    }
    return result;
}

// The device is ignored, since the tree shows the shared mask and the model tables.
Common::shared_ptr<Core::Capability> WriteAllowedControllerDiscovery::getCapabilityPtr(
    Common::shared_ptr<Core::Device>) {
    const bool enabled = s_maskType == Root::ATTR_VALUE_MASK_TYPE_ENABLED;
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> maskType =
        closedTextClass(Root::ATTR_NAME_MASK_TYPE, ATTR_VALUE_CARDINALITY_SINGLE);
    // DISABLED has the first flag fixed to true, in line with the mask type at start; the second
    // flag follows the current mask.
    Core::CapabilityPublisher::Publish(*maskType, instance(Root::ATTR_VALUE_MASK_TYPE_DISABLED, true, !enabled));
    Core::CapabilityPublisher::Publish(*maskType, instance(Root::ATTR_VALUE_MASK_TYPE_ENABLED, false, enabled));
    Core::CapabilityPublisher::Publish(*root, maskType);
    Core::CapabilityPublisher::Publish(
        *root, namesClass(Interface::StorageMod::StorageSystem::ATTR_NAME_STORAGE_SYSTEM_NAME, storageSystemNames(),
                          s_storageSystemMaskList));
    Core::CapabilityPublisher::Publish(
        *root, namesClass(Interface::StorageMod::ArrayController::ATTR_NAME_CONTROLLER_NAME, controllerNames(),
                          s_controllerMaskList));
    return root;
}

// Expects the model's name as the tables give it, not its id.
bool WriteAllowedControllerDiscovery::isControllerEnabled(const Common::string& name) {
    return enabledBy(s_controllerMaskList, name);
}

bool WriteAllowedControllerDiscovery::isStorageSystemEnabled(const Common::string& name) {
    return enabledBy(s_storageSystemMaskList, name);
}

// Fills its map on first use, like the name tables. Bus type 4 gives the fibre text; 5 is in no
// row and gives an empty string.
Common::string WriteAllowedControllerDiscovery::busTypeToString(const unsigned int& busType) {
    if (s_dwBusTypeToStr.empty())
        for (const BusTypeText& row : kBusTypes) s_dwBusTypeToStr[row.busType] = row.text;
    Common::map<unsigned int, Common::string, Common::DefaultAllocator>::const_iterator found =
        s_dwBusTypeToStr.find(busType);
    return found == s_dwBusTypeToStr.end() ? Common::string() : (*found).second;
}

// The key is either a product id or a subsystem id written as Conversion::toString writes it; an
// unknown one gives an empty string.
Common::string WriteAllowedControllerDiscovery::controllerIDTostring(const Common::string& key) {
    return lookUp(controllerNames(), key);
}

// Storage systems are keyed by product id alone, so a subsystem id is not a key here.
Common::string WriteAllowedControllerDiscovery::storageSystemIDTostring(const Common::string& key) {
    return lookUp(storageSystemNames(), key);
}

}  // namespace Operations
