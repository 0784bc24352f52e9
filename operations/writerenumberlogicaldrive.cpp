/*
 * Gives a logical drive another number by exchanging it with whatever holds that number, sent to
 * the controller as one table covering all numbers. The capability offers the full range, and the
 * filter requires firmware that supports the reorder command. The visit validates both numbers,
 * sizes the buffer for the controller, builds the table, writes it into the buffer and only then
 * creates the command from that buffer.
 */
#include "operations/writerenumberlogicaldrive.h"

#include <cstdint>

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/drive_map_bindings.h"
#include "commands/setcontrollercommand.h"
#include "commands/structures/layout_limits.h"
#include "common/conversion.h"
#include "core/argumentproblem.h"
#include "operations/filters/filterconfiguredcontroller.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/filters/filterisvirtualstatecacheempty.h"
#include "operations/settings_support.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace AC = Interface::StorageMod::ArrayController;
namespace LD = Interface::StorageMod::LogicalDrive;
namespace OR = Interface::KELMMod::OperationReturn;
using Settings::DevicePtr;
using ReorderBuffer = Common::copy_ptr<_REORDER_LOGICAL_DRIVES>;

// Serves both as the size of the fixed record and as the offset at which the extended table
// begins, so the two cannot drift apart.
constexpr unsigned int kFixedLength = sizeof(_REORDER_LOGICAL_DRIVES);

// Within the fixed forms the table is the record's own bytes; a larger controller takes one word
// per drive behind the fixed record, which the header locates and sizes.
ReorderBuffer reorderBuffer(unsigned int maximum) {
    // Up to this limit a default buffer is enough and none of the extended header fields is set.
    if (maximum <= LayoutLimits::FIXED_LOGICAL_DRIVES) return ReorderBuffer();
    // Each number takes two bytes, so a maximum of 1024 would add 2048 bytes to the fixed record.
    const unsigned int total = kFixedLength + 2 * maximum;
    // The trailing parentheses zero the whole allocation, so header fields not set below are zero.
    // The total is passed along because the block is larger than the type it is viewed as.
    ReorderBuffer buffer(reinterpret_cast<_REORDER_LOGICAL_DRIVES*>(new unsigned char[total]()), total);
    buffer->wOffsetToExtendedUnitNumber = static_cast<uint16_t>(kFixedLength);
    buffer->wMaximumLogicalDevicesSupported = static_cast<uint16_t>(maximum);
    buffer->dwFixedStructureLength = kFixedLength;
    buffer->dwTotalStructureLength = total;
    return buffer;
}

}  // namespace

WriteRenumberLogicalDrive::WriteRenumberLogicalDrive() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteRenumberLogicalDrive::~WriteRenumberLogicalDrive() {}

Common::shared_ptr<Core::Capability> WriteRenumberLogicalDrive::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Settings::CapabilityPtr root(new Core::Capability());
    Schema::LogicalDrive* logicalDrive = dynamic_cast<Schema::LogicalDrive*>(device.get());
    // A device that is no logical drive, or one without a number, gets an empty root and so no
    // choice.
    if (logicalDrive == nullptr || !logicalDrive->hasAttribute(LD::ATTR_NAME_DRIVE_NUMBER)) return root;
    const Common::string current = logicalDrive->getValueFor(LD::ATTR_NAME_DRIVE_NUMBER);
    Settings::CapabilityPtr numbers(new Core::CapabilityClass(
        LD::ATTR_NAME_DRIVE_NUMBER, Interface::KELMMod::Capability::ATTR_VALUE_INSTANCE_TYPE_NUMERIC,
        Interface::KELMMod::Capability::ATTR_VALUE_CARDINALITY_SINGLE,
        Interface::KELMMod::Capability::ATTR_VALUE_ACTION_ABSOLUTE,
        Interface::KELMMod::Capability::ATTR_VALUE_INSTANCE_RANGE_CLOSED));
    const unsigned int maximum = logicalDrive->maxLogicalUnits();
    // Numbers already in use are offered as well, since choosing one swaps the two drives. A
    // maximum of 4 gives 0 to 3.
    for (unsigned int number = 0; number < maximum; ++number) {
        const Common::string value = Conversion::toString(number);
        // The present number is both default and current, so accepting the default changes
        // nothing.
        Settings::add(numbers, Settings::instance(value, value == current, value == current));
    }
    Settings::add(root, numbers);
    return root;
}

Common::shared_ptr<Core::Filter> WriteRenumberLogicalDrive::pFilterImpl() const {
    return Core::makeVerdictFilter([](DevicePtr device) {
        // Evaluation stops at the first refusal, so the firmware is asked about only after the
        // cache, status and configuration checks have passed.
        return Core::firstRefusal(
            [&] { return Settings::verdictOf<FilterIsVirtualStateCacheEmpty>(device); },
            [&] { return Settings::verdictOf<FilterControllerStatus>(device); },
            [&] { return Settings::verdictOf<FilterConfiguredController>(device); },
            [&] {
                const DevicePtr controller = Settings::unitController(device);
                // The null test must come first, as the next operand reads from the controller. A
                // drive with no controller gets the same firmware reason as one whose controller
                // lacks the command.
                const bool supported =
                    controller.get() != nullptr &&
                    controller->getPrivateValueFor(AC::ATTR_NAME_FIRMWARE_SUPPORTS_REORDER_COMMAND).toString() ==
                        AC::ATTR_VALUE_FIRMWARE_SUPPORTS_REORDER_COMMAND_TRUE;
                return supported
                           ? Core::FilterReturn()
                           : Core::FilterReturn(Interface::StorageMod::UnavailableOperationReason::
                                                    ATTR_VALUE_UNAVAILABLE_REASON_REQUIRE_CONTROLLER_FIRMWARE_UPGRADE);
            });
    });
}

Core::OperationReturn WriteRenumberLogicalDrive::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result = Settings::success();
    const unsigned int maximum = logicalDrive.maxLogicalUnits();
    const uint16_t oldNumber = logicalDrive.logicalDriveNumber();
    // Converted before it is known whether the argument was given; the test below checks for its
    // presence before this value is used.
    const uint16_t newNumber = Conversion::toNumber<uint16_t>(getArgValue(LD::ATTR_NAME_DRIVE_NUMBER));
    // A number the controller does not have would leave the table.
    if (!hasArgument(LD::ATTR_NAME_DRIVE_NUMBER) || newNumber >= maximum || oldNumber >= maximum) {
        DeviceCommandReturn::ArgumentProblem(hasArgument(LD::ATTR_NAME_DRIVE_NUMBER)
                                                 ? OR::ATTR_VALUE_STATUS_ARGUMENT_INVALID
                                                 : OR::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             LD::ATTR_NAME_DRIVE_NUMBER, result);
        return result;
    }
    ReorderBuffer buffer = reorderBuffer(maximum);
    NewUnitNumbers table(logicalDrive, buffer);
    // Every entry first maps to itself, so drives not involved keep their numbers.
    for (unsigned int number = 0; number < maximum; ++number) table[number] = number;
    // The two entries are exchanged so that no number occurs twice or is lost. With a maximum of
    // 4, moving 1 to 3 turns 0, 1, 2, 3 into 0, 3, 2, 1; equal numbers leave the table unchanged.
    table[oldNumber] = newNumber;
    table[newNumber] = oldNumber;
    // If the table cannot be written into the buffer, the operation fails here and the controller
    // is sent nothing.
    if (!table.WriteTo(buffer)) return Settings::failure();
    SetControllerCommand<ReorderLogicalDriveTrait> command(buffer, 0, 0);
    DeviceCommandReturn::executeCommand(command, logicalDrive, result);
    return result;
}

}  // namespace Operations
