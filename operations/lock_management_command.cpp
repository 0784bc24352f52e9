/*
 * Sends one lock-management command to a storage system and turns the answer code into a published
 * lock state. sendLockManagement runs the command, and stateFor picks the matching text from the
 * caller's table, so operations with different wording can share the path.
 */
#include "operations/lock_management_command.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/sensecontrollercommand.h"
#include "core/kelmmod.h"
#include "core/publishers.h"
#include "operations/configmodnames.h"

namespace Operations {

namespace {

const char* stateFor(uint32_t code, const LockAnswerStates& states) {
    switch (code) {
        case 1:
            return states.taken;
        case 4:
            return states.heldElsewhere;
        case 8:
            return states.alreadyHeld;
        // Code 2, for instance, gives null, and the published state stays as it was.
        default:
            return nullptr;
    }
}

}  // namespace

Core::OperationReturn sendLockManagement(Schema::StorageSystem& storageSystem, uint32_t detail,
                                         const LockAnswerStates& states) {
    Core::OperationReturn result(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS);
    SenseControllerCommand<LockManagementTrait> command(detail, 0);
    // The lock lives in the controller: an answer kept from an earlier request would lie.
    command.PassThrough(true);
    ConcreteBMICDevice& bmic = storageSystem;
    // The answer may be read only past this point; a failed command returns with its failure in
    // `result`.
    if (!DeviceCommandReturn::executeCommand(command, bmic, result)) return result;
    const char* state = stateFor(command.result()->dwLock, states);
    if (state != nullptr)
        Core::AttributePublisher::Publish(
            storageSystem, Core::Attribute(Interface::ConfigMod::StorageSystem::ATTR_NAME_LOCK_STATE, state), false);
    return result;
}

}  // namespace Operations
