/*
 * Sets an initiator's connection name by rewriting the controller's name table as a whole. visit
 * first puts the new name on the device, then collects the initiators below the same storage
 * system and turns the ID and name of each named one into a table entry. The entries come from the
 * attributes of the devices, not from the table the controller holds, so the name must be
 * published before they are collected.
 */
#include "operations/writemanageconnectionname.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/setcontrollercommand.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "operations/connection_name_table.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisssp2controller.h"
#include "operations/filters/unit_controller.h"
#include "operations/text_instances.h"
#include "schema/initiator.h"
#include "schema/storagemodnames.h"
#include "storage/capability_nodes.h"
#include "storage/finders/controller_finders.h"

namespace Operations {

namespace {

namespace I = Interface::StorageMod::Initiator;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

}  // namespace

WriteManageConnectionName::WriteManageConnectionName() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageConnectionName::~WriteManageConnectionName() {}

Core::OperationReturn WriteManageConnectionName::visit(Schema::Initiator& initiator) {
    const Common::shared_ptr<Core::Device> storageSystem = storageSystemFinder(initiator.getDevicePtr());
    const InitiatorIdentifier::Form form = InitiatorIdentifier::formOf(storageSystem);
    // The device carries the new name at once; the next discovery reads the controller's back.
    Core::AttributePublisher::Publish(
        initiator, Core::Attribute(I::ATTR_NAME_CONNECTION_NAME, getArgValue(I::ATTR_NAME_CONNECTION_NAME)), true);
    Core::DeviceList initiators;
    if (storageSystem.get() != nullptr) {
        // The search covers the whole storage system, not just the visited initiator, because an
        // initiator left out of the table would lose its name.
        Core::DeviceFinder finder(storageSystem);
        finder.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE, I::ATTR_VALUE_TYPE_INITIATOR));
        finder.find(initiators, Core::DeviceFinder::DOWN);
    }
    ConnectionNameTable::Table table;
    for (Core::DeviceList::iterator it = initiators.begin(); it != initiators.end(); ++it) {
        const Core::Device& named = **it;
        // Unnamed initiators get no entry, which is how an empty name removes one: with A named
        // and B just given an empty name, the table holds A alone.
        if (!named.hasAttribute(I::ATTR_NAME_CONNECTION_NAME) ||
            named.getValueFor(I::ATTR_NAME_CONNECTION_NAME).empty())
            continue;
        if (!ConnectionNameTable::append(table, named.getValueFor(I::ATTR_NAME_INITIATOR_ID),
                                         named.getValueFor(I::ATTR_NAME_CONNECTION_NAME), form))
            break;
    }
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    SetControllerCommand<WriteServerNameTrait> write(table, 0, 0);
    DeviceCommandReturn::executeCommand(write, static_cast<BMICDevice&>(initiator), result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteManageConnectionName::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    // The limit of 16 is declared here for callers; visit itself does not measure the text.
    Common::shared_ptr<Core::Capability> name =
        CapabilityNodes::openTextClass(I::ATTR_NAME_CONNECTION_NAME, 0, MAXIMUM_LENGTH);
    TextInstances::currentAndDefault(*name, *device, I::ATTR_NAME_CONNECTION_NAME, I::ATTR_NAME_INITIATOR_ID);
    CapabilityPublisher::Publish(*root, name);
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageConnectionName::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        // The device is an initiator, so the checks are made on what it is connected to: the
        // status filter gets the storage system, the SSP2 filter its first controller. Without a
        // controller the operation is refused before either filter runs.
        const Common::shared_ptr<Core::Device> storageSystem = storageSystemFinder(device);
        const Common::shared_ptr<Core::Device> controller = UnitController::firstControllerOf(storageSystem);
        if (controller.get() == nullptr)
            return Core::FilterReturn(
                Interface::KELMMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_NOT_APPLICABLE);
        return Core::firstRefusal([&] { return FilterControllerStatus().apply(storageSystem); },
                                  [&] { return FilterIsSSP2Controller().apply(controller); });
    });
}

}  // namespace Operations
