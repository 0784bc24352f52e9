/*
 * Sends the request that stops a drive erase, for logical and physical drives alike, through one
 * shared static method.
 */
#include "operations/writestopdriveerase.h"

#include "operations/erase_progress_filter.h"
#include "operations/erase_state_request.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"

namespace Operations {

WriteStopDriveErase::WriteStopDriveErase() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteStopDriveErase::~WriteStopDriveErase() {}

Common::shared_ptr<Core::Filter> WriteStopDriveErase::pFilterImpl() const {
    return EraseState::progressFilter(
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_COMPLETED, nullptr);
}

// The same object is passed twice, once as the device and once as the controller interface that
// takes the command.
Core::OperationReturn WriteStopDriveErase::visit(Schema::LogicalDrive& logicalDrive) {
    return visit(logicalDrive, logicalDrive);
}

Core::OperationReturn WriteStopDriveErase::visit(Schema::PhysicalDrive& physicalDrive) {
    return visit(physicalDrive, physicalDrive);
}

// Being static, it can be called without creating the operation or consulting its filter.
Core::OperationReturn WriteStopDriveErase::visit(Core::Device& drive, BMICDevice& bmic) {
    return EraseState::sendRequest(drive, bmic, EraseState::kStopOrEnable);
}

}  // namespace Operations
