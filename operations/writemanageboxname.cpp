/*
 * Writes a storage system's box name by reading the controller's parameter block, replacing the
 * name field and sending the whole block back. The other fields go back as they were read, so the
 * read has to succeed before anything is written. getCapabilityPtr describes the text a caller may
 * pass, and pFilterImpl decides which devices the operation is offered for.
 */
#include "operations/writemanageboxname.h"

#include <cstring>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "commands/setcontrollercommand.h"
#include "core/kelmmod.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/text_instances.h"
#include "schema/storagemodnames.h"
#include "schema/storagesystem.h"
#include "storage/capability_nodes.h"

namespace Operations {

namespace {

namespace SS = Interface::StorageMod::StorageSystem;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

}  // namespace

WriteManageBoxName::WriteManageBoxName() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteManageBoxName::~WriteManageBoxName() {}

Core::OperationReturn WriteManageBoxName::visit(Schema::StorageSystem& storageSystem) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    // Without a name the controller's would be blanked: nothing is sent.
    if (!hasArgument(SS::ATTR_NAME_BOX_NAME)) {
        DeviceCommandReturn::ArgumentProblem(ATTR_VALUE_STATUS_ARGUMENT_MISSING, SS::ATTR_NAME_BOX_NAME, result);
        return result;
    }
    ConcreteBMICDevice& bmic = storageSystem;
    SenseControllerCommand<SenseControllerParametersTrait> read(0, 0);
    // From the controller itself: a change another writer made to the block since discovery stays.
    read.PassThrough(true);
    // Stops on either sign of failure, a false return or a result that tests false, so a block
    // that was not read is not written back.
    if (!DeviceCommandReturn::executeCommand(read, bmic, result) || !result) return result;
    Common::copy_ptr<_CONTROLLER_PARAMETERS> parameters = read.result();
    const Common::string name = getArgValue(SS::ATTR_NAME_BOX_NAME);
    // A longer name is cut without an error: of 25 characters the first 20 are sent. A name that
    // is given but empty has length 0, so it clears the field.
    const std::size_t length = name.size() < MAXIMUM_LENGTH ? name.size() : MAXIMUM_LENGTH;
    // The field is zeroed first, or the end of a longer old name would stay: AB over SERVER would
    // read ABRVER.
    std::memset(parameters->sHardwareName, 0, sizeof(parameters->sHardwareName));
    std::memcpy(parameters->sHardwareName, name.c_str(), length);
    SetControllerCommand<SetControllerParametersTrait> write(parameters, 0, 0);
    DeviceCommandReturn::executeCommand(write, bmic, result);
    return result;
}

Common::shared_ptr<Core::Capability> WriteManageBoxName::getCapabilityPtr(Common::shared_ptr<Core::Device> device) {
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    Common::shared_ptr<Core::Capability> name =
        CapabilityNodes::openTextClass(SS::ATTR_NAME_BOX_NAME, 0, MAXIMUM_LENGTH);
    TextInstances::currentAndDefault(*name, *device, SS::ATTR_NAME_BOX_NAME, SS::ATTR_NAME_CHASSIS_SERIAL_NUMBER);
    CapabilityPublisher::Publish(*root, name);
    return root;
}

Common::shared_ptr<Core::Filter> WriteManageBoxName::pFilterImpl() const {
    return Core::makeVerdictFilter([](const Common::shared_ptr<Core::Device>& device) {
        return Core::firstRefusal([&] { return FilterControllerStatus().apply(device); },
                                  [&] { return FilterConfiguredController().apply(device); });
    });
}

}  // namespace Operations
