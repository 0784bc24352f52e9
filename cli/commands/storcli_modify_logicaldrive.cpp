// The modify groups that act on logical drives: a new layout (RAID level, parity groups, stripe
// size), a larger size, another number, the label, the array accelerator, the preferred
// controller slot, and bringing a logical drive the controller holds out of service back.
// Extending and re-enabling can cost data or access, so both ask first unless forced.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "cli/base/clierror.h"
#include "cli/base/climessages.h"
#include "cli/words/cliwordsnames.h"
#include "cli/commands/paramchecks.h"
#include "cli/commands/storcli.h"
#include "cli/report/target_run.h"
#include "schema/storagemodnames.h"
#include "text/keys.h"

namespace {

const char kStateForbids[] =
    "The logical drive is in a state which prevents this operation from completing. Use the \"show\" command for "
    "more information.";
const char kExtensionQuestion[] =
    "Extension may not be supported on certain operating systems. Performing extension on these operating systems "
    "can cause data to become inaccessible. See KDX documentation for details. Continue? (y/n) ";
const char kReenableQuestion[] =
    "Any previously existing data on the logical drive may not be valid or recoverable. Continue? (y/n) ";
const char kManualPathModeNeeded[] =
    "Preferred path mode must be set to manual to use this command. See help for details.";

bool isStatusOk(const DevicePtr& logicalDrive) {
    return attributeText(logicalDrive, ATTR_NAME_STATUS) == ATTR_VALUE_STATUS_OK;
}

// A number typed for renumbering; digits beyond any logical drive number read as out of range
// rather than wrapping round to a number in range.
long long typedNumber(const std::string& typed) { return std::strtoll(typed.c_str(), nullptr, 10); }

// The device whose redundancy settings hold the preferred path mode: above the controller.
DevicePtr pathModeHolder(const DevicePtr& target) {
    const DevicePtr controller = CMFacade::controller(target);
    if (!controller.get()) return controller;
    return controller->hasParent() ? controller->pParent() : controller;
}

void performArgument(const DevicePtr& device, const char* operationName, Core::DeviceOperation::EnAction action,
                     const char* name, const std::string& value) {
    const OperationPtr operation = device->getOperation(operationName);
    operation->ClearArgumentList();
    operation->SetArgument(Core::DeviceOperation::Argument(action, Core::Attribute(name, value.c_str())));
    CTargetRun::ended(device->perform(operation));
}

}  // namespace

bool StorageCLI::isReadyForNewLayout() {
    bool stop = false;
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_LOGICAL_DRIVE, CliMessage::logicalDriveTarget);
    if (stop) return false;
    if (isStatusOk(m_targets.front())) return true;
    CTargetRun::fail(kStateForbids);
    return false;
}

void StorageCLI::ModifyMigration() {
    // A count or stripe size not given keeps the drive's own; where the layout offers none the
    // facade falls back to the default.
    const std::string raid = CLI_HELPERS::popValue(m_params, CliWord::raid, CliWord::current);
    const std::string groups = CLI_HELPERS::popValue(m_params, CliWord::numberparitygroups, CliWord::current);
    const std::string stripe = CLI_HELPERS::popValue(m_params, CliWord::stripesize, CliWord::current);
    if (!isReadyForNewLayout()) return;
    // A new layout shows at once in the status, however far the move has come.
    ProcessOp(OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE,
              {{ATTR_NAME_RAID, raid}, {ATTR_NAME_PARITY_GROUP_COUNT, groups}, {ATTR_NAME_STRIPE_SIZE, stripe}},
              TargetReadings::attributes(
                  {ATTR_NAME_RAID, ATTR_NAME_PARITY_GROUP_COUNT, ATTR_NAME_STRIPE_SIZE, ATTR_NAME_STATUS}));
}

void StorageCLI::ModifyExtension() {
    const std::string size = CLI_HELPERS::popValue(m_params, CliWord::size, "");
    const bool forced = CLI_HELPERS::popUnsettable(m_params, CliWord::forced);
    if (!isReadyForNewLayout()) return;
    bool stop = false;
    if (size != CliWord::query) CParamChecks::forcedCheck(stop, forced, kExtensionQuestion);
    if (stop) return;
    ProcessOp(OPERATION_WRITE_EXTEND_LOGICAL_DRIVE, {{ATTR_NAME_USEABLE_BLOCKS, size}},
              TargetReadings::attributes({ATTR_NAME_USEABLE_BLOCKS, ATTR_NAME_STATUS}));
}

void StorageCLI::ModifyRenumber() {
    const long long number = typedNumber(CLI_HELPERS::popValue(m_params, CliWord::number, ""));
    if (!m_params.empty()) {
        CTargetRun::fail(CliMessage::syntaxErrorAt(m_params.front().first));
        return;
    }
    if (number < 1 || number > 32) {
        CTargetRun::fail("Value must be between 1 and 32");
        return;
    }
    if (m_targets.size() != 1) {
        CTargetRun::fail(CliMessage::oneTargetOnly);
        return;
    }
    const DevicePtr& target = m_targets.front();
    if (!target->hasOperation(OPERATION_WRITE_REORDER_LOGICAL_DRIVE)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    // The controller counts its logical drives from 0.
    performArgument(target, OPERATION_WRITE_REORDER_LOGICAL_DRIVE, Core::DeviceOperation::ACTION_SET,
                    ATTR_NAME_DRIVE_NUMBER, std::to_string(number - 1));
}

void StorageCLI::ModifyLogicalDriveLabel() {
    HandEachLogicalDrive(CliWord::logicaldrivelabel, false, &StorageCLI::SetLDLabel, ATTR_NAME_LOGICAL_DRIVE_NAME);
}

void StorageCLI::ModifyArrayAccelerator() {
    HandEachLogicalDrive(CliWord::arrayaccelerator, true, &StorageCLI::ChangeArrayAccel, ATTR_NAME_ARRAY_ACCELERATOR);
}

void StorageCLI::HandEachLogicalDrive(const char* keyword, bool targetCheckFirst, LogicalDriveHandler handler,
                                      const char* setting) {
    bool stop = false;
    const std::string value = CLI_HELPERS::popValue(m_params, keyword, "");
    if (targetCheckFirst)
        CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_LOGICAL_DRIVE, CliMessage::logicalDriveTarget);
    CParamChecks::extraneousCheck(stop, m_params, m_commandLine, m_printer);
    if (!targetCheckFirst)
        CParamChecks::targetCheck(stop, m_targets, ATTR_VALUE_TYPE_LOGICAL_DRIVE, CliMessage::logicalDriveTarget);
    if (stop) return;
    CTargetRun run(m_targets, TargetReadings::attributes({setting}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        (this->*handler)(target, value);
    }
}

void StorageCLI::ModifyPreferredSlot() {
    bool stop = false;
    const std::string slot =
        TakeCheckedValue(CliWord::chassisslot, ATTR_VALUE_TYPE_LOGICAL_DRIVE, CliMessage::logicalDriveTarget, stop);
    const DevicePtr holder = m_targets.empty() ? DevicePtr() : pathModeHolder(m_targets.front());
    if (holder.get() && holder->hasAttribute(ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) &&
        attributeText(holder, ATTR_NAME_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE) ==
            ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT) {
        CTargetRun::fail(kManualPathModeNeeded);
        stop = true;
    }
    if (!stop)
        ProcessOp(OPERATION_WRITE_SET_PREFERRED_PATH, {{ATTR_NAME_IO_SLOT, slot}},
                  TargetReadings::associated(ASSOCIATION_PREFERRED_PATH));
}

void StorageCLI::ModifyReenable() {
    // Neither keyword is taken out of the list: nothing checks for leftovers here.
    const bool forced = std::any_of(m_params.begin(), m_params.end(),
                                    [](const CParamList::value_type& pair) { return pair.first == CliWord::forced; });
    bool stop = false;
    CParamChecks::forcedCheck(stop, forced, kReenableQuestion);
    if (stop) return;
    // A drive held out of service shows why; back in service it shows neither.
    CTargetRun run(m_targets,
                   TargetReadings::attributes({ATTR_NAME_STATUS, ATTR_NAME_EXPAND_FAILURE,
                                               Interface::StorageMod::LogicalDrive::ATTR_NAME_MEDIA_EXCHANGE_READY}));
    for (const DevicePtr& target : m_targets) {
        const CTargetRun::Step step = run.take(target);
        ReenableLD(target);
    }
}

void StorageCLI::ChangeArrayAccel(const DevicePtr& device, const std::string& value) {
    Core::DeviceOperation::EnAction action;
    if (value == CliWord::enable)
        action = Core::DeviceOperation::ACTION_ADD;
    else if (value == CliWord::disable)
        action = Core::DeviceOperation::ACTION_REMOVE;
    else {
        CTargetRun::fail("Invalid arrayaccelerator setting specified.");
        return;
    }
    // The setting lives in the controller (or its storage system), which keeps one set of the
    // logical drives whose accelerator is on: this drive joins or leaves it, the others stay.
    DevicePtr owner = CMFacade::controller(device);
    if (owner.get() && owner->hasParent() && CMFacade::isTargetType(owner->pParent(), ATTR_VALUE_TYPE_STORAGE_SYSTEM))
        owner = owner->pParent();
    if (!owner.get() || !owner->hasOperation(OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR) ||
        !device->hasOperation(OPERATION_READ_LOGICAL_DRIVE_INFO) || !device->hasAttribute(ATTR_NAME_DRIVE_NUMBER)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    if (isError()) return;
    performArgument(owner, OPERATION_WRITE_MANAGE_ARRAY_ACCELERATOR, action, ATTR_NAME_UNIQUE_ID,
                    attributeText(device, ATTR_NAME_UNIQUE_ID));
}

void StorageCLI::ReenableLD(const DevicePtr& device) {
    if (!CMFacade::isTargetType(device, ATTR_VALUE_TYPE_LOGICAL_DRIVE)) {
        CTargetRun::fail(CliMessage::logicalDriveTarget);
        return;
    }
    if (!device->hasOperation(OPERATION_WRITE_REENABLE_LOGICAL_DRIVE)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    if (isError()) return;
    const OperationPtr operation = device->getOperation(OPERATION_WRITE_REENABLE_LOGICAL_DRIVE);
    operation->ClearArgumentList();
    CTargetRun::ended(device->perform(operation));
}

void StorageCLI::SetLDLabel(const DevicePtr& device, const std::string& label) {
    if (!device->hasOperation(OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME)) {
        CTargetRun::fail(CliMessage::notSupported);
        return;
    }
    if (isError()) return;
    performArgument(device, OPERATION_WRITE_SET_LOGICAL_DRIVE_NAME, Core::DeviceOperation::ACTION_SET,
                    ATTR_NAME_LOGICAL_DRIVE_NAME, label);
}
