/*
 * Releases an erased drive through the same code that stops an erase: both visits pass the drive
 * to WriteStopDriveErase, once as the device and once as the command interface. What sets this
 * operation apart is its filter, whose refusal says that the erase has not yet completed.
 */
#include "operations/writeenableeraseddrive.h"

#include "operations/erase_progress_filter.h"
#include "operations/writestopdriveerase.h"
#include "schema/logicaldrive.h"
#include "schema/physicaldrive.h"

namespace Operations {

WriteEnableErasedDrive::WriteEnableErasedDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteEnableErasedDrive::~WriteEnableErasedDrive() {}

Common::shared_ptr<Core::Filter> WriteEnableErasedDrive::pFilterImpl() const {
    return EraseState::progressFilter(
        nullptr,
        Interface::ConfigMod::UnavailableOperationReason::ATTR_VALUE_UNAVAILABLE_REASON_DRIVE_ERASE_NOT_YET_COMPLETED);
}

Core::OperationReturn WriteEnableErasedDrive::visit(Schema::LogicalDrive& logicalDrive) {
    return WriteStopDriveErase::visit(logicalDrive, logicalDrive);
}

Core::OperationReturn WriteEnableErasedDrive::visit(Schema::PhysicalDrive& physicalDrive) {
    return WriteStopDriveErase::visit(physicalDrive, physicalDrive);
}

}  // namespace Operations
