/*
 * Turns the ZRCV mode of a tape drive on or off with a MODE SELECT(6) command. Both operations
 * share one function that sends the command and one filter factory, and differ in the switch value
 * and in the mode in which they are offered. Enabling also searches the device tree and performs
 * the disable operation on the drives that offer it, before it touches its own drive.
 */
#include "operations/writezrcvmode.h"

#include "commands/devicecommandreturn.h"
#include "commands/standardscsicommands.h"
#include "core/devicefinder.h"
#include "core/kelmmod.h"
#include "schema/storagemodnames.h"
#include "schema/tapedrive.h"

namespace Operations {

namespace {

namespace TD = Interface::StorageMod::TapeDrive;
namespace Reason = Interface::ConfigMod::UnavailableOperationReason;
using Interface::KELMMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS;

// Four bytes of mode parameter header followed by a four-byte page: page code, page length 2 and
// two data bytes.
constexpr unsigned char kModeListLength = 8;
constexpr unsigned char kSwitchOffset = 6;

// Mode parameter list of the vendor page 0x3E, no block descriptor; byte 6 bit 0 is the switch.
Core::OperationReturn sendModeSwitch(Schema::TapeDrive& tapeDrive, bool on, Core::OperationReturn result) {
    unsigned char list[kModeListLength] = {0x00, 0x00, 0x00, 0x00, 0x3E, 0x02, 0x00, 0x00};
    list[kSwitchOffset] = on ? 0x01 : 0x00;
    // The switch byte has to be set before this point, as the command is built from the finished
    // list.
    ModeSelect6 select(list, kModeListLength);
    DeviceCommandReturn::executeCommand(select, static_cast<ConcreteSCSIDevice&>(tapeDrive), result);
    return result;
}

// Both switches are offered only on drives that support the mode, and only when it would change.
Common::shared_ptr<Core::Filter> modeFilter(const char* modeOffered, const char* refusedReason) {
    // A null return offers the operation. The attribute is tested before it is read, so a device
    // that never reported a mode counts as not supporting it.
    return Core::makeFilter([modeOffered, refusedReason](Core::Device& device) -> const char* {
        if (!device.hasAttribute(TD::ATTR_NAME_ZRCV_MODE))
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED;
        const Common::string mode = device.getValueFor(TD::ATTR_NAME_ZRCV_MODE);
        if (mode == TD::ATTR_VALUE_ZRCV_MODE_NOT_SUPPORTED)
            return Reason::ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_NOT_SUPPORTED;
        // Enabling passes the disabled state as the mode offered, so a drive already enabled gets
        // the reason that it is enabled; disabling works the other way round.
        return mode == modeOffered ? nullptr : refusedReason;
    });
}

}  // namespace

WriteEnableZRCVMode::WriteEnableZRCVMode() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteEnableZRCVMode::~WriteEnableZRCVMode() {}

Core::OperationReturn WriteEnableZRCVMode::visit(Schema::TapeDrive& tapeDrive) {
    Core::OperationReturn result(ATTR_VALUE_STATUS_SUCCESS);
    Common::shared_ptr<Core::Device> root;
    // The search upwards starts at the parent. Without a parent the root stays null and the step
    // that disables other drives is skipped.
    if (tapeDrive.pParent().get() != nullptr) {
        Core::DeviceFinder up(tapeDrive.pParent());
        up.AddAttribute(Core::Attribute(Interface::KELMMod::Device::ATTR_NAME_TYPE,
                                        Interface::KELMMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT));
        root = up.find(Core::DeviceFinder::UP);
    }
    if (root.get() != nullptr) {
        Core::DeviceFinder down(root);
        down.AddOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_ZRCV_MODE);
        Core::DeviceList others;
        down.find(others, Core::DeviceFinder::DOWN);
        // Stops at the first drive that fails to switch off. The operation is looked up again on
        // each device before it is performed.
        for (Core::DeviceList::iterator it = others.begin(); it != others.end() && result; ++it)
            if ((*it)->hasOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_ZRCV_MODE))
                result = (*it)->perform(
                    (*it)->getOperation(Interface::ConfigMod::TapeDrive::OPERATION_WRITE_DISABLE_ZRCV_MODE));
    }
    // A failure above is returned as it is and this drive is not switched on, so that two drives
    // do not end up in the mode.
    return result ? sendModeSwitch(tapeDrive, true, result) : result;
}

Common::shared_ptr<Core::Filter> WriteEnableZRCVMode::pFilterImpl() const {
    return modeFilter(TD::ATTR_VALUE_ZRCV_MODE_SUPPORTED_DISABLED,
                      Reason::ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_IS_ENABLED);
}

WriteDisableZRCVMode::WriteDisableZRCVMode() : NamedOperation(TYPE_MODIFIER_ALL) {}

WriteDisableZRCVMode::~WriteDisableZRCVMode() {}

// Turning the mode off cannot break the limit of one drive, so no other drive is looked at.
Core::OperationReturn WriteDisableZRCVMode::visit(Schema::TapeDrive& tapeDrive) {
    return sendModeSwitch(tapeDrive, false, Core::OperationReturn(ATTR_VALUE_STATUS_SUCCESS));
}

Common::shared_ptr<Core::Filter> WriteDisableZRCVMode::pFilterImpl() const {
    return modeFilter(TD::ATTR_VALUE_ZRCV_MODE_SUPPORTED_ENABLED,
                      Reason::ATTR_VALUE_UNAVAILABLE_REASON_ZRCV_IS_DISABLED);
}

}  // namespace Operations
