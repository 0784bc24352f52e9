/*
 * Gives a logical drive a new label in two commands: the first identifies the drive to obtain its
 * volume identifier, the second writes the label together with that identifier. visit requires the
 * name argument and returns at the first failure. The capability offers the present name as its
 * one instance, and the filter looks at the controller status alone.
 */
#include "operations/writesetlogicaldrivename.h"

#include "commands/commandtraits.h"
#include "commands/devicecommandreturn.h"
#include "commands/logicaldrivecommand.h"
#include "core/argumentproblem.h"
#include "operations/filters/filtercontrollerstatus.h"
#include "operations/settings_support.h"
#include "schema/logicaldrive.h"
#include "schema/storagemodnames.h"

namespace Operations {

namespace {

namespace LD = Interface::StorageMod::LogicalDrive;

// Taken from the structure member itself, so the copy loop in visit follows the field if its size
// changes.
constexpr unsigned int kLabelLength = sizeof(_LABEL_LOGICAL_DRIVE::pbLogicalDriveLabel);

}  // namespace

WriteSetLogicalDriveName::WriteSetLogicalDriveName() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteSetLogicalDriveName::~WriteSetLogicalDriveName() {}

Common::shared_ptr<Core::Capability> WriteSetLogicalDriveName::getCapabilityPtr(
    Common::shared_ptr<Core::Device> device) {
    Settings::CapabilityPtr root(new Core::Capability());
    Settings::CapabilityPtr label = Settings::openClass(
        LD::ATTR_NAME_LOGICAL_DRIVE_NAME, Interface::KELMMod::Capability::ATTR_VALUE_INSTANCE_TYPE_STRING, "64", "0");
    // A null device is tolerated here and yields an empty current name.
    const Common::string current =
        device.get() != nullptr ? device->getValueFor(LD::ATTR_NAME_LOGICAL_DRIVE_NAME) : Common::string();
    Settings::add(label, Settings::instance(current, true, true));
    Settings::add(root, label);
    return root;
}

Common::shared_ptr<Core::Filter> WriteSetLogicalDriveName::pFilterImpl() const {
    return Core::makeVerdictFilter(
        [](Settings::DevicePtr device) { return Settings::verdictOf<FilterControllerStatus>(device); });
}

Core::OperationReturn WriteSetLogicalDriveName::visit(Schema::LogicalDrive& logicalDrive) {
    Core::OperationReturn result = Settings::success();
    // Only a missing argument is refused. An empty name counts as given: the loop below then
    // copies nothing and the label is still written.
    if (!hasArgument(LD::ATTR_NAME_LOGICAL_DRIVE_NAME)) {
        DeviceCommandReturn::ArgumentProblem(Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING,
                                             LD::ATTR_NAME_LOGICAL_DRIVE_NAME, result);
        return result;
    }
    const unsigned short number = logicalDrive.logicalDriveNumber();
    SenseLogicalDriveCommand<IdentifyLogicalDriveTrait> identify(number, 0, 0);
    if (!DeviceCommandReturn::executeCommand(identify, logicalDrive, result)) return result;
    Common::copy_ptr<_LABEL_LOGICAL_DRIVE> label;
    // The identifier must come from the drive being labelled, which is why a failed identify
    // command ends the call before this point.
    label->dwLogicalDriveIdentifier = identify.result()->dwVolumeIdentifier;
    // Longer labels are cut to the field; a character outside 7-bit text becomes a blank.
    const Common::string text = getArgValue(LD::ATTR_NAME_LOGICAL_DRIVE_NAME);
    // Stops at the end of the text or of the field, whichever comes first, and adds no terminator,
    // so a long name can fill the field to its last byte.
    for (unsigned int i = 0; i < text.size() && i < kLabelLength; ++i) {
        // Reading the byte as signed makes values from 0x80 up negative: 0x41 stays as it is,
        // while 0xE9 becomes -23 and is replaced. The test works on bytes, so a character encoded
        // in two such bytes turns into two blanks.
        const signed char c = static_cast<signed char>(text.c_str()[i]);
        label->pbLogicalDriveLabel[i] = c >= 0 ? static_cast<unsigned char>(c) : ' ';
    }
    SetLogicalDriveCommand<LabelLogicalDriveTrait> write(number, label, 0, 0);
    DeviceCommandReturn::executeCommand(write, logicalDrive, result);
    return result;
}

}  // namespace Operations
